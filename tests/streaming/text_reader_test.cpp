/*
 * Checks how readComponentText and readComponentTextFile turn component definition text into a
 * ReadResult, which holds a status, a message naming a line, and an ObjectNode tree of properties
 * and child objects. The parameterized value suites put one property into a fixed object through
 * wrap, so each case checks a single value form. Other tests cover object headers and nesting,
 * line counting, and how a byte order mark changes the reading of quoted text. Further tests check
 * exact error messages and the depth, size and element limits that ReadOptions controls.
 */
#include "streaming/text_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace streaming;

namespace {

std::string wrap(const std::string &value)
{
    return "object Sheet1: TSpreadSheetForms\n  P = " + value + "\nend\n";
}

// Reads "P = <value>" inside an object and returns the value.
Value readValue(const std::string &value)
{
    ReadResult r = readComponentText(wrap(value));
    // The streamed value and message show up in the failure output, which tells you which case
    // broke and why.
    EXPECT_TRUE(r.ok()) << value << " -> " << r.message;
    // On failure a placeholder identifier is returned, so the caller's equality check fails as
    // well instead of indexing an empty property vector.
    if (!r.ok() || r.root.properties.size() != 1)
        return Value::identifier("<failed>");
    return r.root.properties[0].value;
}

// Expected strings are always UTF-8 in the tree, whatever encoding the quoted text had in the
// input.
Value str(const char *utf8) { return Value::string(utf8); }

// An index of nullopt stands for an item written without "[n]" after the item keyword.
CollectionItem item(std::vector<Property> props, std::optional<int64_t> index = std::nullopt)
{
    CollectionItem it;
    it.index = index;
    it.properties = std::move(props);
    return it;
}

// The name field becomes the suffix of the test name through the lambda given to each
// instantiation.
struct ValueCase {
    const char *name;
    std::string text;
    Value expected;
};

class ValueForms : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueForms, ReadsTo)
{
    // The input text is streamed into the failure output, because two cases can share an expected
    // value.
    EXPECT_EQ(readValue(GetParam().text), GetParam().expected) << GetParam().text;
}

// Booleans match in any letter case but only as whole words, so "Truest" stays an identifier. Hex
// is read as 64-bit two's complement, so sixteen F digits give -1. Leading zeros do not count
// against the hex length, so twenty digits still read as 1. A currency value rounds to four
// decimals: 12.345678C gives 12.3457. A single value keeps the float-rounded number, so the
// expected value is double(0.1f) and not 0.1.
INSTANTIATE_TEST_SUITE_P(Scalars, ValueForms, testing::Values(
    ValueCase{"identifier", "alClient", Value::identifier("alClient")},
    ValueCase{"true_any_case", "tRuE", Value::boolean(true)},
    ValueCase{"false_upper", "FALSE", Value::boolean(false)},
    ValueCase{"identifier_like_boolean", "Truest", Value::identifier("Truest")},
    ValueCase{"integer", "12639424", Value::integer(12639424)},
    ValueCase{"negative", "-17", Value::integer(-17)},
    ValueCase{"int64_max", "9223372036854775807", Value::integer(INT64_MAX)},
    ValueCase{"int64_min", "-9223372036854775808", Value::integer(INT64_MIN)},
    ValueCase{"hex", "$C0DCC0", Value::integer(0xC0DCC0)},
    ValueCase{"hex_lower", "$ff", Value::integer(255)},
    ValueCase{"hex_all_ones_is_minus_one", "$FFFFFFFFFFFFFFFF", Value::integer(-1)},
    ValueCase{"hex_leading_zeros", "$00000000000000000001", Value::integer(1)},
    ValueCase{"float", "1.5", Value::floating(1.5)},
    ValueCase{"float_exponent", "-2.5E+3", Value::floating(-2500)},
    ValueCase{"float_exponent_only", "1e10", Value::floating(1e10)},
    ValueCase{"currency_rounds_to_four", "12.345678C", Value::floating(12.3457, FloatSuffix::Currency)},
    ValueCase{"currency_lower_integral", "5c", Value::floating(5, FloatSuffix::Currency)},
    ValueCase{"date", "45000.25D", Value::floating(45000.25, FloatSuffix::Date)},
    ValueCase{"single", "0.1s", Value::floating(double(0.1f), FloatSuffix::Single)}),
    [](const auto &info) { return std::string(info.param.name); });

