// What prints is what you see: small sheets painted by the on-screen grid and
// by the page painter at the same resolution (96 dpi, 100 %) are compared
// cell by cell. Both lay cells out in device pixels and draw texts and lines
// through one renderer, so they agree to the pixel; the comparison still
// allows for anti-aliasing. Backgrounds must match exactly; the ink (texts,
// lines) must match after a light blur, pixel by pixel for strong
// differences (dashes of thin lines), and in its colour.
#include "widget_fixture.h"

#include "grid/print/page_painter.h"
#include "grid/print/sheet_painter.h"
#include "grid/widget/grid_painter.h"

#include <QBuffer>

#include <functional>

using namespace grid;
using namespace grid::widget;
using namespace grid::test;

namespace {

// Counts each pixel's RGB value and returns the most frequent one. Because n starts at -1, the
// first entry always becomes the best. On a tie, the entry met first in the unordered_map's
// unspecified order wins.
QColor mostCommon(const QImage &img)
{
    std::unordered_map<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++counts[img.pixel(x, y)];
    QRgb best = 0;
    int n = -1;
    for (auto [rgb, k] : counts)
        if (k > n)
            best = rgb, n = k;
    return QColor(best);
}

// The largest difference over the three channels, ignoring alpha, in 0..255: (255, 0, 0) against
// (200, 10, 0) gives 55.
int distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Ink: how far each pixel is from the cell's background (0..255), blurred
// over 3 x 3 pixels (or not, with `blur` false).
std::vector<int> inkMap(const QImage &img, QColor back, bool blur = true)
{
    // raw holds the unblurred distances and out the blurred ones, both row by row at index y * w +
    // x.
    const int w = img.width(), h = img.height();
    std::vector<int> raw(size_t(w * h)), out(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            raw[size_t(y * w + x)] = distance(img.pixelColor(x, y), back);
    if (!blur)
        return raw;
    // Box blur: each pixel becomes the mean of its 3 x 3 neighbourhood, cut at the image edges, so
    // n is 4 at a corner, 6 on an edge and 9 inside, and never 0. A lone pixel of ink 255 on plain
    // background becomes 255 / 9 = 28 at itself and at each of its eight neighbours.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < w && yy < h)
                        sum += raw[size_t(yy * w + xx)], ++n;
                }
            out[size_t(y * w + x)] = sum / n;
        }
    return out;
}

// Mean colour of the strong ink, invalid when there is none.
QColor inkColour(const QImage &img, QColor back)
{
    // Only pixels farther than 150 from the background count as strong ink; the sums are long so a
    // large cell cannot overflow them.
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (distance(c, back) > 150)
                r += c.red(), g += c.green(), b += c.blue(), ++n;
        }
    // Integer mean per channel; with no strong pixel n is 0 and the result is an invalid QColor
    // rather than a division by zero.
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

