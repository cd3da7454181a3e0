// Block operations over the engine without a window: merging by rows and by
// columns, and hiding, showing and querying the whole columns and rows that a
// block spans.

#include "grid/core/grid_control.h"
#include "grid/core/workbook.h"
#include "tarnwick/ssOperations.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using tarnwick::CreateRangeOperations;

class Operations : public ::testing::Test {
protected:
    // The members are built in declaration order and each uses the one before it: the dispatch
    // grid wraps the engine, the sheet collection is made from that grid, and the first sheet is
    // taken from the collection, so reordering these lines would use an unbuilt member.
    grid::GridControl engine;
    ss::DispatchGrid grid{engine};
    ss::ISheetsPtr sheets = ss::CreateSheets(grid);
    ss::ISheetPtr sheet = sheets->GetSheet(0);

    // The merged areas of the first sheet as (left, top, right, bottom).
    std::set<std::tuple<int, int, int, int>> merges()
    {
        // Only columns and rows 0 to 19 are scanned, so areas outside that window go unseen; every
        // cell of an area reports the same corners, and the set keeps them once.
        std::set<std::tuple<int, int, int, int>> areas;
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 20; ++c)
                if (auto m = engine.workbook().mergeAt(0, c, r))
                    areas.insert({m->col1, m->row1, m->col2, m->row2});
        return areas;
    }
};

TEST_F(Operations, MergeByRowsAndByColumns)
{
    // A block of three rows and four columns at (2, 5).
    auto block = [&] { return sheet->GetRange(2, 5, 5, 7); };
    // Merging by rows over columns 2 to 5 and rows 5 to 7 gives each row its own area, three in
    // all.
    CreateRangeOperations(block())->MergeRows();
    EXPECT_EQ(merges(), (std::set<std::tuple<int, int, int, int>>{{2, 5, 5, 5}, {2, 6, 5, 6}, {2, 7, 5, 7}}));

    // Merging by columns replaces the row areas it overlaps.
    CreateRangeOperations(block())->MergeColumns();
    // Now each of the four columns 2 to 5 spans rows 5 to 7, and no row area is left.
    EXPECT_EQ(merges(),
              (std::set<std::tuple<int, int, int, int>>{{2, 5, 2, 7}, {3, 5, 3, 7}, {4, 5, 4, 7}, {5, 5, 5, 7}}));
    EXPECT_EQ(CreateRangeOperations(block())->GetBlock()->GetRect(), (ss::TRect{2, 5, 5, 7}));
}

TEST_F(Operations, HiddenColumnsAndRowsOfTheBlock)
{
    struct Case {
        const char *name;
        ss::TRect block;
        bool columnsHidden, rowsHidden;
    };
    // Column 3 and row 10 are hidden.
    const Case cases[] = {
        {"spans the hidden column and row", {1, 8, 4, 12}, true, true},
        {"one cell of the hidden column", {3, 0, 3, 0}, true, false},
        {"one cell of the hidden row", {0, 10, 0, 10}, false, true},
        {"beside both", {4, 11, 6, 14}, false, false},
        {"reversed corners do nothing", {4, 12, 1, 8}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sheet->GetColumn(3)->SetHidden(true);
        sheet->GetRow(10)->SetHidden(true);
        // With reversed corners, left 4 and right 1, no column counts as inside the block even
        // though column 3 lies between them; the rows behave the same way.
        auto ops = CreateRangeOperations(sheet->GetRange(c.block.Left, c.block.Top, c.block.Right, c.block.Bottom));
        EXPECT_EQ(ops->AnyColumnHidden(), c.columnsHidden);
        EXPECT_EQ(ops->AnyRowHidden(), c.rowsHidden);
    }
}

TEST_F(Operations, HideAndShowEveryColumnAndRow)
{
    sheet->GetColumn(2)->SetHidden(true);
    auto ops = CreateRangeOperations(sheet->GetRange(1, 4, 3, 6));
    // Column 2 is the only hidden one, and it lies inside the block's columns 1 to 3, so showing
    // the block's columns clears it.
    ops->SetColumnsHidden(false);
    for (int c = 0; c < 6; ++c)
        EXPECT_FALSE(sheet->GetColumn(c)->GetHidden()) << c;

    // Hiding reaches just columns 1 to 3 and rows 4 to 6; the loops below check that a neighbour
    // on each side stays shown.
    ops->SetColumnsHidden(true);
    ops->SetRowsHidden(true);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(sheet->GetColumn(c)->GetHidden(), c >= 1 && c <= 3) << c;
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(sheet->GetRow(r)->GetHidden(), r >= 4 && r <= 6) << r;

    // Showing the rows leaves the columns hidden, because each direction is set on its own.
    ops->SetRowsHidden(false);
    EXPECT_FALSE(ops->AnyRowHidden());
    EXPECT_TRUE(ops->AnyColumnHidden());
}

TEST_F(Operations, WorksOnTheBlocksOwnSheet)
{
    sheets->SetCount(2);
    auto second = sheets->GetSheet(1);
    // The operations act on the sheet the range came from, so column 1 of the second sheet is
    // hidden while the first sheet's column 1 stays shown.
    CreateRangeOperations(second->GetRange(0, 0, 1, 1))->SetColumnsHidden(true);
    EXPECT_TRUE(second->GetColumn(1)->GetHidden());
    EXPECT_FALSE(sheet->GetColumn(1)->GetHidden());
    EXPECT_FALSE(CreateRangeOperations(sheet->GetRange(0, 0, 1, 1))->AnyColumnHidden());
}

} // namespace
