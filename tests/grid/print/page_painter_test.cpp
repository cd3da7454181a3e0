// Painting and printing pages: PDF files read back with poppler's tools, and
// pixels of rendered pages.

#include "grid/core/grid_control.h"
#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"
#include "grid/print/page_painter.h"
#include "grid/print/print_members.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace m = grid::member;
using grid::Rect;
using grid::Workbook;

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

void fillRows(Workbook &wb, int rows)
{
    for (int r = 0; r < rows; ++r) {
        wb.setStoredText(0, Rect::cell(0, r), "строка " + std::to_string(r + 1));
        wb.setValue(0, 1, r, grid::CellValue::ofNumber(r * 1.5));
    }
}

// Renders page `index` at 72 dpi: one pixel per point.
QImage render(const Workbook &wb, int index = 0)
{
    grid::print::PagePainter pages(wb, 0);
    // The image has as many pixels as the paper has points, so with the 72 dpi setting below, a
    // layout coordinate in points can be used directly as a pixel coordinate.
    QImage img(int(pages.layout().paper.widthPt), int(pages.layout().paper.heightPt), QImage::Format_RGB32);
    img.setDotsPerMeterX(2835);   // 72 dpi
    img.setDotsPerMeterY(2835);
    // Every pixel the page does not paint stays white, with a grey level of 255, and that white is
    // what darkAt and the colour checks compare against.
    img.fill(Qt::white);
    QPainter p(&img);
    grid::print::usePointUnits(p);
    pages.paintPage(p, index);
    p.end();
    return img;
}

// Treats a pixel as ink when its grey level is below 200 of 255, so unpainted white paper is never
// dark.
bool darkAt(const QImage &img, int x, int y) { return qGray(img.pixel(x, y)) < 200; }

TEST(PrintPdf, PagesSizeAndTexts)
{
    QTemporaryDir dir;
    Workbook wb;
    fillRows(wb, 200);
    // &L and &R put text at the left and the right of the header, and &P and &N become the page
    // number and the page count, so "Стр. 1 из 4" below confirms both the header and the count of
    // four pages.
    wb.setSheetSetting(0, m::PrintHeader, std::string("&LОтчёт&RСтр. &P из &N"));
    const QString path = dir.filePath("отчёт.pdf");
    QString error;
    ASSERT_TRUE(grid::print::writePdf(wb, 0, path, &error)) << error.toStdString();

    const QString info = run("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+4\\b"))) << info.toStdString();
    // Allows 841 or 842 and an optional fraction for the height, so the A4 size passes however the
    // tool rounds it.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12]"))) << info.toStdString();

    const QString text = run("pdftotext", {"-layout", path, "-"});
    EXPECT_TRUE(text.contains("Стр. 1 из 4")) << text.toStdString();
    EXPECT_TRUE(text.contains("Стр. 4 из 4"));
    EXPECT_TRUE(text.contains("строка 1"));
    EXPECT_TRUE(text.contains("строка 200"));
    EXPECT_TRUE(text.contains("298,5") || text.contains("298.5")) << "the last number";

    // Setting 2 turns the page to landscape, as the swapped page size below shows; fewer rows fit
    // on each page, so the same 200 rows need 6 pages.
    wb.setSheetSetting(0, m::PrintOrientation, 2);
    ASSERT_TRUE(grid::print::writePdf(wb, 0, path, &error));
    const QString landscape = run("pdfinfo", {path});
    EXPECT_TRUE(landscape.contains(QRegularExpression("Pages:\\s+6\\b"))) << landscape.toStdString();
    EXPECT_TRUE(landscape.contains(QRegularExpression("Page size:\\s+84[12](\\.\\d+)? x 595"))) << landscape.toStdString();
}

TEST(PrintPdf, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.pdf");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous");
    old.close();
    Workbook empty;
    QString error;
    // An empty workbook has no print area, so writePdf fails and fills the error text; reading the
    // file back then shows that the failed write left the old bytes in place.
    EXPECT_FALSE(grid::print::writePdf(empty, 0, path, &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("previous"));
}

TEST(PagePixels, GridLinesAndBorders)
{
    Workbook wb;
    fillRows(wb, 3);
    // Cell B2 (1, 1) gets a bottom border. Default margins are 2 cm (56.7 pt).
    wb.setBorder(0, Rect::cell(1, 1), grid::border::Bottom, grid::BorderLine{1, 0});
    const double col0 = wb.columnWidth(0, 0);
    (void)col0;
    grid::print::PagePainter pages(wb, 0);
    // SheetGeometry gives column widths and row heights in the same points as the layout, so
    // adding them to the printable area's origin gives pixel positions on the 72 dpi render.
    grid::print::SheetGeometry geo(wb, 0, wb.textMeasurer());
    const double left = pages.layout().printable.x, top = pages.layout().printable.y;
    // xMid is the horizontal middle of column B, yBorder is the line below row 2 where B2's border
    // is, and yGrid is the line between rows 1 and 2.
    const int xMid = int(left + geo.colWidth(0) + geo.colWidth(1) / 2);
    const int yBorder = int(top + geo.rowHeight(0) + geo.rowHeight(1));
    const int yGrid = int(top + geo.rowHeight(0));

    QImage without = render(wb);
    // The pixel above is checked too, because int() truncates and a thin line can put its ink on
    // either side of the computed row.
    EXPECT_TRUE(darkAt(without, xMid, yBorder) || darkAt(without, xMid, yBorder - 1)) << "border below B2";
    EXPECT_FALSE(darkAt(without, xMid, yGrid)) << "no grid lines by default";

    wb.setSheetSetting(0, m::PrintGrid, true);
    QImage with = render(wb);
    // Grid lines are tested against a grey level of 250 instead of darkAt's 200, so a light grey
    // line still counts as drawn.
    EXPECT_TRUE(qGray(with.pixel(xMid, yGrid)) < 250 || qGray(with.pixel(xMid, yGrid - 1)) < 250)
        << "grid line between rows 1 and 2";
}

