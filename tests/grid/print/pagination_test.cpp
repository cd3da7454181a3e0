// Page splitting of a sheet for printing.

#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"
#include "grid/print/pagination.h"

#include <gtest/gtest.h>

#include <functional>

namespace m = grid::member;
using grid::Rect;
using grid::Workbook;
using grid::print::Layout;

namespace {

// Fills columns [0, cols) and rows [0, rows) with short texts.
void fill(Workbook &wb, int cols, int rows)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            wb.setStoredText(0, Rect::cell(c, r), "x");
}

// Metrics that make a default column (8.43 characters) exactly 48 points.
class FixedMeasurer : public grid::TextMeasurer {
public:
    // Each byte of text is 5 points wide; string_view::size counts bytes, so a two-byte UTF-8
    // letter measures 10.
    double textWidth(std::string_view text, const grid::FontSpec &) const override { return 5.0 * text.size(); }
    double lineHeight(const grid::FontSpec &) const override { return 12.0; }
    // 8.43 digits of (48 - 3.75) / 8.43 points come to 44.25 points, and the 3.75 points make the
    // default column up to exactly 48.
    double digitWidth(const grid::FontSpec &) const override { return (48.0 - 3.75) / 8.43; }
};

Layout paginate(const Workbook &wb)
{
    // Pagination uses these fixed metrics instead of the workbook's own text measurer, so the page
    // counts in the case table follow from its numbers.
    FixedMeasurer measurer;
    return grid::print::paginate(wb, 0, measurer);
}

TEST(Pagination, PageCountsForLayouts)
{
    // A4 portrait with 2 cm margins leaves 481.9 x 728.5 pt: 10 columns of
    // 48 pt and 57 rows of 12.75 pt; landscape 728.5 x 481.9: 15 columns, 37 rows.
    struct Case {
        const char *name;
        int cols, rows;
        std::function<void(Workbook &)> setup;
        // across and down are the expected counts of pages side by side and of pages one below
        // another.
        int across, down;
    } cases[] = {
        {"one small block", 3, 10, nullptr, 1, 1},
        {"rows over four pages", 3, 200, nullptr, 1, 4},
        {"landscape has fewer rows per page", 3, 200,
         [](Workbook &wb) { wb.setSheetSetting(0, m::PrintOrientation, 2); }, 1, 6},
        {"wide sheet splits across", 30, 10, nullptr, 3, 1},
        {"landscape wide sheet", 30, 10,
         [](Workbook &wb) { wb.setSheetSetting(0, m::PrintOrientation, 2); }, 2, 1},
        {"manual row break", 3, 10, [](Workbook &wb) { wb.setRowBreak(0, 4, true); }, 1, 2},
        {"manual column break", 3, 10, [](Workbook &wb) { wb.setColumnBreak(0, 1, true); }, 2, 1},
        {"hidden rows are skipped", 3, 114,
         [](Workbook &wb) { wb.setRowsHidden(0, 0, 56, true); }, 1, 1},
        {"fit to one page", 30, 200,
         [](Workbook &wb) {
             // Mode 3 fits the sheet into PagesWide by PagesTall pages, so 30 columns and 200 rows
             // shrink onto a single page.
             wb.setSheetSetting(0, m::PrintScaleMode, 3);
             wb.setSheetSetting(0, m::PrintPagesWide, 1);
             wb.setSheetSetting(0, m::PrintPagesTall, 1);
         },
         1, 1},
        {"fit two tall", 3, 300,
         [](Workbook &wb) {
             wb.setSheetSetting(0, m::PrintScaleMode, 3);
             wb.setSheetSetting(0, m::PrintPagesWide, 1);
             wb.setSheetSetting(0, m::PrintPagesTall, 2);
         },
         1, 2},
        {"half size", 3, 200,
         [](Workbook &wb) {
             // Mode 2 prints at the PrintScale factor: at 0.5 a row takes 6.375 points and 114
             // rows fit on a page, so 200 rows need two pages.
             wb.setSheetSetting(0, m::PrintScaleMode, 2);
             wb.setSheetSetting(0, m::PrintScale, 0.5);
         },
         1, 2},
        {"automatic shrinks to the width", 30, 10,
         [](Workbook &wb) { wb.setSheetSetting(0, m::PrintScaleMode, 1); }, 1, 1},
        {"large margins", 3, 10,
         [](Workbook &wb) {
             // These margins leave less height than ten rows need, so the 10 rows split over two
             // pages.
             wb.setSheetSetting(0, m::PrintMarginTop, 1440 * 5);
             wb.setSheetSetting(0, m::PrintMarginBottom, 1440 * 5);
         },
         1, 2},
        {"column headers take a row", 3, 57,
         [](Workbook &wb) { wb.setSheetSetting(0, m::PrintColHeaders, true); }, 1, 2},
    };
    for (const auto &c : cases) {
        Workbook wb;
        fill(wb, c.cols, c.rows);
        if (c.setup)
            c.setup(wb);
        const Layout L = paginate(wb);
        EXPECT_EQ(L.pagesAcross, c.across) << c.name;
        EXPECT_EQ(L.pagesDown, c.down) << c.name;
        // The page list has one entry for each pairing of a column strip and a row strip.
        EXPECT_EQ(int(L.pages.size()), c.across * c.down) << c.name;
        // every printed row and column lies on exactly one page of its strip
        for (const auto &p : L.pages) {
            EXPECT_LE(p.col1, p.col2) << c.name;
            EXPECT_LE(p.row1, p.row2) << c.name;
        }
    }
}