std::string compareCell(const QImage &screen, const QImage &page)
{
    // Only the overlap of both crops is compared, since rounding can make the screen and page
    // rectangles of one cell differ by a pixel.
    const int w = std::min(screen.width(), page.width()), h = std::min(screen.height(), page.height());
    const QImage a = screen.copy(0, 0, w, h), b = page.copy(0, 0, w, h);
    // The background, measured inside the cell (its edges carry the lines).
    const QColor backA = mostCommon(a.copy(2, 2, w - 4, h - 4)), backB = mostCommon(b.copy(2, 2, w - 4, h - 4));
    // Backgrounds may differ by at most 2 in any channel.
    if (distance(backA, backB) > 2)
        return "background " + backA.name().toStdString() + " on the screen, " + backB.name().toStdString() +
               " on paper";
    // Both ink maps are measured against the screen's background backA, so a matching background
    // reads as 0 on both paths.
    const std::vector<int> inkA = inkMap(a, backA), inkB = inkMap(b, backA);
    int off = 0, inked = 0;
    for (size_t i = 0; i < inkA.size(); ++i) {
        // inked counts pixels where either path has blurred ink above 40, so ink present on only
        // one side still counts.
        inked += inkA[i] > 40 || inkB[i] > 40;
        off += std::abs(inkA[i] - inkB[i]) > 70;
    }
    // At most one eighth of the inked pixels, and never fewer than 3, may differ by more than 70.
    // With inked = 200, up to 25 are allowed.
    if (off > std::max(3, inked / 8))
        return "ink differs in " + std::to_string(off) + " of " + std::to_string(inked) + " inked pixels";
    // Thin lines and their dashes barely show after the blur: pixel by
    // pixel, strong differences may only be a few.
    const std::vector<int> rawA = inkMap(a, backA, false), rawB = inkMap(b, backA, false);
    // Unblurred this time, a difference above 100 counts, allowing max(3, inked / 25): 8 for 200
    // inked pixels.
    int strong = 0;
    for (size_t i = 0; i < rawA.size(); ++i)
        strong += std::abs(rawA[i] - rawB[i]) > 100;
    if (strong > std::max(3, inked / 25))
        return "pixels differ in " + std::to_string(strong) + " of " + std::to_string(inked) + " inked pixels";
    const QColor ca = inkColour(a, backA), cb = inkColour(b, backA);
    // Fails when only one side has strong ink, or when both have it and their mean colours differ
    // by more than 40.
    if (ca.isValid() != cb.isValid() || (ca.isValid() && distance(ca, cb) > 40))
        return "ink colour " + ca.name().toStdString() + " on the screen, " + cb.name().toStdString() + " on paper";
    // An empty string means the cell matches; callers test it with empty() or compare it with "".
    return {};
}

// An owner of owner-drawn cells that draws a diagonal across the cell.
void ownerDraw(int, int, QPainter &p, const QRect &cell, int)
{
    // The same 1 px black diagonal is handed to both painters as their ownerDraw, so owner-drawn
    // cells carry ink on both paths. The unnamed int parameters are ignored.
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(cell.topLeft(), cell.bottomRight());
}

