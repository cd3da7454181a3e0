// The object model over the real engine: what a caller of the wrappers sees
// in the workbook.

#include "grid/core/grid_control.h"
#include "objectmodel/ssObjects.h"

#include <gtest/gtest.h>

namespace m = grid::member;

namespace {

// The real GridControl sits behind DispatchGrid. The members are declared engine, grid, sheets, so
// each is built from one already made.
class ObjectEngine : public ::testing::Test {
protected:
    void SetUp() override { ss::setEdition(ss::Edition::Designer); }
    void TearDown() override { ss::setEdition(ss::Edition::Designer); }
    grid::GridControl engine;
    ss::DispatchGrid grid{engine};
    ss::ISheetsPtr sheets = ss::CreateSheets(grid);
};

// Count 1 plus 2 gives 3. Moving sheet 2 to index 0 pushes the old first sheet to index 1, and the
// `third` wrapper follows its sheet. Deleting index 1 then removes "Первый".
TEST_F(ObjectEngine, SheetsGrowShrinkAndMove)
{
    sheets->SetCount(1);
    sheets->AddSheets(2);
    ASSERT_EQ(sheets->GetCount(), 3);
    sheets->GetSheet(0)->SetName("Первый");
    sheets->GetSheet(2)->SetName("Третий");
    auto third = sheets->GetSheet(2);
    EXPECT_TRUE(third->SetIndex(0));
    EXPECT_EQ(third->GetIndex(), 0);
    EXPECT_EQ(sheets->GetSheet(0)->GetName(), "Третий");
    EXPECT_EQ(sheets->GetSheet(1)->GetName(), "Первый");
    sheets->GetSheet(1)->Delete();
    EXPECT_EQ(sheets->GetCount(), 2);
    EXPECT_EQ(sheets->GetSheet(0)->GetName(), "Третий");
}

// Text at row 6 moves to row 3 when rows 2, 3 and 4 are deleted, and the count drops from 20 to
// 17. Inserting 2 columns at 0 moves column 1 to column 3 and leaves column 1 empty.
TEST_F(ObjectEngine, RowsAndColumnsMoveTheirContent)
{
    auto sheet = sheets->GetSheet(0);
    sheet->SetRowCount(20);
    sheet->SetColCount(10);
    sheet->GetCell(1, 6)->SetAsString("низ");
    sheet->DeleteRows(2, 3);
    EXPECT_EQ(sheet->GetRowCount(), 17);
    EXPECT_EQ(sheet->GetCell(1, 3)->GetAsString(), "низ");
    sheet->InsertColumns(0, 2);
    EXPECT_EQ(sheet->GetColCount(), 12);
    EXPECT_EQ(sheet->GetCell(3, 3)->GetAsString(), "низ");
    EXPECT_EQ(sheet->GetCell(1, 3)->GetAsString(), "");
}

// The storage form depends on the cell type. A date is kept as MMDDYYYY text and a time as HHMMSS.
// A check box stores true as "1". An edit cell stores true as "True", yet reads the lower-case
// "true" back as false.
TEST_F(ObjectEngine, TypedContentByCellType)
{
    auto sheet = sheets->GetSheet(0);
    auto date = sheet->GetCell(0, 0);
    date->GetFormat()->SetCellType(ss::CellType::Date);
    date->SetAsDateTime(ss::EncodeDate(2024, 3, 1));
    EXPECT_EQ(date->GetValue().toString(), "03012024");
    EXPECT_DOUBLE_EQ(date->GetAsDateTime(), ss::EncodeDate(2024, 3, 1));

    auto time = sheet->GetCell(1, 0);
    time->GetFormat()->SetCellType(ss::CellType::Time);
    time->SetAsDateTime((7 * 3600 + 30 * 60 + 5) / 86400.0);
    EXPECT_EQ(time->GetValue().toString(), "073005");

    auto check = sheet->GetCell(2, 0);
    check->GetFormat()->SetCellType(ss::CellType::CheckBox);
    check->SetAsBoolean(true);
    EXPECT_EQ(check->GetAsString(), "1");
    EXPECT_TRUE(check->GetAsBoolean());

    auto edit = sheet->GetCell(3, 0);
    edit->GetFormat()->SetCellType(ss::CellType::Edit);
    edit->SetAsBoolean(true);
    EXPECT_EQ(edit->GetAsString(), "True");
    edit->SetAsString("true");
    EXPECT_FALSE(edit->GetAsBoolean());

    auto number = sheet->GetCell(4, 0);
    number->GetFormat()->SetCellType(ss::CellType::Number);
    number->SetAsFloat(12.5);
    EXPECT_DOUBLE_EQ(number->GetAsFloat(), 12.5);
    number->SetAsInteger(42);
    EXPECT_EQ(number->GetAsInteger(), 42);
}

// Reading a number from non-numeric edit text gives 0.0 in the designer and raises in the data
// editor.
TEST_F(ObjectEngine, NumericReadOfTextIsRefused)
{
    auto cell = sheets->GetSheet(0)->GetCell(0, 0);
    cell->GetFormat()->SetCellType(ss::CellType::Edit);
    cell->SetAsString("не число");
    EXPECT_EQ(cell->GetAsFloat(), 0.0);
    ss::setEdition(ss::Edition::DataEditor);
    EXPECT_THROW(cell->GetAsFloat(), ss::ESpreadSheetError);
}

// An unmerged range reports the area {0,0,-1,-1}. Once merged, the area is the block's own
// rectangle. A larger range is not merged, but a single cell inside it is.
TEST_F(ObjectEngine, Merging)
{
    auto sheet = sheets->GetSheet(0);
    auto block = sheet->GetRange(1, 1, 3, 2);
    EXPECT_EQ(block->GetMergedArea(), (ss::TRect{0, 0, -1, -1}));
    block->SetMerged(true);
    EXPECT_TRUE(block->GetMerged());
    EXPECT_EQ(block->GetMergedArea(), (ss::TRect{1, 1, 3, 2}));
    EXPECT_FALSE(sheet->GetRange(1, 1, 4, 2)->GetMerged());
    EXPECT_TRUE(sheet->GetRange(1, 1, 1, 1)->GetMerged());
    // splitting through one inner cell removes the whole area
    sheet->GetRange(2, 2, 2, 2)->SetMerged(false);
    // Unmerging cell (2,2) alone leaves the original block unmerged.
    EXPECT_FALSE(block->GetMerged());
}

// A font set on block 0,0-2,2 reaches all nine cells but not (3,3), and BlockMode is off
// afterwards. A column's format is seen in any of its rows, even row 1000.
TEST_F(ObjectEngine, BlockFormatReachesEveryCellAndResetsBlockMode)
{
    auto sheet = sheets->GetSheet(0);
    ss::TFont font;
    font.Name = "Arial";
    font.Size = 10;
    font.Bold = true;
    font.Italic = true;
    sheet->GetRange(0, 0, 2, 2)->GetFormat()->SetFont(font);
    EXPECT_FALSE(engine.getProperty(m::BlockMode).toBool());
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            ss::TFont got;
            sheet->GetCell(c, r)->GetFormat()->GetFont(got);
            EXPECT_TRUE(got.Bold && got.Italic) << c << "," << r;
            EXPECT_EQ(got.Size, 10);
        }
    ss::TFont outside;
    sheet->GetCell(3, 3)->GetFormat()->GetFont(outside);
    EXPECT_FALSE(outside.Bold);