// Quoted bytes without a BOM are Windows-1251; a code of 128 or more makes
// the whole value wide, and then quoted bytes are code points of the same
// number.
INSTANTIATE_TEST_SUITE_P(Strings, ValueForms, testing::Values(
    ValueCase{"plain", "'Total'", str("Total")},
    ValueCase{"empty", "''", str("")},
    ValueCase{"doubled_apostrophe", "'it''s'''", str("it's'")},
    ValueCase{"only_apostrophe", "''''", str("'")},
    ValueCase{"codes_and_pieces", "'a'#13#10'b'#9", str("a\r\nb\t")},
    ValueCase{"code_zero", "'a'#0", Value::string(std::string("a\0", 2))},
    ValueCase{"joined_by_plus", "'ab' + 'cd'", str("abcd")},
    ValueCase{"joined_over_lines", "'ab' +\n    #33 +\r\n    'cd'", str("ab!cd")},
    ValueCase{"windows1251_bytes", "'\xD4\xEE\xF0\xEC\xE0 1'", str("Форма 1")},
    ValueCase{"windows1251_with_low_code", "'\xB9'#32'\xD4'", str("№ Ф")},
    ValueCase{"windows1251_unassigned_byte", "'\x98'", str("\xC2\x98")},
    ValueCase{"wide_codes", "#1060#1086#1088#1084#1072' 1'", str("Форма 1")},
    ValueCase{"wide_makes_quoted_bytes_code_points", "'\xD4'#1060", str("ÔФ")},
    ValueCase{"wide_across_plus", "'\xD4' + #1060", str("ÔФ")},
    ValueCase{"code_128_to_255_is_code_point", "#200", str("È")},
    ValueCase{"surrogate_pair", "'x'#55357#56832", str("x\U0001F600")},
    ValueCase{"surrogate_pair_across_plus", "#55357 + #56832", str("\U0001F600")},
    ValueCase{"leading_zeros_in_code", "#0065", str("A")}),
    [](const auto &info) { return std::string(info.param.name); });

// List elements are separated by whitespace and may mix kinds and nest. Set elements are kept as
// text, and numbers in a set are rewritten in decimal, so $10 becomes "16". Binary accepts hex
// digits in either case, with blanks and line breaks between them. The item and end keywords
// inside a collection match in any case, and "[3]" after a keyword sets the item's index.
INSTANTIATE_TEST_SUITE_P(Compound, ValueForms, testing::Values(
    ValueCase{"string_list", "(\n 'a=1'\n 'b' + 'c')", Value::list({str("a=1"), str("bc")})},
    ValueCase{"empty_list", "()", Value::list({})},
    ValueCase{"mixed_nested_list", "(1 (2 'x') True {FF})",
              Value::list({Value::integer(1), Value::list({Value::integer(2), str("x")}),
                           Value::boolean(true), Value::binary({0xFF})})},
    ValueCase{"set", "[akLeft, akTop]", Value::set({"akLeft", "akTop"})},
    ValueCase{"empty_set", "[]", Value::set({})},
    ValueCase{"set_of_numbers", "[0, $10, -1]", Value::set({"0", "16", "-1"})},
    ValueCase{"binary", "{0A0b}", Value::binary({0x0A, 0x0B})},
    ValueCase{"binary_wrapped", "{\n    00 01\n    FF\r\n    7e}", Value::binary({0x00, 0x01, 0xFF, 0x7E})},
    ValueCase{"empty_binary", "{}", Value::binary({})},
    ValueCase{"empty_collection", "<>", Value::collection({})},
    ValueCase{"collection", "<\n item\n  Name = 'a'\n  Row = 4\n end\n ITEM [3]\n END\n item end>",
              Value::collection({item({{"Name", str("a"), 0}, {"Row", Value::integer(4), 0}}),
                                 item({}, 3), item({})})},
    ValueCase{"nested_collection", "< item Fields = < item Column = 2 end > end >",
              Value::collection({item({{"Fields",
                  Value::collection({item({{"Column", Value::integer(2), 0}})}), 0}})})}),
    [](const auto &info) { return std::string(info.param.name); });

