/*
 * Checks writeComponentText, which formats an ObjectNode tree as definition text under
 * WriteOptions, and saveComponentTextFile, which puts that text into a file. Most tests write a
 * tree, read it back with readComponentText and require an equal tree, which holds the writer to
 * what the reader accepts. One test fixes the exact default layout. Others require the output to
 * stay 7-bit and require WriteError for trees whose text would not read back the same. The file
 * tests check that a save replaces the target whole.
 */
#include "streaming/text_reader.h"
#include "streaming/text_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace streaming;

namespace {

Value str(const std::string &s) { return Value::string(s); }

CollectionItem item(std::vector<Property> props, std::optional<int64_t> index = std::nullopt)
{
    CollectionItem it;
    it.index = index;
    it.properties = std::move(props);
    return it;
}

// The uint8_t conversion wraps, so byte i holds i mod 256 and longer buffers repeat the pattern.
std::vector<uint8_t> counting(size_t n)
{
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i);
    return b;
}

// Covers most value kinds: a set, nested collections, a string list, binary, plain and currency
// floats, and an inherited child with an index. Both the layout test and the round trips use it.
ObjectNode formsDefinition()
{
    ObjectNode root;
    root.name = "SpreadSheetForms1";
    root.className = "TSpreadSheetForms";
    root.add("Left", Value::integer(8));
    root.add("Anchors", Value::set({"akLeft", "akTop"}));
    CollectionItem field = item({{"Name", str("Поле 1"), 0},
                                 {"Column", Value::integer(2), 0},
                                 {"Row", Value::integer(4), 0},
                                 {"Visible", Value::boolean(false), 0}});
    CollectionItem form = item({{"Name", str("Форма 1"), 0},
                                {"Params.Strings", Value::list({str("a=1"), str("it's")}), 0},
                                {"SheetIndex", Value::integer(0), 0},
                                {"Fields", Value::collection({field}), 0}});
    root.add("Forms", Value::collection({form}));
    root.add("ControlData", Value::binary(counting(40)));
    root.add("Ratio", Value::floating(2));
    root.add("Price", Value::floating(12.5, FloatSuffix::Currency));
    ObjectNode button;
    button.kind = ObjectKind::Inherited;
    button.name = "Button1";
    button.className = "TButton";
    button.index = 1;
    button.add("Caption", str("OK"));
    root.children.push_back(button);
    return root;
}

void expectRoundTrip(const ObjectNode &tree, const WriteOptions &options = {})
{
    // The text is printed on failure, so a mismatch can be seen in the written form.
    const std::string text = writeComponentText(tree, options);
    ReadResult r = readComponentText(text);
    ASSERT_TRUE(r.ok()) << r.message << "\n" << text;
    // Whole trees are compared, so any value the writer changes in form fails here.
    EXPECT_EQ(r.root, tree) << text;
}

// Builds a nameless object of class T with one property P, so each value can be tried alone.
ObjectNode withValue(Value v)
{
    ObjectNode n;
    n.className = "T";
    n.add("P", std::move(v));
    return n;
}

TEST(Writer, LayoutOfADefinition)
{
    // Each level indents two spaces. Non-ASCII characters become #code runs before the quoted
    // ASCII tail, and apostrophes are doubled. List items sit on their own lines with ')' after
    // the last one, and a collection closes with "end>". Binary lines hold 32 bytes by default, so
    // 40 bytes give 32 + 8. The float 2 is written as "2.0" and currency gets a C. Children come
    // after properties.
    const char *expected =
        "object SpreadSheetForms1: TSpreadSheetForms\n"
        "  Left = 8\n"
        "  Anchors = [akLeft, akTop]\n"
        "  Forms = <\n"
        "    item\n"
        "      Name = #1060#1086#1088#1084#1072' 1'\n"
        "      Params.Strings = (\n"
        "        'a=1'\n"
        "        'it''s')\n"
        "      SheetIndex = 0\n"
        "      Fields = <\n"
        "        item\n"
        "          Name = #1055#1086#1083#1077' 1'\n"
        "          Column = 2\n"
        "          Row = 4\n"
        "          Visible = False\n"
        "        end>\n"
        "    end>\n"
        "  ControlData = {\n"
        "    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\n"
        "    2021222324252627}\n"
        "  Ratio = 2.0\n"
        "  Price = 12.5C\n"
        "  inherited Button1: TButton [1]\n"
        "    Caption = 'OK'\n"
        "  end\n"
        "end\n";
    EXPECT_EQ(writeComponentText(formsDefinition()), expected);
}

