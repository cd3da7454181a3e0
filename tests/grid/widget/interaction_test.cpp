// Navigation and the write gate without a widget: the logic the grid's keys
// and user writes go through, over a plain workbook.
#include "grid/widget/grid_navigation.h"
#include "grid/widget/write_gate.h"

#include <gtest/gtest.h>

using namespace grid;
using grid::widget::CellPos;
using grid::widget::Navigator;
using grid::widget::WriteGate;

namespace {

// Wraps a workbook and reads and writes the Locked setting on sheet 0. The navigator from nav()
// captures this Book's own address, so the Book must stay in place and outlive every navigator it
// hands out.
struct Book {
    Workbook wb;
    bool locked(int c, int r) const { return wb.cellSetting(0, c, r, member::Locked).toBool(); }
    Navigator nav() const
    {
        // The navigator asks this callback about each cell, so lock changes made to wb later are
        // seen by a navigator that was built earlier.
        return Navigator(wb, 0, [this](int c, int r) { return locked(c, r); });
    }
    void lockAllBut(std::initializer_list<CellPos> open)
    {
        // The whole sheet is locked first and the listed cells are unlocked after it. In the other
        // order the sheet-wide write would lock the listed cells again. Protection is switched on
        // last.
        wb.setCellSetting(0, Rect::wholeSheet(), member::Locked, Variant(true));
        for (CellPos p : open)
            wb.setCellSetting(0, Rect::cell(p.col, p.row), member::Locked, Variant(false));
        wb.setSetting(member::Protect, Variant(true));
    }
};

} // namespace

// The sheet has column 2 hidden, a merged area over columns 4 to 5 and rows 1 to 2, a filled run
// in column 1 over rows 3 to 6, and lone values at (1,20) and (7,9). In these cases the last
// column is 255 and the last row is 999.
TEST(Navigator, KeysFindTheirTargetsOverHiddenSectionsMergesAndData)
{
    Book b;
    Workbook &wb = b.wb;
    wb.setColumnsHidden(0, 2, 2, true);
    wb.addMerge(0, Rect{4, 1, 5, 2});
    for (int r = 3; r <= 6; ++r)
        wb.setValue(0, 1, r, CellValue::ofNumber(r));
    wb.setValue(0, 1, 20, CellValue::ofText("far"));
    // This cell lies in a different row from the far value, so ctrl+end has to combine the largest
    // used column, 7, with the largest used row, 20.
    wb.setValue(0, 7, 9, CellValue::ofText("corner"));
    const Navigator nav = b.nav();

    struct Case {
        const char *name;
        CellPos got, want;
    } cases[] = {
        {"right skips the hidden column", nav.moveBy(1, 0, 1, 0, true), {3, 0}},
        {"right leaves a merged area by its far side", nav.moveBy(4, 1, 1, 0, true), {6, 1}},
        {"an extending move counts from its corner", nav.moveBy(4, 1, 1, 0, false), {5, 1}},
        {"a page down is many rows", nav.moveBy(0, 0, 0, 5, true), {0, 5}},
        {"left stops at the edge", nav.moveBy(0, 0, -1, 0, true), {0, 0}},
        {"ctrl+down runs to the end of the filled run", nav.moveToEdge(1, 3, 0, 1), {1, 6}},
        {"ctrl+down jumps to the next filled cell", nav.moveToEdge(1, 6, 0, 1), {1, 20}},
        {"ctrl+down from the last one goes to the edge", nav.moveToEdge(1, 20, 0, 1), {1, 999}},
        {"ctrl+up jumps back", nav.moveToEdge(1, 20, 0, -1), {1, 6}},
        {"tab wraps to the next row", nav.nextCell(255, 0, true), {0, 1}},
        {"shift+tab wraps to the previous row", nav.nextCell(0, 1, false), {255, 0}},
        {"tab skips the hidden column", nav.nextCell(1, 0, true), {3, 0}},
        {"end of a row", nav.rowEnd(9), {7, 9}},
        {"end of an empty row", nav.rowEnd(2), {0, 2}},
        {"ctrl+end", nav.lastUsedCell(), {7, 20}},
    };
    // On a failure the case name and the position it got are printed, because CellPos is compared
    // as a whole.
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want) << c.name << ": got " << c.got.col << "," << c.got.row;
    // The block {3,0,4,1} touches the merged area at (4,1), so it grows to take in all of that
    // area. The right edge goes to 5 and the bottom to 2.
    EXPECT_EQ(nav.coverMerges(Rect{3, 0, 4, 1}), (Rect{3, 0, 5, 2}));
}

