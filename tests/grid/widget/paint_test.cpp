// Painting: what shows where, hidden sections skipped, merged areas as one
// cell, borders, frozen panes, and a visible range that does not grow with
// the sheet.
#include "widget_fixture.h"

#include "grid/widget/grid_painter.h"
#include "grid/widget/grid_units.h"

#include <QScrollBar>

#include <functional>

using namespace grid;
using namespace grid::widget;
using namespace grid::test;

namespace {
constexpr uint32_t kRed = 0x000000FF;     // 0x00BBGGRR
constexpr uint32_t kBlue = 0x00FF0000;
constexpr uint32_t kGreen = 0x0000FF00;
} // namespace

TEST_F(WidgetFixture, BackgroundBorderAndGridLinesLandOnTheirCells)
{
    wb().setCellSetting(s(), Rect::cell(1, 1), member::BackColor, Variant(int64_t(kRed)));
    wb().setBorder(s(), Rect::cell(3, 3), border::Outline, BorderLine{1, kBlue});
    QImage img = render();
    const GridGeometry &g = grid->gridGeometry();
    EXPECT_EQ(img.pixelColor(g.cellRect(1, 1).center()), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(g.cellRect(2, 2).center()), QColor(Qt::white));
    QRect b = g.cellRect(3, 3);
    // The bottom and right lines sit on the cell's last pixel, the top and
    // left ones on the neighbours' (shared edges are drawn once).
    EXPECT_EQ(img.pixelColor(b.center().x(), b.bottom()), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(b.right(), b.center().y()), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(b.center().x(), b.top() - 1), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(b.left() - 1, b.center().y()), QColor(0, 0, 255));
    // Grid lines: on by default, gone with 57/58 off.
    QRect c = g.cellRect(5, 5);
    EXPECT_NE(img.pixelColor(c.center().x(), c.bottom()), QColor(Qt::white));
    wb().setSheetSetting(s(), member::GridLines1, Variant(false));
    wb().setSheetSetting(s(), member::GridLines2, Variant(false));
    img = render();
    EXPECT_EQ(img.pixelColor(c.center().x(), c.bottom()), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(c.right(), c.center().y()), QColor(Qt::white));
}

TEST_F(WidgetFixture, MergedAreaPaintsAsOneCellWithoutInnerLines)
{
    wb().setCellSetting(s(), Rect{1, 1, 3, 2}, member::BackColor, Variant(int64_t(kGreen)));
    ASSERT_TRUE(wb().addMerge(s(), Rect{1, 1, 3, 2}));
    QImage img = render();
    const GridGeometry &g = grid->gridGeometry();
    QRect first = g.cellRect(1, 1);
    // The line between the first two columns and rows of the area is gone.
    EXPECT_EQ(img.pixelColor(first.right(), first.center().y()), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(first.center().x(), first.bottom()), QColor(0, 255, 0));
    // The outer line stays.
    QRect last = g.cellRect(3, 2);
    EXPECT_NE(img.pixelColor(last.right(), last.center().y()), QColor(0, 255, 0));
}

