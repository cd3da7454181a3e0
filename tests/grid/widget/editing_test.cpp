// In-cell editing and the single write gate: typing, F2, Esc, Enter, the
// modified flag, protection of locked cells, view-only mode, and dispatch
// writes that protection does not block.
#include "widget_fixture.h"

#include "grid/widget/cell_editor.h"

using namespace grid;
using namespace grid::widget;
using namespace grid::test;

// Turns on typing-to-edit and replace-on-type for every test here, so a test switches one off only
// where it checks the other behaviour.
class EditingTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        wb().setSetting(member::AutoEdit, Variant(true));
        wb().setSetting(member::EditReplace, Variant(true));
        // Cleared after the settings are written, so that later modified() checks reflect only the
        // edits a test makes.
        wb().setModified(false);
    }
};

TEST_F(EditingTest, TypingStartsEditingAndEnterCommits)
{
    grid->setActiveCell(1, 1);
    // With AutoEdit on, the first typed character opens the editor on the active cell. With
    // EditReplace on, the old text is dropped.
    type("Hello");
    ASSERT_TRUE(grid->isEditing());
    EXPECT_EQ(grid->editor()->text(), "Hello");
    EXPECT_EQ(text(1, 1), "") << "nothing is written before the commit";
    key(Qt::Key_Return);
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(text(1, 1), "Hello");
    EXPECT_TRUE(wb().modified());
    // The move is one row down in the same column, from (1,1) to (1,2).
    EXPECT_EQ(active(), QPoint(1, 2)) << "Enter moves down (action 2)";
}

TEST_F(EditingTest, EscCancelsAndF2EditsInPlace)
{
    wb().setValue(s(), 0, 0, CellValue::ofText("old"));
    wb().setModified(false);
    grid->setActiveCell(0, 0);
    type("new");
    // Esc discards the typed text. The cell keeps "old", and the modified flag stays false because
    // nothing reached the workbook.
    key(Qt::Key_Escape);
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(text(0, 0), "old");
    EXPECT_FALSE(wb().modified());

    // F2 opens the editor on the current text, so typing appends: "old" plus "er" commits as
    // "older".
    key(Qt::Key_F2);
    ASSERT_TRUE(grid->isEditing());
    EXPECT_EQ(grid->editor()->text(), "old");
    type("er");
    key(Qt::Key_Tab);
    EXPECT_EQ(text(0, 0), "older");
    // Tab commits and moves one column right, from (0,0) to (1,0).
    EXPECT_EQ(active(), QPoint(1, 0));
}

TEST_F(EditingTest, ReplaceOffAppendsAndAutoEditOffIgnoresTyping)
{
    wb().setValue(s(), 0, 0, CellValue::ofText("ab"));
    wb().setSetting(member::EditReplace, Variant(false));
    grid->setActiveCell(0, 0);
    // With EditReplace off the typed character is appended, so "ab" plus "c" gives "abc".
    type("c");
    key(Qt::Key_Return);
    EXPECT_EQ(text(0, 0), "abc");

    wb().setSetting(member::AutoEdit, Variant(false));
    grid->setActiveCell(0, 0);
    // With AutoEdit off a typed character neither opens the editor nor changes the cell.
    type("x");
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(text(0, 0), "abc");
}

TEST_F(EditingTest, DoubleClickEditsAndArrowsLeaveATypedEdit)
{
    wb().setValue(s(), 2, 2, CellValue::ofText("dbl"));
    // Double-clicking a cell's centre opens the editor on its current text. processEvents lets the
    // queued mouse handling finish before the check.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre(2, 2));
    QApplication::processEvents();
    ASSERT_TRUE(grid->isEditing());
    EXPECT_EQ(grid->editor()->text(), "dbl");
    key(Qt::Key_Escape);

    grid->setActiveCell(4, 4);
    type("7");
    // An arrow key commits a typed edit and then moves, here one row down to (4,5).
    key(Qt::Key_Down);
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(text(4, 4), "7");
    EXPECT_EQ(active(), QPoint(4, 5));
}

TEST_F(EditingTest, ProtectionKeepsLockedCellsAndLetsUnlockedOnesChange)
{
    lockAllBut({{1, 1}});
    wb().setValue(s(), 0, 0, CellValue::ofText("title"));
    grid->setActiveCell(0, 0);
    // On the locked A1, typing, F2 and Delete each leave the cell untouched, and the direct write
    // gate returns false as well.
    type("x");
    EXPECT_FALSE(grid->isEditing());
    key(Qt::Key_F2);
    EXPECT_FALSE(grid->isEditing());
    key(Qt::Key_Delete);
    EXPECT_EQ(text(0, 0), "title");
    EXPECT_FALSE(grid->userWriteText(0, 0, "y"));
    EXPECT_EQ(text(0, 0), "title");

    grid->setActiveCell(1, 1);
    type("42");
    key(Qt::Key_Return);
    EXPECT_EQ(text(1, 1), "42");
    grid->setActiveCell(1, 1);
    // Delete clears an unlocked cell without opening the editor.
    key(Qt::Key_Delete);
    EXPECT_EQ(text(1, 1), "");

    // Programs write through the dispatch interface whatever the protection.
    grid->dispatch().setProperty(member::Col, Variant(1));
    // Col and Row are 1-based, so 1 and 1 address A1, the locked cell that refused the user's
    // writes above.
    grid->dispatch().setProperty(member::Row, Variant(1));
    grid->dispatch().setProperty(member::Text, Variant("by program"));
    EXPECT_EQ(text(0, 0), "by program");
}