    auto column = sheet->GetColumn(5);
    column->GetFormat()->SetHAlign(2);
    EXPECT_EQ(column->GetFormat()->GetHAlign(), 2);
    EXPECT_EQ(sheet->GetCell(5, 1000)->GetFormat()->GetHAlign(), 2);
}

// An outline border puts a left border on the top-left cell and a bottom border on the
// bottom-right cell. Setting Left with style 0 then removes the left one.
TEST_F(ObjectEngine, Borders)
{
    auto sheet = sheets->GetSheet(0);
    auto block = sheet->GetRange(1, 1, 2, 2);
    engine.setProperty(m::AddressedSheet, 1);
    block->GetFormat()->SetBorder(ss::BorderPos::Outline, 0, 1);
    ss::TColor color = 7;
    uint8_t style = 0;
    sheet->GetCell(1, 1)->GetFormat()->GetBorder(ss::BorderPos::Left, color, style);
    EXPECT_EQ(style, 1);
    sheet->GetCell(2, 2)->GetFormat()->GetBorder(ss::BorderPos::Bottom, color, style);
    EXPECT_EQ(style, 1);
    block->GetFormat()->SetBorder(ss::BorderPos::Left, 0, 0);
    sheet->GetCell(1, 1)->GetFormat()->GetBorder(ss::BorderPos::Left, color, style);
    EXPECT_EQ(style, 0);
}

