// Keyboard and mouse navigation, selection, and the protected workbook's
// Tab/Enter that go from one unlocked cell to the next.
#include "widget_fixture.h"

using namespace grid;
using namespace grid::widget;
using namespace grid::test;

TEST_F(WidgetFixture, KeysMoveTheActiveCell)
{
    // Row 0 holds a run at columns 5 to 6 and a lone value at column 9, and (2,40) sits far down
    // column 2. Ctrl+end joins column 9 with row 40.
    wb().setValue(s(), 5, 0, CellValue::ofNumber(1));
    wb().setValue(s(), 6, 0, CellValue::ofNumber(2));
    wb().setValue(s(), 9, 0, CellValue::ofNumber(3));
    wb().setValue(s(), 2, 40, CellValue::ofNumber(4));
    struct Case {
        const char *name;
        QPoint from;
        int key;
        Qt::KeyboardModifiers mods;
        QPoint to;
    } cases[] = {
        {"right", {0, 0}, Qt::Key_Right, {}, {1, 0}},
        {"left at the edge stays", {0, 0}, Qt::Key_Left, {}, {0, 0}},
        {"down", {3, 3}, Qt::Key_Down, {}, {3, 4}},
        {"tab", {3, 3}, Qt::Key_Tab, {}, {4, 3}},
        {"shift tab", {3, 3}, Qt::Key_Backtab, Qt::ShiftModifier, {2, 3}},
        {"tab at the row end goes on to the next row", {255, 3}, Qt::Key_Tab, {}, {0, 4}},
        {"home", {7, 9}, Qt::Key_Home, {}, {0, 9}},
        {"ctrl home", {7, 9}, Qt::Key_Home, Qt::ControlModifier, {0, 0}},
        {"ctrl end: last used cell", {0, 0}, Qt::Key_End, Qt::ControlModifier, {9, 40}},
        {"ctrl right from empty: next filled", {0, 0}, Qt::Key_Right, Qt::ControlModifier, {5, 0}},
        {"ctrl right inside a run: its end", {5, 0}, Qt::Key_Right, Qt::ControlModifier, {6, 0}},
        {"ctrl right at a run end: next filled", {6, 0}, Qt::Key_Right, Qt::ControlModifier, {9, 0}},
        {"ctrl down from empty: next filled", {2, 0}, Qt::Key_Down, Qt::ControlModifier, {2, 40}},
        {"ctrl down with nothing below: last row", {2, 40}, Qt::Key_Down, Qt::ControlModifier, {2, 999}},
        {"page down moves a screen", {0, 0}, Qt::Key_PageDown, {}, {0, -1}},
    };
    // The active cell is set before every key so the cases do not depend on one another. A
    // negative target row marks the page-down case: that move depends on the widget's height, so
    // it is only checked to land below row 10.
    for (const Case &c : cases) {
        grid->setActiveCell(c.from.x(), c.from.y());
        key(c.key, c.mods);
        if (c.to.y() < 0) {
            EXPECT_GT(active().y(), 10) << c.name;
            continue;
        }
        EXPECT_EQ(active(), c.to) << c.name;
    }
}

TEST_F(WidgetFixture, MovesSkipHiddenSectionsAndStepOverMergedAreas)
{
    // With columns 1 and 2 hidden, a single step right goes from 0 to 3, and a step left goes back
    // from 3 to 0.
    wb().setColumnsHidden(s(), 1, 2, true);
    grid->setActiveCell(0, 0);
    key(Qt::Key_Right);
    EXPECT_EQ(active(), QPoint(3, 0));
    key(Qt::Key_Left);
    EXPECT_EQ(active(), QPoint(0, 0));

    // The merged area spans columns 4 to 6 and rows 5 to 7. Entering it from row 6 puts the active
    // cell on its top row, 5. Leaving it keeps row 5 and lands in column 7.
    ASSERT_TRUE(wb().addMerge(s(), Rect{4, 5, 6, 7}));
    grid->setActiveCell(3, 6);
    key(Qt::Key_Right);
    EXPECT_EQ(active(), QPoint(4, 5)) << "entering a merged area selects its first cell";
    key(Qt::Key_Right);
    EXPECT_EQ(active(), QPoint(7, 5)) << "leaving it steps past its far side";
}

