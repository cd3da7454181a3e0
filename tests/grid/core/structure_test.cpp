// Structure changes: inserting and deleting columns and rows moves content,
// formats, merges, breaks and extras; clearing keeps or drops formulas; cut
// and paste of blocks; the calculator and listeners hear of every change.

#include "grid_fixture.h"

#include <gmock/gmock.h>

#include <map>
#include <random>

namespace gridtest {

using namespace grid;
namespace {

// Records the calls of the formula service.
class RecordingCalculator : public Calculator {
public:
    // Each call becomes one string: its word, then its numbers separated by spaces. Tests compare
    // the whole vector, so both the order and the number of calls matter.
    std::vector<std::string> log;
    // Refuses any text containing '!' with a fixed message and false. Any other text is accepted
    // and stored with a leading '='. CalculatorHearsOfContentSheetsAndNames relies on both
    // branches.
    bool normalize(int, std::string_view text, std::string &stored, std::string &error) override
    {
        if (text.find('!') != std::string_view::npos) {
            error = "ошибка в формуле";
            return false;
        }
        // The '=' is added only when absent: "=B2" is stored as is, while "A1*2" becomes "=A1*2",
        // which is what the Formula member later reads back.
        stored = text[0] == '=' ? std::string(text) : "=" + std::string(text);
        return true;
    }
    void cellChanged(int s, int c, int r) override { add("cell", s, c, r); }
    void blockChanged(int s, int c1, int r1, int c2, int r2) override { add("block", s, c1, r1, c2, r2); }
    // The axis picks the word, followed by sheet, first line and count, all 0-based; inserting at
    // 1-based row 5 on the first sheet logs "insrows 0 4 2".
    void inserted(int s, Axis a, int at, int n) override { add(a == Axis::Rows ? "insrows" : "inscols", s, at, n); }
    void deleted(int s, Axis a, int at, int n) override { add(a == Axis::Rows ? "delrows" : "delcols", s, at, n); }
    // The tests show the last two numbers are the destination's 0-based top-left corner: moving
    // B2:D6 to G6 logs "moved 0 1 1 3 5 6 5", not the offset 5,4.
    void moved(int s, int c1, int r1, int c2, int r2, int dc, int dr) override
    {
        add("moved", s, c1, r1, c2, r2, dc, dr);
    }
    // Every entry of the vector is appended in order after the word "sheets".
    void sheetsChanged(const std::vector<int> &m) override
    {
        std::string s = "sheets";
        for (int i : m)
            s += " " + std::to_string(i);
        log.push_back(s);
    }
    // Only the sheet index and the new name are logged; the second argument is ignored.
    void sheetRenamed(int s, std::string_view, std::string_view n) override
    {
        log.push_back("renamed " + std::to_string(s) + " " + std::string(n));
    }
    void nameChanged(std::string_view n) override { log.push_back("name " + std::string(n)); }
    void recalculateAll() override { log.push_back("recalc"); }
    void reset() override { log.push_back("reset"); }

private:
    // The fold expression appends a space and std::to_string of each argument in order, so every
    // argument must be a type std::to_string accepts.
    template <class... A>
    void add(const char *what, A... a)
    {
        std::string s = what;
        ((s += " " + std::to_string(a)), ...);
        log.push_back(s);
    }
};

// Each test gets the recording calculator attached before it runs and detached after. Members of
// the derived fixture are destroyed before those of GridFixture, so detaching keeps the workbook
// from holding a pointer to a destroyed calculator.
class StructureTest : public GridFixture {
protected:
    RecordingCalculator calc;
    void SetUp() override
    {
        wb.setCalculator(&calc);
        // Anything logged while the calculator is being attached is discarded, so each test sees
        // only the calls its own actions cause.
        calc.log.clear();
    }
    void TearDown() override { wb.setCalculator(nullptr); }

