// The formula engine installed in a grid::Workbook: what a user of the grid
// sees when typing formulas and values, changing the structure and the
// named variables.

#include "grid/calc/workbook_calculator.h"
#include "grid/core/cell_format.h"
#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"

#include <gtest/gtest.h>

#include <functional>

namespace grid::calc {
namespace {

struct Grid : ::testing::Test {
    Workbook wb;
    InstalledCalculator installed{wb};
    WorkbookCalculator &calc = installed.calculator();

    void type(int c, int r, std::string_view text, int s = 0)
    {
        std::string error;
        ASSERT_TRUE(wb.typeText(s, c, r, text, &error)) << text << ": " << error;
    }
    std::string shown(int c, int r, int s = 0) const { return wb.displayText(s, c, r); }
    CellValue value(int c, int r, int s = 0) const { return wb.value(s, c, r); }
};

TEST_F(Grid, TypedFormulaShowsItsTotalAndFollowsItsInputs)
{
    type(0, 0, "2");
    type(0, 1, "3,5");                      // a number as the user types it
    type(0, 2, "=sum(A1:A2)");
    EXPECT_EQ(wb.formula(0, 0, 2), "=SUM(A1:A2)");
    EXPECT_EQ(value(0, 2), CellValue::ofNumber(5.5));
    EXPECT_EQ(shown(0, 2), "5,5");
    type(0, 0, "10");
    EXPECT_EQ(value(0, 2), CellValue::ofNumber(13.5));
    wb.clear(0, Rect{0, 0, 0, 2}, true);    // contents only: the formula stays and recalculates
    EXPECT_EQ(wb.formula(0, 0, 2), "=SUM(A1:A2)");
    EXPECT_EQ(value(0, 2), CellValue::ofNumber(0));
}

TEST_F(Grid, RefusedFormulaKeepsTheCell)
{
    type(0, 0, "7");
    std::string error;
    EXPECT_FALSE(wb.typeText(0, 0, 0, "=SUM(A1", &error));
    EXPECT_NE(error.find("закрывающей скобки"), std::string::npos) << error;
    EXPECT_EQ(shown(0, 0), "7");
    EXPECT_TRUE(wb.formula(0, 0, 0).empty());
}

TEST_F(Grid, DatesAndTimesInTheirCellsAreNumbers)
{
    wb.setCellSetting(0, Rect::cell(0, 0), member::CellType, Variant(celltype::Date));
    wb.setCellSetting(0, Rect::cell(0, 1), member::CellType, Variant(celltype::Time));
    wb.setStoredText(0, Rect::cell(0, 0), "03152024");
    wb.setStoredText(0, Rect::cell(0, 1), "133000");
    type(1, 0, "=YEAR(A1)*10000+MONTH(A1)*100+DAY(A1)");
    type(1, 1, "=A1+A2");
    type(1, 2, "=HOUR(A2)");
    EXPECT_EQ(value(1, 0), CellValue::ofNumber(20240315));
    EXPECT_EQ(value(1, 1), CellValue::ofNumber(45366.5625));
    EXPECT_EQ(value(1, 2), CellValue::ofNumber(13));
}

TEST_F(Grid, InsertingRowsAboveASumMovesItsRange)
{
    for (int r = 0; r < 3; ++r)
        type(0, r, std::to_string(r + 1));
    type(0, 4, "=SUM(A1:A3)");
    ASSERT_TRUE(wb.insertRows(0, 0, 2));
    EXPECT_EQ(wb.formula(0, 0, 6), "=SUM(A3:A5)");
    EXPECT_EQ(value(0, 6), CellValue::ofNumber(6));
    type(0, 2, "10");                         // the former A1
    EXPECT_EQ(value(0, 6), CellValue::ofNumber(15));
}

TEST_F(Grid, DeletingReferencedRowsGivesRef)
{
    type(0, 0, "1");
    type(0, 1, "2");
    type(1, 5, "=A1+A2");
    type(2, 5, "=SUM(A1:A2)");
    ASSERT_TRUE(wb.deleteRows(0, 0, 2));
    EXPECT_EQ(wb.formula(0, 1, 3), "=#REF!+#REF!");
    EXPECT_EQ(wb.formula(0, 2, 3), "=SUM(#REF!)");
    EXPECT_EQ(shown(1, 3), "#REF!");
    EXPECT_EQ(value(2, 3), CellValue::ofError("#REF!"));
}

TEST_F(Grid, MovedBlockKeepsFormulasOnTheSameData)
{
    type(0, 0, "4");
    type(1, 0, "=A1*2");
    ASSERT_TRUE(wb.moveBlock(0, Rect::cell(0, 0), 3, 3));
    EXPECT_EQ(wb.formula(0, 1, 0), "=D4*2");
    EXPECT_EQ(value(1, 0), CellValue::ofNumber(8));
    type(3, 3, "5");
    EXPECT_EQ(value(1, 0), CellValue::ofNumber(10));
}

TEST_F(Grid, MovedColumnsAndRowsKeepFormulasOnTheSameData)
{
    // A: amounts, B: their doubles, C: totals of A and of the whole column A.
    type(0, 0, "1");
    type(0, 1, "2");
    type(0, 2, "3");
    type(1, 0, "=A1*2");
    type(2, 0, "=SUM(A1:A3)");
    type(2, 1, "=SUM(A:A)");
    ASSERT_TRUE(wb.moveColumns(0, 0, 1, 2));   // A to the place after C: B C A
    EXPECT_EQ(wb.formula(0, 0, 0), "=C1*2");
    EXPECT_EQ(wb.formula(0, 1, 0), "=SUM(C1:C3)");
    EXPECT_EQ(wb.formula(0, 1, 1), "=SUM(C:C)");
    EXPECT_EQ(value(1, 1), CellValue::ofNumber(6));
    type(2, 2, "10");
    EXPECT_EQ(value(1, 0), CellValue::ofNumber(13));
    EXPECT_EQ(value(1, 1), CellValue::ofNumber(13));

    // Row 1 below the amounts: references to it follow it, and a range
    // it left (inserting just below a range does not widen it) closes up.
    ASSERT_TRUE(wb.moveRows(0, 0, 1, 2));
    EXPECT_EQ(wb.formula(0, 0, 2), "=C3*2");
    EXPECT_EQ(value(0, 2), CellValue::ofNumber(2));
    EXPECT_EQ(wb.formula(0, 1, 2), "=SUM(C1:C2)");
    EXPECT_EQ(value(1, 2), CellValue::ofNumber(12));
    EXPECT_EQ(wb.formula(0, 1, 0), "=SUM(C:C)");
    EXPECT_EQ(value(1, 0), CellValue::ofNumber(13));
    type(2, 2, "5");
    EXPECT_EQ(value(0, 2), CellValue::ofNumber(10));
    EXPECT_EQ(value(1, 0), CellValue::ofNumber(17));
}

// A formula may sit beyond the columns a reference can name (ZZZ), up to
// the sheet's last column. Structure changes move it like any other: its
// references follow their data and it keeps answering to its inputs.
TEST_F(Grid, FormulasBeyondTheNamedColumnsFollowStructureChanges)
{
    const struct {
        const char *what;
        std::function<bool(Workbook &)> change;
        int dc, dr;              // where the formula goes
        const char *formula;     // its text there
    } cases[] = {
        {"insert rows", [](Workbook &w) { return w.insertRows(0, 0, 3); }, 0, 3, "=A5*2"},
        {"delete a row", [](Workbook &w) { return w.deleteRows(0, 0, 1); }, 0, -1, "=A1*2"},
        {"insert a column", [](Workbook &w) { return w.insertColumns(0, 0, 1); }, 1, 0, "=B2*2"},
        {"delete a column", [](Workbook &w) { return w.deleteColumns(0, 5, 1); }, -1, 0, "=A2*2"},
    };
    for (int col : {18278, kMaxColumns - 2}) {
        for (const auto &c : cases) {
            Workbook book;
            InstalledCalculator calculator{book};
            book.setValue(0, 0, 1, CellValue::ofNumber(4));
            ASSERT_TRUE(book.setFormula(0, Rect::cell(col, 3), "=A2*2"));
            ASSERT_TRUE(c.change(book)) << c.what;
            const int fc = col + c.dc, fr = 3 + c.dr;
            EXPECT_EQ(book.formula(0, fc, fr), c.formula) << col << ' ' << c.what;
            EXPECT_EQ(book.value(0, fc, fr), CellValue::ofNumber(8)) << col << ' ' << c.what;
            // Still known to the calculator: a new input shows.
            book.setValue(0, c.dc > 0 ? 1 : 0, 1 + c.dr, CellValue::ofNumber(5));
            EXPECT_EQ(book.value(0, fc, fr), CellValue::ofNumber(10)) << col << ' ' << c.what;
        }
    }
    // A block moved onto a formula out there replaces it for good.
    type(0, 0, "5");
    type(20000, 0, "=A1*2");
    type(19990, 0, "=A1+1");
    ASSERT_TRUE(wb.moveBlock(0, Rect::cell(19990, 0), 20000, 0));
    EXPECT_EQ(wb.formula(0, 20000, 0), "=A1+1");
    type(0, 0, "10");
    EXPECT_EQ(value(20000, 0), CellValue::ofNumber(11));
}

TEST_F(Grid, WholeColumnTotalsFollowTheSheetSize)
{
    wb.setRowCount(0, 10);
    type(0, 0, "1");
    wb.setValue(0, 0, 20, CellValue::ofNumber(5));   // beyond the last row
    type(1, 0, "=SUM(A:A)");
    EXPECT_EQ(value(1, 0), CellValue::ofNumber(1));
    wb.setRowCount(0, 30);
    EXPECT_EQ(value(1, 0), CellValue::ofNumber(6));
    // A cell's type decides what its text is worth: a date cell's stored
    // text is a day; in an edit cell a text with a leading zero is no
    // number at all.
    wb.setValue(0, 3, 1, CellValue::ofText("03152024"));
    type(2, 0, "=SUM(D1:D2)");
    EXPECT_EQ(value(2, 0), CellValue::ofNumber(0));
    wb.setCellSetting(0, Rect::cell(3, 1), member::CellType, Variant(celltype::Date));
    EXPECT_EQ(value(2, 0), CellValue::ofNumber(45366));
}

TEST_F(Grid, SheetsRenamedAndDeleted)
{
    ASSERT_TRUE(wb.insertSheets(1, 1));
    ASSERT_TRUE(wb.renameSheet(1, "Данные"));
    type(0, 0, "21", 1);
    type(0, 0, "=Данные!A1*2");
    EXPECT_EQ(value(0, 0), CellValue::ofNumber(42));
    ASSERT_TRUE(wb.renameSheet(1, "Исходные данные"));
    EXPECT_EQ(wb.formula(0, 0, 0), "='Исходные данные'!A1*2");
    ASSERT_TRUE(wb.moveSheets(1, 1, 0));
    type(0, 0, "1", 0);
    EXPECT_EQ(value(0, 0, 1), CellValue::ofNumber(2));
    ASSERT_TRUE(wb.deleteSheets(0, 1));
    EXPECT_EQ(wb.formula(0, 0, 0), "=#REF!*2");
    EXPECT_EQ(shown(0, 0), "#REF!");
}

TEST_F(Grid, NamedVariablesMayBeFormulas)
{
    wb.setName("a", "1");
    wb.setName("b", "a+1");
    type(0, 0, "=b*10");
    EXPECT_EQ(value(0, 0), CellValue::ofNumber(20));
    wb.setName("a", "4");
    EXPECT_EQ(value(0, 0), CellValue::ofNumber(50));
    wb.setName("b", "");
    EXPECT_EQ(shown(0, 0), "#NAME?");
}

TEST_F(Grid, ManualRecalculationWaitsForTheMember)
{
    type(0, 0, "1");
    type(1, 0, "=A1+1");
    wb.setSetting(member::AutoRecalc, Variant(false));
    type(0, 0, "5");
    EXPECT_EQ(value(1, 0), CellValue::ofNumber(2));
    wb.recalculateCell(0, 1, 0);
    EXPECT_EQ(value(1, 0), CellValue::ofNumber(6));
    type(0, 0, "7");
    wb.recalculate();
    EXPECT_EQ(value(1, 0), CellValue::ofNumber(8));
    wb.setSetting(member::AutoRecalc, Variant(true));
    type(0, 0, "9");
    EXPECT_EQ(value(1, 0), CellValue::ofNumber(10));
}

TEST_F(Grid, CircularReferenceShowsAnError)
{
    type(0, 0, "=B1");
    type(1, 0, "=A1");
    EXPECT_EQ(shown(0, 0), "#REF!");
    EXPECT_EQ(shown(1, 0), "#REF!");
    type(1, 0, "3");
    EXPECT_EQ(value(0, 0), CellValue::ofNumber(3));
}

TEST_F(Grid, BulkLoadIsCalculatedAtTheEnd)
{
    {
        Workbook::Batch batch(wb);
        wb.setCellRaw(0, 0, 0, CellValue::ofNumber(6), 0);
        wb.setFormula(0, Rect::cell(0, 1), "=A1*7");
    }
    EXPECT_EQ(value(0, 1), CellValue::ofNumber(42));
}

// A formula calling a function the engine does not compute, loaded with
// the result its file carries (as the office imports load it), shows that
// result until one of its inputs changes; one typed here shows #NAME? at
// once.
TEST_F(Grid, UnknownFunctionsKeepTheirStoredResultUntilAnInputChanges)
{
    {
        Workbook::Batch batch(wb);
        wb.setCellRaw(0, 0, 0, CellValue::ofNumber(5), 0);
        wb.setCellExtrasRaw(0, 1, 0, CellExtras{"=FORECAST.ETS(A1,2)", {}, {}, {}, -1});
        wb.setFormulaResult(0, 1, 0, CellValue::ofNumber(42));
        wb.setCellExtrasRaw(0, 2, 0, CellExtras{"=CELL(\"width\",A3)", {}, {}, {}, -1});
        wb.setFormulaResult(0, 2, 0, CellValue::ofText("9"));
        wb.setFormula(0, Rect::cell(3, 0), "=B1*2");
    }
    EXPECT_EQ(value(1, 0), CellValue::ofNumber(42));
    EXPECT_EQ(value(2, 0), CellValue::ofText("9"));
    EXPECT_EQ(value(3, 0), CellValue::ofNumber(84)) << "formulas read the stored result";
    wb.recalculate();
    type(4, 4, "1");
    ASSERT_TRUE(wb.insertRows(0, 0, 1));
    EXPECT_EQ(wb.formula(0, 1, 1), "=FORECAST.ETS(A2,2)");
    EXPECT_EQ(value(1, 1), CellValue::ofNumber(42)) << "recalculating, other cells and moves leave it";
    EXPECT_EQ(value(3, 1), CellValue::ofNumber(84));
    type(0, 1, "6");
    EXPECT_EQ(shown(1, 1), "#NAME?");
    EXPECT_EQ(shown(3, 1), "#NAME?");
    EXPECT_EQ(value(2, 1), CellValue::ofText("9")) << "its own input did not change";
    type(5, 0, "=CELL(\"width\",A1)");
    EXPECT_EQ(shown(5, 0), "#NAME?");
}

TEST(InstalledCalculator, LeavesTheWorkbookWithoutACalculator)
{
    Workbook wb;
    {
        InstalledCalculator installed(wb);
        EXPECT_EQ(wb.calculator(), &installed.calculator());
        wb.typeText(0, 0, 0, "=1+1");
        EXPECT_EQ(wb.value(0, 0, 0), CellValue::ofNumber(2));
    }
    EXPECT_EQ(wb.calculator(), nullptr);
    wb.typeText(0, 0, 1, "=A1");    // kept as text, nothing evaluates
    EXPECT_EQ(wb.formula(0, 0, 1), "=A1");
}

TEST_F(Grid, TextResultsAndErrorsReachTheCell)
{
    type(0, 0, "Иванов");
    type(1, 0, "=A1&\" И.И.\"");
    type(2, 0, "=1/0");
    type(3, 0, "=ISERROR(C1)");
    EXPECT_EQ(shown(1, 0), "Иванов И.И.");
    EXPECT_EQ(shown(2, 0), "#DIV/0!");
    EXPECT_EQ(value(3, 0), CellValue::ofBool(true));
}

} // namespace
} // namespace grid::calc