// Every sheet case starts from fresh(), so settings written by one case cannot change the next
// one's picture.
class SameLook : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Called here as well so that a grid exists before any test body runs.
        fresh();
    }
    // A new grid on an empty workbook.
    void fresh()
    {
        grid = std::make_unique<TGridControl>();
        grid->resize(900, 700);
        grid->show();
        // Lets the show and resize take effect before the grid's geometry is read.
        QApplication::processEvents();
    }

    // The screen: the grid without headers, grid lines or selection frame.
    QImage screenImage()
    {
        wb().setSheetSetting(s(), member::ColHeadersVisible, Variant(false));
        wb().setSheetSetting(s(), member::RowHeadersVisible, Variant(false));
        wb().setSheetSetting(s(), member::GridLines1, Variant(false));
        wb().setSheetSetting(s(), member::GridLines2, Variant(false));
        // The image takes the viewport's size and a white fill, the same start as the page image.
        QImage img(grid->viewport()->size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        LookCache looks;
        PaintOptions opt;
        opt.showSelection = false;
        opt.ownerDraw = ownerDraw;
        // Paints the whole image rectangle, with the selection frame off and the diagonal hook for
        // owner-drawn cells.
        paintGrid(p, wb(), s(), grid->gridGeometry(), looks, img.rect(), opt);
        return img;
    }

    // Paper: the page painter's cells at 96 dpi, in points.
    QImage pageImage(const Rect &block, int times = 1)
    {
        // times multiplies both the size and the resolution: 3780 dots per metre is 96.01 dpi, and
        // 2 gives 192 dpi.
        QImage img(grid->viewport()->size() * times, QImage::Format_RGB32);
        img.setDotsPerMeterX(3780 * times);   // 96 dpi, or a multiple
        img.setDotsPerMeterY(3780 * times);
        img.fill(Qt::white);
        QPainter p(&img);
        print::usePointUnits(p);
        print::SheetGeometry geo(wb(), s(), wb().textMeasurer());
        print::PaintOptions opt;
        // Grid lines off to match the screen, whose grid lines screenImage switches off.
        opt.gridLines = false;
        opt.ownerDraw = ownerDraw;
        print::SheetPainter(wb(), s(), geo).paint(p, block, opt);
        return img;
    }

    // Every cell (merged areas as one) of `block`, each with one pixel of
    // its right and bottom neighbours, where the lines between them lie.
    std::vector<std::string> differences(const Rect &block)
    {
        // The screen is painted first; its calls switch off the sheet's headers and grid lines
        // before the page is painted.
        const QImage screen = screenImage(), page = pageImage(block);
        const GridGeometry &g = grid->gridGeometry();
        print::SheetGeometry geo(wb(), s(), wb().textMeasurer());
        // Sums the column widths in points from the block's first column and converts them to 96
        // dpi pixels once, so rounding does not add up per column: 48 pt becomes 64 px.
        auto pageX = [&](int c) {
            double x = 0;
            for (int i = block.col1; i < c; ++i)
                x += geo.colWidth(i);
            return int(std::lround(x * 96 / 72));
        };
        auto pageY = [&](int r) {
            double y = 0;
            for (int i = block.row1; i < r; ++i)
                y += geo.rowHeight(i);
            return int(std::lround(y * 96 / 72));
        };
        std::vector<std::string> out;
        for (int r = block.row1; r <= block.row2; ++r)
            for (int c = block.col1; c <= block.col2; ++c) {
                Rect area = Rect::cell(c, r);
                // A merged area is compared once, at its top-left cell; its other cells are
                // skipped.
                if (auto m = sheet().merges().find(c, r)) {
                    if (m->col1 != c || m->row1 != r)
                        continue;
                    area = *m;
                }
                // One more pixel right and down takes in the first pixel of the neighbouring
                // cells, where the lines between them lie.
                const QRect sr = g.areaRect(area).adjusted(0, 0, 1, 1);
                // QRect built from two points includes its bottom-right corner, so ending at the
                // next cell's start adds the same extra pixel as on the screen.
                const QRect pr(QPoint(pageX(area.col1), pageY(area.row1)),
                               QPoint(pageX(area.col2 + 1), pageY(area.row2 + 1)));
                const std::string d = compareCell(screen.copy(sr), page.copy(pr));
                if (!d.empty())
                    out.push_back(columnName(c + 1) + std::to_string(r + 1) + ": " + d);
            }
        return out;
    }
};

// A named filling of the workbook and the block whose cells are compared.
struct SheetCase {
    const char *name;
    // Receives the workbook and the sheet index to write into.
    std::function<void(Workbook &, int)> fill;
    Rect block;
};

void putText(Workbook &wb, int s, int c, int r, const std::string &t) { wb.setValue(s, c, r, CellValue::ofText(t)); }
void set(Workbook &wb, int s, const Rect &a, MemberId m, int64_t v) { wb.setCellSetting(s, a, m, Variant(v)); }