TEST(PagePixels, FillsFollowTheColourSetting)
{
    Workbook wb;
    wb.setStoredText(0, Rect::cell(0, 0), "x");
    wb.setCellSetting(0, Rect::cell(0, 0), m::BackColor, int64_t(0x0000FF));   // red
    grid::print::PagePainter pages(wb, 0);
    const int x = int(pages.layout().printable.x + 20), y = int(pages.layout().printable.y + 6);
    QColor c = render(wb).pixelColor(x, y);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 60);
    // With colour printing off, the red fill comes out as a grey, so all three channels are equal.
    wb.setSheetSetting(0, m::PrintColor, false);
    c = render(wb).pixelColor(x, y);
    EXPECT_EQ(c.red(), c.green());
    EXPECT_EQ(c.green(), c.blue());
}

// A system colour prints as the colour the screen shows for it; a long text
// runs into its empty neighbour, a long number never does (it shows '#'s).
TEST(PagePixels, SystemColoursAndCutNumbersPrintAsTheyShow)
{
    Workbook wb;
    wb.setStoredText(0, Rect::cell(0, 0), "поле");
    wb.setCellSetting(0, Rect::cell(0, 0), m::BackColor, int64_t(0x80000018));   // tooltip background
    wb.setStoredText(0, Rect::cell(0, 1), "ЖЖЖЖ");
    wb.setCellSetting(0, Rect::cell(0, 1), m::ForeColor, int64_t(0x8000000D));   // highlight blue
    wb.setValue(0, 0, 2, grid::CellValue::ofNumber(123456789012345.0));
    wb.setStoredText(0, Rect::cell(0, 3), "длинный текст уходит в соседнюю ячейку");
    // The text in column D makes the print area reach past column B, so the long text in row 4 has
    // a printed neighbour to run into.
    wb.setStoredText(0, Rect::cell(3, 0), "x");   // the printed block reaches past column B
    grid::print::PagePainter pages(wb, 0);
    grid::print::SheetGeometry geo(wb, 0, wb.textMeasurer());
    const double left = pages.layout().printable.x, top = pages.layout().printable.y;
    const QImage img = render(wb);
    // Each box is inset by 2 pixels on every side, so cell edges and the ink of neighbouring cells
    // are not counted.
    auto cellBox = [&](int c, int r) {
        double x = left, y = top;
        for (int i = 0; i < c; ++i)
            x += geo.colWidth(i);
        for (int i = 0; i < r; ++i)
            y += geo.rowHeight(i);
        return QRect(int(x) + 2, int(y) + 2, int(geo.colWidth(c)) - 4, int(geo.rowHeight(r)) - 4);
    };
    // Takes any pixel predicate and counts the matching pixels in the box, with both edges
    // included.
    auto count = [&](const QRect &box, auto pred) {
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                n += pred(img.pixelColor(x, y));
        return n;
    };
    EXPECT_EQ(img.pixelColor(cellBox(0, 0).bottomRight()), QColor(255, 255, 225));
    EXPECT_GT(count(cellBox(0, 1), [](QColor c) { return c.blue() > 150 && c.red() < 100; }), 5);
    // The highlight colour resolves to a blue, and finding no dark pixels shows that the system
    // colour code was not drawn as near-black.
    EXPECT_EQ(count(cellBox(0, 1), [](QColor c) { return c.lightness() < 60; }), 0) << "no near-black text";
    auto ink = [](QColor c) { return c.lightness() < 160; };
    EXPECT_GT(count(cellBox(0, 2), ink), 0) << "the number shows as '#'s in its own cell";
    EXPECT_EQ(count(cellBox(1, 2), ink), 0) << "a number does not run into its neighbour";
    EXPECT_GT(count(cellBox(1, 3), ink), 0) << "a text does";
}

TEST(PrintMembers, PageCountOfTheAddressedSheet)
{
    grid::GridControl grid;
    grid::print::installPrintMembers(grid);
    grid.call(m::InsertSheets, {2, 1});
    // fillRows always writes to sheet index 0 of the control's workbook.
    fillRows(grid.workbook(), 120);
    grid.setProperty(m::AddressedSheet, 1);
    // Sheet 1 reaches the 120 filled rows, which need three portrait pages; sheet 2 holds no cells
    // and gives 0.
    EXPECT_EQ(grid.getProperty(m::PageCount).toInt(), 3);
    grid.setProperty(m::AddressedSheet, 2);
    EXPECT_EQ(grid.getProperty(m::PageCount).toInt(), 0);
    // no printer on this machine: printing at once reports failure, not success
    grid.setProperty(m::AddressedSheet, 1);
    EXPECT_FALSE(grid.call(m::Print, {0}).toBool());
}

} // namespace