    // A small sheet: values, a formula, a note, formats, a merge, breaks.
    void fill()
    {
        // Coordinates through the control are 1-based, column first: (2,2) is B2. The wb calls use
        // 0-based indices.
        setText(2, 2, "B2");
        setText(3, 5, "C5");
        setText(6, 6, "F6");
        // D4 gets the formula, note and bold that the following set calls apply to the addressed
        // cell.
        cell(4, 4);
        set(member::Formula, "=B2");
        set(member::Note, "note D4");
        set(member::FontBold, true);
        row(5);
        set(member::BackColor, 0x00FF00);
        set(member::RowPageBreak, true);
        g.setProperty(member::RowHeight, 20.0, std::array{Variant(-2)});
        column(3);
        set(member::HAlign, 2);
        set(member::ColPageBreak, true);
        g.setProperty(member::ColWidth, 15.0, std::array{Variant(-2)});
        set(member::AddressedSheet, 1);
        // The arguments are first column, first row, width and height. 2,4,2,3 yields the 0-based
        // rectangle {1,3,2,5}, which later tests see grow or shrink.
        call(member::AddMerge, {2, 4, 2, 3});   // B4:C6
        expectSound();
        // Cleared again, so the fill itself leaves no entries for the tests to compare against.
        calc.log.clear();
    }
};

TEST_F(StructureTest, InsertingRowsMovesEverythingBelow)
{
    fill();
    set(member::AddressedSheet, 1);
    // Inserting two rows at 1-based row 5 moves C5 to C7 and F6 to F8. D4 stays above the
    // insertion.
    EXPECT_TRUE(call(member::InsertRows, {5, 2}).toBool());
    expectSound();
    EXPECT_EQ(text(2, 2), "B2");
    EXPECT_EQ(text(3, 5), "");
    EXPECT_EQ(text(3, 7), "C5");
    EXPECT_EQ(text(6, 8), "F6");
    cell(4, 4);
    EXPECT_EQ(get(member::Formula).toString(), "=B2");
    EXPECT_EQ(get(member::Note).toString(), "note D4");
    EXPECT_TRUE(get(member::FontBold).toBool());
    cell(1, 7);
    EXPECT_EQ(get(member::BackColor).toInt(), 0x00FF00);
    EXPECT_TRUE(get(member::RowPageBreak).toBool());
    cell(1, 5);
    EXPECT_FALSE(get(member::RowPageBreak).toBool());
    // Row 5 (index 4) carried its height of 20 two rows down, to index 6.
    EXPECT_DOUBLE_EQ(wb.rowHeight(0, 6), 20.0);
    // The merge spanning the insertion point grows.
    EXPECT_EQ(wb.mergeAt(0, 1, 3), (Rect{1, 3, 2, 7}));
    EXPECT_EQ(calc.log, (std::vector<std::string>{"insrows 0 4 2"}));
}

TEST_F(StructureTest, DeletingRowsShrinksMergesAndDropsTheirContent)
{
    fill();
    set(member::AddressedSheet, 1);
    // Index 3 and 4 are deleted. This takes the D4 formula and note with them, and F6 moves up two
    // rows to F4.
    EXPECT_TRUE(call(member::DeleteRows, {4, 2}).toBool());   // rows 4 and 5
    expectSound();
    EXPECT_EQ(text(2, 2), "B2");
    EXPECT_EQ(text(6, 4), "F6");
    cell(4, 4);
    EXPECT_EQ(get(member::Formula).toString(), "");
    EXPECT_EQ(get(member::Note).toString(), "");
    // The page break was on row 5, one of the deleted rows, so no row breaks are left.
    EXPECT_EQ(wb.sheet(0).rowBreaks(), std::vector<int>{});
    EXPECT_EQ(wb.mergeAt(0, 1, 3), (Rect{1, 3, 2, 3}));   // B4:C4 is what is left of B4:C6
    EXPECT_EQ(calc.log, (std::vector<std::string>{"delrows 0 3 2"}));
    // Deleting the rest of the merge removes it.
    call(member::DeleteRows, {4, 1});
    // Only 1-based row 4 remained of the merge; deleting it leaves no merge at all.
    EXPECT_TRUE(wb.sheet(0).merges().empty());
    expectSound();
}

TEST_F(StructureTest, InsertingAndDeletingColumns)
{
    fill();
    set(member::AddressedSheet, 1);
    // One column is inserted at C: C5 becomes D5, column C's alignment, break and width of 15 move
    // to D (index 3), and the merge over columns 1..2 stretches to 1..3.
    EXPECT_TRUE(call(member::InsertCols, {3, 1}).toBool());
    expectSound();
    EXPECT_EQ(text(4, 5), "C5");
    EXPECT_EQ(text(7, 6), "F6");
    column(4);
    EXPECT_EQ(get(member::HAlign).toInt(), 2);
    EXPECT_TRUE(get(member::ColPageBreak).toBool());
    EXPECT_DOUBLE_EQ(wb.columnWidth(0, 3), 15.0);
    column(3);
    EXPECT_EQ(get(member::HAlign).toInt(), 0);
    EXPECT_EQ(wb.mergeAt(0, 1, 3), (Rect{1, 3, 3, 5}));
    cell(5, 4);
    // The D4 formula cell moved one column right, to E4.
    EXPECT_EQ(get(member::Formula).toString(), "=B2");

    EXPECT_TRUE(call(member::DeleteCols, {1, 3}).toBool());   // A..C
    expectSound();
    EXPECT_EQ(text(1, 5), "C5");
    EXPECT_EQ(text(4, 6), "F6");
    EXPECT_EQ(wb.mergeAt(0, 0, 4), (Rect{0, 3, 0, 5}));   // B..D minus B..C leaves one column of 3 rows
    // Column 0 is not a column in the 1-based scheme, so the call fails. A count of zero on the
    // next line fails as well.
    EXPECT_FALSE(call(member::DeleteCols, {0, 1}).toBool());
    EXPECT_FALSE(call(member::InsertRows, {1, 0}).toBool());
}

// At the far edge of the sheet: inserting pushes the last lines off (their
// content, extras, entries and merges go), deleting the last lines leaves
// nothing behind; the same on both axes.
TEST_F(StructureTest, LinesPushedOffTheEdgeGo)
{
    for (const bool columns : {true, false}) {
        SCOPED_TRACE(columns ? "columns" : "rows");
        wb.clearAll();
        // Index of the last column or row, depending on the axis under test.
        const int last = (columns ? kMaxColumns : kMaxRows) - 1;
        // Maps a position along the tested axis and one across it to (column, row).
        auto at = [&](int i, int other) { return columns ? std::pair{i, other} : std::pair{other, i}; };
        auto [c, r] = at(last, 0);
        wb.setValue(0, c, r, CellValue::ofNumber(1));
        auto [c2, r2] = at(last - 1, 1);
        wb.setValue(0, c2, r2, CellValue::ofNumber(2));
        wb.setCellExtra(0, Rect::cell(c2, r2), member::Note, Variant("заметка"));
        auto [mc, mr] = at(last - 1, 3);
        auto [mc2, mr2] = at(last, 4);
        // The merge spans the last two lines, so any shift outward would push part of it past the
        // edge.
        ASSERT_TRUE(wb.addMerge(0, Rect{mc, mr, mc2, mr2}));
        if (columns)
            wb.setColumnWidth(0, last, last, 20);
        else
            wb.setRowHeight(0, last, last, 20);

        // Inserting one line before last-1 pushes that line to last, and the line at last falls
        // off the sheet.
        ASSERT_TRUE(columns ? wb.insertColumns(0, last - 1, 1) : wb.insertRows(0, last - 1, 1));
        expectSound();
        EXPECT_TRUE(wb.value(0, c, r).isEmpty());   // the last line fell off
        EXPECT_TRUE(wb.value(0, c2, r2).isEmpty());
        auto [nc, nr] = at(last, 1);   // the one before the last took its place
        EXPECT_EQ(wb.value(0, nc, nr).number, 2);
        EXPECT_EQ(wb.cellExtra(0, nc, nr, member::Note).toString(), "заметка");
        EXPECT_TRUE(wb.sheet(0).merges().empty());   // it would reach past the edge
        // The sized last line fell off, and the line now at last was never sized, so it reports
        // the default.
        EXPECT_EQ(columns ? wb.columnWidth(0, last) : wb.rowHeight(0, last),
                  columns ? wb.sheet(0).defaultColumnWidth() : wb.sheet(0).defaultRowHeight());

        // Only one line exists from last onward, yet a count of 5 is accepted and simply empties
        // it.
        ASSERT_TRUE(columns ? wb.deleteColumns(0, last, 5) : wb.deleteRows(0, last, 5));
        expectSound();
        EXPECT_TRUE(wb.value(0, nc, nr).isEmpty());
        EXPECT_EQ(wb.cellExtra(0, nc, nr, member::Note).toString(), "");
    }
}

TEST_F(StructureTest, ClearingContentsKeepsFormulasAndFormats)
{
    fill();
    setText(3, 3, "x");
    // 0-based (3,3) is D4, the formula cell; its cached result 7 is what Value reads after the
    // clear.
    wb.setFormulaResult(0, 3, 3, CellValue::ofNumber(7));
    calc.log.clear();
    set(member::AddressedSheet, 1);
    // The trailing true clears contents but keeps formulas, formats, notes and merges. The
    // calculator hears of it once as a block, in 0-based corners.
    call(member::ClearBlock, {1, 1, 6, 6, true});
    expectSound();
    EXPECT_EQ(text(2, 2), "");
    EXPECT_EQ(text(6, 6), "");
    cell(4, 4);
    EXPECT_EQ(get(member::Formula).toString(), "=B2");
    EXPECT_EQ(get(member::Value).toString(), "7");
    EXPECT_TRUE(get(member::FontBold).toBool());
    EXPECT_EQ(get(member::Note).toString(), "note D4");
    EXPECT_FALSE(wb.sheet(0).merges().empty());
    EXPECT_EQ(calc.log, (std::vector<std::string>{"block 0 0 0 5 5"}));

    // With false, the same block loses formulas, formats and merges too.
    call(member::ClearBlock, {1, 1, 6, 6, false});
    expectSound();
    cell(4, 4);
    EXPECT_EQ(get(member::Formula).toString(), "");
    EXPECT_FALSE(get(member::FontBold).toBool());
    EXPECT_TRUE(wb.sheet(0).merges().empty());
    cell(1, 5);   // row and column formats are not part of the block
    EXPECT_EQ(get(member::BackColor).toInt(), 0x00FF00);
}

TEST_F(StructureTest, ClearingRefusesCoordinatesThatAreNoCells)
{
    fill();
    set(member::AddressedSheet, 1);
    // 0 is no 1-based coordinate, so the call throws, and the sheet is left untouched, as B2
    // shows.
    EXPECT_THROW(call(member::ClearBlock, {0, 0, 0, 0, false}), DispatchError);
    EXPECT_EQ(text(2, 2), "B2");
}

TEST_F(StructureTest, ClearingWholeColumnsWithFormatsDropsTheColumnFormat)
{
    fill();
    set(member::AddressedSheet, 1);
    // -1 as both row bounds addresses the whole of column 3.
    call(member::ClearBlock, {3, -1, 3, -1, false});
    expectSound();
    column(3);
    EXPECT_EQ(get(member::HAlign).toInt(), 0);
    EXPECT_EQ(text(3, 5), "");
    EXPECT_EQ(text(2, 2), "B2");
    EXPECT_DOUBLE_EQ(wb.columnWidth(0, 2), 15.0);   // sizes are not formats
}

TEST_F(StructureTest, MovingABlockTakesContentFormatsAndMerges)
{
    fill();
    setText(9, 9, "overwritten");
    set(member::AddressedSheet, 1);
    // The block B2:D6 goes to top-left G6, an offset of 5 columns and 4 rows.
    EXPECT_TRUE(call(member::MoveBlock, {2, 2, 4, 6, 7, 6}).toBool());   // B2:D6 -> G6
    expectSound();
    EXPECT_EQ(text(2, 2), "");
    EXPECT_EQ(text(7, 6), "B2");
    EXPECT_EQ(text(8, 9), "C5");
    // The destination G6:K10 covers I9, so its old text is replaced by what lands there, which is
    // nothing.
    EXPECT_EQ(text(9, 9), "");   // I9 lay under the destination
    cell(9, 8);
    EXPECT_EQ(get(member::Formula).toString(), "=B2");
    EXPECT_TRUE(get(member::FontBold).toBool());
    // B4:C6, 0-based {1,3,2,5}, shifted by 5 and 4 gives {6,7,7,9}.
    EXPECT_EQ(wb.mergeAt(0, 6, 8), (Rect{6, 7, 7, 9}));
    EXPECT_FALSE(wb.mergeAt(0, 1, 3).has_value());
    EXPECT_EQ(calc.log.back(), "moved 0 1 1 3 5 6 5");
    // Overlapping source and destination.
    EXPECT_TRUE(call(member::MoveBlock, {7, 6, 9, 10, 8, 7}).toBool());
    expectSound();
    EXPECT_EQ(text(8, 7), "B2");
    // A destination column of 0 throws, whereas -1 on the next line only returns false.
    EXPECT_THROW(call(member::MoveBlock, {1, 1, 2, 2, 0, 1}), DispatchError);
    EXPECT_FALSE(call(member::MoveBlock, {1, 1, 2, 2, -1, 1}).toBool());
}

TEST_F(StructureTest, MovingColumnsAndRowsCarriesEverythingAndClosesTheGap)
{
    fill();   // B2, C5 (column 3 formatted, 15 wide, break), F6, D4 formula, row 5 formatted, merge B4:C6
    // Column C (index 2) to the place after E: D and E close up to the left.
    wb.setColumnsHidden(0, 4, 4, true);   // E hidden
    // Moving C alone would split the merge B4:C6, so the move is refused until the merge is
    // removed.
    ASSERT_TRUE(wb.moveColumns(0, 2, 1, 4) == false);   // C cuts the merge B4:C6
    wb.removeMerge(0, 1, 3);
    // The log shows how the move is done. One column is inserted at 5, the full height of column 2
    // is moved into it, and column 2 is deleted, so the moved column ends at index 4 and D and E
    // close up leftward.
    ASSERT_TRUE(wb.moveColumns(0, 2, 1, 4));
    expectSound();
    EXPECT_EQ(text(5, 5), "C5");
    EXPECT_EQ(text(3, 5), "");
    EXPECT_EQ(text(2, 2), "B2");
    EXPECT_EQ(text(6, 6), "F6");             // F is not in the moved range
    EXPECT_DOUBLE_EQ(wb.columnWidth(0, 4), 15.0);
    EXPECT_TRUE(wb.sheet(0).columnHidden(3));   // E moved to D
    cell(3, 4);                               // the D4 formula cell moved to C4
    EXPECT_EQ(get(member::Note).toString(), "note D4");
    column(5);
    EXPECT_EQ(get(member::HAlign).toInt(), 2);
    EXPECT_EQ(calc.log, (std::vector<std::string>{"inscols 0 5 1", "moved 0 2 0 2 " + std::to_string(kMaxRows - 1) + " 5 0",
                                                  "delcols 0 2 1"}));
    // Back again, leftwards, two columns at once; the merge inside travels.
    wb.addMerge(0, Rect{3, 0, 4, 0});
    // Indices 3 and 4 go to 0. C5, at index 4, lands at index 1 (1-based column 2), and B2 is
    // pushed from index 1 to 3. The merge {3,0,4,0} travels to {0,0,1,0}.
    ASSERT_TRUE(wb.moveColumns(0, 3, 2, 0));
    expectSound();
    EXPECT_EQ(wb.mergeAt(0, 0, 0), (Rect{0, 0, 1, 0}));
    EXPECT_EQ(text(2, 5), "C5");
    EXPECT_EQ(text(4, 2), "B2");
    EXPECT_DOUBLE_EQ(wb.columnWidth(0, 1), 15.0);

    // Rows: row 5 (index 4, formatted, 20 points, break) up to the top.
    calc.log.clear();
    // The inserted row at 0 pushes the source from index 4 to 5, which is why the log ends by
    // deleting row 5.
    ASSERT_TRUE(wb.moveRows(0, 4, 1, 0));
    expectSound();
    EXPECT_EQ(text(2, 1), "C5");
    EXPECT_EQ(text(4, 3), "B2");
    EXPECT_DOUBLE_EQ(wb.rowHeight(0, 0), 20.0);
    cell(1, 1);
    EXPECT_EQ(get(member::BackColor).toInt(), 0x00FF00);
    EXPECT_TRUE(get(member::RowPageBreak).toBool());
    EXPECT_EQ(calc.log.front(), "insrows 0 0 1");
    EXPECT_EQ(calc.log.back(), "delrows 0 5 1");
    // Out of range and no-op moves.
    EXPECT_FALSE(wb.moveRows(0, -1, 1, 3));
    // Two rows placed at the last row would run past the sheet's end.
    EXPECT_FALSE(wb.moveRows(0, 0, 2, kMaxRows - 1));
    // A move onto its own place is accepted as a no-op.
    EXPECT_TRUE(wb.moveRows(0, 3, 2, 3));
}

TEST_F(StructureTest, CalculatorHearsOfContentSheetsAndNames)
{
    // Writing A1 logs "cell 0 0 0" in 0-based coordinates. The formula at B1 logs "cell 0 1 0".
    setText(1, 1, "5");
    cell(2, 1);
    set(member::Formula, "A1*2");
    EXPECT_EQ(get(member::Formula).toString(), "=A1*2");   // the calculator's stored form
    // normalize refuses the '!', and the dispatch turns the refusal into DispatchError. Neither
    // refused formula adds a log entry.
    EXPECT_THROW(set(member::Formula, "=A1!"), DispatchError);
    std::string err;
    EXPECT_FALSE(wb.setFormula(0, Rect::cell(2, 2), "!", &err));
    EXPECT_EQ(err, "ошибка в формуле");
    call(member::InsertSheets, {1, 1});
    set(member::AddressedSheet, 1);
    set(member::SheetName, "Новый");
    call(member::SetName, {"x", "1"});
    call(member::Recalc, {});
    call(member::RecalcCell, {2, 1});
    EXPECT_EQ(calc.log, (std::vector<std::string>{"cell 0 0 0", "cell 0 1 0", "sheets 1", "renamed 0 Новый",
                                                  "name x", "recalc", "recalc"}));
    calc.log.clear();
    // ClearAll is heard only as "reset" and leaves one sheet.
    call(member::ClearAll, {});
    EXPECT_EQ(calc.log, (std::vector<std::string>{"reset"}));
    EXPECT_EQ(wb.sheetCount(), 1);
}

// Listeners hear of changes after they are done.
class RecordingListener : public ChangeListener {
public:
    std::vector<std::string> log;
    void cellsChanged(int s, const Rect &a) override
    {
        // Only the top-left corner of the changed area is logged.
        log.push_back("cells " + std::to_string(s) + " " + std::to_string(a.col1) + "," + std::to_string(a.row1));
    }
    void structureChanged(int s) override { log.push_back("structure " + std::to_string(s)); }
    void sheetsChanged() override { log.push_back("sheets"); }
    void settingsChanged() override { log.push_back("settings"); }
    void activeSheetChanged(int s) override { log.push_back("active " + std::to_string(s)); }
    void activeCellChanged(int s, int c, int r) override
    {
        log.push_back("cell " + std::to_string(s) + " " + std::to_string(c) + "," + std::to_string(r));
    }
    void selectionChanged(int s) override { log.push_back("selection " + std::to_string(s)); }
    void redrawChanged(bool on) override { log.push_back(on ? "redraw on" : "redraw off"); }
};

TEST_F(GridFixture, ListenersHearOfChanges)
{
    RecordingListener l;
    // Every change below reaches the listener after it is made. It is removed at the end, before
    // it goes out of scope.
    wb.addListener(&l);
    setText(2, 3, "x");
    set(member::SheetCount, 2);
    set(member::ActiveSheet, 2);
    set(member::Protect, true);
    set(member::AddressedSheet, 1);
    call(member::InsertRows, {1, 1});
    call(member::SelectBlock, {1, 1, 2, 2});
    set(member::Redraw, false);
    {
        Workbook::Batch batch(wb);
        // This write inside a Batch leaves no "cells" entry. Once redraw is off, the log only ends
        // with one more "sheets".
        wb.setStoredText(0, Rect::cell(0, 0), "quiet");
    }
    EXPECT_EQ(l.log, (std::vector<std::string>{"cells 0 1,2", "sheets", "active 1", "settings", "structure 0",
                                               "selection 0", "cell 0 0,0", "redraw off", "sheets"}));
    wb.removeListener(&l);
}

// The paged row store against a plain map under random edits.
TEST(CellStore, RandomEditsKeepTheStoreSound)
{
    Workbook wb;
    // The model is keyed by (row, column) and holds each cell's expected number.
    std::map<std::pair<int, int>, double> model;
    std::mt19937 rng(7);
    for (int step = 0; step < 20000; ++step) {
        // Up to 3000 rows and 40 columns keep writes both repeated and spread over many row pages.
        int r = int(rng() % 3000), c = int(rng() % 40);
        switch (rng() % 6) {
        case 0:
            // Writing an empty value must remove the cell, just as erasing removes it from the
            // model.
            wb.setValue(0, c, r, {});
            model.erase({r, c});
            break;
        case 1:
            // Only every 50th step that draws case 1 inserts three rows at r. The model then
            // shifts every key at row r or below it down by 3, and other steps fall through to a
            // write.
            if (step % 50 == 0) {
                wb.insertRows(0, r, 3);
                std::map<std::pair<int, int>, double> m;
                for (auto &[k, v] : model)
                    m[{k.first >= r ? k.first + 3 : k.first, k.second}] = v;
                model = std::move(m);
                break;
            }
            [[fallthrough]];
        default:
            wb.setValue(0, c, r, CellValue::ofNumber(step));
            model[{r, c}] = step;
        }
        // The store's own consistency check runs every 1000 steps, so a fault is caught near the
        // step that caused it.
        if (step % 1000 == 0) {
            ASSERT_EQ(wb.check(), "") << "step " << step;
        }
    }
    ASSERT_EQ(wb.check(), "");
    // The counts agree only if emptied cells leave nothing behind and inserted rows lose no cell.
    EXPECT_EQ(wb.sheet(0).cellCount(), model.size());
    for (auto &[k, v] : model)
        ASSERT_EQ(wb.value(0, k.second, k.first).number, v);
}

} // namespace
} // namespace gridtest