TEST(Writer, RoundTripOfADefinitionWithEveryOption)
{
    expectRoundTrip(formsDefinition());
    // Every option is changed at once, with tiny wrap widths, and the text must still read back to
    // the same tree.
    WriteOptions crlf;
    crlf.lineBreak = "\r\n";
    crlf.indentWidth = 4;
    crlf.binaryLineChars = 10;
    crlf.stringLineChars = 3;
    expectRoundTrip(formsDefinition(), crlf);
}

TEST(Writer, RoundTripOfStructure)
{
    // Covers a class with no name, a negative index, keywords used as object names and class
    // names, an empty child, "item" as a property outside collections, and items with no
    // properties, with and without an index.
    ObjectNode root;
    root.kind = ObjectKind::Inline;
    root.className = "TFrame";     // class alone
    root.index = -3;
    ObjectNode a;
    a.name = "end";                // keywords are fine as names
    a.className = "TPanel";
    ObjectNode b;
    b.name = "Inner";
    b.className = "object";
    b.add("Font.Name", str("Arial"));
    a.children.push_back(b);
    a.children.push_back(ObjectNode{ObjectKind::Object, "", "TEmpty", std::nullopt, {}, {}, 0});
    root.children.push_back(a);
    root.add("item", Value::identifier("end"));       // "item" is a property name outside collections
    root.add("Empty", Value::collection({item({}), item({}, 7)}));
    root.add("Objects", Value::collection({item({{"Object", Value::integer(1), 0}})}));
    expectRoundTrip(root);
}

struct ValueRoundTrip {
    const char *name;
    Value value;
};

class WriterValues : public testing::TestWithParam<ValueRoundTrip> {};

TEST_P(WriterValues, ReadBackEqual)
{
    // The value must survive reading back, and every byte of the written text must be below 128.
    expectRoundTrip(withValue(GetParam().value));
    const std::string text = writeComponentText(withValue(GetParam().value));
    for (unsigned char c : text)
        ASSERT_LT(c, 128u) << "the text must stay 7-bit:\n" << text;
}

// The cases reach the edges: both int64 limits, -0.0, the smallest denormal, the largest double,
// and 1/3, which needs full precision. They also cover the highest code point U+10FFFF, a pair
// outside the BMP, 300 apostrophes in a row, and binary long enough to span many lines.
INSTANTIATE_TEST_SUITE_P(All, WriterValues, testing::Values(
    ValueRoundTrip{"identifier", Value::identifier("clWindow")},
    ValueRoundTrip{"int64_min", Value::integer(std::numeric_limits<int64_t>::min())},
    ValueRoundTrip{"int64_max", Value::integer(std::numeric_limits<int64_t>::max())},
    ValueRoundTrip{"integral_float", Value::floating(5)},
    ValueRoundTrip{"negative_zero", Value::floating(-0.0)},
    ValueRoundTrip{"tiny_float", Value::floating(5e-324)},
    ValueRoundTrip{"huge_float", Value::floating(1.7976931348623157e308)},
    ValueRoundTrip{"third", Value::floating(1.0 / 3)},
    ValueRoundTrip{"currency", Value::floating(-1234.5678, FloatSuffix::Currency)},
    ValueRoundTrip{"integral_currency", Value::floating(5, FloatSuffix::Currency)},
    ValueRoundTrip{"date", Value::floating(45292.75, FloatSuffix::Date)},
    ValueRoundTrip{"single", Value::floating(0.1, FloatSuffix::Single)},
    ValueRoundTrip{"booleans", Value::list({Value::boolean(true), Value::boolean(false)})},
    ValueRoundTrip{"empty_string", str("")},
    ValueRoundTrip{"apostrophes", str("'a''b'")},
    ValueRoundTrip{"control_chars", str(std::string("\0\t\r\n\x7F end", 9))},
    ValueRoundTrip{"cyrillic", str("Итого за квартал, руб.")},
    ValueRoundTrip{"all_windows1251_letters", str("ЁёЂђЃѓЄєІіЇїЈјЉљЊњЋћЌќЎўЏџҐґ№€‚„…†‡‰‹›‘’“”•–—™\xC2\x98")},
    ValueRoundTrip{"latin1_and_beyond", str("È é ß ™ 中文 \U0001F600 \U0010FFFF")},
    ValueRoundTrip{"long_text", str(std::string(500, 'x') + "Ф" + std::string(300, '\''))},
    ValueRoundTrip{"string_list", Value::list({str("a=1"), str(""), str("Имя=Значение")})},
    ValueRoundTrip{"nested_lists", Value::list({Value::list({}), Value::list({Value::integer(1)}),
                                                Value::set({"x"}), Value::binary({1, 2})})},
    ValueRoundTrip{"set_of_numbers", Value::set({"0", "-5", "9223372036854775807"})},
    ValueRoundTrip{"empty_set", Value::set({})},
    ValueRoundTrip{"empty_binary", Value::binary({})},
    ValueRoundTrip{"large_binary", Value::binary(counting(1000))},
    ValueRoundTrip{"empty_collection", Value::collection({})},
    ValueRoundTrip{"collection_in_list", Value::list({Value::collection({item({{"A", str("b"), 0}})})})}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Writer, LongStringsAreWrapped)
{
    // At 200 characters the string has to be split into pieces joined with "' +", each
    // continuation on a new line indented four spaces.
    const std::string text = writeComponentText(withValue(str(std::string(200, 'a'))));
    EXPECT_NE(text.find("' +\n    'a"), std::string::npos) << text;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 100u) << line;
}

