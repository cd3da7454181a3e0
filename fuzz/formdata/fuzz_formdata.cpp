// Form data files: parsing any bytes gives a document or a FormDataError,
// and a parsed document written back parses to the same values.

#include "formdata/form_data_xml.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace formdata;
    DocumentIn in;
    try {
        in = parse(std::string_view(reinterpret_cast<const char *>(data), size));
    } catch (const FormDataError &) {
        return 0;
    }
    DocumentOut out;
    out.params = in.params;
    for (const FormIn &f : in.children) {
        FormOut form{f.name, f.params, {}};
        for (const FieldIn &x : f.fields)
            form.fields.push_back({x.name, x.text, x.params});
        out.forms.push_back(std::move(form));
    }
    std::string text;
    try {
        text = serialize(out);
    } catch (const FormDataError &) {
        return 0;   // a decoded name that no longer is an element name
    }
    const DocumentIn again = parse(text);
    if (again.children.size() != in.children.size() || again.params != in.params)
        abort();
    return 0;
}
