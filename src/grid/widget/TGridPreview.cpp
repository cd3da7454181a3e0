/*
 * Shows the printed pages of a grid's addressed sheet. refresh() builds a print::PagePainter for
 * that sheet, relayout() sets the scroll ranges from the page size at the current zoom, and
 * paintEvent() draws one page, or an across-by-down block of pages starting at pageShown_, as
 * white sheets with shadows. Keys and the wheel turn pages; getProperty()/setProperty() expose the
 * zoom and page state to the dispatch layer. relayout() and paintEvent() each derive the content
 * size from pagePixels() the same way, so a change to one must be made in both.
 */
#include "grid/widget/TGridPreview.h"

#include "grid/core/grid_control.h"
#include "grid/print/page_painter.h"
#include "grid/widget/TGridControl.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace grid::widget {

namespace {

// Outer margin and inner spacing alike: n pages across take n page widths plus (n + 1) gaps.
constexpr int kGap = 16;   // pixels around and between pages

} // namespace

TGridPreview::TGridPreview(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Просмотр страниц"));
}

TGridPreview::~TGridPreview() = default;

void TGridPreview::setGrid(GridControl *grid, print::OwnerDraw ownerDraw)
{
    // The grid is only pointed to, not owned; the owner-draw callback is handed on to each
    // PagePainter that refresh() builds.
    grid_ = grid;
    ownerDraw_ = std::move(ownerDraw);
    refresh();
}

void TGridPreview::refresh()
{
    // Dropped first, so a null grid or an invalid addressed sheet leaves no painter and
    // pageCount() returns 0.
    pages_.reset();
    if (grid_ && grid_->workbook().validSheet(grid_->addressedSheet()))
        pages_ = std::make_unique<print::PagePainter>(grid_->workbook(), grid_->addressedSheet());
    if (pages_)
        pages_->setOwnerDraw(ownerDraw_);
    // Keeps the shown page in range after the page count shrinks: page 5 of a printout now 3 pages
    // long becomes 3, and with no pages it becomes 1.
    if (pageShown_ > pageCount())
        pageShown_ = std::max(1, pageCount());
    relayout();
}

int TGridPreview::pageCount() const { return pages_ ? pages_->pageCount() : 0; }

void TGridPreview::setZoomMode(int mode)
{
    if (mode < WholePage || mode > MultiplePages)
        return;
    // Seeds the percentage from the scale in force, computed before zoomMode_ changes because
    // pixelsPerPoint() reads the old mode. At 96 dpi and 1.0 pixel per point this gives 1.0 * 72 /
    // 96 * 100 = 75.
    if (mode == Percentage && zoomMode_ != Percentage)
        zoomPercent_ = int(std::lround(pixelsPerPoint() * 72.0 / logicalDpiX() * 100));
    zoomMode_ = mode;
    relayout();
}

void TGridPreview::setZoomPercent(int percent)
{
    // Stored as given; pixelsPerPoint() limits it to 5..1000 only when scaling.
    zoomPercent_ = percent;
    relayout();
}

void TGridPreview::setPageShown(int page)
{
    // Refused pages and the page already shown emit no pageChanged.
    if (page < 1 || page > std::max(1, pageCount()) || page == pageShown_)
        return;
    pageShown_ = page;
    relayout();
    emit pageChanged(page);
}

void TGridPreview::setPagesAcross(int n)
{
    across_ = std::clamp(n, 1, 20);
    relayout();
}

void TGridPreview::setPagesDown(int n)
{
    down_ = std::clamp(n, 1, 20);
    relayout();
}

QSizeF TGridPreview::pagePixels() const
{
    // With no painter the blank page takes A4 proportions.
    const print::PaperSize paper = pages_ ? pages_->layout().paper : print::PaperSize::a4();
    const double ppp = pixelsPerPoint();
    return {paper.widthPt * ppp, paper.heightPt * ppp};
}

