// Clipboard commands of the grid: tab-separated text out and in, our own
// format round trip with formats, protection of locked cells on paste.
#include "widget_fixture.h"

#include "grid/calc/workbook_calculator.h"
#include "grid/clipboard/clipboard_format.h"

#include <QClipboard>
#include <QMimeData>

using namespace grid;
using namespace grid::widget;
using namespace grid::test;

namespace {
// Puts plain text on the system clipboard, replacing an earlier copy, so the paste reads
// tab-separated input and not the grid's own format.
void putText(const QString &t)
{
    QGuiApplication::clipboard()->setText(t);
}
} // namespace

TEST_F(WidgetFixture, CopyGivesTabSeparatedTextAndOurFormat)
{
    // Arguments run sheet, column, row. A1 gets a, B1 gets 2.5, A2 gets a text holding a tab, and
    // B2 stays empty.
    wb().setValue(s(), 0, 0, CellValue::ofText("a"));
    wb().setValue(s(), 1, 0, CellValue::ofNumber(2.5));
    wb().setValue(s(), 0, 1, CellValue::ofText("tab\there"));
    grid->setActiveCell(0, 0);
    // Passing true extends the selection from the anchor at (0,0), so the copied block is A1:B2.
    grid->setActiveCell(1, 1, true);
    ASSERT_TRUE(grid->copySelection());
    const QMimeData *m = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(m, nullptr);
    // Every row ends in CR LF, the last one too. The empty B2 still gets its field after the tab,
    // 2.5 is written with a decimal comma, and the text holding a tab is quoted so it stays one
    // field.
    EXPECT_EQ(m->text(), "a\t2,5\r\n\"tab\there\"\t\r\n");
    EXPECT_TRUE(m->hasFormat(clip::kNativeMime));
}

TEST_F(WidgetFixture, RoundTripKeepsValuesFormatsFormulasAndMerges)
{
    wb().setValue(s(), 0, 0, CellValue::ofText("bold"));
    wb().setCellSetting(s(), Rect::cell(0, 0), member::FontBold, Variant(true));
    // The colour is set on all of column B, not on one cell, so the check at (6,10) shows that a
    // column-level setting reaches the pasted cell.
    wb().setCellSetting(s(), Rect::columns(1, 1), member::BackColor, Variant(int64_t(0x00FF00)));
    wb().setValue(s(), 1, 0, CellValue::ofNumber(7));
    wb().setFormula(s(), Rect::cell(0, 1), "=1+1");
    // The formula is read back as stored, so the comparison after the paste does not depend on how
    // "=1+1" is kept.
    const std::string formula(wb().formula(s(), 0, 1));
    // Rect fields read left, top, right, bottom, so this merges A3:B3, the last row of the copied
    // block.
    ASSERT_TRUE(wb().addMerge(s(), Rect{0, 2, 1, 2}));
    grid->setActiveCell(0, 0);
    grid->setActiveCell(1, 2, true);
    ASSERT_TRUE(grid->copySelection());

    // Pasting here shifts by five columns and ten rows. A1 goes to (5,10), B1 to (6,10), A2 to
    // (5,11) and the A3:B3 merge to Rect{5,12,6,12}.
    grid->setActiveCell(5, 10);
    ASSERT_TRUE(grid->pasteAtSelection());
    EXPECT_EQ(text(5, 10), "bold");
    EXPECT_TRUE(wb().cellSetting(s(), 5, 10, member::FontBold).toBool());
    EXPECT_EQ(wb().cellSetting(s(), 6, 10, member::BackColor).toInt(), 0x00FF00) << "the column's colour travels";
    EXPECT_EQ(text(6, 10), "7");
    EXPECT_EQ(std::string(wb().formula(s(), 5, 11)), formula);
    ASSERT_TRUE(wb().mergeAt(s(), 5, 12).has_value());
    EXPECT_EQ(*wb().mergeAt(s(), 5, 12), (Rect{5, 12, 6, 12}));
    EXPECT_TRUE(wb().modified());
    EXPECT_EQ(wb().check(), "");
}

TEST_F(WidgetFixture, PastedFormulasMoveTheirRelativeReferences)
{
    calc::InstalledCalculator installed(wb());
    wb().setValue(s(), 0, 0, CellValue::ofNumber(2));
    wb().setValue(s(), 0, 1, CellValue::ofNumber(3));
    wb().setFormula(s(), Rect::cell(1, 0), "=A1*10");
    wb().setFormula(s(), Rect::cell(1, 1), "=$A$2+A2");
    grid->setActiveCell(1, 0);
    grid->setActiveCell(1, 1, true);
    ASSERT_TRUE(grid->copySelection());
    grid->setActiveCell(3, 4);
    // B1:B2 to D5 is an offset of two columns and four rows. A1 becomes C5 and A2 becomes C6,
    // while $A$2 stays.
    ASSERT_TRUE(grid->pasteAtSelection());
    EXPECT_EQ(wb().formula(s(), 3, 4), "=C5*10");
    EXPECT_EQ(wb().formula(s(), 3, 5), "=$A$2+C6");
    // $A$2 holds 3 and C6 is empty, so the sum is 3.
    EXPECT_EQ(text(3, 5), "3");
    wb().setValue(s(), 2, 4, CellValue::ofNumber(4));
    // Writing 4 into C5 recalculates D5 to 4*10 = 40.
    EXPECT_EQ(text(3, 4), "40");

    // One copied formula filling a block moves for each cell.
    grid->setActiveCell(1, 0);
    ASSERT_TRUE(grid->copySelection());
    grid->setActiveCell(4, 0);
    grid->setActiveCell(4, 2, true);
    // The one-cell source repeats into each cell of E1:E3, each copy shifted by its own row
    // offset, so A1 becomes D1, D2 and D3.
    ASSERT_TRUE(grid->pasteAtSelection());
    EXPECT_EQ(wb().formula(s(), 4, 0), "=D1*10");
    EXPECT_EQ(wb().formula(s(), 4, 2), "=D3*10");
    // A reference moved off the sheet cannot point anywhere.
    grid->setActiveCell(3, 4);
    ASSERT_TRUE(grid->copySelection());
    grid->setActiveCell(0, 0);
    // D5 to A1 is an offset of minus three columns and minus four rows, which would take C5 to a
    // column before A.
    ASSERT_TRUE(grid->pasteAtSelection());
    EXPECT_EQ(text(0, 0), "#REF!");
}

