// The object model's exact conversations with the grid control, checked on a
// recording double: argument shifts between 0- and 1-based numbers, the order
// of addressing, refused members and the edition differences.

#include "fake_grid.h"
#include "grid/core/member_ids.h"
#include "objectmodel/ssObjects.h"

#include <gtest/gtest.h>

namespace m = grid::member;
using grid::DispatchCall;
using grid::Variant;
using sstest::FakeGrid;

namespace {

// The edition is global, so every test starts and ends in the designer edition. `grid` is declared
// before `sheets`, so it already exists when CreateSheets receives it.
class ObjectCalls : public ::testing::Test {
protected:
    void SetUp() override { ss::setEdition(ss::Edition::Designer); }
    void TearDown() override { ss::setEdition(ss::Edition::Designer); }
    FakeGrid grid;
    ss::ISheetsPtr sheets = ss::CreateSheets(grid);
};

// A count of zero or less returns before any control call, so the call log stays empty.
TEST_F(ObjectCalls, InsertAndDeleteWithNoCountTouchNothing)
{
    auto sheet = sheets->GetSheet(0);
    sheet->InsertColumns(3, 0);
    sheet->InsertRows(3, -1);
    sheet->DeleteColumns(3, 0);
    sheet->DeleteRows(3, 0);
    EXPECT_TRUE(grid.calls.empty());
}

// Sheet index 1 is addressed as 2, and row 5 is sent as 6. Deleting 3 of 20 rows writes MaxRow 17,
// and that write comes after the DeleteRows invoke.
TEST_F(ObjectCalls, DeleteRowsShrinksAfterTheControlDeletes)
{
    grid.props[m::MaxRow] = 20;
    sheets->GetSheet(1)->DeleteRows(5, 3);
    EXPECT_EQ(grid.props[m::MaxRow].toInt(), 17);
    EXPECT_EQ(grid.props[m::AddressedSheet].toInt(), 2);
    auto deletes = grid.callsOf(DispatchCall::Kind::Invoke, m::DeleteRows);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0][0].toInt(), 6);
    EXPECT_EQ(deletes[0][1].toInt(), 3);
    // the count is written last
    EXPECT_EQ(grid.calls.back().kind, DispatchCall::Kind::Set);
    EXPECT_EQ(grid.calls.back().id, m::MaxRow);
}

// Insertion runs in the opposite order to deletion: MaxCol grows from 10 to 12 first, and the
// InsertCols invoke is the last call. Column 0 is sent as 1.
TEST_F(ObjectCalls, InsertColumnsGrowsBeforeTheControlInserts)
{
    grid.props[m::MaxCol] = 10;
    sheets->GetSheet(0)->InsertColumns(0, 2);
    EXPECT_EQ(grid.props[m::MaxCol].toInt(), 12);
    EXPECT_EQ(grid.calls.back().kind, DispatchCall::Kind::Invoke);
    EXPECT_EQ(grid.calls.back().id, m::InsertCols);
    EXPECT_EQ(grid.calls.back().args[0].toInt(), 1);
}

// The control refuses the move, so SetIndex returns false, yet the wrapper's index still becomes
// 2. The invoke receives 1, 1 and 3; the first and last are the 1-based forms of 0 and 2.
TEST_F(ObjectCalls, SetIndexMovesTheWrapperEvenWhenRefused)
{
    grid.methods[m::MoveSheets] = [](auto) { return Variant(false); };
    auto sheet = sheets->GetSheet(0);
    EXPECT_FALSE(sheet->SetIndex(2));
    EXPECT_EQ(sheet->GetIndex(), 2);
    auto moves = grid.callsOf(DispatchCall::Kind::Invoke, m::MoveSheets);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0][0].toInt(), 1);
    EXPECT_EQ(moves[0][1].toInt(), 1);
    EXPECT_EQ(moves[0][2].toInt(), 3);
}