// The header keyword may be object, inherited or inline in any case. The name is optional, so
// "inline TFrame1" gives an empty name and class TFrame1. Dotted paths are stored without the
// blanks around the dots, so "Params . Strings" becomes "Params.Strings". Lines count from 1, and
// find matches a path without regard to case.
TEST(Reader, ObjectHeadersNestingAndPaths)
{
    const char *text =
        "INHERITED Main: TFormMain [2]\n"
        "  Font.Name = 'Arial'\n"
        "  Params . Strings = ()\n"
        "  Object Panel1: TPanel\n"
        "    Caption = 'p'\n"
        "    inline TFrame1\n"
        "    end\n"
        "  End\n"
        "  object Grid: TGrid [0]\n"
        "  end\n"
        "end\n";
    ReadResult r = readComponentText(text);
    ASSERT_TRUE(r.ok()) << r.message;
    const ObjectNode &root = r.root;
    EXPECT_EQ(root.kind, ObjectKind::Inherited);
    EXPECT_EQ(root.name, "Main");
    EXPECT_EQ(root.className, "TFormMain");
    EXPECT_EQ(root.index, 2);
    ASSERT_EQ(root.properties.size(), 2u);
    EXPECT_EQ(root.properties[0].path, "Font.Name");
    EXPECT_EQ(root.properties[0].line, 2);
    EXPECT_EQ(root.properties[1].path, "Params.Strings");
    ASSERT_EQ(root.children.size(), 2u);
    const ObjectNode &panel = root.children[0];
    EXPECT_EQ(panel.name, "Panel1");
    EXPECT_EQ(panel.line, 4);
    ASSERT_EQ(panel.children.size(), 1u);
    EXPECT_EQ(panel.children[0].kind, ObjectKind::Inline);
    EXPECT_EQ(panel.children[0].name, "");
    EXPECT_EQ(panel.children[0].className, "TFrame1");
    EXPECT_EQ(root.children[1].index, 0);
    EXPECT_NE(root.find("font.name"), nullptr);
}

TEST(Reader, IgnoresEverythingAfterTheOutermostEnd)
{
    // An unterminated string and stray bytes after the end do not matter.
    ReadResult r = readComponentText("object A: T end 'unterminated\n\x01\xFF garbage {");
    // The read succeeds even though the text after the outermost end is not valid.
    ASSERT_TRUE(r.ok()) << r.message;
    // The header was still read in full before the reader stopped.
    EXPECT_EQ(r.root.className, "T");
    // Only whitespace bytes 1..32 may stand before the object.
    EXPECT_TRUE(readComponentText("\x01\x1F \t\r\n object A: T end").ok());
}

TEST(Reader, ByteOrderMarkMakesQuotedTextUtf8)
{
    // Behind the mark, quoted bytes are decoded as UTF-8, while #codes are still code points, so
    // #200 followed by 'é' gives "Èé".
    ReadResult r = readComponentText("\xEF\xBB\xBFobject A: T\n  S = 'Форма №1 '#1060'!'\n  W = #200'é'\nend\n");
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.root.properties[0].value, str("Форма №1 Ф!"));
    EXPECT_EQ(r.root.properties[1].value, str("Èé"));
    // Without the mark the same bytes are taken as Windows-1251.
    ReadResult raw = readComponentText("object A: T\n  S = '\xC3\xA9'\nend\n");
    ASSERT_TRUE(raw.ok());
    // Without the mark, each of the two bytes becomes its own Windows-1251 character.
    EXPECT_EQ(raw.root.properties[0].value, str("Г©"));
}

TEST(Reader, LinesCountLineFeedsOnly)
{
    // CR LF counts once, a lone CR not at all; binary data spanning lines
    // moves the count on.
    ReadResult r = readComponentText("object A: T\r\n  B = {\r\n 00\r\n 11}\r\n  C = 1\r  D = 2\n  E ? 3\nend");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.line, 6);
    EXPECT_EQ(r.message, "'=' expected on line 6");
}

// The status defaults to SyntaxError, so only the limit cases in another test need to state one.
struct ErrorCase {
    const char *name;
    std::string text;
    std::string message;
    ReadStatus status = ReadStatus::SyntaxError;
};

class ReaderErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ReaderErrors, StopWithMessage)
{
    const ErrorCase &c = GetParam();
    ReadResult r = readComponentText(c.text);
    EXPECT_EQ(r.status, c.status) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
    // A failed read leaves no properties in the root, not even ones parsed before the error.
    EXPECT_TRUE(r.root.properties.empty());
}

const std::string H = "object A: T\n"; // line 1; the property under test is on line 2

