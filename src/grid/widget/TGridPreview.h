#pragma once
// The page preview control: shows the printed pages of a grid's addressed
// sheet, painted by the same page painter that prints, so what it shows is
// what comes out of the printer.
//
// Members (the preview's own dispatch ids):
//   6  GridWindow   the grid's window handle (grid member -515)
//   11 ZoomPercent  used in zoom mode 2
//   12 ZoomMode     0 whole page, 1 normal size, 2 percentage, 3 page width,
//                   4 page height, 5 several pages
//   17 PagesAcross, 18 PagesDown   used in zoom mode 5
//   22 PageShown    1-based

#include "grid/core/dispatch.h"

#include "grid/print/sheet_painter.h"

#include <QAbstractScrollArea>

#include <functional>
#include <memory>

namespace grid {
class GridControl;
}
namespace grid::print {
class PagePainter;
}

namespace grid::widget {

class TGridPreview : public QAbstractScrollArea, public Dispatch {
    Q_OBJECT
public:
    enum ZoomModes { WholePage = 0, NormalSize = 1, Percentage = 2, PageWidth = 3, PageHeight = 4,
                     MultiplePages = 5 };
    static constexpr MemberId GridWindow = 6;
    static constexpr MemberId ZoomPercent = 11;
    static constexpr MemberId ZoomMode = 12;
    static constexpr MemberId PagesAcross = 17;
    static constexpr MemberId PagesDown = 18;
    static constexpr MemberId PageShown = 22;

    explicit TGridPreview(QWidget *parent = nullptr);
    ~TGridPreview() override;

    // nullptr: shows nothing. `ownerDraw` draws the owner-drawn cells.
    void setGrid(GridControl *grid, print::OwnerDraw ownerDraw = {});
    GridControl *grid() const { return grid_; }
    int pageCount() const;
    // Takes the grid's current content and settings: repaginates and repaints.
    void refresh();

    int zoomMode() const { return zoomMode_; }
    void setZoomMode(int mode);
    int zoomPercent() const { return zoomPercent_; }
    void setZoomPercent(int percent);
    int pageShown() const { return pageShown_; }
    void setPageShown(int page);
    int pagesAcross() const { return across_; }
    int pagesDown() const { return down_; }
    void setPagesAcross(int n);
    void setPagesDown(int n);

    // Dispatch
    Variant getProperty(MemberId id, std::span<const Variant> index = {}) override;
    void setProperty(MemberId id, const Variant &value, std::span<const Variant> index = {}) override;
    Variant invoke(MemberId id, std::span<Variant> args = {}) override;

    // Screen pixels per page point at the current zoom.
    double pixelsPerPoint() const;

signals:
    void pageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void relayout();
    QSizeF pagePixels() const;

    GridControl *grid_ = nullptr;
    int64_t handle_ = 0;
    std::unique_ptr<print::PagePainter> pages_;
    print::OwnerDraw ownerDraw_;
    int zoomMode_ = WholePage;
    int zoomPercent_ = 100;
    int pageShown_ = 1;
    int across_ = 2, down_ = 1;
};

} // namespace grid::widget