TEST_F(ObjectCalls, SelectionCornersComeBackZeroBased)
{
    // The handler fills slots 1 to 4 with 1-based corners. Slot 0 is what the call sends, and it
    // is 0.
    grid.methods[m::GetSelection] = [](std::span<Variant> a) {
        a[1] = 3; a[2] = 2; a[3] = 3; a[4] = 2;
        return Variant(true);
    };
    auto sel = sheets->GetSheet(0)->GetSelection();
    // Each corner comes back minus one: 3,2,3,2 becomes 2,1,2,1.
    EXPECT_EQ(sel->GetRect(), (ss::TRect{2, 1, 2, 1}));
    EXPECT_EQ(grid.callsOf(DispatchCall::Kind::Invoke, m::GetSelection)[0][0].toInt(), 0);
}

// Pixels become twips at 1440/96 each, so 97 px gives 1455 and 10 px gives 150. The 1-based hit
// 4,7 comes back as column 3, row 6. Sheet 2 is addressed as 3.
TEST_F(ObjectCalls, CellAtPointConvertsPixelsToTwipsAndBack)
{
    grid.methods[m::HitTest] = [](std::span<Variant> a) {
        a[0] = 4; a[1] = 7;
        return Variant(true);
    };
    int col = 0, row = 0;
    sheets->GetSheet(2)->CellAtPoint(97, 10, col, row);
    EXPECT_EQ(col, 3);
    EXPECT_EQ(row, 6);
    auto hit = grid.callsOf(DispatchCall::Kind::Invoke, m::HitTest)[0];
    EXPECT_EQ(hit[2].toInt(), 97 * 1440 / 96);   // truncated
    EXPECT_EQ(hit[3].toInt(), 150);
    EXPECT_EQ(grid.props[m::AddressedSheet].toInt(), 3);

    // the data editor works on whatever sheet the control addresses
    ss::setEdition(ss::Edition::DataEditor);
    grid.props.erase(m::AddressedSheet);
    sheets->GetSheet(2)->CellAtPoint(0, 0, col, row);
    // No AddressedSheet write happens in the data editor.
    EXPECT_EQ(grid.props.count(m::AddressedSheet), 0u);
}

// MaxRow is read at each Select, not when the column wrapper is made, so the fourth argument
// follows it from 50 to 80. Column 4 is sent as 5.
TEST_F(ObjectCalls, ColumnBoundsFollowTheSheetAtCallTime)
{
    auto column = sheets->GetSheet(0)->GetColumn(4);
    grid.props[m::MaxRow] = 50;
    column->Select();
    grid.props[m::MaxRow] = 80;
    column->Select();
    auto selects = grid.callsOf(DispatchCall::Kind::Invoke, m::SelectBlock);
    ASSERT_EQ(selects.size(), 2u);
    EXPECT_EQ(selects[0][3].toInt(), 50);
    EXPECT_EQ(selects[1][3].toInt(), 80);
    EXPECT_EQ(selects[1][0].toInt(), 5);
}