TEST_F(EditingTest, ViewOnlyAndSingleSelectionListModesRefuseEditing)
{
    // Each of these mode values refuses both the editor and the write. Every pass reuses A1, so a
    // write getting through in any mode would show in that pass's check.
    for (int mode : {1, 3, 4, 5}) {
        wb().setSheetSetting(s(), member::OperationMode, Variant(mode));
        grid->setActiveCell(0, 0);
        type("x");
        EXPECT_FALSE(grid->isEditing()) << "mode " << mode;
        EXPECT_EQ(text(0, 0), "") << "mode " << mode;
    }
    wb().setSheetSetting(s(), member::OperationMode, Variant(2));
    grid->setActiveCell(0, 3);
    // In mode 2, selecting A4 leaves the whole fourth row as the last selection rectangle.
    EXPECT_EQ(sheet().selection().back(), Rect::rows(3, 3)) << "list modes select whole rows";
}

TEST_F(EditingTest, EditCellSettingsShapeTheTypedText)
{
    wb().setCellSetting(s(), Rect::cell(0, 0), member::EditCharCase, Variant(2));
    wb().setCellSetting(s(), Rect::cell(0, 0), member::EditMaxLength, Variant(3));
    // Text over the limit is refused whole, not cut to three characters, so the cell stays empty.
    EXPECT_FALSE(grid->userWriteText(0, 0, "abcdef"));   // longer than allowed: refused
    EXPECT_EQ(text(0, 0), "");
    EXPECT_TRUE(grid->userWriteText(0, 0, "abc"));
    // Under case setting 2 the accepted "abc" is stored as "ABC".
    EXPECT_EQ(text(0, 0), "ABC");
}

TEST_F(EditingTest, EditorFactoryServesItsCellType)
{
    int made = 0;
    // The factory counts its calls but still returns the plain editor, so the test checks only
    // which cells reach it. Here req.col is 0-based.
    grid->setEditorFactory(celltype::Number, [&](const EditorRequest &req) {
        ++made;
        EXPECT_EQ(req.col, 2);
        return makePlainTextEditor(req);
    });
    wb().setCellSetting(s(), Rect::cell(2, 0), member::CellType, Variant(celltype::Number));
    grid->setActiveCell(2, 0);
    type("5");
    key(Qt::Key_Return);
    EXPECT_EQ(made, 1);
    double v = 0;
    // The committed 5 is stored as a number, read back as 5.0.
    EXPECT_TRUE(wb().getNumber(s(), 2, 0, v));
    EXPECT_EQ(v, 5.0);
    grid->setActiveCell(0, 0);
    type("t");
    key(Qt::Key_Return);
    EXPECT_EQ(made, 1) << "other types keep the plain editor";
}

TEST_F(EditingTest, DragOfCellsMovesThemAndRefusesLockedOnes)
{
    wb().setValue(s(), 0, 0, CellValue::ofText("a"));
    // Takes the source range and the target's top-left column and row. The source cell is left
    // empty.
    EXPECT_TRUE(grid->userMoveBlock(Rect::cell(0, 0), 2, 2));
    EXPECT_EQ(text(2, 2), "a");
    EXPECT_EQ(text(0, 0), "");

    lockAllBut({{2, 2}, {4, 4}});
    // C3 is unlocked but the target D4 is locked, so the move is refused.
    EXPECT_FALSE(grid->userMoveBlock(Rect::cell(2, 2), 3, 3)) << "onto a locked cell";
    // B2:C3 holds locked cells besides the unlocked C3, so the whole move is refused.
    EXPECT_FALSE(grid->userMoveBlock(Rect{1, 1, 2, 2}, 4, 4)) << "out of a locked cell";
    // C3 and E5 are both unlocked, so this move succeeds.
    EXPECT_TRUE(grid->userMoveBlock(Rect::cell(2, 2), 4, 4));
    EXPECT_EQ(text(4, 4), "a");

    // The same through the mouse: drag the selection's frame.
    wb().setSetting(member::Protect, Variant(false));
    wb().setSetting(member::AllowDragDrop, Variant(true));
    grid->setActiveCell(4, 4);
    QRect r = grid->gridGeometry().cellRect(4, 4);
    // One pixel inside the cell's left edge lies on the selection frame. A press there starts a
    // block drag instead of a new selection.
    QPoint edge(r.left() + 1, r.center().y());
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(grid->viewport(), centre(6, 4));
    // The release is the press point shifted by the distance between the centres of E5 and G5,
    // which moves the block two columns right.
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(edge.x() + (centre(6, 4).x() - centre(4, 4).x()), edge.y()));
    QApplication::processEvents();
    EXPECT_EQ(text(6, 4), "a");
}