// Each case is run by both the look test and, for some of them, the resolution test.
const SheetCase kSheets[] = {
    {"texts in every alignment",
     [](Workbook &wb, int s) {
         wb.setRowHeight(s, 0, 2, 30);
         // h and v serve both as column and row and as the alignment value, so the nine cells
         // cover every pairing: A1 gets 0/0 and C3 gets 2/2.
         for (int h = 0; h < 3; ++h)
             for (int v = 0; v < 3; ++v) {
                 putText(wb, s, h, v, "Текст");
                 set(wb, s, Rect::cell(h, v), member::HAlign, h);
                 set(wb, s, Rect::cell(h, v), member::VAlign, v);
             }
     },
     Rect{0, 0, 2, 2}},
    {"wrapped and rotated texts",
     [](Workbook &wb, int s) {
         wb.setRowHeight(s, 0, 0, 60);
         putText(wb, s, 0, 0, "перенос длинного текста по словам");
         set(wb, s, Rect::cell(0, 0), member::WordWrap, 1);
         // Orientations 2, 3 and 4 go into columns B, C and D.
         for (int o = 2; o <= 4; ++o) {
             putText(wb, s, o - 1, 0, "Поворот");
             set(wb, s, Rect::cell(o - 1, 0), member::Orientation, o);
         }
     },
     Rect{0, 0, 3, 0}},
    {"overflow, ellipsis and long numbers",
     [](Workbook &wb, int s) {
         putText(wb, s, 0, 0, "длинный текст уходит в соседние ячейки");
         putText(wb, s, 0, 1, "длинный текст с многоточием");
         // A neighbour with content, next to A2's long text with ellipsis.
         putText(wb, s, 1, 1, "x");
         set(wb, s, Rect::cell(0, 1), member::ShowEllipsis, 1);
         putText(wb, s, 2, 2, "вправо до края");
         set(wb, s, Rect::cell(2, 2), member::HAlign, 1);
         // A number far wider than its column.
         wb.setValue(s, 0, 3, CellValue::ofNumber(123456789012345.0));
         wb.setValue(s, 1, 3, CellValue::ofNumber(42));
     },
     Rect{0, 0, 4, 3}},
    {"merged area with borders",
     [](Workbook &wb, int s) {
         // B2:C3 is merged and compared as one area with its outline.
         wb.addMerge(s, Rect{1, 1, 2, 2});
         putText(wb, s, 1, 1, "Объединение");
         set(wb, s, Rect{1, 1, 2, 2}, member::HAlign, 2);
         set(wb, s, Rect{1, 1, 2, 2}, member::VAlign, 2);
         wb.setBorder(s, Rect{1, 1, 2, 2}, border::Outline, BorderLine{1, 0});
     },
     Rect{0, 0, 3, 3}},
    {"every border style",
     [](Workbook &wb, int s) {
         int r = 1;
         // Twelve styles, each on the bottom of every other row, 1 to 23. The block reaches row 24
         // so the last line, on the neighbour's pixel, is compared.
         for (int style : {1, 2, 3, 4, 5, 7, 8, 11, 12, 13, 14, 15}) {
             wb.setBorder(s, Rect::cell(1, r), border::Bottom, BorderLine{style, 0});
             r += 2;
         }
     },
     Rect{0, 0, 2, 24}},
    {"system colours as cell and text colours",
     [](Workbook &wb, int s) {
         putText(wb, s, 0, 0, "поле");
         set(wb, s, Rect::cell(0, 0), member::BackColor, 0x80000018);
         putText(wb, s, 1, 0, "синий");
         set(wb, s, Rect::cell(1, 0), member::ForeColor, 0x8000000D);
         set(wb, s, Rect::cell(2, 0), member::BackColor, 0x8000000F);
         set(wb, s, Rect::cell(3, 0), member::BackColor, 0x000000FF);
         putText(wb, s, 3, 0, "белый");
         set(wb, s, Rect::cell(3, 0), member::ForeColor, 0x80000005);
     },
     Rect{0, 0, 3, 0}},
    {"colours of alternate rows",
     [](Workbook &wb, int s) {
         wb.setSheetSetting(s, key::RowColorOddBack, Variant(int64_t(0x00E0F0E0)));
         wb.setSheetSetting(s, key::RowColorEvenFore, Variant(int64_t(0x000000C0)));
         for (int r = 0; r < 4; ++r)
             putText(wb, s, 0, r, "строка");
         set(wb, s, Rect::cell(1, 0), member::BackColor, 0x00FFE0C0);   // a cell's own colour wins
         putText(wb, s, 1, 1, "свой цвет");
         set(wb, s, Rect::cell(1, 1), member::ForeColor, 0x00800000);
     },
     Rect{0, 0, 1, 3}},
    {"every cell type's look",
     [](Workbook &wb, int s) {
         // Drop-down and spin buttons are an aid of input that only the
         // screen shows: here only in the active cell A1, outside the block.
         wb.setSetting(member::ButtonDrawMode, Variant(int64_t(1)));
         wb.setRowHeight(s, 1, 3, 22);
         set(wb, s, Rect{0, 1, 0, 3}, member::CellType, celltype::CheckBox);
         wb.setDisplayText(s, Rect::cell(0, 1), "1");
         wb.setDisplayText(s, Rect::cell(0, 2), "0");
         wb.setCellSetting(s, Rect::cell(0, 3), member::CheckBoxText, Variant(std::string("Согласен")));
         set(wb, s, Rect::cell(1, 1), member::CellType, celltype::Button);
         wb.setCellSetting(s, Rect::cell(1, 1), member::ButtonText, Variant(std::string("Нажать")));
         set(wb, s, Rect::cell(1, 2), member::CellType, celltype::ComboBox);
         wb.setCellSetting(s, Rect::cell(1, 2), member::ComboItems, Variant(std::string("первый\tвторой")));
         putText(wb, s, 1, 2, "второй");
         set(wb, s, Rect::cell(1, 3), member::CellType, celltype::StaticText);
         set(wb, s, Rect::cell(1, 3), member::TextRaised, 1);
         putText(wb, s, 1, 3, "Надпись");
         set(wb, s, Rect::cell(2, 1), member::EditPassword, 1);
         putText(wb, s, 2, 1, "секрет");
         // A 12 x 8 picture whose left six columns are red and the rest green, so its placement
         // shows in the ink.
         QImage pic(12, 8, QImage::Format_RGB32);
         pic.fill(QColor(0, 160, 0));
         pic.fill(QColor(0, 160, 0));
         for (int x = 0; x < 6; ++x)
             for (int y = 0; y < 8; ++y)
                 pic.setPixelColor(x, y, QColor(200, 0, 0));
         // The picture is encoded to PNG in memory and its bytes are stored as the cell's picture.
         QByteArray png;
         QBuffer buf(&png);
         buf.open(QIODevice::WriteOnly);
         pic.save(&buf, "PNG");
         Picture p;
         p.bytes.assign(png.begin(), png.end());
         set(wb, s, Rect::cell(2, 2), member::CellType, celltype::Picture);
         wb.setCellExtra(s, Rect::cell(2, 2), member::Picture, Variant(p));
         set(wb, s, Rect::cell(2, 3), member::CellType, celltype::Number);
         wb.setValue(s, 2, 3, CellValue::ofNumber(12.5));
         set(wb, s, Rect::cell(3, 1), member::CellType, celltype::OwnerDrawn);
         set(wb, s, Rect::cell(3, 1), member::OwnerDrawKind, 1);
     },
     Rect{0, 1, 3, 3}},
    {"Cyrillic texts on the fast path and through the shaper",
     [](Workbook &wb, int s) {
         putText(wb, s, 0, 0, "Щука");
         putText(wb, s, 0, 1, "За́мок");   // a combining accent needs the shaper
         set(wb, s, Rect::cell(0, 1), member::FontBold, 1);
     },
     Rect{0, 0, 1, 1}},
};

} // namespace

