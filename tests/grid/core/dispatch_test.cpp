// The engine through its dispatch interface: addressing, inherited settings,
// content by cell type, typed numbers, sheets, names, errors and the hooks.

#include "grid_fixture.h"

#include "grid/core/cell_format.h"
#include "grid/core/dispatch_table.h"
#include "grid/core/member_enums.h"

#include <gmock/gmock.h>

#include <cmath>
#include <set>
#include <string>

namespace gridtest {

using namespace grid;
namespace {

using ::testing::HasSubstr;

// --- addressing and inheritance ------------------------------------------------

TEST_F(GridFixture, SettingsInheritCellRowColumnSheet)
{
    wholeSheet();
    set(member::BackColor, 0x111111);
    column(3);
    set(member::BackColor, 0x333333);
    row(5);
    set(member::BackColor, 0x555555);
    // Cell (3,5) lies in both column 3 and row 5, and it reads the row's colour, so a row setting
    // outranks a column setting where they cross.
    cell(3, 5);
    EXPECT_EQ(get(member::BackColor).toInt(), 0x555555);   // row beats column
    // Cell (3,6) is outside row 5, so only column 3 and the sheet apply, and the column wins.
    cell(3, 6);
    EXPECT_EQ(get(member::BackColor).toInt(), 0x333333);   // column
    // Cell (4,6) is in neither formatted line, so it falls through to the sheet-level value.
    cell(4, 6);
    EXPECT_EQ(get(member::BackColor).toInt(), 0x111111);   // sheet
    // A value set on cell (4,5) itself beats the row-5 colour it would otherwise inherit.
    cell(4, 5);
    set(member::BackColor, 0x777777);
    EXPECT_EQ(get(member::BackColor).toInt(), 0x777777);   // the cell's own
    // Cell (5,5) is a neighbour in row 5 with nothing of its own. It still reads the row colour,
    // so the write on (4,5) stayed on that one cell.
    cell(5, 5);
    EXPECT_EQ(get(member::BackColor).toInt(), 0x555555);
    // The column and row levels read their own effective values.
    column(3);
    EXPECT_EQ(get(member::BackColor).toInt(), 0x333333);
    // Row 7 has no setting of its own. Reading at row level therefore falls back to the sheet's
    // value, not to the built-in default.
    row(7);
    EXPECT_EQ(get(member::BackColor).toInt(), 0x111111);
    expectSound();
}

TEST_F(GridFixture, FormattingAColumnLaterWinsOverEarlierCellsAndRows)
{
    // Order matters here. Cell (2,2) and row 4 get alignment 1 first, and only then does column 2
    // get 2. The later, wider write must override the earlier, narrower ones that lie inside the
    // column.
    cell(2, 2);
    set(member::HAlign, 1);
    row(4);
    set(member::HAlign, 1);
    column(2);
    set(member::HAlign, 2);
    // Rows 1, 2, 4 and 100 cover four cases: a plain cell, the cell set earlier, the crossing with
    // row 4, and a far row.
    for (int r : {1, 2, 4, 100}) {
        cell(2, r);
        EXPECT_EQ(get(member::HAlign).toInt(), 2) << "row " << r;
    }
    // Cell (3,4) is outside column 2, so row 4's value survives. The column write replaced only
    // what lay inside the column.
    cell(3, 4);
    EXPECT_EQ(get(member::HAlign).toInt(), 1);   // the row still rules outside the column
    // Formatting the whole sheet overrides all levels.
    wholeSheet();
    set(member::HAlign, 0);
    // After the whole-sheet write, all three points touched earlier read 0, including the
    // row-and-column crossing at (2,4).
    for (auto [c, r] : {std::pair{2, 2}, {3, 4}, {2, 4}}) {
        cell(c, r);
        EXPECT_EQ(get(member::HAlign).toInt(), 0);
    }
    expectSound();
}

TEST_F(GridFixture, WholeColumnFormattingTouchesNoCells)
{
    set(member::AddressedSheet, 1);
    set(member::MaxRow, 1000000);
    // With MaxRow at 1000000, formatting column 1 must be stored at column level. The zero cell
    // count below shows that no per-cell records are created.
    column(1);
    set(member::FontBold, true);
    set(member::Locked, true);
    EXPECT_EQ(wb.sheet(0).cellCount(), 0u);
    // A cell near the bottom of the tall sheet still inherits the column's bold setting.
    cell(1, 999999);
    EXPECT_TRUE(get(member::FontBold).toBool());
    // A block covering the sheet's full height formats whole columns too.
    block(2, 1, 3, 1000000);
    set(member::Locked, true);
    // The block spans rows 1 through MaxRow, so it is treated as whole columns 2 and 3. Again no
    // cells are created.
    EXPECT_EQ(wb.sheet(0).cellCount(), 0u);
    cell(3, 500000);
    EXPECT_TRUE(get(member::Locked).toBool());
    // Column 4 is just past the block's right edge and keeps the default, which shows the block
    // did not spill over.
    cell(4, 500000);
    EXPECT_FALSE(get(member::Locked).toBool());
}

TEST_F(GridFixture, BlockModeActsOnEveryCellAndReadsTheFirst)
{
    // The block is columns 2 to 4 and rows 2 to 3. The loop scans a 5-by-4 area around it and
    // expects bold on exactly the 6 cells inside.
    block(2, 2, 4, 3);
    set(member::FontBold, true);
    set(member::FontSize, 14.0);
    for (int c = 1; c <= 5; ++c)
        for (int r = 1; r <= 4; ++r) {
            cell(c, r);
            bool inside = c >= 2 && c <= 4 && r >= 2 && r <= 3;
            EXPECT_EQ(get(member::FontBold).toBool(), inside) << c << "," << r;
        }
    // Only cell (2,2) gets text. Reading the same block back then returns that top-left cell's
    // value.
    cell(2, 2);
    set(member::Text, "first");
    block(2, 2, 4, 3);
    EXPECT_EQ(get(member::Text).toString(), "first");
    // Corners given in any order address the same block.
    block(4, 3, 2, 2);
    // The corners are given reversed here. The addressed area is normalised and zero-based, so
    // (2,2)-(4,3) becomes Rect{1,1,3,2}.
    EXPECT_EQ(g.addressedArea(), (Rect{1, 1, 3, 2}));
    expectSound();
}

TEST_F(GridFixture, WidthsAndHeightsByIndexAndByAddressing)
{
    set(member::AddressedSheet, 1);
    // The index argument 3 addresses column 3 directly, whatever is currently addressed.
    g.setProperty(member::ColWidth, 20.5, std::array{Variant(3)});
    EXPECT_DOUBLE_EQ(g.getProperty(member::ColWidth, std::array{Variant(3)}).toDouble(), 20.5);
    column(3);
    // An index of -2 means the currently addressed column. After column(3) it reads the 20.5 just
    // stored.
    EXPECT_DOUBLE_EQ(g.getProperty(member::ColWidth, std::array{Variant(-2)}).toDouble(), 20.5);
    row(7);
    g.setProperty(member::RowHeight, 30.0, std::array{Variant(-2)});
    EXPECT_DOUBLE_EQ(g.getProperty(member::RowHeight, std::array{Variant(7)}).toDouble(), 30.0);
    // Row 8 was never set and reports 12.75, the default row height.
    EXPECT_DOUBLE_EQ(g.getProperty(member::RowHeight, std::array{Variant(8)}).toDouble(), 12.75);
    // -2 with the whole sheet addressed sets the sheet's default.
    wholeSheet();
    // An index of -2 with the whole sheet addressed sets the sheet's default width. Column 50
    // picks it up, while column 3 keeps its explicit 20.5.
    g.setProperty(member::ColWidth, 10.0, std::array{Variant(-2)});
    EXPECT_DOUBLE_EQ(g.getProperty(member::ColWidth, std::array{Variant(50)}).toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(g.getProperty(member::ColWidth, std::array{Variant(3)}).toDouble(), 20.5);
    // The width property needs an index, so a read without one throws.
    EXPECT_THROW(g.getProperty(member::ColWidth), DispatchError);
}

TEST_F(GridFixture, HiddenColumnsRowsAndPageBreaks)
{
    // The block covers one row, yet a column-level member applies to each of the columns it spans,
    // 2 to 4.
    block(2, 1, 4, 1);
    set(member::ColHidden, true);
    for (int c = 1; c <= 5; ++c) {
        column(c);
        EXPECT_EQ(get(member::ColHidden).toBool(), c >= 2 && c <= 4);
    }
    row(9);
    set(member::RowHidden, true);
    set(member::RowPageBreak, true);
    // Cell (6,9) reads the row flags of row 9, the row it sits in, and the column flag of column
    // 6, which is unset.
    cell(6, 9);
    EXPECT_TRUE(get(member::RowHidden).toBool());
    EXPECT_TRUE(get(member::RowPageBreak).toBool());
    EXPECT_FALSE(get(member::ColPageBreak).toBool());
    // Page breaks are kept zero-based, so row 9 is recorded as 8.
    EXPECT_EQ(wb.sheet(0).rowBreaks(), std::vector<int>{8});
}

// --- content by cell type ------------------------------------------------------

TEST_F(GridFixture, StoredFormsOfDateTimeAndBooleanCells)
{
    // The date is stored as month, day, year digits. By default it is shown as day.month.year, so
    // "12312024" displays as "31.12.2024".
    cell(1, 1);
    set(member::CellType, celltype::Date);
    set(member::Value, "12312024");
    EXPECT_EQ(get(member::Value).toString(), "12312024");
    EXPECT_EQ(get(member::Text).toString(), "31.12.2024");
    // The displayed form typed back is kept in the stored form.
    set(member::Text, "01.03.2025");
    // Typing "01.03.2025" is parsed as day.month.year and stored as "03012025".
    EXPECT_EQ(get(member::Value).toString(), "03012025");
    set(member::DateFormat, 2);
    set(member::DateSeparator, int('/'));
    // With DateFormat 2 and a '/' separator, the same stored value shows month first: 03/01/2025.
    EXPECT_EQ(get(member::Text).toString(), "03/01/2025");

    cell(2, 1);
    set(member::CellType, celltype::Time);
    set(member::Value, "073005");
    // Times are stored as HHMMSS digits and shown with colons. Typing "23:59:59" turns back into
    // "235959".
    EXPECT_EQ(get(member::Text).toString(), "07:30:05");
    set(member::Text, "23:59:59");
    EXPECT_EQ(get(member::Value).toString(), "235959");

    cell(3, 1);
    set(member::CellType, celltype::CheckBox);
    set(member::Value, true);
    // The same true value displays as "1" in a check-box cell but as "True" in a static-text cell,
    // so display depends on the cell type.
    EXPECT_EQ(get(member::Text).toString(), "1");
    cell(4, 1);
    set(member::CellType, celltype::StaticText);
    set(member::Value, true);
    EXPECT_EQ(get(member::Text).toString(), "True");
}

TEST_F(GridFixture, TextsAreKeptAsTypedAndNumberCellsFormat)
{
    // Plain text keeps its leading zeros, so "007" is not turned into a number.
    setText(1, 1, "007");
    EXPECT_EQ(text(1, 1), "007");
    cell(1, 2);
    set(member::Value, 1.5);
    // A plain double is displayed with a comma as the decimal separator.
    EXPECT_EQ(get(member::Text).toString(), "1,5");
    cell(2, 1);
    set(member::CellType, celltype::Number);
    set(member::StyleCode, 2);
    set(member::NumberShowThousandSep, true);
    set(member::NumberThousandSep, " ");
    set(member::Text, "1234,5");
    // "1234,5" is parsed and redisplayed with a space between thousands and two decimal places.
    EXPECT_EQ(get(member::Text).toString(), "1 234,50");
    set(member::Text, get(member::Text).toString());   // the displayed text reads back
    double d = 0;
    // The workbook API is zero-based: sheet 0, column 1, row 0 is cell (2,1).
    EXPECT_TRUE(wb.getNumber(0, 1, 0, d));
    EXPECT_DOUBLE_EQ(d, 1234.5);
    set(member::Text, "не число");
    EXPECT_EQ(get(member::Text).toString(), "не число");   // refused as a number, kept as text
}

TEST_F(GridFixture, TypedNumberReadsAndWrites)
{
    struct Case {
        const char *name;
        int type;
        Variant written;     // through the stored value
        bool readOk;
        double read;
    };
    const Case cases[] = {
        {"edit number", celltype::Edit, 2.5, true, 2.5},
        {"edit numeric text", celltype::Edit, "12,25", true, 12.25},
        {"edit text", celltype::Edit, "abc", false, 0},
        {"empty", celltype::Edit, Variant(), false, 0},
        {"number cell", celltype::Number, "7", true, 7},
        {"date cell", celltype::Date, "12312024", false, 0},
        {"check box", celltype::CheckBox, "1", false, 0},
    };
    // Each case uses its own column in row 1, so cases cannot disturb one another.
    int col = 1;
    for (const Case &c : cases) {
        cell(col, 1);
        set(member::CellType, c.type);
        set(member::Value, c.written);
        // The third slot is an in/out argument that the read fills. For refused reads, each case
        // expects 0 there.
        VariantList args{col, 1, 0.0};
        EXPECT_EQ(g.invoke(member::GetFloat, args).toBool(), c.readOk) << c.name;
        EXPECT_DOUBLE_EQ(args[2].toDouble(), c.read) << c.name;
        ++col;
    }
    // Writes: refused by types that cannot take a number and outside the sheet.
    cell(1, 2);
    set(member::CellType, celltype::Date);
    // Cell (1,2) is a Date cell, so numeric writes to it are refused. Cell (2,2) is untyped and
    // accepts 42.
    EXPECT_FALSE(call(member::SetFloat, {1, 2, 3.0}).toBool());
    EXPECT_FALSE(call(member::SetInteger, {1, 2, 3}).toBool());
    EXPECT_TRUE(call(member::SetInteger, {2, 2, 42}).toBool());
    // Column 0 lies outside the one-based sheet and is refused.
    EXPECT_FALSE(call(member::SetFloat, {0, 2, 1.0}).toBool());
    EXPECT_FALSE(call(member::SetFloat, {1, 100000, 1.0}).toBool());   // beyond the maximum row
    VariantList args{2, 2, 0};
    EXPECT_TRUE(g.invoke(member::GetInteger, args).toBool());
    EXPECT_EQ(args[2].toInt(), 42);
    // An integer read of a fraction is refused.
    EXPECT_TRUE(call(member::SetFloat, {3, 2, 2.5}).toBool());
    args = {3, 2, 0};
    // A float of 2.5 is stored, but reading it as an integer is refused rather than rounded.
    EXPECT_FALSE(g.invoke(member::GetInteger, args).toBool());
    // Limits of number cells.
    cell(4, 2);
    set(member::CellType, celltype::Number);
    set(member::NumberMax, 10.0);
    // NumberMax is inclusive: 11 is refused and exactly 10 is accepted.
    EXPECT_FALSE(call(member::SetFloat, {4, 2, 11.0}).toBool());
    EXPECT_TRUE(call(member::SetFloat, {4, 2, 10.0}).toBool());
}

TEST_F(GridFixture, WritingIntoAFormulaCellKeepsTheFormulaTypingReplacesIt)
{
    cell(1, 1);
    set(member::Formula, "=B1*2");
    set(member::Value, "5");
    EXPECT_EQ(get(member::Formula).toString(), "=B1*2");
    // Writing a value leaves the formula in place, and with no calculator nothing recalculates
    // over the 5.
    EXPECT_EQ(get(member::Value).toString(), "5");   // without a calculator the written value stays
    // typeText at zero-based (0,0,0) is cell (1,1). Typing a plain value clears the formula, while
    // typing "=C1" makes a new one.
    EXPECT_TRUE(wb.typeText(0, 0, 0, "7"));
    EXPECT_EQ(get(member::Formula).toString(), "");
    EXPECT_EQ(get(member::Value).toString(), "7");
    EXPECT_TRUE(wb.typeText(0, 0, 0, "=C1"));
    EXPECT_EQ(get(member::Formula).toString(), "=C1");
    // A text starting with "=" written through the value enters a formula.
    cell(2, 2);
    set(member::Value, "=A1+1");
    // A string written through Value that starts with "=" becomes the formula, just as typing
    // does.
    EXPECT_EQ(get(member::Formula).toString(), "=A1+1");
    // Formulas are refused on a whole column, so the write throws.
    EXPECT_THROW(({ column(2); set(member::Formula, "=1"); }), DispatchError);
    expectSound();
}

TEST_F(GridFixture, ProtectionStopsTypingButNotPrograms)
{
    wholeSheet();
    set(member::Locked, true);
    cell(2, 2);
    set(member::Locked, false);
    set(member::Protect, true);
    // The whole sheet is locked except cell (2,2). Under protection, typing into zero-based (0,0)
    // is refused, while (0,1,1) is the unlocked cell (2,2) and accepts.
    EXPECT_FALSE(wb.typeText(0, 0, 0, "x"));
    EXPECT_TRUE(wb.typeText(0, 1, 1, "y"));
    cell(1, 1);
    set(member::Value, "filled by the program");
    EXPECT_EQ(get(member::Value).toString(), "filled by the program");
    set(member::Protect, false);
    EXPECT_TRUE(wb.typeText(0, 0, 0, "x"));
    set(member::AddressedSheet, 1);
    set(member::OperationMode, 1);
    // With protection off and (2,2) unlocked, OperationMode 1 still makes that cell report not
    // editable.
    EXPECT_FALSE(wb.editable(0, 1, 1));
}

TEST_F(GridFixture, ChangingTheCellTypeDropsThePicture)
{
    cell(2, 2);
    set(member::CellType, celltype::Picture);
    set(member::Picture, Picture{{1, 2, 3}});
    EXPECT_FALSE(get(member::Picture).toPicture().empty());
    set(member::CellType, celltype::Picture);   // same type: kept
    EXPECT_FALSE(get(member::Picture).toPicture().empty());
    set(member::CellType, celltype::Edit);
    set(member::CellType, celltype::Picture);
    // Switching to Edit and back to Picture discards the picture bytes.
    EXPECT_TRUE(get(member::Picture).toPicture().empty());
    expectSound();
}

TEST_F(GridFixture, NotesTagsAndListChoice)
{
    cell(1, 1);
    set(member::Note, "примечание");
    set(member::UserTag, "tag");
    set(member::ListIndex, 3);
    EXPECT_EQ(get(member::Note).toString(), "примечание");
    EXPECT_EQ(get(member::UserTag).toString(), "tag");
    EXPECT_EQ(get(member::ListIndex).toInt(), 3);
    // Tags of columns, rows and the sheet are their own, not inherited.
    column(1);
    set(member::UserTag, "col");
    row(1);
    set(member::UserTag, "row");
    wholeSheet();
    set(member::UserTag, "sheet");
    // Each level reads its own tag. Cell (2,2) below gets "" rather than the sheet's tag, so tags
    // are not inherited.
    EXPECT_EQ(get(member::UserTag).toString(), "sheet");
    column(1);
    EXPECT_EQ(get(member::UserTag).toString(), "col");
    row(1);
    EXPECT_EQ(get(member::UserTag).toString(), "row");
    cell(1, 1);
    EXPECT_EQ(get(member::UserTag).toString(), "tag");
    cell(2, 2);
    EXPECT_EQ(get(member::UserTag).toString(), "");
    cell(1, 1);
    set(member::Note, "");
    set(member::UserTag, "");
    set(member::ListIndex, -1);
    // Resetting the note, tag and list index ("" and -1) returns the cell to defaults, and its
    // record disappears. The column, row and sheet tags do not count as cells.
    EXPECT_EQ(wb.sheet(0).cellCount(), 0u);
    expectSound();
}

// --- borders, merges, selection -------------------------------------------------

TEST_F(GridFixture, BordersPerSideAndOutline)
{
    set(member::AddressedSheet, 1);
    // The corners (2,2)-(4,4) with Outline and style 13 draw only the edges of the block. The
    // inner cell (3,3) keeps no line.
    call(member::SetBorder, {2, 2, 4, 4, border::Outline, 0, 13});
    // GetBorder writes its results into the argument slots. The helper reads the style from the
    // fifth slot.
    auto style = [&](int c, int r, int side) {
        VariantList a{c, r, side, 0, 0};
        g.invoke(member::GetBorder, a);
        return a[4].toInt();
    };
    EXPECT_EQ(style(2, 3, border::Left), 13);
    EXPECT_EQ(style(3, 3, border::Left), 0);
    EXPECT_EQ(style(4, 2, border::Right), 13);
    EXPECT_EQ(style(3, 2, border::Top), 13);
    EXPECT_EQ(style(3, 4, border::Bottom), 13);
    EXPECT_EQ(style(3, 3, border::Bottom), 0);
    // Inner borders: every side, then the outline removed.
    call(member::SetBorder, {2, 2, 4, 4, border::Left, 0, 1});
    call(member::SetBorder, {2, 2, 4, 4, border::Outline, 0, 0});
    EXPECT_EQ(style(3, 3, border::Left), 1);
    EXPECT_EQ(style(2, 3, border::Left), 0);
    // A cell's "no line" hides a column's line.
    column(6);
    // A row of -1 addresses the whole of column 6. Row 100, which has no setting of its own, shows
    // the column line.
    call(member::SetBorder, {6, -1, 6, -1, border::Left, 0, 2});
    EXPECT_EQ(style(6, 100, border::Left), 2);
    // An explicit style 0 on cell (6,5) overrides the column's line for that one cell.
    call(member::SetBorder, {6, 5, 6, 5, border::Left, 0, 0});
    EXPECT_EQ(style(6, 5, border::Left), 0);
    expectSound();
}

TEST_F(GridFixture, MergedAreas)
{
    set(member::AddressedSheet, 1);
    // The arguments are the start column and row, then the width and height. So 2,2,3,2 covers
    // columns 2 to 4 and rows 2 to 3.
    EXPECT_TRUE(call(member::AddMerge, {2, 2, 3, 2}).toBool());   // B2:D3
    expectSound();
    VariantList q{3, 3, 0, 0, 0, 0};
    // Asking from inside the area, at (3,3), returns the area's start and size through slots 2 to
    // 5. Cell (5,5) is outside and returns 0.
    EXPECT_NE(g.invoke(member::QueryMerge, q).toInt(), 0);
    EXPECT_EQ(q[2].toInt(), 2);
    EXPECT_EQ(q[3].toInt(), 2);
    EXPECT_EQ(q[4].toInt(), 3);
    EXPECT_EQ(q[5].toInt(), 2);
    q = {5, 5, 0, 0, 0, 0};
    EXPECT_EQ(g.invoke(member::QueryMerge, q).toInt(), 0);
    // A new area replaces what it overlaps.
    EXPECT_TRUE(call(member::AddMerge, {4, 3, 2, 2}).toBool());
    expectSound();
    // The new area (columns 4 to 5, rows 3 to 4) overlaps the first at (4,3), so the first area is
    // gone. mergeAt is zero-based: (1,1) is cell (2,2).
    EXPECT_FALSE(wb.mergeAt(0, 1, 1).has_value());
    EXPECT_TRUE(wb.mergeAt(0, 4, 3).has_value());
    // Removal must name the area's top-left cell; an inner cell like (5,4) is refused.
    EXPECT_FALSE(call(member::RemoveMerge, {5, 4}).toBool());   // not the first cell
    EXPECT_TRUE(call(member::RemoveMerge, {4, 3}).toBool());
    EXPECT_TRUE(wb.sheet(0).merges().empty());
    // An area with zero width is refused.
    EXPECT_FALSE(call(member::AddMerge, {1, 1, 0, 3}).toBool());
    // A very tall area (a whole column's height) is found without a big index.
    EXPECT_TRUE(call(member::AddMerge, {10, 1, 2, 5000000}).toBool());
    // The area covers rows 1 to 5000000, so zero-based it ends at row 4999999. The next row is
    // outside it.
    EXPECT_EQ(wb.mergeAt(0, 10, 4999999), (Rect{9, 0, 10, 4999999}));
    EXPECT_FALSE(wb.mergeAt(0, 10, 5000000).has_value());
    wb.insertRows(0, 3, 2);
    // Inserting 2 rows inside the area stretches its bottom edge from 4999999 to 5000001.
    EXPECT_EQ(wb.mergeAt(0, 9, 5000001), (Rect{9, 0, 10, 5000001}));
    expectSound();
}

TEST_F(GridFixture, SelectionAndActiveCell)
{
    set(member::AddressedSheet, 1);
    // The corners (4,3) and (2,5) are normalised to columns 2 to 4 and rows 3 to 5. The active
    // cell lands on the top-left, (2,3).
    call(member::SelectBlock, {4, 3, 2, 5});
    VariantList a{0, 0, 0, 0, 0};
    EXPECT_TRUE(g.invoke(member::GetSelection, a).toBool());
    EXPECT_EQ((std::array{a[1].toInt(), a[2].toInt(), a[3].toInt(), a[4].toInt()}),
              (std::array<int64_t, 4>{2, 3, 4, 5}));
    EXPECT_EQ(get(member::ActiveCol).toInt(), 2);
    EXPECT_EQ(get(member::ActiveRow).toInt(), 3);
    a = {1, 0, 0, 0, 0};
    // Slot 0 selects which block to read. Index 1 is refused because only one block is selected.
    EXPECT_FALSE(g.invoke(member::GetSelection, a).toBool());

    // Whole columns, rows and the sheet as the blocks they cover.
    struct Case {
        Rect selected;
        std::array<int64_t, 4> corners;
    };
    // Rect is zero-based while GetSelection reports one-based corners. Column indices 2 to 3
    // become 3 to 4, and whole lines span the sheet's 256 columns by 1000 rows.
    const Case cases[] = {
        {Rect::columns(2, 3), {3, 1, 4, 1000}},
        {Rect::rows(4, 4), {1, 5, 256, 5}},
        {Rect::wholeSheet(), {1, 1, 256, 1000}},
    };
    for (const Case &c : cases) {
        g.workbook().setSelection(0, {c.selected}, 0, 0);
        a = {0, 0, 0, 0, 0};
        EXPECT_TRUE(g.invoke(member::GetSelection, a).toBool());
        EXPECT_EQ((std::array{a[1].toInt(), a[2].toInt(), a[3].toInt(), a[4].toInt()}), c.corners);
    }
}

// --- sheets, names, workbook settings -------------------------------------------

TEST_F(GridFixture, SheetOperations)
{
    set(member::SheetCount, 3);
    EXPECT_EQ(get(member::SheetCount).toInt(), 3);
    setText(1, 1, "third", 3);
    set(member::AddressedSheet, 3);
    set(member::SheetName, "Итоги");
    // Two sheets are inserted ahead of the third. The named sheet becomes sheet 5, zero-based 4,
    // and its text moves with it.
    EXPECT_TRUE(call(member::InsertSheets, {1, 2}).toBool());
    EXPECT_EQ(wb.sheetCount(), 5);
    // The lookup ignores case, so a lowercase name finds it.
    EXPECT_EQ(wb.findSheet("итоги"), 4);
    EXPECT_EQ(text(1, 1, 5), "third");
    // move the last sheet to the front
    EXPECT_TRUE(call(member::MoveSheets, {5, 1, 1}).toBool());
    EXPECT_EQ(wb.sheet(0).name(), "Итоги");
    // The same move with 2 in the middle argument is refused.
    EXPECT_FALSE(call(member::MoveSheets, {5, 2, 1}).toBool());
    // This deletes four sheets starting at sheet 2, leaving one.
    EXPECT_TRUE(call(member::DeleteSheets, {2, 4}).toBool());
    EXPECT_EQ(wb.sheetCount(), 1);
    EXPECT_FALSE(call(member::DeleteSheets, {1, 1}).toBool());   // the last sheet stays
    // names are unique regardless of case
    set(member::SheetCount, 2);
    set(member::AddressedSheet, 2);
    set(member::SheetName, "ИТОГИ");
    // Sheet 1 already holds the same name in other letter case, so this name is not accepted as
    // given.
    EXPECT_NE(get(member::SheetName).toString(), "ИТОГИ");
    set(member::ActiveSheet, 2);
    EXPECT_EQ(get(member::ActiveSheet).toInt(), 2);
    // Only 2 sheets exist, so activating sheet 9 throws.
    EXPECT_THROW(set(member::ActiveSheet, 9), DispatchError);
    expectSound();
}

TEST_F(GridFixture, NamedVariables)
{
    EXPECT_EQ(call(member::NextName, {""}).toString(), "");
    call(member::SetName, {"a", "1"});
    call(member::SetName, {"b", "a+1"});
    // Names ignore case, so "A" overwrites the value of "a". Only two names remain, listed as
    // "a=2" and "b=a+1".
    call(member::SetName, {"A", "2"});   // the same name in other letters
    std::vector<std::string> names;
    // NextName walks the names in order. It starts from "" and stops when it returns "".
    for (std::string n = call(member::NextName, {""}).toString(); !n.empty();
         n = call(member::NextName, {n}).toString())
        names.push_back(n + "=" + call(member::NameValue, {n}).toString());
    EXPECT_EQ(names, (std::vector<std::string>{"a=2", "b=a+1"}));
    // Setting an empty value deletes the name, leaving "b" first.
    call(member::SetName, {"a", ""});
    EXPECT_EQ(call(member::NextName, {""}).toString(), "b");
}

TEST_F(GridFixture, TextTipAndRowColoursTravelByReference)
{
    call(member::SetTextTip, {"Tahoma", -11, true, false, 0xABCDEF, 0x123});
    // GetTextTip fills all six slots by reference with what SetTextTip stored.
    VariantList t(6);
    g.invoke(member::GetTextTip, t);
    EXPECT_EQ(t[0].toString(), "Tahoma");
    EXPECT_EQ(t[1].toInt(), -11);
    EXPECT_TRUE(t[2].toBool());
    EXPECT_FALSE(t[3].toBool());
    EXPECT_EQ(t[4].toInt(), 0xABCDEF);
    EXPECT_EQ(t[5].toInt(), 0x123);

    set(member::AddressedSheet, 1);
    VariantList c(4);
    g.invoke(member::GetRowColors, c);
    // Before any row colours are set, the first slot reads -1.
    EXPECT_EQ(c[0].toInt(), -1);
    call(member::SetRowColors, {1, 2, 3, 4});
    g.invoke(member::GetRowColors, c);
    EXPECT_EQ((std::array{c[0].toInt(), c[1].toInt(), c[2].toInt(), c[3].toInt()}),
              (std::array<int64_t, 4>{1, 2, 3, 4}));
}

TEST_F(GridFixture, EverySettingMemberStoresAndReturnsItsValue)
{
    // Each stored setting of the member table takes a value other than its
    // default and gives it back, on the level where it lives.
    cell(2, 3);
    for (const MemberInfo &m : memberTable()) {
        // Only stored settings are tested. Other scopes are served by their own handlers, not by
        // stored values.
        if (m.scope != MemberScope::Cell && m.scope != MemberScope::Sheet && m.scope != MemberScope::Workbook)
            continue;
        Variant v;
        switch (m.type) {
        // Each type gets a value that differs from its default. Bools flip, numbers add 3, doubles
        // halve and add 0.25 (8.43 becomes 4.465), and strings gain an "x".
        case ValueType::Bool: v = m.defNumber == 0; break;
        case ValueType::Int:
        case ValueType::Color: v = int64_t(m.defNumber) + 3; break;
        case ValueType::Double: v = m.defNumber / 2 + 0.25; break;
        case ValueType::String: v = std::string(m.defText ? m.defText : "") + "x"; break;
        case ValueType::Font: v = FontSpec{"Courier New", 12, true}; break;
        default: continue;
        }
        if (m.id == member::CellType)
            continue;   // its values are codes; covered elsewhere
        // Enumerated members take the far end of their range instead. A range of 1 to 3 with
        // default 3 gets 1, with any other default it gets 3.
        if (const auto range = enumerationRange(m.id))
            v = int64_t(m.defNumber) == range->hi ? range->lo : range->hi;
        set(m.id, v);
        // The comparison goes through coerceToMemberType, because the stored value takes the
        // member's own type.
        EXPECT_EQ(get(m.id), coerceToMemberType(m, v)) << m.name;
        EXPECT_NE(get(m.id), memberDefault(m)) << m.name;
    }
    // Any stored setting marks the workbook as modified.
    EXPECT_TRUE(wb.modified());
}

TEST_F(GridFixture, EnumeratedSettingsRefuseOtherCodesAndKeepTheirValue)
{
    struct Case {
        MemberId id;
        int64_t kept, refused;
    } cases[] = {
        {member::PrintPageOrder, 2, -1},
        {member::PrintPageOrder, 1, 3},
        {member::PrintOrientation, 2, 7},
        {member::PrintScaleMode, 3, 4},
        {member::PrintType, 2, -2},
    };
    // Each member first takes a listed code. A code outside the range must then throw with the
    // refusal text and leave the earlier value in place.
    for (const Case &c : cases) {
        set(c.id, c.kept);
        try {
            set(c.id, c.refused);
            ADD_FAILURE() << memberLabel(c.id) << " took " << c.refused;
        } catch (const DispatchError &e) {
            EXPECT_THAT(e.what(), HasSubstr("недопустимо")) << memberLabel(c.id);
        }
        EXPECT_EQ(get(c.id).toInt(), c.kept) << memberLabel(c.id);
    }
}

TEST_F(GridFixture, ColumnNames)
{
    const std::pair<int, const char *> cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"},
                                                  {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {0, ""}};
    // Columns use base-26 letters with no zero digit: 27 is AA, 52 is AZ, 702 is ZZ, 703 is AAA,
    // and 0 gives an empty name.
    for (auto [n, name] : cases)
        EXPECT_EQ(call(member::ColumnName, {n}).toString(), name) << n;
    // Parsing the name back ignores case.
    EXPECT_EQ(columnNumber("aa"), 27);
}

TEST_F(GridFixture, BestWidthAndHeightFollowTheText)
{
    setText(1, 1, "короткий");
    setText(1, 2, "гораздо более длинный текст");
    setText(2, 1, "x");
    // The index is a column. Column 1 holds the longest text and needs a wider fit than column 2's
    // single "x".
    double wide = g.getProperty(member::BestWidth, std::array{Variant(1)}).toDouble();
    double narrow = g.getProperty(member::BestWidth, std::array{Variant(2)}).toDouble();
    EXPECT_GT(wide, narrow);
    EXPECT_GT(wide, 20.0);
    double one = g.getProperty(member::BestHeight, std::array{Variant(1)}).toDouble();
    setText(3, 1, "две\nстроки");
    // A two-line text in row 1 must raise the row's fitted height to more than 1.5 times its
    // single-line height.
    EXPECT_GT(g.getProperty(member::BestHeight, std::array{Variant(1)}).toDouble(), one * 1.5);
    // An empty column keeps the default width.
    EXPECT_DOUBLE_EQ(g.getProperty(member::BestWidth, std::array{Variant(9)}).toDouble(), 8.43);
}

// --- errors and hooks -------------------------------------------------------------

TEST_F(GridFixture, UnknownAndMisusedMembersRaiseNamingThem)
{
    try {
        g.getProperty(12345);
        FAIL();
    } catch (const DispatchError &e) {
        // The message names the unknown number, so a caller can tell which member failed.
        EXPECT_THAT(e.what(), HasSubstr("12345"));
    }
    EXPECT_THROW(g.invoke(99999), DispatchError);
    EXPECT_THROW(g.setProperty(-1, 1), DispatchError);
    // Each member is reachable only by its own kind: a property cannot be invoked and a method
    // cannot be read.
    EXPECT_THROW(g.invoke(member::Text), DispatchError);          // a property
    EXPECT_THROW(g.getProperty(member::ClearAll), DispatchError);  // a method
    // SheetCounter can only be read, so the write throws.
    EXPECT_THROW(g.setProperty(member::SheetCounter, 1), DispatchError);
    // SelectBlock needs four arguments, and only two are given.
    EXPECT_THROW(call(member::SelectBlock, {1, 1}), DispatchError);   // arguments missing
    set(member::AddressedSheet, 7);
    // With sheet 7 addressed, cell reads throw.
    EXPECT_THROW(get(member::Text), DispatchError);
    cell(0, 1);
    // Column 0 lies outside the one-based sheet.
    EXPECT_THROW(get(member::Text), DispatchError);
}

TEST_F(GridFixture, RoutedMembersNameWhatIsMissingUntilAHandlerServesThem)
{
    try {
        call(member::Print, {0});
        FAIL();
    } catch (const DispatchError &e) {
        // With no handler installed, the error names what is missing and includes 462.
        EXPECT_THAT(e.what(), HasSubstr("printing"));
        EXPECT_THAT(e.what(), HasSubstr("462"));
    }
    EXPECT_THROW(get(member::WindowHandle), DispatchError);
    int printed = -1;
    // Once a handler is installed, the member is served. The handler receives the call kind and
    // the raw arguments, and its return value becomes the call's result.
    g.setHandler(member::Print, [&](GridControl &, DispatchCall::Kind kind, std::span<Variant> args) {
        EXPECT_EQ(kind, DispatchCall::Kind::Invoke);
        printed = args.empty() ? 0 : int(args[0].toInt());
        return Variant(true);
    });
    EXPECT_TRUE(call(member::Print, {1}).toBool());
    EXPECT_EQ(printed, 1);
    // A routed property is served the same way, as a Get.
    g.setHandler(member::PageCount, [](GridControl &, DispatchCall::Kind, std::span<Variant>) { return Variant(3); });
    EXPECT_EQ(get(member::PageCount).toInt(), 3);
}

// Every member of the table is served: stored settings by the generic
// handlers of their scope, control members by a handler of their own for the
// member's kind, routed members by what their table row names. A member
// added to the table without its handler (or as the wrong kind) fails here.
TEST(MemberTable, EveryMemberIsServedOrRouted)
{
    using Kind = DispatchCall::Kind;
    // Properties that can only be read.
    const std::set<MemberId> readOnly = {member::BestWidth, member::BestHeight, member::SheetCounter,
                                         member::CanUndo, member::CanRedo};
    std::set<MemberId> ids;
    std::set<std::string> names;
    for (const MemberInfo &m : memberTable()) {
        SCOPED_TRACE(memberLabel(m.id));
        // Each id and each name may appear once in the table, and findMember must return this very
        // row.
        EXPECT_TRUE(ids.insert(m.id).second) << "listed twice";
        EXPECT_TRUE(m.name && *m.name && names.insert(m.name).second) << "no name or a name used twice";
        EXPECT_EQ(findMember(m.id), &m);
        // External members must name an owner and must never reach the dispatch table.
        if (m.scope == MemberScope::External) {
            EXPECT_TRUE(m.owner && *m.owner) << "a routed member names what serves it";
            EXPECT_FALSE(dispatchTableServes(m.id, Kind::Get) || dispatchTableServes(m.id, Kind::Set) ||
                         dispatchTableServes(m.id, Kind::Invoke))
                << "a routed member never reaches the dispatch table";
            continue;
        }
        EXPECT_EQ(m.owner, nullptr);
        // A method is served only by Invoke. Every property is served by both Get and Set, the
        // read-only ones included.
        if (m.kind == MemberKind::Method) {
            EXPECT_TRUE(dispatchTableServes(m.id, Kind::Invoke)) << "a method without a handler";
            EXPECT_FALSE(dispatchTableServes(m.id, Kind::Get) || dispatchTableServes(m.id, Kind::Set));
        } else {
            // Read-only properties share the setter of their group, which refuses them.
            EXPECT_TRUE(dispatchTableServes(m.id, Kind::Get)) << "a property that cannot be read";
            EXPECT_TRUE(dispatchTableServes(m.id, Kind::Set)) << "a property without a setter";
            EXPECT_FALSE(dispatchTableServes(m.id, Kind::Invoke));
        }
    }
    // A plain control with no fixture is used here. Each read-only member must throw on a write.
    GridControl g;
    for (MemberId id : readOnly) {
        EXPECT_TRUE(ids.count(id)) << memberLabel(id);
        EXPECT_THROW(g.setProperty(id, Variant(1), std::array{Variant(1)}), DispatchError) << memberLabel(id);
    }
    EXPECT_FALSE(dispatchTableServes(12345, Kind::Get));
}

// The enumeration tables agree with the member table: each member's default
// is one of its listed values, no value is listed twice, every value has a
// caption, and the print settings the grid range-checks accept exactly the
// listed values.
TEST(MemberTable, EnumerationsListTheirMembersValues)
{
    for (const MemberInfo &m : memberTable()) {
        const enums::Enumeration *e = enums::enumerationOf(m.id);
        if (!e)
            continue;
        SCOPED_TRACE(memberLabel(m.id));
        ASSERT_FALSE(e->captions.empty());
        // Values are either absent or one per caption.
        EXPECT_TRUE(e->values.empty() || e->values.size() == e->captions.size());
        std::set<int> values;
        for (size_t i = 0; i < e->captions.size(); ++i) {
            EXPECT_TRUE(values.insert(e->valueAt(i)).second) << "value listed twice";
            // itemOf must invert valueAt for each item.
            EXPECT_EQ(e->itemOf(e->valueAt(i)), int(i));
            // Only the character set's last item (value 4) has no caption.
            EXPECT_TRUE(*e->captions[i] || (m.id == member::EditCharSet && i + 1 == e->captions.size()));
        }
        EXPECT_GE(e->itemOf(int(m.defNumber)), 0) << "the default " << m.defNumber << " is not listed";
        // Where the grid range-checks a member, the listed values must be exactly the run from lo
        // to hi with no gaps.
        if (const std::optional<EnumerationRange> range = enumerationRange(m.id)) {
            EXPECT_EQ(*values.begin(), range->lo);
            EXPECT_EQ(*values.rbegin(), range->hi);
            EXPECT_EQ(int(values.size()), range->hi - range->lo + 1);
        }
    }
    EXPECT_EQ(enums::enumerationOf(member::FontName), nullptr);
    EXPECT_EQ(enums::BorderStyle.itemOf(11), 7);
    // Style code 8 is not offered, so it has no item.
    EXPECT_EQ(enums::BorderStyle.itemOf(8), -1);   // drawn like another code: not offered
}

TEST_F(GridFixture, ObserverSeesEveryCall)
{
    std::vector<DispatchCall> calls;
    // The observer records each call before it is served.
    g.setObserver([&](const DispatchCall &c) { calls.push_back(c); });
    set(member::AddressedSheet, 1);
    get(member::ActiveSheet);
    call(member::ColumnName, {3});
    g.getProperty(member::ColWidth, std::array{Variant(2)});
    EXPECT_THROW(g.invoke(4242), DispatchError);
    // All five calls are seen, and the fifth, which throws, is still recorded with its id.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, DispatchCall::Kind::Set);
    // The value of a write arrives as the call's argument list.
    EXPECT_EQ(calls[0].args, (VariantList{1}));
    EXPECT_EQ(calls[1].kind, DispatchCall::Kind::Get);
    EXPECT_EQ(calls[2].args, (VariantList{3}));
    EXPECT_EQ(calls[3].args, (VariantList{2}));
    EXPECT_EQ(calls[4].id, 4242);
}

} // namespace
} // namespace gridtest
