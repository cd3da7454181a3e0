/*
 * Draws the pages of a sheet and sends them to paged devices. PagePainter paginates once when it
 * is built and can then paint any single page: cells through SheetPainter, row and column headers,
 * an optional frame, then the page header and footer bands. printSheet sets the device's
 * orientation and zero margins, builds the painter, lets the caller adjust it and paints the
 * chosen page range. writePdf runs printSheet into an in-memory PDF and writes the file only after
 * that succeeds.
 */
#include "grid/print/page_painter.h"

#include "grid/core/cell_format.h"
#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"
#include "grid/print/sheet_painter.h"
#include "grid/render/cell_text.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QBuffer>

namespace grid::print {

namespace m = grid::member;

// The layout is computed once here, so later changes to the sheet's print settings need a new
// painter. The date and time are formatted now, and setClock may replace them.
PagePainter::PagePainter(const Workbook &wb, int sheet, const PaperSize &paper)
    : wb_(wb), sheet_(sheet), layout_(paginate(wb, sheet, wb.textMeasurer(), paper)),
      texts_(std::make_shared<render::TextCache>())
{
    const QDateTime now = QDateTime::currentDateTime();
    date_ = now.toString("dd.MM.yyyy").toStdString();
    time_ = now.toString("hh:mm").toStdString();
}

void PagePainter::setClock(std::string date, std::string time)
{
    date_ = std::move(date);
    time_ = std::move(time);
}

// A point is 1/72 inch, so the factor is the device's dots per inch over 72: a 1200 dpi PDF writer
// gives about 16.67 device units per point.
void usePointUnits(QPainter &p)
{
    const QPaintDevice *d = p.device();
    p.scale(d->logicalDpiX() / 72.0, d->logicalDpiY() / 72.0);
}

void PagePainter::paintPage(QPainter &p, int index) const
{
    // An out-of-range index, or a sheet index that is no longer valid, paints nothing and reports
    // no error.
    if (index < 0 || index >= pageCount() || !wb_.validSheet(sheet_))
        return;
    const Layout &L = layout_;
    const Page &page = L.pages[size_t(index)];
    const Sheet &sheet = wb_.sheet(sheet_);
    const bool colour = wb_.sheetSetting(sheet_, m::PrintColor).toBool();
    const bool raised = wb_.sheetSetting(sheet_, m::PrintShadow).toBool();
    SheetGeometry geo(wb_, sheet_, wb_.textMeasurer());
    SheetPainter cells(wb_, sheet_, geo);
    cells.setTextCache(texts_.get());
    const Rect block{page.col1, page.row1, page.col2, page.row2};
    const double cellsW = cells.blockWidth(block), cellsH = cells.blockHeight(block);
    // Header sizes are in unscaled points, like the cells, so both are multiplied by the layout's
    // scale to get the space the page actually covers.
    const double totalW = (L.rowHeaderWidth + cellsW) * L.scale;
    const double totalH = (L.colHeaderHeight + cellsH) * L.scale;
    double ox = L.printable.x, oy = L.printable.y;
    // Centering uses only spare space: a printable width of 500 and a total width of 400 move the
    // block 50 points right, while a block wider than the area stays at the margin.
    if (L.centerHoriz)
        ox += std::max(0.0, (L.printable.w - totalW) / 2);
    if (L.centerVert)
        oy += std::max(0.0, (L.printable.h - totalH) / 2);

    QFont headerFont = pointFont(FontSpec{}, p.device());

    // The save/restore pair confines the translate and scale to the cells and headers, so the
    // bands further down draw in plain points.
    p.save();
    p.translate(ox, oy);
    p.scale(L.scale, L.scale);

    // Column and row headers.
    auto drawHeaderCell = [&](const QRectF &r, const QString &text) {
        const QColor face = colour ? QColor(224, 224, 224) : QColor(224, 224, 224);
        p.fillRect(r, face);
        if (raised) {
            p.setPen(QPen(Qt::white, 0.75));
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(QPen(QColor(128, 128, 128), 0.75));
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
        } else {
            p.setPen(QPen(QColor(128, 128, 128), 0.5));
            p.drawRect(r);
        }
        p.setPen(Qt::black);
        p.setFont(headerFont);
        p.drawText(r, Qt::AlignCenter, text);
    };
    // Hidden columns have width 0 and are skipped, so the header strip lines up with the painted
    // cells; column names are built from 1-based numbers.
    if (L.colHeaderHeight > 0) {
        double x = L.rowHeaderWidth;
        for (int c = block.col1; c <= block.col2; ++c) {
            const double w = geo.colWidth(c);
            if (w <= 0)
                continue;
            drawHeaderCell(QRectF(x, 0, w, L.colHeaderHeight), QString::fromStdString(columnName(c + 1)));
            x += w;
        }
    }
    if (L.rowHeaderWidth > 0) {
        double y = L.colHeaderHeight;
        for (int r = block.row1; r <= block.row2; ++r) {
            const double h = geo.rowHeight(r);
            if (h <= 0)
                continue;
            drawHeaderCell(QRectF(0, y, L.rowHeaderWidth, h), QString::number(r + 1));
            y += h;
        }
    }

    // Moves the origin past the headers so the sheet painter draws the block from (0, 0); the
    // frame below therefore starts at negative coordinates so that it takes in the headers as
    // well.
    p.translate(L.rowHeaderWidth, L.colHeaderHeight);
    PaintOptions opt;
    opt.gridLines = wb_.sheetSetting(sheet_, m::PrintGrid).toBool();
    opt.colour = colour;
    opt.ownerDraw = ownerDraw_;
    cells.paint(p, block, opt);
    if (wb_.sheetSetting(sheet_, m::PrintBorder).toBool()) {
        p.setPen(QPen(Qt::black, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(-L.rowHeaderWidth, -L.colHeaderHeight, L.rowHeaderWidth + cellsW,
                          L.colHeaderHeight + cellsH));
    }
    p.restore();

    // Page header and footer, unscaled, inside the top and bottom margins.
    HeaderContext ctx{index + 1, pageCount(), sheet.name(), date_, time_};
    // Each line's left, centre and right parts share one rectangle with different alignments. The
    // header grows down from its baseline, while the footer grows up so that its last line sits on
    // the baseline: three lines of spacing 12 at baseline 800 go at 776, 788 and 800. The
    // rectangle starts one ascent above y, so the text's baseline falls on y.
    auto drawBand = [&](const std::string &text, double baseline, bool growUp) {
        if (text.empty())
            return;
        const auto lines = expandHeaderFooter(text, ctx);
        p.setFont(headerFont);
        p.setPen(Qt::black);
        QFontMetricsF fm(headerFont, p.device());
        const double lh = fm.lineSpacing();
        const double left = L.printable.x, width = L.printable.w;
        for (size_t i = 0; i < lines.size(); ++i) {
            const double y = growUp ? baseline - double(lines.size() - 1 - i) * lh : baseline + double(i) * lh;
            const QRectF r(left, y - fm.ascent(), width, lh);
            p.drawText(r, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(lines[i].left));
            p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(lines[i].center));
            p.drawText(r, Qt::AlignRight | Qt::AlignTop, QString::fromStdString(lines[i].right));
        }
    };
    drawBand(wb_.sheetSetting(sheet_, m::PrintHeader).toString(), L.headerBaseline, false);
    drawBand(wb_.sheetSetting(sheet_, m::PrintFooter).toString(), L.footerBaseline, true);
}

bool printSheet(const Workbook &wb, int sheet, QPagedPaintDevice &device, QString *error, int fromPage,
                int toPage, const std::function<void(PagePainter &)> &prepare)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (!wb.validSheet(sheet))
        return fail(QStringLiteral("Нет такого листа"));
    const bool landscape = wb.sheetSetting(sheet, m::PrintOrientation).toInt() == 2;
    // The paper of the device decides the layout.
    const QPageLayout pl = device.pageLayout();
    // The layout code expects portrait paper and swaps it itself for landscape, so the device's
    // size is turned upright here; a size that is not positive falls back to A4.
    const QSizeF paperPt = pl.pageSize().size(QPageSize::Point);
    PaperSize paper{paperPt.width(), paperPt.height()};
    if (paper.widthPt <= 0 || paper.heightPt <= 0)
        paper = PaperSize::a4();
    if (paper.widthPt > paper.heightPt)
        std::swap(paper.widthPt, paper.heightPt);
    device.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // With no device margins, the painter's origin is the paper's corner, which paintPage
    // requires; the sheet's own margins are applied through the layout instead.
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);

    PagePainter pages(wb, sheet, paper);
    // prepare runs before anything is painted, so it can set the clock or the owner-drawn cells
    // for every page.
    if (prepare)
        prepare(pages);
    if (pages.pageCount() == 0)
        return fail(QStringLiteral("Нечего печатать: лист пуст"));
    // Page numbers are 1-based and 0 means no limit, and the end is clamped to the page count:
    // with 5 pages, a range of 2 to 9 paints indices 1 to 4.
    const int first = fromPage > 0 ? fromPage - 1 : 0;
    const int last = toPage > 0 ? std::min(toPage, pages.pageCount()) - 1 : pages.pageCount() - 1;
    QPainter p;
    if (!p.begin(&device))
        return fail(QStringLiteral("Не удалось начать печать"));
    usePointUnits(p);
    for (int i = first; i <= last; ++i) {
        // A new page is started only between pages, because the device already has one when
        // painting begins; on failure the painter is ended before returning.
        if (i > first && !device.newPage()) {
            p.end();
            return fail(QStringLiteral("Не удалось начать новую страницу"));
        }
        pages.paintPage(p, i);
    }
    if (!p.end())
        return fail(QStringLiteral("Не удалось завершить печать"));
    return true;
}

bool writePdf(const Workbook &wb, int sheet, const QString &path, QString *error,
              const std::function<void(PagePainter &)> &prepare)
{
    // The PDF is built in memory first, so a failed print never opens the destination file.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 1200 dpi, usePointUnits maps each point to about 16.67 device units, so positions
        // given in points resolve to 1/1200 inch.
        writer.setResolution(1200);
        // printSheet reads this page size back as the paper for the layout.
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setCreator(QStringLiteral("Velmora"));
        writer.setTitle(QString::fromStdString(wb.validSheet(sheet) ? wb.sheet(sheet).name() : std::string()));
        if (!printSheet(wb, sheet, writer, error, 0, 0, prepare))
            return false;
    }
    // QSaveFile writes to a temporary file and replaces path only on commit, so a short write or a
    // failed commit leaves an existing file unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Ошибка записи в файл: ") + path;
        return false;
    }
    return true;
}

} // namespace grid::print