TEST_F(WidgetFixture, HiddenSectionsAreSkippedAndTheAreaBeyondTheSheetIsGray)
{
    wb().setColumnsHidden(s(), 2, 3, true);
    wb().setRowsHidden(s(), 1, 1, true);
    const GridGeometry &g = grid->gridGeometry();
    std::vector<int> cols, rows;
    for (const Section &sc : g.cols())
        cols.push_back(sc.index);
    for (const Section &sr : g.rows())
        rows.push_back(sr.index);
    EXPECT_EQ(std::vector<int>(cols.begin(), cols.begin() + 3), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(std::vector<int>(rows.begin(), rows.begin() + 3), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(g.colX(4), g.colX(1) + g.colWidthPx(1));

    wb().setColCount(s(), 2);
    wb().setRowCount(s(), 3);
    wb().setSetting(member::GrayAreaColor, Variant(int64_t(kBlue)));
    QImage img = render();
    const GridGeometry &g2 = grid->gridGeometry();
    EXPECT_EQ(g2.cols().size(), 2u);
    EXPECT_EQ(img.pixelColor(g2.cellsRight() + 5, g2.cellsTop() + 5), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(g2.cellsLeft() + 5, g2.cellsBottom() + 5), QColor(0, 0, 255));
}

TEST_F(WidgetFixture, FrozenPanesStayWhileTheRestScrolls)
{
    wb().setSheetSetting(s(), member::FrozenRows, Variant(2));
    wb().setSheetSetting(s(), member::FrozenCols, Variant(1));
    grid->setActiveCell(10, 200);
    const GridGeometry &g = grid->gridGeometry();
    ASSERT_GE(g.rows().size(), 3u);
    EXPECT_EQ(g.rows()[0].index, 0);
    EXPECT_EQ(g.rows()[1].index, 1);
    EXPECT_GT(g.rows()[2].index, 100);   // scrolled part
    EXPECT_EQ(g.cols()[0].index, 0);
    EXPECT_GE(g.visibleRowIndex(200), 2);
    EXPECT_GE(g.visibleColIndex(10), 1);
}

TEST_F(WidgetFixture, LayoutFollowsEveryChangeOfTheSheetAndView)
{
    // The layout is kept between calls; whatever moves a column must show,
    // also a change made inside a batch (no listener hears it until the end).
    const int x3 = grid->gridGeometry().colX(3);
    {
        Workbook::Batch batch(wb());
        wb().setColumnWidth(s(), 0, 0, 30);
        EXPECT_GT(grid->gridGeometry().colX(3), x3);
        wb().setColumnsHidden(s(), 0, 0, true);
        EXPECT_LT(grid->gridGeometry().colX(3), x3);
    }
    wb().setColumnsHidden(s(), 0, 0, false);
    wb().setColumnWidth(s(), 0, 0, -1);
    EXPECT_EQ(grid->gridGeometry().colX(3), x3);
    wb().setSheetSetting(s(), member::RowHeadersVisible, Variant(false));
    EXPECT_LT(grid->gridGeometry().colX(3), x3);
    wb().setSheetSetting(s(), member::RowHeadersVisible, Variant(true));
    const int rows = int(grid->gridGeometry().rows().size());
    grid->resize(800, 300);
    QApplication::processEvents();
    EXPECT_LT(int(grid->gridGeometry().rows().size()), rows);
    grid->setActiveCell(0, 400);
    EXPECT_GT(grid->gridGeometry().topRow(), 300);
}

TEST_F(WidgetFixture, MillionRowSheetLaysOutOnlyTheVisibleRows)
{
    wb().setRowCount(s(), 1'000'000);
    for (int r = 0; r < 1'000'000; r += 1000)
        wb().setValue(s(), 0, r, CellValue::ofNumber(r));
    grid->setActiveCell(0, 500'000);
    const GridGeometry &g = grid->gridGeometry();
    EXPECT_LT(g.rows().size(), 60u);
    EXPECT_LE(g.rows().front().index, 500'000);
    EXPECT_GE(g.rows().back().index, 500'000);
    QImage img = render();   // must not walk the sheet
    EXPECT_FALSE(img.isNull());
}

// Every style combination painted gets a look with its font; scrolling
// through a sheet of thousands of them keeps only a bounded number, and
// what is painted after the cache started afresh is still right.
TEST_F(WidgetFixture, LooksOfManyStylesStayBounded)
{
    constexpr int kRows = 600, kCols = 12;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            wb().setCellSetting(s(), Rect::cell(c, r), member::BackColor, Variant(int64_t(0x10000 + r * kCols + c)));
    size_t most = 0;
    for (int r = 0; r < kRows; r += 30) {
        grid->setActiveCell(0, r);
        render();
        most = std::max(most, grid->cachedLooks());
    }
    EXPECT_LE(most, LookCache::kMaxLooks + 1000);
    const QImage img = render();
    const int r = sheet().activeRow(), c = 3;
    const QRect cell = grid->gridGeometry().cellRect(c, r);
    EXPECT_EQ(img.pixelColor(cell.center()), units::toQColor(0x10000 + r * kCols + c, Qt::white));
}

TEST_F(WidgetFixture, HeadersShowLettersAndNumbersAndCanBeHidden)
{
    const GridGeometry &g = grid->gridGeometry();
    EXPECT_GT(g.headerHeight(), 0);
    EXPECT_GT(g.headerWidth(), 0);
    EXPECT_EQ(headerLabel(0, 2), "A");
    EXPECT_EQ(headerLabel(27, 2), "AB");
    EXPECT_EQ(headerLabel(9, 1), "10");
    EXPECT_EQ(headerLabel(9, 0), "");
    wb().setSheetSetting(s(), member::ColHeadersVisible, Variant(false));
    wb().setSheetSetting(s(), member::RowHeadersVisible, Variant(false));
    const GridGeometry &g2 = grid->gridGeometry();
    EXPECT_EQ(g2.headerHeight(), 0);
    EXPECT_EQ(g2.headerWidth(), 0);
    EXPECT_EQ(g2.cellRect(0, 0).topLeft(), QPoint(0, 0));
}

TEST_F(WidgetFixture, LockedCellColourAndOddEvenRowColours)
{
    wb().setCellSetting(s(), Rect::cell(0, 0), member::Locked, Variant(true));
    wb().setSheetSetting(s(), member::LockedColor, Variant(int64_t(kGreen)));
    wb().setSheetSetting(s(), key::RowColorEvenBack, Variant(int64_t(kBlue)));
    QImage img = render();
    const GridGeometry &g = grid->gridGeometry();
    EXPECT_EQ(img.pixelColor(g.cellRect(0, 0).center()), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(g.cellRect(1, 1).center()), QColor(0, 0, 255));   // second row: even
    EXPECT_EQ(img.pixelColor(g.cellRect(1, 2).center()), QColor(Qt::white));
}

TEST_F(WidgetFixture, RedrawOffFreezesThePicture)
{
    QImage before = render();
    wb().setRedraw(false);
    wb().setCellSetting(s(), Rect::cell(0, 0), member::BackColor, Variant(int64_t(kRed)));
    QImage shown = grid->viewport()->grab().toImage();
    const QPoint p = grid->gridGeometry().cellRect(0, 0).center();
    EXPECT_NE(shown.pixelColor(p), QColor(255, 0, 0));
    wb().setRedraw(true);
    shown = grid->viewport()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(p), QColor(255, 0, 0));
}

// The screen's side of the printed pixels test: system colours, and numbers
// that never run into their neighbours.
TEST_F(WidgetFixture, SystemColoursAndCutNumbersShow)
{
    wb().setStoredText(s(), Rect::cell(0, 0), "поле");
    wb().setCellSetting(s(), Rect::cell(0, 0), member::BackColor, Variant(int64_t(0x80000018)));
    wb().setValue(s(), 0, 2, CellValue::ofNumber(123456789012345.0));
    wb().setStoredText(s(), Rect::cell(0, 3), "длинный текст уходит в соседнюю ячейку");
    const QImage img = render();
    const GridGeometry &g = grid->gridGeometry();
    EXPECT_EQ(img.pixelColor(g.cellRect(0, 0).bottomRight() - QPoint(2, 2)), QColor(255, 255, 225));
    auto inkIn = [&](QRect r) {
        int n = 0;
        r.adjust(2, 2, -2, -2);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += img.pixelColor(x, y).lightness() < 160;
        return n;
    };
    EXPECT_GT(inkIn(g.cellRect(0, 2)), 0);
    EXPECT_EQ(inkIn(g.cellRect(1, 2)), 0) << "a number does not run into its neighbour";
    EXPECT_GT(inkIn(g.cellRect(1, 3)), 0) << "a text does";
}

// Texts cut at their cells are drawn column by column after the others:
// each keeps its own colour and stays inside its cell, across and along.
TEST_F(WidgetFixture, CutTextsKeepTheirColourAndTheirCell)
{
    const std::string longText(30, 'W');
    for (int c = 1; c <= 3; ++c) {
        wb().setValue(s(), c, 1, CellValue::ofText(longText));
        wb().setCellSetting(s(), Rect::cell(c, 1), member::ForeColor, Variant(int64_t(c == 3 ? kRed : kBlue)));
    }
    wb().setValue(s(), 1, 3, CellValue::ofText(longText));
    wb().setCellSetting(s(), Rect::cell(1, 3), member::ForeColor, Variant(int64_t(kBlue)));
    wb().setValue(s(), 2, 3, CellValue::ofText(" "));   // shows nothing, yet stops the text
    // A font taller than its row: cut at the row's top and bottom too.
    wb().setValue(s(), 1, 5, CellValue::ofText(longText));
    wb().setValue(s(), 2, 5, CellValue::ofText(" "));
    wb().setCellSetting(s(), Rect::cell(1, 5), member::FontSize, Variant(28.0));
    wb().setRowHeight(s(), 5, 5, 9);
    const QImage img = render();
    const GridGeometry &g = grid->gridGeometry();
    // Inked pixels of a rectangle, and how many of them lean to red or blue.
    struct Ink {
        int all = 0, red = 0, blue = 0;
    };
    auto ink = [&](QRect r) {
        Ink k;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.lightness() > 200)
                    continue;
                ++k.all;
                k.red += c.red() > c.blue() + 60;
                k.blue += c.blue() > c.red() + 60;
            }
        return k;
    };
    for (int c = 1; c <= 3; ++c) {
        const Ink k = ink(g.cellRect(c, 1).adjusted(1, 1, -2, -2));
        ASSERT_GT(k.all, 20) << "column " << c;
        EXPECT_EQ(c == 3 ? k.red : k.blue, k.all) << "column " << c;
    }
    EXPECT_EQ(ink(g.cellRect(2, 3).adjusted(0, 0, -2, -2)).all, 0) << "the cut text stays in its cell";
    EXPECT_GT(ink(g.cellRect(1, 5).adjusted(1, 1, -2, -2)).all, 10);
    for (int c : {1, 2})
        for (int r : {4, 6})
            EXPECT_EQ(ink(g.cellRect(c, r).adjusted(0, 0, -2, -2)).all, 0) << "cell " << c << "," << r;
}

TEST_F(WidgetFixture, TextsRunInFromCellsOutsideThePane)
{
    auto ink = [](const QImage &img, QRect r) {
        int n = 0;
        r = r.intersected(img.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += img.pixelColor(x, y).lightness() < 110;
        return n;
    };
    const std::string longText(40, 'W');
    wb().setValue(s(), 0, 3, CellValue::ofText(longText));   // A4, scrolled off to the left
    wb().setValue(s(), 2, 7, CellValue::ofText(longText));   // C8, under the frozen column when scrolled
    grid->horizontalScrollBar()->setValue(1);
    QApplication::processEvents();
    const GridGeometry &g = grid->gridGeometry();
    ASSERT_EQ(g.cols().front().index, 1);
    // Right-aligned, two columns beyond the right edge.
    const int last = g.cols().back().index;
    wb().setValue(s(), last + 2, 5, CellValue::ofText(longText));
    wb().setCellSetting(s(), Rect::cell(last + 2, 5), member::HAlign, Variant(1));
    QImage img = render();
    EXPECT_GT(ink(img, g.cellRect(1, 3).adjusted(1, 1, -2, -2)), 20) << "the tail of A4's text in B4";
    EXPECT_GT(ink(img, g.cellRect(last - 1, 5).adjusted(1, 1, -2, -2)), 20) << "the head of the text right of the view";
    EXPECT_EQ(ink(img, g.cellRect(1, 4).adjusted(1, 1, -2, -2)), 0);

    // Off: nothing runs in.
    wb().setSetting(member::CellOverflow, Variant(false));
    img = render();
    EXPECT_EQ(ink(img, g.cellRect(1, 3).adjusted(1, 1, -2, -2)), 0);
    wb().setSetting(member::CellOverflow, Variant(true));

    // A frozen column: its text continues across the frozen edge while the
    // columns after it are not scrolled.
    wb().setSheetSetting(s(), member::FrozenCols, Variant(2));
    grid->horizontalScrollBar()->setValue(0);
    QApplication::processEvents();
    ASSERT_EQ(grid->gridGeometry().frozenColCount(), 2);
    img = render();
    EXPECT_GT(ink(img, grid->gridGeometry().cellRect(2, 3).adjusted(1, 1, -2, -2)), 20) << "A4 runs on into C4";
}

TEST_F(WidgetFixture, HighDpiPaintScalesWithTheDevicePixelRatio)
{
    wb().setCellSetting(s(), Rect::cell(1, 1), member::BackColor, Variant(int64_t(kRed)));
    wb().setBorder(s(), Rect::cell(3, 3), border::Outline, BorderLine{1, kBlue});
    wb().setValue(s(), 5, 5, CellValue::ofText("ЖЖЖ"));
    const QSize size = grid->viewport()->size();
    auto renderAt = [&](qreal dpr) {
        QImage img(size * dpr, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::magenta);
        QPainter p(&img);
        grid->renderViewport(p, QRect(QPoint(0, 0), size));
        return img;
    };
    // Rows of device pixels that hold ink inside a logical rectangle.
    auto inkRows = [](const QImage &img, const QRect &logical, qreal dpr) {
        const QRect r(logical.topLeft() * dpr, logical.size() * dpr);
        int rows = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            bool any = false;
            for (int x = r.left(); x <= r.right() && !any; ++x)
                any = img.pixelColor(x, y).lightness() < 110;
            rows += any;
        }
        return rows;
    };
    const GridGeometry &g = grid->gridGeometry();
    const QImage one = renderAt(1), two = renderAt(2);
    EXPECT_EQ(two.pixelColor(g.cellRect(1, 1).center() * 2), QColor(255, 0, 0));
    EXPECT_EQ(two.pixelColor(g.cellRect(1, 1).bottomRight() * 2 - QPoint(2, 2)), QColor(255, 0, 0));
    const QRect b = g.cellRect(3, 3);
    const int x = b.center().x() * 2;
    const bool lineAtBottom = two.pixelColor(x, b.bottom() * 2) == QColor(0, 0, 255) ||
                              two.pixelColor(x, b.bottom() * 2 + 1) == QColor(0, 0, 255);
    EXPECT_TRUE(lineAtBottom);
    EXPECT_NE(two.pixelColor(x, b.bottom() * 2 - 3), QColor(0, 0, 255)) << "a thin line stays thin";
    // Text is laid out at the device's resolution: twice as many rows of ink.
    const QRect t = g.cellRect(5, 5).adjusted(1, 1, -2, -2);
    const int r1 = inkRows(one, t, 1), r2 = inkRows(two, t, 2);
    ASSERT_GT(r1, 4);
    EXPECT_NEAR(double(r2) / r1, 2.0, 0.35);
    EXPECT_NE(two.pixelColor(size.width() * 2 - 1, size.height() * 2 - 1), QColor(Qt::magenta)) << "the whole image is painted";
}

TEST(TextRuns, FastGlyphsForSimpleTextsAndTheShaperForTheRest)
{
    LookCache cache;
    Workbook wb;
    const CellLook &l = cache.look(wb, 0, 0, 0);
    struct Case {
        QString text;
        bool fast;
    } cases[] = {
        {"Итого по разделу 1: 12 345,67 руб.", true},
        {"Total (USD) — 1,234.50", true},
        {QString::fromUtf8("Е\xCC\x88лка"), false},                 // a combining diaeresis
        {QString::fromUtf8("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"), false},   // Arabic
        {"tab\there", false},
    };
    for (const Case &c : cases) {
        const TextRun &run = cache.textRun(l, c.text);
        EXPECT_EQ(run.fast(), c.fast) << c.text.toStdString();
        // Either way the width is what the font's metrics say, give or take
        // the rounding of hinted advances.
        if (c.fast) {
            EXPECT_NEAR(run.width, l.font->fm->horizontalAdvance(c.text), 2 + c.text.size() / 10) << c.text.toStdString();
        }
        EXPECT_GT(run.width, 0);
    }
}

// A run shown between two columns leaves out the glyphs wholly outside
// them and those without ink, and draws the same pixels under the clip;
// parts of runs in different fonts are drawn each in its own.
TEST(TextRuns, ARunCutToColumnsDrawsWhatTheWholeRunShows)
{
    LookCache cache;
    Workbook wb;
    wb.setCellSetting(0, Rect::cell(1, 0), member::FontBold, Variant(true));
    const CellLook &l = cache.look(wb, 0, 0, 0);
    const QString text = "Итого по разделу 1: 12 345,67 руб.";
    const TextRun &run = cache.textRun(l, text);
    ASSERT_TRUE(run.fast());
    const qsizetype all = qsizetype(run.glyphIndexes.size());
    // What Qt paints for the whole run, through a glyph run of its own.
    auto ownRun = [](const TextRun &r) {
        QGlyphRun g;
        g.setRawFont(*r.font->raw);
        g.setGlyphIndexes(QList<quint32>(r.glyphIndexes.begin(), r.glyphIndexes.end()));
        g.setPositions(QList<QPointF>(r.glyphPositions.begin(), r.glyphPositions.end()));
        return g;
    };
    const QPointF at(10, 20);
    render::GlyphParts parts;
    auto paint = [&](const QRect &shown, const std::function<void(QPainter &)> &draw) {
        QImage img(300, 30, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setClipRect(shown);
        draw(p);
        return img;
    };
    struct Case {
        QRect shown;
        qsizetype atLeast, atMost;   // glyphs kept
    } cases[] = {
        {QRect(20, 0, 40, 30), 3, all / 2},   // the start
        {QRect(90, 0, 30, 30), 2, all / 3},   // the middle
        {QRect(0, 0, 300, 30), all - 6, all - 6},   // all of it but the six spaces
        {QRect(-60, 0, 40, 30), 0, 0},        // before the text
    };
    for (const Case &c : cases) {
        const render::GlyphParts::Part part =
            parts.keep(run, c.shown.left() - int(at.x()), c.shown.right() - int(at.x()));
        EXPECT_GE(part.count, c.atLeast) << c.shown.x();
        EXPECT_LE(part.count, c.atMost) << c.shown.x();
        EXPECT_EQ(paint(c.shown, [&](QPainter &p) { parts.draw(p, part, at); }),
                  paint(c.shown, [&](QPainter &p) { p.drawGlyphRun(at, ownRun(run)); }))
            << c.shown.x();
    }
    // A bold part after a regular one, from the same parts, is bold.
    const CellLook &b = cache.look(wb, 0, 1, 0);
    ASSERT_NE(b.font->font, l.font->font);
    const TextRun &boldRun = cache.textRun(b, text);
    const QRect whole(0, 0, 300, 30);
    const render::GlyphParts::Part regular = parts.keep(run, 0, 300);
    const render::GlyphParts::Part bold = parts.keep(boldRun, 0, 300);
    EXPECT_EQ(paint(whole, [&](QPainter &p) { parts.draw(p, regular, at); parts.draw(p, bold, at + QPointF(0, 5)); }),
              paint(whole, [&](QPainter &p) {
                  p.drawGlyphRun(at, ownRun(run));
                  p.drawGlyphRun(at + QPointF(0, 5), ownRun(boldRun));
              }));
    // Whole runs drawn in turn through their font's one glyph run paint what
    // glyph runs of their own paint.
    const TextRun &other = cache.textRun(l, "Сумма 2");
    ASSERT_TRUE(other.fast());
    const int top = int(at.y() - run.ascent);
    EXPECT_EQ(paint(whole, [&](QPainter &p) { run.draw(p, *l.font, 10, top); other.draw(p, *l.font, 10, top + 5); }),
              paint(whole, [&](QPainter &p) {
                  p.drawGlyphRun(at, ownRun(run));
                  p.drawGlyphRun(at + QPointF(0, 5), ownRun(other));
              }));
}

TEST_F(WidgetFixture, CellMarksFrameCellsOfTheDisplayedSheetOnly)
{
    // A mark frames the cell (a merged area as a whole) just inside its
    // lines; it is the widget's, not the workbook's, and shows only on its
    // own sheet.
    wb().setSheetCount(2);
    ASSERT_TRUE(wb().addMerge(s(), Rect{4, 4, 5, 4}));
    const QColor mark(220, 60, 30);
    wb().setModified(false);
    grid->setCellMarks({{0, 1, 1}, {0, 4, 4}, {1, 2, 2}}, mark);
    QImage img = grid->viewport()->grab().toImage();
    const GridGeometry &g = grid->gridGeometry();
    const QRect one = g.cellRect(1, 1);
    EXPECT_EQ(img.pixelColor(one.center().x(), one.top() + 1), mark);
    EXPECT_EQ(img.pixelColor(one.left() + 2, one.center().y()), mark);
    EXPECT_EQ(img.pixelColor(one.center()), QColor(Qt::white));
    const QRect merged = g.areaRect(Rect{4, 4, 5, 4});
    EXPECT_EQ(img.pixelColor(merged.right() - 3, merged.center().y()), mark);
    EXPECT_NE(img.pixelColor(g.cellRect(4, 4).right() - 3, merged.center().y()), mark) << "no frame inside the area";
    EXPECT_NE(img.pixelColor(g.cellRect(2, 2).center().x(), g.cellRect(2, 2).top() + 1), mark) << "another sheet's mark";
    EXPECT_FALSE(wb().modified());

    grid->setCellMarks({}, mark);
    img = grid->viewport()->grab().toImage();
    EXPECT_NE(img.pixelColor(one.center().x(), one.top() + 1), mark);
}

// Repaints reuse the texts shown before; a change of the value (to a text of
// the same length too), of the cell's format or of the number settings shows
// at once, as a paint from nothing shows it.
TEST_F(WidgetFixture, RepaintShowsChangedValuesAndFormats)
{
    wb().setValue(s(), 1, 1, CellValue::ofText("Один"));
    wb().setValue(s(), 1, 2, CellValue::ofNumber(12.5));
    wb().setValue(s(), 1, 3, CellValue::ofNumber(0.25));
    struct Change {
        const char *name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"text of the same length", [&] { wb().setValue(s(), 1, 1, CellValue::ofText("Семь")); }},
        {"number", [&] { wb().setValue(s(), 1, 2, CellValue::ofNumber(17.5)); }},
        {"cell type", [&] { wb().setCellSetting(s(), Rect::cell(1, 3), member::CellType, Variant(int64_t(celltype::Percent))); }},
        {"decimal separator", [&] {
             NumberLocale loc = wb().locale();
             loc.decimalSep = ".";
             wb().setLocale(loc);
         }},
    };
    for (const Change &c : changes) {
        const QImage before = render();
        c.apply();
        const QImage repainted = render();
        grid->clearPaintCaches();
        const QImage fresh = render();
        EXPECT_TRUE(repainted == fresh) << c.name;
        EXPECT_FALSE(repainted == before) << c.name;
    }
}
