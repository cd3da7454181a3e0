#pragma once
// Where the cells of one sheet stand in the grid's viewport: the visible
// columns and rows (hidden ones skipped, frozen ones first), the header
// strips, and the conversions between viewport pixels and cells. Every paint
// and mouse handler goes through these helpers instead of doing its own
// arithmetic. Work grows with what is visible, not with the sheet.

#include "grid/core/sheet.h"

#include <QRect>
#include <QSize>

#include <vector>

namespace grid::widget {

// One visible column or row: its index and its place in viewport pixels.
struct Section {
    int index;
    int pos;
    int size;
    int end() const { return pos + size; }
};

struct ViewMetrics {
    double dpiX = 96, dpiY = 96;
    double digitWidthPt = 5.25;   // digit width of the default font, points
    bool operator==(const ViewMetrics &) const = default;
};

class GridGeometry {
public:
    // Lays `sh` out in a viewport of `viewport` pixels. leftCol/topRow are the
    // first scrollable (non-frozen) column and row shown.
    void layout(const Sheet &sh, const ViewMetrics &m, QSize viewport, int leftCol, int topRow);

    int colWidthPx(int c) const;    // 0 when hidden
    int rowHeightPx(int r) const;
    int colWidthPxRaw(double chars) const;

    // Viewport coordinate of the left (top) edge of a column (row), also for
    // ones outside the viewport; far-away ones are clamped well outside.
    int colX(int c) const;
    int rowY(int r) const;
    // Rectangle of a block of cells in viewport pixels (may reach outside).
    QRect areaRect(const Rect &a) const;
    QRect cellRect(int c, int r) const { return areaRect(Rect::cell(c, r)); }

    // The column (row) under a viewport coordinate: -1 over the header
    // strip, -2 past the last column (row) or outside.
    int colAt(int x) const;
    int rowAt(int y) const;
    // The section index in cols()/rows() for a column (row), -1 when not visible.
    int visibleColIndex(int c) const;
    int visibleRowIndex(int r) const;

    const std::vector<Section> &cols() const { return cols_; }
    const std::vector<Section> &rows() const { return rows_; }
    int frozenColCount() const { return frozenCols_; }
    int frozenRowCount() const { return frozenRows_; }
    // Number of leading entries of cols()/rows() that belong to frozen panes.
    int frozenColSections() const { return frozenColSections_; }
    int frozenRowSections() const { return frozenRowSections_; }
    int cellsLeft() const { return headerWidth_; }
    int cellsTop() const { return headerHeight_; }
    int headerWidth() const { return headerWidth_; }
    int headerHeight() const { return headerHeight_; }
    int headerColCount() const { return headerCols_; }
    int headerRowCount() const { return headerRows_; }
    int frozenRight() const { return frozenRight_; }    // x where scrollable columns start
    int frozenBottom() const { return frozenBottom_; }
    int leftCol() const { return leftCol_; }
    int topRow() const { return topRow_; }
    // Right (bottom) edge of the last visible column (row) inside the viewport.
    int cellsRight() const { return cols_.empty() ? frozenRight_ : cols_.back().end(); }
    int cellsBottom() const { return rows_.empty() ? frozenBottom_ : rows_.back().end(); }
    QSize viewport() const { return viewport_; }
    const ViewMetrics &metrics() const { return m_; }
    const Sheet *sheet() const { return sh_; }

    // Scrollable columns (rows) that fit a viewport ending at `extent`
    // counting from `first` (at least one).
    int colsFitting(int first, int extent) const;
    int rowsFitting(int first, int extent) const;
    // The first scrollable column (row) that shows `last` as the last one
    // fully visible.
    int leftColEndingAt(int last) const;
    int topRowEndingAt(int last) const;

private:
    const Sheet *sh_ = nullptr;
    ViewMetrics m_;
    QSize viewport_;
    std::vector<Section> cols_, rows_;
    int leftCol_ = 0, topRow_ = 0;
    int frozenCols_ = 0, frozenRows_ = 0;
    int frozenColSections_ = 0, frozenRowSections_ = 0;
    int headerWidth_ = 0, headerHeight_ = 0;
    int headerCols_ = 0, headerRows_ = 0;
    int frozenRight_ = 0, frozenBottom_ = 0;
};

} // namespace grid::widget