double TGridPreview::pixelsPerPoint() const
{
    // Pixels per point of the screen, 96 / 72 = 1.333 at 96 dpi; the available area excludes the
    // two outer gaps and is never below 50 pixels.
    const double screen = logicalDpiX() / 72.0;
    const print::PaperSize paper = pages_ ? pages_->layout().paper : print::PaperSize::a4();
    const double availW = std::max(50.0, double(viewport()->width() - 2 * kGap));
    const double availH = std::max(50.0, double(viewport()->height() - 2 * kGap));
    switch (zoomMode_) {
    case NormalSize: return screen;
    case Percentage: return screen * std::clamp(zoomPercent_, 5, 1000) / 100.0;
    case PageWidth: return availW / paper.widthPt;
    case PageHeight: return availH / paper.heightPt;
    case MultiplePages: {
        // The inner gaps come off before dividing: 800 pixels wide, two pages of 595 points gives
        // (768 - 16) / 1190 = 0.632.
        const double w = (availW - (across_ - 1) * kGap) / (across_ * paper.widthPt);
        const double h = (availH - (down_ - 1) * kGap) / (down_ * paper.heightPt);
        return std::max(0.01, std::min(w, h));
    }
    // WholePage: the smaller of the two fits, so the whole page shows.
    default: return std::min(availW / paper.widthPt, availH / paper.heightPt);
    }
}