// Clearing one cell keeps its formula. A combo cell keeps its shown text but loses its list index,
// which becomes -1. Clearing a range with false removes formulas and resets the cell type to Edit.
TEST_F(ObjectEngine, ClearKeepsFormulasAndComboText)
{
    auto sheet = sheets->GetSheet(0);
    sheet->GetCell(0, 0)->SetAsString("5");
    auto total = sheet->GetCell(0, 1);
    total->SetFormula("A1*2");
    total->Clear();
    EXPECT_FALSE(total->GetFormula().empty());

    auto combo = sheet->GetCell(1, 0);
    combo->GetFormat()->SetCellType(ss::CellType::ComboBox);
    // These direct engine writes address sheet 1, column 2, row 1, the 1-based form of cell (1,0)
    // on sheet 0.
    engine.setProperty(m::AddressedSheet, 1);
    engine.setProperty(m::Col, 2);
    engine.setProperty(m::Row, 1);
    engine.setProperty(m::ComboItems, "один\tдва");
    engine.setProperty(m::ListIndex, 1);
    const std::string text = combo->GetAsString();
    combo->Clear();
    EXPECT_EQ(combo->GetAsString(), text);
    // The cell is addressed again before ListIndex is read straight from the engine.
    engine.setProperty(m::Col, 2);
    engine.setProperty(m::Row, 1);
    EXPECT_EQ(engine.getProperty(m::ListIndex).toInt(), -1);

    auto range = sheet->GetRange(0, 0, 1, 1);
    range->Clear(false);
    EXPECT_TRUE(total->GetFormula().empty());
    EXPECT_EQ(combo->GetFormat()->GetCellType(), ss::CellType::Edit);
}

// Block cells are relative to the top-left (3,4). Row block 1 is row 5 across columns 3 to 5.
// Column block 2 is column 5 across rows 4 to 6. That makes 3 columns.
TEST_F(ObjectEngine, BlockCellsAreRelative)
{
    auto block = sheets->GetSheet(0)->GetRange(3, 4, 5, 6);
    auto cell = block->GetCell(0, 0);
    EXPECT_EQ(cell->GetCol(), 3);
    EXPECT_EQ(cell->GetRow(), 4);
    EXPECT_EQ(block->GetRowBlock(1)->GetRect(), (ss::TRect{3, 5, 5, 5}));
    EXPECT_EQ(block->GetColumnBlock(2)->GetRect(), (ss::TRect{5, 4, 5, 6}));
    EXPECT_EQ(block->GetColsCount(), 3);
}

// A column's width is seen from any cell in it, and a cell's height becomes its row's height.
// Hiding row 4 leaves row 5 visible.
TEST_F(ObjectEngine, SizesRoundTrip)
{
    auto sheet = sheets->GetSheet(0);
    sheet->GetColumn(2)->SetWidth(15);
    EXPECT_EQ(sheet->GetColumn(2)->GetWidth(), 15);
    EXPECT_EQ(sheet->GetCell(2, 9)->GetWidth(), 15);
    sheet->GetCell(0, 4)->SetHeight(30);
    EXPECT_EQ(sheet->GetRow(4)->GetHeight(), 30);
    sheet->GetRow(4)->SetHidden(true);
    EXPECT_TRUE(sheet->GetRow(4)->GetHidden());
    EXPECT_FALSE(sheet->GetRow(5)->GetHidden());
}

// Reading a block's lock leaves block mode on (the designer's idle cycle
// relies on it); a column or row used next still means that column or row.
TEST_F(ObjectEngine, ColumnsAndRowsAfterABlockRead)
{
    auto sheet = sheets->GetSheet(0);
    sheet->GetRow(3)->SetHeight(40);
    sheet->GetRange(2, 3, 4, 3)->GetLocked();
    // Row 4's height equals row 5's, so the 40 set on row 3 did not spread after the block read.
    EXPECT_EQ(sheet->GetRow(4)->GetHeight(), sheet->GetRow(5)->GetHeight());
    sheet->GetRange(2, 3, 4, 3)->GetLocked();
    sheet->GetColumn(7)->SetHidden(true);
    sheet->GetRange(2, 3, 4, 3)->GetLocked();
    sheet->GetRow(9)->SetHidden(true);
    // Of indexes 0 to 9, only column 7 and row 9 are hidden.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(sheet->GetColumn(i)->GetHidden(), i == 7) << i;
        EXPECT_EQ(sheet->GetRow(i)->GetHidden(), i == 9) << i;
    }
}

} // namespace