TEST_F(SameLook, WhatPrintsIsWhatYouSee)
{
    // Each case runs on a fresh grid and reports all its differing cells, not just the first.
    for (const SheetCase &sh : kSheets) {
        SCOPED_TRACE(sh.name);
        fresh();
        sh.fill(wb(), s());
        for (const std::string &d : differences(sh.block))
            ADD_FAILURE() << d;
    }
}

// The comparison sees a change of one path alone: a sheet compared with a
// page of the same sheet changed in one cell's look.
TEST_F(SameLook, OneCellChangedOnOnePathIsCaught)
{
    // Each change is applied after the screen is painted and before the page, so only the page
    // sees it.
    const std::function<void(Workbook &)> changes[] = {
        [](Workbook &wb) { wb.setCellSetting(0, Rect::cell(0, 0), member::BackColor, Variant(int64_t(0x18))); },
        [](Workbook &wb) { wb.setCellSetting(0, Rect::cell(0, 0), member::ForeColor, Variant(int64_t(0x0000FF))); },
        [](Workbook &wb) { wb.setCellSetting(0, Rect::cell(0, 0), member::HAlign, Variant(int64_t(1))); },
        [](Workbook &wb) { wb.setBorder(0, Rect::cell(0, 0), border::Bottom, BorderLine{12, 0}); },
        [](Workbook &wb) { wb.setBorder(0, Rect::cell(0, 0), border::Bottom, BorderLine{8, 0}); },
        [](Workbook &wb) {
            wb.setCellSetting(0, Rect::cell(0, 0), member::CellType, Variant(int64_t(celltype::Button)));
        },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE("change " + std::to_string(i));
        fresh();
        // A base look for A1: text, background and a bottom border. C3 gets a text too.
        putText(wb(), s(), 0, 0, "Текст");
        set(wb(), s(), Rect::cell(0, 0), member::BackColor, 0x80000018);
        wb().setBorder(s(), Rect::cell(0, 0), border::Bottom, BorderLine{2, 0});
        putText(wb(), s(), 2, 2, "x");
        const QImage screen = screenImage();
        changes[i](wb());
        const QImage page = pageImage(Rect{0, 0, 2, 2});
        // A1 lies at the page's origin, so the page crop starts at (0, 0) with the screen crop's
        // size. compareCell must report a difference for every change.
        const QRect sr = grid->gridGeometry().cellRect(0, 0).adjusted(0, 0, 1, 1);
        EXPECT_NE(compareCell(screen.copy(sr), page.copy(QRect(QPoint(0, 0), sr.size()))), "");
    }
}