TEST_F(EditingTest, HeaderEdgeDragResizesAndDoubleClickFits)
{
    const GridGeometry &g = grid->gridGeometry();
    const int before = g.colWidthPx(1);
    // The first pixel after column B's right edge, at half the header height, is the header
    // boundary that a press grabs for resizing.
    const int edgeX = g.cellRect(1, 0).right() + 1;
    const int y = g.headerHeight() / 2;
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(edgeX, y));
    QTest::mouseMove(grid->viewport(), QPoint(edgeX + 40, y));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(edgeX + 40, y));
    // Dragging the boundary 40 pixels widens B by about that much. The two-pixel tolerance absorbs
    // rounding.
    EXPECT_NEAR(grid->gridGeometry().colWidthPx(1), before + 40, 2);

    wb().setValue(s(), 1, 0, CellValue::ofText("a rather long text for one column"));
    const int edge2 = grid->gridGeometry().cellRect(1, 0).right() + 1;
    // The boundary is measured again because the resize above moved it.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(edge2, y));
    const int fitted = grid->gridGeometry().colWidthPx(1);
    QFont f("Arial");
    f.setPointSizeF(10);
    // Only a lower bound is checked: the fitted width must at least hold the text as measured in
    // 10-point Arial.
    EXPECT_GE(fitted, QFontMetrics(f).horizontalAdvance("a rather long text for one column"));
}

TEST_F(EditingTest, DraggingSelectedHeadersMovesColumnsAndRows)
{
    wb().setValue(s(), 1, 0, CellValue::ofText("B"));
    wb().setValue(s(), 3, 0, CellValue::ofText("D"));
    wb().setValue(s(), 0, 2, CellValue::ofText("row3"));
    const GridGeometry &g = grid->gridGeometry();
    const int hy = g.headerHeight() / 2, hx = g.headerWidth() / 2;
    auto dragColumnHeader = [&](int from, int toX) {
        // The click selects the column first, since the press that follows is meant to drag a
        // selected header.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(centre(from, 0).x(), hy));
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(centre(from, 0).x(), hy));
        QTest::mouseMove(grid->viewport(), QPoint(toX, hy));
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(toX, hy));
        QApplication::processEvents();
    };
    // Without 397 the drag only selects.
    dragColumnHeader(1, g.cellRect(4, 0).left() + 2);
    EXPECT_EQ(text(1, 0), "B");

    // With it, B lands before E (the boundary nearest the pointer): A C D B.
    wb().setSheetSetting(s(), member::AllowColMove, Variant(true));
    // The drop point is two pixels into column E.
    dragColumnHeader(1, g.cellRect(4, 0).left() + 2);
    // The columns now read A C D B, so the empty C sits in B, D in C and B in D.
    EXPECT_EQ(text(1, 0), "");
    EXPECT_EQ(text(2, 0), "D");
    EXPECT_EQ(text(3, 0), "B");
    EXPECT_EQ(sheet().selection().back(), Rect::columns(3, 3)) << "the moved column stays selected";

    // Rows by the row header, with 398.
    wb().setSheetSetting(s(), member::AllowRowMove, Variant(true));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(hx, centre(0, 2).y()));
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(hx, centre(0, 2).y()));
    // Row 3 drops two pixels below the top of row 1. It becomes the first row and the rows above
    // it shift down, taking B from (3,0) to (3,1).
    QTest::mouseMove(grid->viewport(), QPoint(hx, g.cellRect(0, 0).top() + 2));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(hx, g.cellRect(0, 0).top() + 2));
    EXPECT_EQ(text(0, 0), "row3");
    EXPECT_EQ(text(3, 1), "B");

    // Under protection a locked cell among the shifted columns refuses the move.
    lockAllBut({});
    // An empty list leaves every cell locked, so this move is refused.
    EXPECT_FALSE(grid->userMoveColumns(0, 1, 2));
    wb().setCellSetting(s(), Rect::wholeSheet(), member::Locked, Variant(false));
    // With every cell unlocked the move succeeds, and column A, which holds "row3", ends up at
    // index 2.
    EXPECT_TRUE(grid->userMoveColumns(0, 1, 2));
    EXPECT_EQ(text(2, 0), "row3");
    wb().setCellSetting(s(), Rect::cell(5, 7), member::Locked, Variant(true));
    EXPECT_FALSE(grid->userMoveColumns(2, 1, 6)) << "F8 is locked and would shift";
    // Moving to 3 shifts only column D, where no cell is locked.
    EXPECT_TRUE(grid->userMoveColumns(2, 1, 3));
}