TEST_F(WidgetFixture, PasteOfTextSplitsOnTabsAndLineBreaks)
{
    // CR LF and a bare LF both end a row, so this text gives three rows, the last with a single
    // field.
    putText("1\t2\r\n3\t4\n5");
    grid->setActiveCell(2, 2);
    ASSERT_TRUE(grid->pasteAtSelection());
    EXPECT_EQ(text(2, 2), "1");
    EXPECT_EQ(text(3, 2), "2");
    EXPECT_EQ(text(2, 3), "3");
    EXPECT_EQ(text(3, 3), "4");
    EXPECT_EQ(text(2, 4), "5");
    // The short last row leaves its second cell empty.
    EXPECT_EQ(text(3, 4), "");

    // One value fills a selected block.
    putText("x");
    grid->setActiveCell(0, 0);
    grid->setActiveCell(1, 1, true);
    // One value with a block selected is written into each cell of the block, checked at the far
    // corner.
    ASSERT_TRUE(grid->pasteAtSelection());
    EXPECT_EQ(text(1, 1), "x");
}

TEST_F(WidgetFixture, PasteOverLockedAndUnlockedCellsFillsOnlyTheUnlocked)
{
    wb().setValue(s(), 1, 0, CellValue::ofText("keep"));
    // With only A1 and B2 writable, the 2x2 paste writes a and d, skips b and c, and still reports
    // success.
    lockAllBut({{0, 0}, {1, 1}});
    putText("a\tb\r\nc\td\r\n");
    grid->setActiveCell(0, 0);
    EXPECT_TRUE(grid->pasteAtSelection());
    EXPECT_EQ(text(0, 0), "a");
    EXPECT_EQ(text(1, 0), "keep");
    EXPECT_EQ(text(0, 1), "");
    EXPECT_EQ(text(1, 1), "d");

    // Our own format too, and the lock state of the targets stays.
    wb().setSetting(member::Protect, Variant(false));
    // Protection stays off only while the source is filled and copied, then comes back on so the
    // paste runs under it.
    wb().setValue(s(), 5, 5, CellValue::ofText("p"));
    wb().setValue(s(), 6, 5, CellValue::ofText("q"));
    grid->setActiveCell(5, 5);
    grid->setActiveCell(6, 5, true);
    ASSERT_TRUE(grid->copySelection());
    wb().setSetting(member::Protect, Variant(true));
    grid->setActiveCell(0, 0);
    EXPECT_TRUE(grid->pasteAtSelection());
    EXPECT_EQ(text(0, 0), "p");
    EXPECT_EQ(text(1, 0), "keep");
    // The copied cells are themselves locked, yet A1 stays unlocked, so the native paste does not
    // carry the source's lock state onto its targets.
    EXPECT_FALSE(wb().cellSetting(s(), 0, 0, member::Locked).toBool());
    EXPECT_TRUE(wb().cellSetting(s(), 1, 0, member::Locked).toBool());

    // Cut of a block under protection clears only its unlocked cells.
    grid->setActiveCell(0, 0);
    grid->setActiveCell(1, 0, true);
    // Cut reports success even though the locked B1 keeps its text.
    EXPECT_TRUE(grid->cutSelection());
    EXPECT_EQ(text(0, 0), "");
    EXPECT_EQ(text(1, 0), "keep");
}

TEST_F(WidgetFixture, ClipboardMembersAndDisabledEditCommands)
{
    wb().setValue(s(), 0, 0, CellValue::ofText("m"));
    grid->setActiveCell(0, 0);
    grid->dispatch().invoke(member::Copy);
    grid->setActiveCell(3, 3);
    grid->dispatch().invoke(member::Paste);
    EXPECT_EQ(text(3, 3), "m");
    // Cut acts on the current selection, D4, which was just pasted into.
    grid->dispatch().invoke(member::Cut);
    EXPECT_EQ(text(3, 3), "");
    wb().setSetting(member::EditCommandsOff, Variant(true));
    EXPECT_FALSE(grid->copySelection());
    EXPECT_FALSE(grid->pasteAtSelection());
}
