// The clipboard formats without a display: tab-separated text, our own cell
// blocks, and untrusted input.
#include "grid/clipboard/clipboard_format.h"

#include <gtest/gtest.h>

using namespace grid;

// The values sit in B3 and C5. Capturing columns B:C therefore gives 2 columns and rows 0 through
// 4 (5 rows) at origin (1, 0), with only the two filled cells listed. The whole-sheet TSV covers
// columns A..C and rows 1..5, and every row ends in CRLF.
TEST(ClipboardFormat, CaptureOfWholeColumnsTakesThePartInUse)
{
    Workbook wb;
    wb.setValue(0, 1, 2, CellValue::ofText("b3"));
    wb.setValue(0, 2, 4, CellValue::ofNumber(5));
    const clip::ClipBlock b = clip::capture(wb, 0, Rect::columns(1, 2));
    EXPECT_EQ(b.cols, 2);
    EXPECT_EQ(b.rows, 5);
    EXPECT_EQ(b.originCol, 1);
    EXPECT_EQ(b.originRow, 0);
    ASSERT_EQ(b.cells.size(), 2u);
    EXPECT_EQ(clip::toTsv(wb, 0, Rect::wholeSheet()), QString("\t\t\r\n\t\t\r\n\tb3\t\r\n\t\t\r\n\t\t5\r\n"));
}

// A trailing line break adds no empty row, and "\t\n" is one row of two empty fields. A quote
// opens a quoted field only at a field's start; an unclosed quote is kept as plain text.
TEST(ClipboardFormat, TabSeparatedTextParses)
{
    struct Case {
        const char *name;
        QString in;
        std::vector<QStringList> out;
    } cases[] = {
        {"empty", "", {}},
        {"one", "x", {{"x"}}},
        {"trailing break", "a\tb\r\n", {{"a", "b"}}},
        {"empty fields", "\t\n", {{"", ""}}},
        {"bare CR rows", "a\rb", {{"a"}, {"b"}}},
        {"quoted with tab, break and quote", "\"x\ty\nz\"\"q\"\tw", {{"x\ty\nz\"q", "w"}}},
        {"quote inside a field is literal", "ab\"c\td", {{"ab\"c", "d"}}},
        {"unclosed quote is literal", "\"abc", {{"\"abc"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clip::parseTsv(c.in), c.out) << c.name;
}

TEST(ClipboardFormat, MalformedNativeDataIsRefused)
{
    const char *bad[] = {
        "",
        "not json",
        "[]",
        R"({"format":"grid-cells","version":2,"cols":1,"rows":1,"cells":[]})",
        R"({"format":"grid-cells","version":1,"cols":0,"rows":1,"cells":[]})",
        R"({"format":"grid-cells","version":1,"cols":100000,"rows":100000,"cells":[]})",
        R"({"format":"grid-cells","version":1,"cols":1,"rows":1,"cells":[{"c":1,"r":0,"k":0}]})",
        R"({"format":"grid-cells","version":1,"cols":1,"rows":1,"cells":[{"c":0,"r":0,"k":9}]})",
        R"({"format":"grid-cells","version":1,"cols":2,"rows":1,"cells":[],"merges":[[0,0,5,0]]})",
    };
    // Each refusal must both return no value and leave a non-empty error text.
    for (const char *b : bad) {
        std::string err;
        EXPECT_FALSE(clip::fromNative(QByteArray(b), &err).has_value()) << b;
        EXPECT_FALSE(err.empty()) << b;
    }
    // Unknown setting ids are dropped, known ones kept.
    std::string err;
    // Of the three setting entries on the one cell, only two must survive.
    auto ok = clip::fromNative(
        R"({"format":"grid-cells","version":1,"cols":1,"rows":1,"cells":[{"c":0,"r":0,"k":2,"t":"x","s":[[207,{"b":true}],[99999,{"i":"1"}],[-501,{"i":"255"}]]}]})",
        &err);
    ASSERT_TRUE(ok.has_value()) << err;
    ASSERT_EQ(ok->cells.size(), 1u);
    EXPECT_EQ(ok->cells[0].style.size(), 2u);
}