INSTANTIATE_TEST_SUITE_P(Structure, ReaderErrors, testing::Values(
    ErrorCase{"empty", "", "Unexpected end of file on line 1"},
    ErrorCase{"blank_lines_only", "\n\n", "Unexpected end of file on line 3"},
    ErrorCase{"no_object_keyword", "form A: T end", "Object expected on line 1"},
    ErrorCase{"header_cut_short", "object\n", "Unexpected end of file on line 2"},
    ErrorCase{"class_not_identifier", "object A: 5 end", "Identifier expected on line 1"},
    ErrorCase{"index_not_integer", "object A: T [x] end", "Integer expected on line 1"},
    ErrorCase{"index_unclosed", "object A: T [1 end", "']' expected on line 1"},
    ErrorCase{"missing_equals", H + "  Left 5\nend", "'=' expected on line 2"},
    ErrorCase{"path_dot_then_number", H + "  Font.1 = 5\nend", "Identifier expected on line 2"},
    ErrorCase{"property_not_identifier", H + "  'x' = 1\nend", "Identifier expected on line 2"},
    ErrorCase{"raw_byte_outside_quotes", H + "  \xD4 = 1\nend", "Identifier expected on line 2"},
    ErrorCase{"nul_byte", H + std::string("  \0 = 1\nend", 11), "Identifier expected on line 2"},
    ErrorCase{"property_after_nested_object", H + "  object B: T\n  end\n  Left = 1\nend",
              "'end' expected on line 4"},
    ErrorCase{"missing_end", H + "  Left = 1\n", "Unexpected end of file on line 3"},
    ErrorCase{"missing_nested_end", H + "  object B: T\nend\n", "Unexpected end of file on line 4"}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Values, ReaderErrors, testing::Values(
    ErrorCase{"no_value", H + "  Left = )\nend", "Invalid property value on line 2"},
    ErrorCase{"value_at_end_of_file", H + "  Left =", "Unexpected end of file on line 2"},
    ErrorCase{"plus_alone", H + "  Left = +1\nend", "Invalid property value on line 2"},
    ErrorCase{"minus_alone", H + "  Left = - 1\nend", "Invalid property value on line 2"},
    ErrorCase{"integer_too_large", H + "  Left = 9223372036854775808\nend",
              "'9223372036854775808' is not a valid integer value on line 2"},
    ErrorCase{"negative_too_large", H + "  Left = -9223372036854775809\nend",
              "'-9223372036854775809' is not a valid integer value on line 2"},
    ErrorCase{"hex_too_long", H + "  Left = $1FFFFFFFFFFFFFFFF\nend",
              "'$1FFFFFFFFFFFFFFFF' is not a valid integer value on line 2"},
    ErrorCase{"float_two_points", H + "  X = 1.2.3\nend", "'1.2.3' is not a valid floating point value on line 2"},
    ErrorCase{"float_bare_exponent", H + "  X = 1e\nend", "'1e' is not a valid floating point value on line 2"},
    ErrorCase{"float_overflow", H + "  X = 1e999\nend", "'1e999' is not a valid floating point value on line 2"},
    ErrorCase{"single_overflow", H + "  X = 1e40S\nend", "'1e40' is not a valid floating point value on line 2"},
    ErrorCase{"currency_overflow", H + "  X = 1e16C\nend", "'1e16' is not a valid currency value on line 2"},
    ErrorCase{"long_number_is_shortened", H + "  X = " + std::string(60, '1') + "\nend",
              "'" + std::string(40, '1') + "...' is not a valid integer value on line 2"},
    ErrorCase{"set_without_comma", H + "  S = [a b]\nend", "']' expected on line 2"},
    ErrorCase{"set_trailing_comma", H + "  S = [a,]\nend", "Identifier expected on line 2"},
    ErrorCase{"set_of_strings", H + "  S = ['a']\nend", "Identifier expected on line 2"},
    ErrorCase{"list_unclosed", H + "  L = ('a'\nend", "Unexpected end of file on line 3"},
    ErrorCase{"collection_without_item", H + "  C = < Name = 'x' end >\nend", "'item' expected on line 2"},
    ErrorCase{"collection_item_unclosed", H + "  C = < item\n  Row = 1 >\nend", "Identifier expected on line 3"},
    ErrorCase{"item_index_not_integer", H + "  C = < item ['a'] end >\nend", "Integer expected on line 2"},
    ErrorCase{"binary_bad_digit", H + "  B = {\n  0G}\nend", "Invalid binary value on line 3"},
    ErrorCase{"binary_odd_digits", H + "  B = {ABC}\nend", "Invalid binary value on line 2"},
    ErrorCase{"binary_unclosed", H + "  B = {AB\n", "Unexpected end of file on line 3"}),
    [](const auto &info) { return std::string(info.param.name); });

// A blank between parts without '+' ends the string, so "#13" is then read as the next property
// name and fails as a bad identifier. A high surrogate must be followed at once by a low one. A
// code above 1114111 is refused. Behind a byte order mark, quoted bytes that are not valid UTF-8,
// or that use an overlong form, are refused.
INSTANTIATE_TEST_SUITE_P(Strings, ReaderErrors, testing::Values(
    ErrorCase{"unterminated", H + "  S = 'abc\nend", "Invalid string constant on line 2"},
    ErrorCase{"line_break_inside_quotes", H + "  S = 'ab\r\ncd'\nend", "Invalid string constant on line 2"},
    ErrorCase{"unterminated_at_end_of_file", H + "  S = 'abc", "Invalid string constant on line 2"},
    ErrorCase{"hash_without_digits", H + "  S = 'a'#x\nend", "Invalid string constant on line 2"},
    ErrorCase{"code_beyond_unicode", H + "  S = #1114112\nend", "Invalid string constant on line 2"},
    ErrorCase{"lone_high_surrogate", H + "  S = #55357'a'\nend", "Invalid string constant on line 2"},
    ErrorCase{"high_surrogate_at_end", H + "  S = 'a'#55357\nend", "Invalid string constant on line 2"},
    ErrorCase{"lone_low_surrogate", H + "  S = #56832\nend", "Invalid string constant on line 2"},
    ErrorCase{"plus_then_number", H + "  S = 'a' + 5\nend", "String expected on line 2"},
    ErrorCase{"plus_then_end_of_file", H + "  S = 'a' +\n", "Unexpected end of file on line 3"},
    ErrorCase{"blank_inside_a_part", H + "  S = 'a' #13\nend", "Identifier expected on line 2"},
    ErrorCase{"bom_invalid_utf8", "\xEF\xBB\xBF" + H + "  S = '\xC3('\nend", "Invalid UTF-8 text on line 2"},
    ErrorCase{"bom_overlong_utf8", "\xEF\xBB\xBF" + H + "  S = '\xC0\xAF'\nend", "Invalid UTF-8 text on line 2"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReaderLimits, DeepNestingIsRefused)
{
    // The limit is reached long before the end of input, so the error is about depth and not about
    // end of file.
    std::string lists = H + "  L = " + std::string(100000, '(');
    ReadResult r = readComponentText(lists);
    EXPECT_EQ(r.status, ReadStatus::LimitExceeded);
    EXPECT_EQ(r.message, "Nesting too deep on line 2");

    std::string objects;
    for (int i = 0; i < 70; ++i)
        objects += "object A: T\n";
    r = readComponentText(objects);
    EXPECT_EQ(r.status, ReadStatus::LimitExceeded);
    EXPECT_EQ(r.message, "Nesting too deep on line 65");

    std::string collections = H + "  C = ";
    for (int i = 0; i < 40; ++i)
        collections += "< item C = ";
    // Each "< item C =" adds a collection and an item, so 40 repeats exceed the limit.
    EXPECT_EQ(readComponentText(collections).status, ReadStatus::LimitExceeded);

    // The default depth is far beyond what definitions need.
    std::string ok = H + "  L = " + std::string(60, '(') + std::string(60, ')') + "\nend";
    EXPECT_TRUE(readComponentText(ok).ok());
}

TEST(ReaderLimits, SizeAndElementCaps)
{
    ReadOptions small;
    small.maxInputBytes = 16;
    // The size is checked against the whole 26-byte text before any parsing, and the message gives
    // both numbers.
    ReadResult r = readComponentText("object A: T\n  Left = 1\nend", small);
    EXPECT_EQ(r.status, ReadStatus::LimitExceeded);
    EXPECT_EQ(r.message, "Text is too large (26 bytes, the limit is 16)");

    ReadOptions few;
    few.maxNodes = 50;
    std::string many = H + "  L = (";
    for (int i = 0; i < 100; ++i)
        many += "1 ";
    many += ")\nend";
    // maxNodes counts value elements, so 100 list entries exceed 50. The same text reads fine with
    // the default options, as the next check shows.
    r = readComponentText(many, few);
    EXPECT_EQ(r.status, ReadStatus::LimitExceeded);
    EXPECT_EQ(r.message, "Too many elements on line 2");
    EXPECT_TRUE(readComponentText(many).ok());
}

TEST(ReaderFile, MissingFileIsAnIoError)
{
    ReadResult r = readComponentTextFile("/nonexistent/dir/form.txt");
    EXPECT_EQ(r.status, ReadStatus::IoError);
    // rfind at position 0 tests only that the message begins with the quoted path, so any system
    // detail after it is allowed.
    EXPECT_EQ(r.message.rfind("Cannot open file \"/nonexistent/dir/form.txt\"", 0), 0u) << r.message;
}

} // namespace