void TGridPreview::relayout()
{
    const QSizeF page = pagePixels();
    const int cols = zoomMode_ == MultiplePages ? across_ : 1;
    const int rows = zoomMode_ == MultiplePages ? down_ : 1;
    // Scroll ranges are the content beyond the viewport, 0 when it fits.
    const int contentW = int(cols * page.width() + (cols + 1) * kGap);
    const int contentH = int(rows * page.height() + (rows + 1) * kGap);
    horizontalScrollBar()->setRange(0, std::max(0, contentW - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, contentH - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    viewport()->update();
    // Assistive technology reads where in the printout the view is.
    const QString where = pageCount() > 0 ? QStringLiteral("Страница %1 из %2").arg(pageShown_).arg(pageCount())
                                          : QStringLiteral("Нет страниц");
    if (accessibleDescription() != where)
        setAccessibleDescription(where);
}

void TGridPreview::keyPressEvent(QKeyEvent *event)
{
    // Page Up / Page Down turn the pages once the view is scrolled to its
    // edge (or cannot scroll); Ctrl+Home and Ctrl+End go to the first and
    // last page.
    QScrollBar *v = verticalScrollBar();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageDown:
        // Page Down at the bottom moves to the next page and then scrolls to its top; the value is
        // set after setPageShown() because relayout() may reset the range.
        if (v->value() >= v->maximum() && pageShown_ < pageCount()) {
            setPageShown(pageShown_ + 1);
            v->setValue(0);
            return;
        }
        break;
    case Qt::Key_PageUp:
        if (v->value() <= v->minimum() && pageShown_ > 1) {
            setPageShown(pageShown_ - 1);
            // Going back lands on the bottom of the previous page, continuing the upward reading.
            v->setValue(v->maximum());
            return;
        }
        break;
    case Qt::Key_Home:
        if (ctrl) {
            setPageShown(1);
            return;
        }
        break;
    case Qt::Key_End:
        if (ctrl) {
            setPageShown(std::max(1, pageCount()));
            return;
        }
        break;
    default: break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TGridPreview::resizeEvent(QResizeEvent *event)
{
    // The base class runs first so the viewport has its new size before relayout() reads it.
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void TGridPreview::wheelEvent(QWheelEvent *event)
{
    // Without a vertical scroll range the wheel turns the pages.
    if (verticalScrollBar()->maximum() == 0 && pageCount() > 0) {
        // A negative delta, the wheel turned toward the user, goes forward; pageCount() > 0 keeps
        // the clamp's upper bound at least 1.
        const int step = event->angleDelta().y() < 0 ? 1 : -1;
        setPageShown(std::clamp(pageShown_ + step, 1, pageCount()));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void TGridPreview::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QSizeF page = pagePixels();
    const double ppp = pixelsPerPoint();
    const int cols = zoomMode_ == MultiplePages ? across_ : 1;
    const int rows = zoomMode_ == MultiplePages ? down_ : 1;
    const int contentW = int(cols * page.width() + (cols + 1) * kGap);
    const int contentH = int(rows * page.height() + (rows + 1) * kGap);
    // Centre the pages when they are smaller than the view.
    const double ox = contentW < viewport()->width() ? (viewport()->width() - contentW) / 2.0
                                                     : -horizontalScrollBar()->value();
    const double oy = contentH < viewport()->height() ? (viewport()->height() - contentH) / 2.0
                                                      : -verticalScrollBar()->value();
    // At least one page is drawn, so an empty printout still shows a blank sheet.
    const int count = std::max(1, pageCount());
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            // Pages fill the block row by row from pageShown_: page 3 shown, 2 across, row 1
            // column 0 gives index 4, the fifth page.
            const int index = pageShown_ - 1 + row * cols + col;
            if (index >= count)
                break;
            const QRectF r(ox + kGap + col * (page.width() + kGap), oy + kGap + row * (page.height() + kGap),
                           page.width(), page.height());
            p.fillRect(r.translated(4, 4), QColor(0, 0, 0, 90));   // shadow
            p.fillRect(r, Qt::white);
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            // Placeholder sheets past the last page stay blank.
            if (pages_ && index < pageCount()) {
                p.save();
                p.setClipRect(r);
                // Translated, then scaled, so paintPage() draws in points from the page's top left
                // corner.
                p.translate(r.topLeft());
                p.scale(ppp, ppp);
                pages_->paintPage(p, index);
                p.restore();
            }
        }
    }
}

Variant TGridPreview::getProperty(MemberId id, std::span<const Variant>)
{
    switch (id) {
    case GridWindow: return Variant(handle_);
    case ZoomPercent:
        // Outside Percentage mode this reports the effective scale, derived as in setZoomMode().
        return zoomMode_ == Percentage ? Variant(zoomPercent_)
                                       : Variant(int(std::lround(pixelsPerPoint() * 72.0 / logicalDpiX() * 100)));
    case ZoomMode: return Variant(zoomMode_);
    case PagesAcross: return Variant(across_);
    case PagesDown: return Variant(down_);
    case PageShown: return Variant(pageShown_);
    default: throw DispatchError("Свойство " + std::to_string(id) + " не поддерживается просмотром");
    }
}

void TGridPreview::setProperty(MemberId id, const Variant &value, std::span<const Variant>)
{
    switch (id) {
    case GridWindow: {
        handle_ = value.toInt();
        // An unknown handle clears the preview, but the handle stays stored and is returned by
        // getProperty().
        TGridControl *control = TGridControl::fromWindowHandle(handle_);
        setGrid(control ? &control->engine() : nullptr, control ? control->printOwnerDraw() : print::OwnerDraw());
        return;
    }
    case ZoomPercent: setZoomPercent(int(value.toInt())); return;
    case ZoomMode: setZoomMode(int(value.toInt())); return;
    case PagesAcross: setPagesAcross(int(value.toInt())); return;
    case PagesDown: setPagesDown(int(value.toInt())); return;
    case PageShown: setPageShown(int(value.toInt())); return;
    default: throw DispatchError("Свойство " + std::to_string(id) + " не поддерживается просмотром");
    }
}

Variant TGridPreview::invoke(MemberId id, std::span<Variant>)
{
    // The preview has no methods; every call throws.
    throw DispatchError("Метод " + std::to_string(id) + " не поддерживается просмотром");
}

} // namespace grid::widget