// Each case starts from (3,3). A std::nullopt result means the active cell does not move. For
// example, action 8 goes to (0,4), and with back set it goes to (0,2).
TEST(Navigator, EnterActionsAndTheRestriction)
{
    Book b;
    Workbook &wb = b.wb;
    const Navigator nav = b.nav();
    struct Case {
        int action;
        bool back;
        std::optional<CellPos> want;
    } cases[] = {
        {0, false, std::nullopt}, {1, false, CellPos{3, 2}}, {1, true, CellPos{3, 4}}, {2, false, CellPos{3, 4}},
        {3, false, CellPos{2, 3}}, {4, false, CellPos{4, 3}}, {4, true, CellPos{2, 3}}, {5, false, CellPos{4, 3}},
        {6, false, CellPos{2, 3}}, {7, false, std::nullopt}, {8, false, CellPos{0, 4}}, {8, true, CellPos{0, 2}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nav.afterEnter(c.action, c.back, 3, 3), c.want) << c.action << (c.back ? " back" : "");

    // With 99 and 100 on, the active cell goes one past the data and no further.
    wb.setValue(0, 2, 4, CellValue::ofNumber(1));
    wb.setSheetSetting(0, member::RestrictCols, Variant(true));
    wb.setSheetSetting(0, member::RestrictRows, Variant(true));
    EXPECT_EQ(nav.navLastCol(), 3);
    EXPECT_EQ(nav.navLastRow(), 5);
    // The cell (3,5) is already at both limits, so a diagonal step leaves it where it is.
    EXPECT_EQ(nav.moveBy(3, 5, 1, 1, true), (CellPos{3, 5}));
    // Tab at the last reachable cell wraps back to (0,0), inside the restricted area, and does not
    // go on to column 4.
    EXPECT_EQ(nav.nextCell(3, 5, true), (CellPos{0, 0}));
}

// The unlocked fields are visited in reading order, row by row: (2,1), then (5,1), then (1,7), and
// from there back to (2,1).
TEST(Navigator, ProtectedTabGoesFromFieldToFieldAroundTheSheet)
{
    Book b;
    b.lockAllBut({{2, 1}, {5, 1}, {1, 7}});
    const Navigator nav = b.nav();
    EXPECT_EQ(nav.nextCell(2, 1, true), (CellPos{5, 1}));
    EXPECT_EQ(nav.nextCell(5, 1, true), (CellPos{1, 7}));
    EXPECT_EQ(nav.nextCell(1, 7, true), (CellPos{2, 1}));   // wraps around
    EXPECT_EQ(nav.nextCell(2, 1, false), (CellPos{1, 7}));
    // All three fields are locked again, which leaves no unlocked cell anywhere on the sheet.
    b.wb.setCellSetting(0, Rect::cell(1, 7), member::Locked, Variant(true));
    b.wb.setCellSetting(0, Rect::cell(2, 1), member::Locked, Variant(true));
    b.wb.setCellSetting(0, Rect::cell(5, 1), member::Locked, Variant(true));
    // When no cell is unlocked, the search reports (-1,-1). Tab handles the same case by leaving
    // the cell where it is.
    EXPECT_EQ(nav.nextUnlockedCell(0, 0, true), (CellPos{-1, -1}));
    EXPECT_EQ(nav.nextCell(4, 4, true), (CellPos{4, 4}));   // nowhere to go: stays
}

TEST(WriteGate, ModesProtectionTypesAndTheWindowsOwnRules)
{
    Book b;
    Workbook &wb = b.wb;
    // The gate is given the same lock lookup as the navigator. Whether a cell is locked comes only
    // from the workbook.
    WriteGate gate(wb, [&b](int c, int r) { return b.locked(c, r); });

    // Operation modes: only normal editing (0) and the row list (2) take writes.
    for (int mode : {0, 1, 2, 3, 4, 5}) {
        wb.setSheetSetting(0, member::OperationMode, Variant(int64_t(mode)));
        EXPECT_EQ(gate.canWrite(0, 0), mode == 0 || mode == 2) << "mode " << mode;
    }
    // The mode is set back to normal editing so that the checks below test only ranges, locks and
    // types. Columns -1 and 256 fall outside 0 to 255 and are refused.
    wb.setSheetSetting(0, member::OperationMode, Variant(int64_t(0)));
    EXPECT_FALSE(gate.canWrite(-1, 0));
    EXPECT_FALSE(gate.canWrite(256, 0));

    b.lockAllBut({{1, 1}});
    EXPECT_FALSE(gate.canWrite(0, 0));
    EXPECT_TRUE(gate.canWrite(1, 1));
    // A block is refused if it holds any locked cell. Here (0,0) is the locked one, even though
    // (1,1) is writable.
    EXPECT_FALSE(gate.canWriteBlock(Rect{0, 0, 1, 1}));
    EXPECT_TRUE(gate.canWriteBlock(Rect::cell(1, 1)));

    // The cell's type checks typed text; check boxes take no editor.
    wb.setCellSetting(0, Rect::cell(1, 1), member::CellType, Variant(int64_t(celltype::Number)));
    std::string err;
    // Text that the Number type rejects fails the write and fills in the error string. The
    // accepted "12" is stored as the number 12.
    EXPECT_FALSE(gate.writeText(1, 1, "abc", &err));
    EXPECT_FALSE(err.empty());
    EXPECT_TRUE(gate.writeText(1, 1, "12", &err)) << err;
    EXPECT_EQ(wb.value(0, 1, 1).number, 12);
    // The error pointer may be left out. A locked cell refuses the write whether or not one is
    // passed.
    EXPECT_FALSE(gate.writeText(0, 0, "1"));
    EXPECT_TRUE(gate.canEdit(1, 1));
    wb.setCellSetting(0, Rect::cell(1, 1), member::CellType, Variant(int64_t(celltype::CheckBox)));
    EXPECT_TRUE(gate.canWrite(1, 1));
    // Being writable and being editable are separate questions: a check box cell takes writes but
    // opens no editor.
    EXPECT_FALSE(gate.canEdit(1, 1));
    // The cell is set back to Edit so the rule tests below start from a cell that both takes
    // writes and opens an editor.
    wb.setCellSetting(0, Rect::cell(1, 1), member::CellType, Variant(int64_t(celltype::Edit)));

    // A window's rule refuses cells on top of the built-in policy, until removed.
    const int rule = gate.addRule([](const Workbook &, int sheet, int c, int r) { return !(sheet == 0 && c == 1 && r == 1); });
    EXPECT_FALSE(gate.canWrite(1, 1));
    EXPECT_FALSE(gate.writeText(1, 1, "x"));
    EXPECT_FALSE(gate.canEdit(1, 1));
    gate.removeRule(rule);
    EXPECT_TRUE(gate.writeText(1, 1, "x"));
}

TEST(WriteGate, MovesOfBlocksColumnsAndRows)
{
    Book b;
    Workbook &wb = b.wb;
    WriteGate gate(wb, [&b](int c, int r) { return b.locked(c, r); });
    Rect moved;
    // The out rectangle comes back equal to the source block {0,0,1,1}, not moved to the target.
    EXPECT_TRUE(gate.canMoveBlock(Rect{0, 0, 1, 1}, 5, 5, &moved));
    EXPECT_EQ(moved, (Rect{0, 0, 1, 1}));
    // A block two columns wide placed at column 255 would need column 256.
    EXPECT_FALSE(gate.canMoveBlock(Rect{0, 0, 1, 1}, 255, 0));   // would leave the sheet
    EXPECT_TRUE(gate.canMoveSpan(true, 0, 2, 4));
    EXPECT_FALSE(gate.canMoveSpan(true, 0, 2, 255));
    EXPECT_FALSE(gate.canMoveSpan(false, 0, 0, 4));

    // Under protection a locked cell in any shifting column refuses the move,
    // also one set by a row of its own crossing them.
    wb.setCellSetting(0, Rect::wholeSheet(), member::Locked, Variant(false));
    wb.setSetting(member::Protect, Variant(true));
    EXPECT_TRUE(gate.canMoveSpan(true, 0, 1, 3));
    // Locking row 7 puts a locked cell in every column, columns 1 to 3 among them, so the column
    // move is refused.
    wb.setCellSetting(0, Rect::rows(7, 7), member::Locked, Variant(true));
    EXPECT_FALSE(gate.canMoveSpan(true, 0, 1, 3));
    // Only rows 0 to 3 take part in this row move, so locked row 7 does not stand in its way. The
    // move from 5 to 8 takes in row 7 and is refused.
    EXPECT_TRUE(gate.canMoveSpan(false, 0, 1, 3));
    EXPECT_FALSE(gate.canMoveSpan(false, 5, 1, 8));
    EXPECT_TRUE(gate.canMoveSpan(false, 7, 1, 7));   // going nowhere is no move
    // The block covers column 0 from row 6 to row 7. Its cell (0,7) is locked, so the whole block
    // may not move.
    EXPECT_FALSE(gate.canMoveBlock(Rect{0, 6, 0, 7}, 2, 0));
}