// In the designer, refused reads quietly return 0, while refused writes raise. The float message
// names the coordinates 4,7; the integer message does not. In the data editor all four raise, each
// with its own message.
TEST_F(ObjectCalls, RefusedNumbersDifferByEdition)
{
    grid.methods[m::GetFloat] = [](auto) { return Variant(false); };
    grid.methods[m::GetInteger] = [](auto) { return Variant(false); };
    grid.methods[m::SetFloat] = [](auto) { return Variant(false); };
    grid.methods[m::SetInteger] = [](auto) { return Variant(false); };
    auto cell = sheets->GetSheet(0)->GetCell(4, 7);

    EXPECT_EQ(cell->GetAsFloat(), 0.0);
    EXPECT_EQ(cell->GetAsInteger(), 0);
    try {
        cell->SetAsFloat(1.5);
        FAIL();
    } catch (const ss::ESpreadSheetError &e) {
        EXPECT_STREQ(e.what(), "Неверные координаты ячейки 4,7 или неверный тип ячейки");
    }
    try {
        cell->SetAsInteger(1);
        FAIL();
    } catch (const ss::ESpreadSheetError &e) {
        EXPECT_STREQ(e.what(), "Неверные координаты ячейки");
    }

    ss::setEdition(ss::Edition::DataEditor);
    struct Case { std::function<void()> call; const char *message; } cases[] = {
        {[&] { cell->GetAsFloat(); }, "Ячейка не содержит вещественного значения"},
        {[&] { cell->GetAsInteger(); }, "Ячейка не содержит целого значения"},
        {[&] { cell->SetAsFloat(2); }, "Неверное вещественное значение"},
        {[&] { cell->SetAsInteger(2); }, "Неверное целое значение"},
    };
    for (const auto &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.message;
        } catch (const ss::ESpreadSheetError &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Each of these three calls raises ENotSupported in the data editor edition.
TEST_F(ObjectCalls, DesignerOnlyOperationsAreRefusedInTheDataEditor)
{
    ss::setEdition(ss::Edition::DataEditor);
    auto sheet = sheets->GetSheet(0);
    EXPECT_THROW(sheet->GetViewOnly(), ss::ENotSupported);
    EXPECT_THROW(sheet->GetCell(1, 1)->GetRightCell(1), ss::ENotSupported);
    EXPECT_THROW(sheet->GetFormat()->GetStyleCode(), ss::ENotSupported);
}

// SetBorder makes exactly one control call and writes no addressing. Its arguments are the block's
// 1-based corners 2,3,4,5, then 16, then the 0 and 5 passed in.
TEST_F(ObjectCalls, BordersUseTheOwnersBoundsWithoutAddressing)
{
    auto block = sheets->GetSheet(0)->GetRange(1, 2, 3, 4);
    block->GetFormat()->SetBorder(ss::BorderPos::Outline, 0, 5);
    ASSERT_EQ(grid.calls.size(), 1u);
    const auto &args = grid.calls[0].args;
    EXPECT_EQ(grid.calls[0].id, m::SetBorder);
    std::vector<int64_t> got;
    for (const auto &a : args)
        got.push_back(a.toInt());
    EXPECT_EQ(got, (std::vector<int64_t>{2, 3, 4, 5, 16, 0, 5}));
}

// SetStyleCode leaves BlockMode true on the control; the next format write, SetHAlign, turns it
// off.
TEST_F(ObjectCalls, StyleCodeLeavesBlockModeOn)
{
    auto format = sheets->GetSheet(0)->GetRange(0, 0, 2, 2)->GetFormat();
    format->SetStyleCode(3);
    EXPECT_TRUE(grid.props[m::BlockMode].toBool());
    format->SetHAlign(2);
    EXPECT_FALSE(grid.props[m::BlockMode].toBool());
}

// Halves round to even: 10.5 becomes 10 and 11.5 becomes 12.
TEST_F(ObjectCalls, FontSizeRoundsHalfToEven)
{
    ss::TFont font;
    auto format = sheets->GetSheet(0)->GetCell(0, 0)->GetFormat();
    grid.props[m::FontSize] = 10.5;
    format->GetFont(font);
    EXPECT_EQ(font.Size, 10);
    grid.props[m::FontSize] = 11.5;
    format->GetFont(font);
    EXPECT_EQ(font.Size, 12);
}

// The format keeps its owner sheet alive. After the sheet pointer leaves scope, SetCellType still
// addresses sheet 3 as 4 and writes Col and Row as -1.
TEST_F(ObjectCalls, FormatKeepsItsOwnerAlive)
{
    ss::ICellFormatPtr format;
    {
        auto sheet = sheets->GetSheet(3);
        format = sheet->GetFormat();
    }
    format->SetCellType(13);   // uses the owner's addressing: the sheet must still be there
    EXPECT_EQ(grid.props[m::AddressedSheet].toInt(), 4);
    EXPECT_EQ(grid.props[m::Col].toInt(), -1);
    EXPECT_EQ(grid.props[m::Row].toInt(), -1);
}

} // namespace
