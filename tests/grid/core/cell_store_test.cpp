// The row store remembers the row last found for writing; every change to
// its pages must make it forget, or a later lookup returns a moved or freed
// entry (the sanitizer build reports the freed ones).

#include "grid/core/cell_store.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using grid::RowEntry;
using grid::RowStore;

// Rows 0, 2, 4, ... 2 * (n - 1), each holding its own number in column 0.
void fill(RowStore &rows, int n)
{
    for (int i = 0; i < n; ++i)
        rows.get(2 * i).get(0).setValue(grid::CellValue::ofNumber(2 * i));
}

// The number the row holds, -1 without the row.
double held(const RowStore &rows, int r)
{
    const RowEntry *re = rows.find(r);
    if (!re)
        return -1;
    EXPECT_EQ(re->row, r);
    const grid::Cell *c = re->find(0);
    return c ? c->value().number : -2;
}

struct Case {
    const char *what;
    std::function<void(RowStore &)> change;
    int row;          // looked up after the change (the remembered row was 100)
    double expected;  // what it holds then
};

TEST(RowStore, ForgetsTheRememberedRowWhenItsPagesChange)
{
    const Case cases[] = {
        {"rows inserted before it split and grow its page", [](RowStore &s) { for (int r = 1; r < 400; r += 2) s.get(r); }, 100, 100},
        {"a row before it erased", [](RowStore &s) { s.erase(50); }, 100, 100},
        {"the row itself erased", [](RowStore &s) { s.erase(100); }, 100, -1},
        {"rows shifted down", [](RowStore &s) { s.shift(0, 3); }, 103, 100},
        {"rows shifted: another row now at its number", [](RowStore &s) { s.shift(0, 2); }, 100, 98},
        {"a range erased", [](RowStore &s) { s.eraseRange(90, 110); }, 100, -1},
        {"blank rows compacted", [](RowStore &s) { s.get(1); s.get(3); s.compact(); }, 100, 100},
        {"cleared", [](RowStore &s) { s.clear(); }, 100, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RowStore rows;
        fill(rows, 600);
        ASSERT_NE(rows.find(100), nullptr);   // remembered
        c.change(rows);
        EXPECT_EQ(held(rows, c.row), c.expected);
        // Written through get: the entry it gives is the row asked for.
        rows.get(c.row).get(1).setValue(grid::CellValue::ofNumber(7));
        EXPECT_EQ(rows.find(c.row)->row, c.row);
        EXPECT_EQ(rows.check(), "");
    }
}

TEST(RowStore, AMovedStoreStartsWithoutARememberedRow)
{
    RowStore rows;
    fill(rows, 10);
    ASSERT_NE(rows.find(4), nullptr);
    RowStore moved = std::move(rows);
    moved.erase(2);
    EXPECT_EQ(held(moved, 4), 4);
    moved.get(4).get(0).setValue(grid::CellValue::ofNumber(40));
    EXPECT_EQ(held(moved, 4), 40);
}

} // namespace
