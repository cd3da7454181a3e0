#pragma once
// Painting and printing of a sheet's pages: the page painter draws one page
// (cells, headers, border, page header and footer) on any paint device in
// points; the printer, the PDF writer and the preview all use it.

#include "grid/print/pagination.h"
#include "grid/print/sheet_painter.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QPainter;
class QPagedPaintDevice;

namespace grid {
class Workbook;
}

namespace grid::print {

class PagePainter {
public:
    // The layout follows the sheet's print settings on `paper` (portrait).
    PagePainter(const Workbook &wb, int sheet, const PaperSize &paper = PaperSize::a4());

    const Layout &layout() const { return layout_; }
    int pageCount() const { return int(layout_.pages.size()); }

    // Date and time put into header and footer texts (&D, &T); the clock of
    // the machine when not set.
    void setClock(std::string date, std::string time);

    // Who draws the owner-drawn cells; without one they show their text only.
    void setOwnerDraw(OwnerDraw draw) { ownerDraw_ = std::move(draw); }

    // Paints page `index` (0-based). The painter's unit must be one point with
    // the origin at the paper's top-left corner (see beginPointPainter).
    void paintPage(QPainter &p, int index) const;

private:
    const Workbook &wb_;
    int sheet_;
    Layout layout_;
    std::string date_, time_;
    OwnerDraw ownerDraw_;
    // Fonts and laid-out texts, kept from page to page.
    std::shared_ptr<render::TextCache> texts_;
};

// Scales a painter on `device` so that one unit is one point.
void usePointUnits(QPainter &p);

// Prints every page (or pages [from, to], 1-based, 0 for all) on a printer or
// PDF writer, one sheet of paper per page. False with a message when the
// device cannot be painted on or the sheet has nothing to print.
bool printSheet(const Workbook &wb, int sheet, QPagedPaintDevice &device, QString *error = nullptr,
                int fromPage = 0, int toPage = 0,
                const std::function<void(PagePainter &)> &prepare = nullptr);

// Writes the sheet's pages into a PDF file (atomically: a failed write leaves
// an existing file as it was).
bool writePdf(const Workbook &wb, int sheet, const QString &path, QString *error = nullptr,
              const std::function<void(PagePainter &)> &prepare = nullptr);

} // namespace grid::print