// On a device of twice the resolution the page lays its cells out twice as
// large: texts keep their place in the cell, their paddings and sizes
// scaled, and nothing stays at the screen's size.
TEST_F(SameLook, TwiceTheResolutionIsTheSameLayoutTwiceAsLarge)
{
    // The box around the ink of `r` (pixels far from white).
    auto inkBox = [](const QImage &img, const QRect &r) {
        // The box starts null and grows by each ink pixel; it stays null when the area holds no
        // ink.
        QRect box;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (distance(img.pixelColor(x, y), Qt::white) > 100)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    for (const SheetCase &sh : kSheets) {
        const std::string name = sh.name;
        // Only the alignment and merged-area cases are checked here.
        if (name.find("alignment") == std::string::npos && name.find("merged") == std::string::npos)
            continue;
        SCOPED_TRACE(sh.name);
        fresh();
        sh.fill(wb(), s());
        // Both images come from the page painter, at 96 and at 192 dpi.
        const QImage screen = pageImage(sh.block), twice = pageImage(sh.block, 2);
        print::SheetGeometry geo(wb(), s(), wb().textMeasurer());
        auto edge = [&](int i, int first, bool col) {
            double x = 0;
            for (int k = first; k < i; ++k)
                x += col ? geo.colWidth(k) : geo.rowHeight(k);
            // The same edge as pageX in differences, for columns or rows, in 96 dpi pixels.
            return int(std::lround(x * 96 / 72));
        };
        for (int r = sh.block.row1; r <= sh.block.row2; ++r)
            for (int c = sh.block.col1; c <= sh.block.col2; ++c) {
                // Inside the cell's lines.
                const QRect one(QPoint(edge(c, sh.block.col1, true), edge(r, sh.block.row1, false)),
                                QPoint(edge(c + 1, sh.block.col1, true) - 1, edge(r + 1, sh.block.row1, false) - 1));
                // At 1x the search stops one pixel short of the right and bottom lines. At 2x the
                // doubled cell is cut by 1 pixel at the top and left and by 3 at the right and
                // bottom, leaving out the thicker lines there.
                const QRect a = inkBox(screen, one.adjusted(0, 0, -1, -1));
                const QRect b = inkBox(twice, QRect(one.topLeft() * 2, one.size() * 2).adjusted(1, 1, -3, -3));
                SCOPED_TRACE(columnName(c + 1) + std::to_string(r + 1));
                // A cell inked at one resolution and empty at the other ends the whole test.
                ASSERT_EQ(a.isNull(), b.isNull());
                if (a.isNull())
                    continue;
                // Positions may stray by 3 px from twice the 1x ones, widths by 6 and heights by
                // 4.
                EXPECT_NEAR(b.left(), 2 * a.left(), 3);
                EXPECT_NEAR(b.top(), 2 * a.top(), 3);
                EXPECT_NEAR(b.width(), 2 * a.width(), 6);
                EXPECT_NEAR(b.height(), 2 * a.height(), 4);
            }
    }
}