struct Unwritable {
    const char *name;
    ObjectNode tree;
};

ObjectNode named(std::string name, std::string cls)
{
    ObjectNode n;
    n.name = std::move(name);
    n.className = std::move(cls);
    return n;
}

// Gives an object one integer property whose path is the text under test.
ObjectNode withProperty(std::string path)
{
    ObjectNode n = named("", "T");
    n.add(std::move(path), Value::integer(1));
    return n;
}

class WriterRefuses : public testing::TestWithParam<Unwritable> {};

TEST_P(WriterRefuses, TreesThatWouldNotReadBack)
{
    EXPECT_THROW(writeComponentText(GetParam().tree), WriteError);
}

// Refused: an empty class, a blank in a name, a digit first, an empty path segment, and the
// keywords end, object or inline as a path segment in any case, also inside items. An identifier
// "True" would read back as a boolean. A set element "007" would read back as "7", and "a b" is
// not one token. NaN and infinity have no text form. Invalid UTF-8 and encoded surrogates are
// refused.
INSTANTIATE_TEST_SUITE_P(All, WriterRefuses, testing::Values(
    Unwritable{"empty_class", named("A", "")},
    Unwritable{"name_with_blank", named("A B", "T")},
    Unwritable{"class_with_digit_first", named("A", "1T")},
    Unwritable{"path_empty_segment", withProperty("Font..Name")},
    Unwritable{"path_trailing_dot", withProperty("Font.")},
    Unwritable{"property_end", withProperty("End")},
    Unwritable{"property_object", withProperty("object.x")},
    Unwritable{"property_inline", withProperty("INLINE")},
    Unwritable{"item_property_end", withValue(Value::collection({item({{"end", Value::integer(1), 0}})}))},
    Unwritable{"identifier_true", withValue(Value::identifier("True"))},
    Unwritable{"identifier_not_identifier", withValue(Value::identifier("a-b"))},
    Unwritable{"set_element_noncanonical", withValue(Value::set({"007"}))},
    Unwritable{"set_element_string", withValue(Value::set({"a b"}))},
    Unwritable{"nan", withValue(Value::floating(std::nan("")))},
    Unwritable{"infinity", withValue(Value::floating(INFINITY, FloatSuffix::Date))},
    Unwritable{"invalid_utf8", withValue(str("\xD4\xEE"))},
    Unwritable{"encoded_surrogate", withValue(str("\xED\xA0\x80"))}),
    [](const auto &info) { return std::string(info.param.name); });

// Creates a unique directory under /tmp and removes it with everything in it when destroyed.
class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/streaming_test_XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string file(const char *name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the file as raw bytes, so line breaks are compared exactly.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SaveFile, ReplacesTheFileWhole)
{
    TempDir dir;
    const std::string path = dir.file("form.txt");
    { std::ofstream(path) << "old content"; }
    // Permissions other than the defaults are set so the save can be seen to keep them.
    chmod(path.c_str(), 0640);

    saveComponentTextFile(path, formsDefinition());
    ReadResult r = readComponentTextFile(path);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.root, formsDefinition());
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The save must keep the mode bits that the old file had.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";

    // A tree that cannot be written leaves the previous file untouched and
    // no temporary file behind.
    const std::string before = slurp(path);
    EXPECT_THROW(saveComponentTextFile(path, named("", "")), WriteError);
    EXPECT_EQ(slurp(path), before);
    // Exactly one entry in the directory means only form.txt is left, with no temporary file
    // beside it.
    EXPECT_EQ(std::system(("test $(ls '" + dir.file("") + "' | wc -l) -eq 1").c_str()), 0);
}

TEST(SaveFile, UnwritablePlaceIsAnError)
{
    try {
        saveComponentTextFile("/nonexistent/dir/form.txt", formsDefinition());
        FAIL() << "no error";
    } catch (const WriteError &e) {
        // The temporary file is made in the target's directory, so a missing directory fails at
        // that first step, with a message that starts with the quoted path.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create a temporary file beside \"/nonexistent/dir/form.txt\"", 0), 0u)
            << e.what();
    }
}

} // namespace