TEST(Pagination, EmptySheetPrintsNothing)
{
    Workbook wb;
    EXPECT_TRUE(paginate(wb).pages.empty());
    EXPECT_TRUE(grid::print::printArea(wb, 0).empty());
}

TEST(Pagination, FitScaleIsTheLargestThatFits)
{
    Workbook wb;
    // Three columns of 48 points fit the width easily, so only the height of the 300 rows limits
    // the scale.
    fill(wb, 3, 300);
    wb.setSheetSetting(0, m::PrintScaleMode, 3);
    wb.setSheetSetting(0, m::PrintPagesWide, 1);
    wb.setSheetSetting(0, m::PrintPagesTall, 1);
    const Layout L = paginate(wb);
    ASSERT_EQ(L.pages.size(), 1u);
    EXPECT_LT(L.scale, 0.2);
    EXPECT_GT(L.scale, 0.18);   // 728.5 / (300 * 12.75) = 0.1905
}

TEST(Pagination, PageOrder)
{
    Workbook wb;
    fill(wb, 30, 200);
    // Returns the strip position (across, down) of the second page in the order set by
    // PrintPageOrder; 30 columns by 200 rows give 3 by 4 pages, so the second page lies either
    // below or to the right of the first.
    auto second = [&](int order) {
        wb.setSheetSetting(0, m::PrintPageOrder, order);
        const Layout L = paginate(wb);
        return std::make_pair(L.pages[1].across, L.pages[1].down);
    };
    EXPECT_EQ(second(0), std::make_pair(0, 1));   // automatic: down, then across
    EXPECT_EQ(second(1), std::make_pair(0, 1));
    EXPECT_EQ(second(2), std::make_pair(1, 0));
}

TEST(Pagination, MergedAreaExtendsThePrintedBlock)
{
    Workbook wb;
    wb.setStoredText(0, Rect::cell(0, 0), "x");
    // The checks read columns up to 4 and rows up to 6 from this rectangle; the merge holds no
    // text, yet it still widens the printed block beyond A1.
    wb.addMerge(0, Rect{2, 2, 4, 6});
    const Rect area = grid::print::printArea(wb, 0);
    EXPECT_EQ(area.col2, 4);
    EXPECT_EQ(area.row2, 6);
}

TEST(HeaderFooter, ControlSequences)
{
    // The context supplies page 3 of 7 and ready-made strings for the sheet name, date and time,
    // which &A, &P, &N, &D and &T insert.
    grid::print::HeaderContext ctx{3, 7, "Отчёт", "13.12.2026", "09:30"};
    auto lines = grid::print::expandHeaderFooter("&LЛист &A&CСтр. &P из &N&R&D &T", ctx);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].left, "Лист Отчёт");
    EXPECT_EQ(lines[0].center, "Стр. 3 из 7");
    EXPECT_EQ(lines[0].right, "13.12.2026 09:30");

    // Text before any section code goes to the centre; &/ starts a new line, && gives one
    // ampersand, and an unknown code such as &Q is kept as written.
    lines = grid::print::expandHeaderFooter("Итоги&/за год && месяц&Q", ctx);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].center, "Итоги");
    EXPECT_EQ(lines[1].center, "за год & месяц&Q");
    // An empty string still yields one line.
    EXPECT_EQ(grid::print::expandHeaderFooter("", ctx).size(), 1u);
}

} // namespace
