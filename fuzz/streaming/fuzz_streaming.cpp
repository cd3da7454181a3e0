// Reads arbitrary bytes as a component text description. Whatever reads
// must write, and what is written must read back into the same tree and
// write again to the same text; bad input must end in an error result.
#include "streaming/class_schema.h"
#include "streaming/text_reader.h"
#include "streaming/text_writer.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

using namespace streaming;

namespace {

const ClassSchema &definitionSchema()
{
    static const ClassSchema schema = [] {
        auto field = std::make_shared<ClassSchema>("TssFormField");
        field->property("Name", kindBit(ValueKind::String))
            .property("Column", kindBit(ValueKind::Integer))
            .property("Row", kindBit(ValueKind::Integer))
            .property("Visible", kindBit(ValueKind::Boolean))
            .property("Params.Strings", kindBit(ValueKind::List));
        auto form = std::make_shared<ClassSchema>("TssForm");
        form->property("Name", kindBit(ValueKind::String))
            .property("SheetIndex", kindBit(ValueKind::Integer))
            .collection("Fields", field);
        ClassSchema s("TSpreadSheetForms");
        s.collection("Forms", form)
            .property("ControlData", kindBit(ValueKind::Binary))
            .ignorePlacementProperties()
            .ignoreEventProperties();
        return s;
    }();
    return schema;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReadOptions options;
    options.maxNodes = 200000;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    ReadResult r = readComponentText(text, options);
    if (!r.ok()) {
        if (r.message.empty())
            std::abort();
        return 0;
    }
    (void)definitionSchema().validate(r.root);

    const std::string written = writeComponentText(r.root);
    for (unsigned char c : written)
        if (c >= 128)
            std::abort();
    ReadResult again = readComponentText(written, options);
    if (!again.ok() || !(again.root == r.root))
        std::abort();
    if (writeComponentText(again.root) != written)
        std::abort();
    return 0;
}