TEST_F(WidgetFixture, ShiftExtendsAndCtrlAddsBlocks)
{
    // Shift+arrow grows one block from the anchor at (1,1). It does not add a new block, and the
    // active cell stays on the anchor.
    grid->setActiveCell(1, 1);
    key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(sheet().selection().size(), 1u);
    EXPECT_EQ(sheet().selection()[0], (Rect{1, 1, 2, 2}));
    EXPECT_EQ(active(), QPoint(1, 1));

    // The plain click starts a new block at (5,5). The Shift click stretches that last block to
    // (7,8), and the Ctrl click adds a second block.
    click(5, 5);
    click(7, 8, Qt::ShiftModifier);
    EXPECT_EQ(sheet().selection().back(), (Rect{5, 5, 7, 8}));
    click(1, 1, Qt::ControlModifier);
    EXPECT_EQ(sheet().selection().size(), 2u);

    // The dispatch interface enumerates the blocks (474) with 1-based cells.
    VariantList a{Variant(0), Variant(0), Variant(0), Variant(0), Variant(0)};
    grid->dispatch().invoke(member::GetSelection, a);
    EXPECT_EQ(a[1].toInt(), 6);
    EXPECT_EQ(a[4].toInt(), 9);
}

TEST_F(WidgetFixture, HeaderClicksSelectColumnsRowsAndTheSheet)
{
    const GridGeometry &g = grid->gridGeometry();
    // The click points are the middle of column 2 in the column header band and the middle of row
    // 4 in the row header band. The point (2,2) lies in the corner where the two bands meet.
    QPoint colHeader(g.cellRect(2, 0).center().x(), g.headerHeight() / 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, colHeader);
    EXPECT_EQ(sheet().selection().back(), Rect::columns(2, 2));
    QPoint rowHeader(g.headerWidth() / 2, g.cellRect(0, 4).center().y());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowHeader);
    EXPECT_EQ(sheet().selection().back(), Rect::rows(4, 4));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(sheet().selection().back(), Rect::wholeSheet());
}

// These targets match the Navigator table for a start at (3,3). Actions 0 and 7, where that table
// says std::nullopt, leave the cell at (3,3).
TEST_F(WidgetFixture, EnterFollowsTheEnterAction)
{
    struct Case {
        int action;
        QPoint to;
    } cases[] = {{0, {3, 3}}, {1, {3, 2}}, {2, {3, 4}}, {3, {2, 3}}, {4, {4, 3}},
                 {5, {4, 3}}, {6, {2, 3}}, {7, {3, 3}}, {8, {0, 4}}};
    for (const Case &c : cases) {
        wb().setSetting(member::EnterAction, Variant(c.action));
        grid->setActiveCell(3, 3);
        key(Qt::Key_Return);
        EXPECT_EQ(active(), c.to) << "action " << c.action;
    }
}

// Under protection, Return with action 5 goes to the next unlocked field, from (3,1) to (2,4), and
// not one column to the right.
TEST_F(WidgetFixture, ProtectedWorkbookTabAndEnterGoFromFieldToField)
{
    // A report form: fields at B2, D2, C5; everything else locked.
    lockAllBut({{1, 1}, {3, 1}, {2, 4}});
    wb().setSetting(member::EnterAction, Variant(5));
    grid->setActiveCell(1, 1);
    key(Qt::Key_Tab);
    EXPECT_EQ(active(), QPoint(3, 1));
    key(Qt::Key_Return);
    EXPECT_EQ(active(), QPoint(2, 4));
    key(Qt::Key_Tab);
    EXPECT_EQ(active(), QPoint(1, 1)) << "wraps around to the first field";
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(active(), QPoint(2, 4)) << "Shift+Tab goes back";
    // Arrows and the mouse still reach every cell.
    key(Qt::Key_Right);
    EXPECT_EQ(active(), QPoint(3, 4));
    click(6, 6);
    EXPECT_EQ(active(), QPoint(6, 6));
    // From a locked cell Tab goes to the next field in reading order.
    key(Qt::Key_Tab);
    EXPECT_EQ(active(), QPoint(1, 1));
}

