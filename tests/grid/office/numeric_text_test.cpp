// Texts on both sides of the one rule that makes a text kept in a cell a
// number: the formulas count exactly those texts, the tab-separated import
// keeps them as numbers, and the Excel, .xlsx, HTML and XML exports write
// them as numbers, so that the office programs reach the same totals.

#include "grid/calc/workbook_calculator.h"
#include "grid/core/cell_format.h"
#include "grid/core/workbook.h"
#include "grid/io/office/office.h"
#include "grid/io/office/office_book.h"
#include "grid/io/text_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

using namespace grid;

namespace {

struct Case {
    const char *text;
    std::optional<double> number;   // empty: stays text
};

const Case kCases[] = {
    {"10", 10},
    {"0", 0},
    {"-3", -3},
    {"0,5", 0.5},
    {"0.5", 0.5},
    {"-0,25", -0.25},
    {"2350000,5", 2350000.5},
    {"-0", 0},
    {"123456789012345", 123456789012345.0},       // 15 significant digits
    {"0,000123456789012345", 0.000123456789012345},   // leading zeros are not significant
    {"1.50", 1.5},
    {"007", {}},                                  // leading zeros
    {"00", {}},
    {"-05", {}},
    {"+5", {}},
    {"1e3", {}},
    {"01.02.2024", {}},
    {"40702810900000012345", {}},                 // a 20-digit bank account
    {"0123456789", {}},                           // an INN with a leading zero
    {"1234567890123456", {}},                     // 16 significant digits
    {"1.000000000000000", {}},                    // 16 with the zeros after the point
    {".5", {}},
    {"5.", {}},
    {"-", {}},
    {"1 000", {}},
    {" 10", {}},
    {"10 ", {}},
    {"1,5,0", {}},
    {"12%", {}},
    {"1.000,5", {}},
    {"--5", {}},
};

std::string name(const Case &c) { return std::string("\"") + c.text + "\""; }

} // namespace

TEST(NumericText, TheRule)
{
    for (const Case &c : kCases) {
        const std::optional<double> got = numericText(c.text);
        ASSERT_EQ(got.has_value(), c.number.has_value()) << name(c);
        if (got) {
            EXPECT_EQ(*got, *c.number) << name(c);
            EXPECT_FALSE(std::signbit(*got) && *got == 0) << name(c) << " gives minus zero";
        }
    }
}

// One text in A1 of an edit cell: what the formulas make of it, what the
// exports write, what the tab-separated import keeps.
TEST(NumericText, FormulasImportAndExportsAgree)
{
    for (const Case &c : kCases) {
        Workbook wb;
        calc::InstalledCalculator calc(wb);
        wb.setValue(0, 0, 0, CellValue::ofText(c.text));
        wb.setValue(0, 0, 1, CellValue::ofNumber(9));
        ASSERT_TRUE(wb.setFormula(0, Rect::cell(1, 0), "=SUM(A1:A2)"));
        ASSERT_TRUE(wb.setFormula(0, Rect::cell(1, 1), "=COUNT(A1:A2)"));
        ASSERT_TRUE(wb.setFormula(0, Rect::cell(1, 2), "=ISNUMBER(A1)"));
        EXPECT_EQ(wb.value(0, 1, 0), CellValue::ofNumber(9 + c.number.value_or(0))) << name(c);
        EXPECT_EQ(wb.value(0, 1, 1), CellValue::ofNumber(c.number ? 2 : 1)) << name(c);
        EXPECT_EQ(wb.value(0, 1, 2), CellValue::ofBool(c.number.has_value())) << name(c);

        // .xls, .xlsx and HTML are written from the same cells.
        const office::Book book = office::bookFromWorkbook(wb);
        const office::BookCell &a1 = book.sheets[0].cells[0];
        ASSERT_EQ(a1.row, 0);
        ASSERT_EQ(a1.col, 0);
        if (c.number) {
            EXPECT_EQ(a1.kind, ValueKind::Number) << name(c);
            EXPECT_EQ(a1.number, *c.number) << name(c);
        } else {
            EXPECT_EQ(a1.kind, ValueKind::Text) << name(c);
            EXPECT_EQ(a1.text.view(), c.text) << name(c);
        }
        const std::string xml = office::xmlDocument(wb, "Rows", "Row");
        const std::string cell = "name=\"A1\" type=\"" + std::string(c.number ? "number" : "text") + "\"";
        EXPECT_NE(xml.find(cell), std::string::npos) << name(c) << "\n" << xml;

        const std::string line = std::string(c.text) + "\tx";
        Workbook imported;
        ASSERT_TRUE(io::loadTabText({reinterpret_cast<const uint8_t *>(line.data()), line.size()}, imported).ok);
        const CellValue v = imported.value(0, 0, 0);
        if (c.number)
            EXPECT_EQ(v, CellValue::ofNumber(*c.number)) << name(c);
        else
            EXPECT_EQ(v, CellValue::ofText(c.text)) << name(c);
    }
}

// A formula's text result stays a text in the exports, as it is for the
// formulas here and there.
TEST(NumericText, FormulaTextResultsStayText)
{
    Workbook wb;
    calc::InstalledCalculator calc(wb);
    ASSERT_TRUE(wb.setFormula(0, Rect::cell(0, 0), "=\"1\"&\"0\""));
    ASSERT_TRUE(wb.setFormula(0, Rect::cell(1, 0), "=SUM(A1)"));
    EXPECT_EQ(wb.value(0, 0, 0), CellValue::ofText("10"));
    EXPECT_EQ(wb.value(0, 1, 0), CellValue::ofNumber(0));
    const office::Book book = office::bookFromWorkbook(wb);
    EXPECT_EQ(book.sheets[0].cells[0].kind, ValueKind::Text);
}
