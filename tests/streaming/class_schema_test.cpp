/*
 * A form definition fixture in component text form is read, checked against a ClassSchema that
 * describes the form classes, then written as 7-bit text that reads back equal. Parameterized
 * cases change the fixture with a single text replacement. Each case then expects either no error
 * or the first error's message and line. Two further tests fix how rules are looked up: stored
 * declarations beat ignored ones, name case does not matter, and the placement list covers the
 * common properties.
 */
#include "streaming/class_schema.h"
#include "streaming/text_reader.h"
#include "streaming/text_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace streaming;

namespace {

// One-bit kind masks; they are joined with | when a property takes several kinds, as FieldColor
// does.
constexpr ValueKinds kString = kindBit(ValueKind::String);
constexpr ValueKinds kInteger = kindBit(ValueKind::Integer);
constexpr ValueKinds kBoolean = kindBit(ValueKind::Boolean);
constexpr ValueKinds kList = kindBit(ValueKind::List);

// The class descriptions a form definition is checked against, as the form
// model declares them.
ClassSchema formsSchema()
{
    // Fields are the items of a form's Fields collection, and forms are the items of the root's
    // Forms collection. Dotted names such as Description.Strings declare sub-properties. The root
    // also ignores placement and event properties.
    auto field = std::make_shared<ClassSchema>("TssFormField");
    field->property("Name", kString)
        .property("Column", kInteger)
        .property("Row", kInteger)
        .property("Description.Strings", kList)
        .property("Params.Strings", kList)
        .property("ReadOnly", kBoolean)
        .property("Required", kBoolean)
        .property("Visible", kBoolean);
    auto form = std::make_shared<ClassSchema>("TssForm");
    form->property("Name", kString)
        .property("Params.Strings", kList)
        .property("SheetIndex", kInteger)
        .property("FieldColor", kInteger | kindBit(ValueKind::Identifier))
        .collection("Fields", field);
    ClassSchema forms("TSpreadSheetForms");
    forms.collection("Forms", form)
        .property("ControlData", kindBit(ValueKind::Binary))
        .ignorePlacementProperties()
        .ignoreEventProperties();
    return forms;
}

// Reads a fixture as raw bytes from the STREAMING_FIXTURES directory. A missing file yields an
// empty string, which the callers catch.
std::string fixture(const char *name)
{
    std::ifstream in(std::string(STREAMING_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A missing path is recorded as a test failure, and a static default Property is returned so the
// caller can carry on without dereferencing null.
const Property &prop(const CollectionItem &item, const char *path)
{
    const Property *p = item.find(path);
    EXPECT_NE(p, nullptr) << path;
    static const Property none;
    return p ? *p : none;
}

TEST(FormDefinitionFixture, ReadsValidatesAndRoundTrips)
{
    const std::string text = fixture("form_definition.txt");
    ASSERT_FALSE(text.empty());
    ReadResult r = readComponentText(text);
    ASSERT_TRUE(r.ok()) << r.message;
    const ObjectNode &root = r.root;
    EXPECT_EQ(root.name, "SpreadSheetForms1");
    EXPECT_EQ(root.className, "TSpreadSheetForms");
    EXPECT_EQ(root.find("Hint")->value.asText(), "Отчёт за квартал");

    const std::vector<uint8_t> &data = root.find("ControlData")->value.asBinary();
    // Only the size and the two end bytes of the binary data are checked.
    ASSERT_EQ(data.size(), 54u);
    EXPECT_EQ(data.front(), 0x30);
    EXPECT_EQ(data.back(), 0x02);

    const auto &forms = root.find("Forms")->value.asCollection();
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(prop(forms[0], "Name").value.asText(), "Баланс");
    EXPECT_EQ(prop(forms[0], "Params.Strings").value.stringList(),
              (std::vector<std::string>{"Период=I квартал", "Единица=тыс. руб."}));
    EXPECT_EQ(prop(forms[0], "FieldColor").value.asInteger(), 12639424);
    EXPECT_EQ(prop(forms[1], "Name").value.asText(), "Сводка");
    EXPECT_EQ(prop(forms[1], "SheetIndex").value.asInteger(), 2);

    const auto &fields = prop(forms[0], "Fields").value.asCollection();
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(prop(fields[0], "Name").value.asText(), "ИНН");
    EXPECT_EQ(prop(fields[0], "Description.Strings").value.stringList(),
              std::vector<std::string>{"ИНН организации"});
    EXPECT_EQ(prop(fields[0], "Required").line, 36);
    EXPECT_EQ(prop(fields[1], "Params.Strings").value.stringList(), std::vector<std::string>{"Формат=0.00"});
    EXPECT_EQ(prop(fields[2], "Name").value.asText(), "Дата отчёта");
    EXPECT_FALSE(prop(fields[2], "Visible").value.asBoolean());

    // nullopt means the whole tree passed validation.
    EXPECT_EQ(formsSchema().validate(root), std::nullopt);

    // Written again, the definition is 7-bit and reads back the same.
    const std::string written = writeComponentText(root, WriteOptions{"\r\n"});
    // Every byte is below 128, so the Cyrillic values must be carried in some 7-bit form.
    for (unsigned char c : written)
        ASSERT_LT(c, 128u);
    ReadResult again = readComponentText(written);
    ASSERT_TRUE(again.ok()) << again.message;
    EXPECT_EQ(again.root, root);
}

// Describes one edit to the fixture and the validation result expected after it; `line` matters
// only when `message` is set.
struct SchemaCase {
    const char *name;
    std::string from;  // text of the fixture to replace
    std::string to;
    int line;
    std::string message; // empty: the definition stays valid
};

class SchemaChecks : public testing::TestWithParam<SchemaCase> {};

// Only the first match of `from` is replaced. The edited text must still parse, so each case
// exercises validation, not reading.
TEST_P(SchemaChecks, OnTheFixture)
{
    const SchemaCase &c = GetParam();
    std::string text = fixture("form_definition.txt");
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, c.from.size(), c.to);
    ReadResult r = readComponentText(text);
    ASSERT_TRUE(r.ok()) << r.message;
    auto err = formsSchema().validate(r.root);
    if (c.message.empty()) {
        EXPECT_EQ(err, std::nullopt) << err->message;
        return;
    }
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->message, c.message);
    EXPECT_EQ(err->line, c.line);
}

// The cases show these rules. Component, sub-property, form and field names are all checked. A
// wrong value form, or a scalar where a collection belongs, is an invalid value. Property names
// match in any case. An event needs an identifier value, and "Onclick" is refused. The first error
// in file order wins. Child objects are not checked.
INSTANTIATE_TEST_SUITE_P(All, SchemaChecks, testing::Values(
    SchemaCase{"unknown_component_property", "  Tag = 0", "  Caption = 'x'", 13, "Property Caption does not exist"},
    SchemaCase{"unknown_sub_property", "  Font.Name", "  Params.Strings", 15, "Property Params.Strings does not exist"},
    SchemaCase{"unknown_form_property", "      SheetIndex = 0", "      Sheet = 0", 27, "Property Sheet does not exist"},
    SchemaCase{"unknown_field_property", "Required = True", "Mandatory = True", 36, "Property Mandatory does not exist"},
    SchemaCase{"wrong_value_form", "Row = 4", "Row = '4'", 35, "Invalid property value"},
    SchemaCase{"forms_not_a_collection", "  Forms = <", "  Forms = 1\n  Other = <", 21, "Invalid property value"},
    SchemaCase{"letter_case_ignored", "Required = True", "rEQUIRED = True", 0, ""},
    SchemaCase{"placement_any_case", "  Tag = 0", "  TAG = 0\r\n  margins.Left = 1\r\n  ExplicitWidth = 3", 0, ""},
    SchemaCase{"event_needs_handler_name", "OnClick = SpreadSheetForms1Click", "OnClick = 'x'", 17,
               "Property OnClick does not exist"},
    SchemaCase{"not_an_event", "OnClick = SpreadSheetForms1Click", "Onclick = X", 17,
               "Property Onclick does not exist"},
    SchemaCase{"first_error_in_file_order", "  Tag = 0", "  Zeta = 1\r\n  Alpha = 2", 13, "Property Zeta does not exist"},
    SchemaCase{"nested_objects_not_checked", "    end>\r\nend",
               "    end>\r\n  object Child: TUnknown\r\n    Anything = 1\r\n  end\r\nend", 0, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// "visible" is declared stored after the placement list, and the later ignore("Visible") does not
// demote it, in any case. Font.Size is stored while Font.Name stays ignored, and bare Font is
// unknown. Checking an integer against the boolean rule reports the Property's line and path.
TEST(ClassSchema, StoredDeclarationWinsOverIgnored)
{
    ClassSchema s("T");
    s.ignorePlacementProperties().property("visible", kBoolean).property("Font.Size", kInteger);
    EXPECT_EQ(s.rule("Visible").use, PropertyUse::Stored);
    EXPECT_EQ(s.rule("Font.Size").use, PropertyUse::Stored);
    EXPECT_EQ(s.rule("Font.Name").use, PropertyUse::Ignored);
    EXPECT_EQ(s.rule("Font").use, PropertyUse::Unknown);
    s.ignore("Visible");
    EXPECT_EQ(s.rule("VISIBLE").use, PropertyUse::Stored);

    Property wrong{"Visible", Value::integer(1), 9};
    auto err = s.check(wrong);
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->message, "Invalid property value");
    EXPECT_EQ(err->line, 9);
    EXPECT_EQ(err->path, "Visible");
}

// Placement covers position, size, tab, visibility, hint and tag properties, and also
// Constraints.* sub-properties. Forms is not on the list. unknownPropertyMessage builds the text
// the cases expect.
TEST(ClassSchema, PlacementListHoldsTheCommonProperties)
{
    ClassSchema s;
    s.ignorePlacementProperties();
    for (const char *name : {"Left", "Top", "Width", "Height", "Align", "Anchors", "TabOrder", "TabStop",
                             "Visible", "Enabled", "Hint", "ShowHint", "Tag", "Constraints.MaxHeight"})
        EXPECT_EQ(s.rule(name).use, PropertyUse::Ignored) << name;
    EXPECT_EQ(s.rule("Forms").use, PropertyUse::Unknown);
    EXPECT_EQ(unknownPropertyMessage("Forms"), "Property Forms does not exist");
}

} // namespace