TEST_F(WidgetFixture, NextUnlockedCellHandlesUnlockedRowsColumnsAndNone)
{
    // Every cell is locked, so there is no stop. Unlocking column 7 gives one stop per row: (7,0),
    // then (7,1), and so on.
    lockAllBut({});
    EXPECT_EQ(grid->nextUnlockedCell(0, 0, true), QPoint(-1, -1));
    wb().setCellSetting(s(), Rect::columns(7, 7), member::Locked, Variant(false));
    EXPECT_EQ(grid->nextUnlockedCell(0, 0, true), QPoint(7, 0));
    EXPECT_EQ(grid->nextUnlockedCell(7, 0, true), QPoint(7, 1));
    EXPECT_EQ(grid->nextUnlockedCell(7, 1, false), QPoint(7, 0));
    wb().setCellSetting(s(), Rect::rows(3, 3), member::Locked, Variant(false));
    // After row 3 is unlocked, the next stop after (7,2) is (0,3), because the start of row 3
    // comes before (7,3) in reading order.
    EXPECT_EQ(grid->nextUnlockedCell(7, 2, true), QPoint(0, 3));
    // A merged unlocked area is one stop.
    lockAllBut({{2, 2}});
    // Both cells of the area are unlocked before the merge. Starting from it, the search wraps
    // around onto the area itself, because it is the only stop.
    wb().setCellSetting(s(), Rect{2, 2, 3, 2}, member::Locked, Variant(false));
    ASSERT_TRUE(wb().addMerge(s(), Rect{2, 2, 3, 2}));
    EXPECT_EQ(grid->nextUnlockedCell(2, 2, true), QPoint(2, 2));
}

TEST_F(WidgetFixture, RestrictionKeepsTheActiveCellNextToTheData)
{
    // With data in column 1 over rows 0 to 2, the limits come out as column 2 and row 3.
    for (int r = 0; r < 3; ++r)
        wb().setValue(s(), 1, r, CellValue::ofNumber(r));   // B1:B3
    wb().setSheetSetting(s(), member::RestrictRows, Variant(true));
    wb().setSheetSetting(s(), member::RestrictCols, Variant(true));
    grid->setActiveCell(1, 2);
    key(Qt::Key_Down);
    EXPECT_EQ(active(), QPoint(1, 3)) << "one row past the data, where a new entry goes";
    key(Qt::Key_Down);
    key(Qt::Key_PageDown);
    EXPECT_EQ(active(), QPoint(1, 3));
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_EQ(active(), QPoint(2, 3));
    click(6, 9);
    EXPECT_EQ(active(), QPoint(2, 3)) << "a click beyond lands on the nearest reachable cell";
    // Writing to (2,3) widens the data, so the row limit moves to 4. The column limit moves to 3,
    // but these moves are only down.
    ASSERT_TRUE(grid->userWriteText(2, 3, "7"));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(active(), QPoint(2, 4)) << "the new entry moved the limit";

    // With only the row restriction turned off, the two Down presses go on freely from row 4 to
    // row 6.
    wb().setSheetSetting(s(), member::RestrictRows, Variant(false));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(active(), QPoint(2, 6));
}

TEST_F(WidgetFixture, CtrlPageKeysSwitchOnlyToShownSheets)
{
    // Of the five sheets, only 0 and 3 stay shown. Ctrl+PageDown from sheet 0 goes to 3. Pressed
    // again, it stays at 3 and does not wrap. PageUp mirrors this back to sheet 0.
    wb().setSheetCount(5);
    for (int hidden : {1, 2, 4})
        wb().setSheetSetting(hidden, member::SheetVisible, Variant(false));
    wb().setActiveSheet(0);
    struct Step {
        Qt::Key key;
        int expected;
    };
    for (const Step &step : {Step{Qt::Key_PageDown, 3}, Step{Qt::Key_PageDown, 3}, Step{Qt::Key_PageUp, 0},
                             Step{Qt::Key_PageUp, 0}}) {
        key(step.key, Qt::ControlModifier);
        EXPECT_EQ(wb().activeSheet(), step.expected) << "after key " << int(step.key);
    }
}
