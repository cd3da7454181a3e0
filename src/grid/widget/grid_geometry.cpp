/*
 * Lays out one sheet's visible columns and rows in viewport pixels and converts between pixels and
 * cells. layout() must run first: it stores the sheet, clamps the frozen counts and the first
 * scrollable column and row, sizes the header strips, and fills the section lists. Frozen sections
 * come first, then scrollable ones from leftCol_ and topRow_; hidden ones are skipped and filling
 * stops at the viewport's edge. The coordinate queries read those lists for visible cells and
 * otherwise walk widths outward from a pane edge, so their cost follows the distance to the cell.
 * The fitting helpers count the sections that fit from a start, or find the start that ends on a
 * given section.
 */
#include "grid/widget/grid_geometry.h"

#include "grid/core/text_measurer.h"
#include "grid/widget/grid_units.h"

#include <algorithm>

namespace grid::widget {

namespace {
// Columns or rows summed beyond this distance from the viewport are clamped:
// a position that far out is never drawn.
constexpr int kFarPixels = 1 << 22;
// Pixels added to the digits' width in each row header column.
constexpr int kHeaderDigitPadding = 10;
// Narrowest row header column, used when only a few digits are needed.
constexpr int kMinRowHeaderWidth = 34;
} // namespace

int GridGeometry::colWidthPxRaw(double chars) const
{
    // The width in digit characters of the default font is converted to points, then to pixels at
    // the horizontal resolution.
    return units::pointsToPixels(columnWidthToPoints(chars, m_.digitWidthPt), m_.dpiX);
}

int GridGeometry::colWidthPx(int c) const
{
    // Out-of-range and hidden columns are zero wide, which is how every loop below skips them.
    if (c < 0 || c >= sh_->colCount() || sh_->columnHidden(c))
        return 0;
    return std::max(0, colWidthPxRaw(sh_->columnWidth(c)));
}

int GridGeometry::rowHeightPx(int r) const
{
    if (r < 0 || r >= sh_->rowCount() || sh_->rowHidden(r))
        return 0;
    return std::max(0, units::pointsToPixels(sh_->rowHeight(r), m_.dpiY));
}

void GridGeometry::layout(const Sheet &sh, const ViewMetrics &m, QSize viewport, int leftCol, int topRow)
{
    sh_ = &sh;
    m_ = m;
    viewport_ = viewport;
    cols_.clear();
    rows_.clear();
    // The frozen counts from the sheet are clamped to the sheet's size.
    frozenCols_ = std::clamp(int(sh.setting(member::FrozenCols).toInt()), 0, sh.colCount());
    frozenRows_ = std::clamp(int(sh.setting(member::FrozenRows).toInt()), 0, sh.rowCount());
    // The first scrollable column can't lie inside the frozen pane. With 2 frozen columns out of
    // 10, a request for 0 becomes 2 and a request for 15 becomes 9.
    leftCol_ = std::clamp(leftCol, frozenCols_, std::max(frozenCols_, sh.colCount() - 1));
    topRow_ = std::clamp(topRow, frozenRows_, std::max(frozenRows_, sh.rowCount() - 1));

    const int defaultRowPx = units::pointsToPixels(sh.defaultRowHeight(), m_.dpiY);
    // Header strips span 0 to 255 rows or columns, and zero when hidden. Each header row is one
    // default row high, at least 1 pixel.
    headerRows_ = sh.setting(member::ColHeadersVisible).toBool()
                      ? std::clamp(int(sh.setting(member::ColHeaderRows).toInt()), 0, 255) : 0;
    headerCols_ = sh.setting(member::RowHeadersVisible).toBool()
                      ? std::clamp(int(sh.setting(member::RowHeaderCols).toInt()), 0, 255) : 0;
    headerHeight_ = headerRows_ * std::max(defaultRowPx, 1);
    // Row header columns are as wide as the largest row number needs.
    const int digits = int(std::to_string(std::max(1, sh.rowCount())).size());
    const int digitPx = units::pointsToPixels(m_.digitWidthPt, m_.dpiX);
    // With a 7-pixel digit, 1048576 rows need 7 digits, so each header column is 7*7+10 = 59
    // pixels wide. With 100 rows the sum is 31, which is raised to 34.
    headerWidth_ = headerCols_ * std::max(kMinRowHeaderWidth, digits * digitPx + kHeaderDigitPadding);

    int x = headerWidth_;
    // Sections are added until the running edge reaches the viewport's width, so the last one may
    // be only partly visible.
    for (int c = 0; c < frozenCols_ && x < viewport.width(); ++c)
        if (int w = colWidthPx(c); w > 0) {
            cols_.push_back({c, x, w});
            x += w;
        }
    // Counts the frozen sections actually laid out. This is fewer than frozenCols_ when some
    // frozen columns are hidden or the viewport is too narrow.
    frozenColSections_ = int(cols_.size());
    frozenRight_ = x;
    for (int c = leftCol_; c < sh.colCount() && x < viewport.width(); ++c)
        if (int w = colWidthPx(c); w > 0) {
            cols_.push_back({c, x, w});
            x += w;
        }

    int y = headerHeight_;
    for (int r = 0; r < frozenRows_ && y < viewport.height(); ++r)
        if (int h = rowHeightPx(r); h > 0) {
            rows_.push_back({r, y, h});
            y += h;
        }
    frozenRowSections_ = int(rows_.size());
    frozenBottom_ = y;
    for (int r = topRow_; r < sh.rowCount() && y < viewport.height(); ++r)
        if (int h = rowHeightPx(r); h > 0) {
            rows_.push_back({r, y, h});
            y += h;
        }
}

int GridGeometry::colX(int c) const
{
    if (!sh_)
        return 0;
    int x;
    // A frozen column's edge is summed from the header strip's right edge.
    if (c < frozenCols_) {
        x = headerWidth_;
        for (int i = 0; i < c && x < kFarPixels; ++i)
            x += colWidthPx(i);
    } else if (c >= leftCol_) {
        x = frozenRight_;
        for (int i = leftCol_; i < c && x < kFarPixels; ++i)
            x += colWidthPx(i);
    } else {
        // Columns scrolled away between the frozen pane and leftCol_ lie left of frozenRight_,
        // behind the frozen columns, so their edge is walked backwards.
        x = frozenRight_;
        for (int i = c; i < leftCol_ && x > -kFarPixels; ++i)
            x -= colWidthPx(i);
    }
    return x;
}

int GridGeometry::rowY(int r) const
{
    if (!sh_)
        return 0;
    // Visible rows are looked up first: that is every call made while painting.
    if (int i = visibleRowIndex(r); i >= 0)
        return rows_[size_t(i)].pos;
    int y;
    // Rows outside the visible list are walked in the same three cases as colX, stopping
    // kFarPixels out to bound the work.
    if (r < frozenRows_) {
        y = headerHeight_;
        for (int i = 0; i < r && y < kFarPixels; ++i)
            y += rowHeightPx(i);
    } else if (r >= topRow_) {
        y = frozenBottom_;
        for (int i = topRow_; i < r && y < kFarPixels; ++i)
            y += rowHeightPx(i);
    } else {
        y = frozenBottom_;
        for (int i = r; i < topRow_ && y > -kFarPixels; ++i)
            y -= rowHeightPx(i);
    }
    return y;
}

QRect GridGeometry::areaRect(const Rect &a) const
{
    int x1 = colX(a.col1);
    // A single column reuses x1 instead of a second walk.
    int x2 = a.col2 == a.col1 ? x1 + colWidthPx(a.col1) : colX(a.col2) + colWidthPx(a.col2);
    int y1 = rowY(a.row1);
    int y2 = a.row2 == a.row1 ? y1 + rowHeightPx(a.row1) : rowY(a.row2) + rowHeightPx(a.row2);
    // QRect corners are inclusive, hence the -1: x1 at 100 with width 64 gives a right edge of
    // 163.
    return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

int GridGeometry::colAt(int x) const
{
    // Negative coordinates are outside and give -2; the header strip gives -1.
    if (x < headerWidth_)
        return x >= 0 ? -1 : -2;
    // A linear scan of the visible sections. A point past the last section gives -2.
    for (const Section &s : cols_)
        if (x >= s.pos && x < s.end())
            return s.index;
    return -2;
}

int GridGeometry::rowAt(int y) const
{
    if (y < headerHeight_)
        return y >= 0 ? -1 : -2;
    for (const Section &s : rows_)
        if (y >= s.pos && y < s.end())
            return s.index;
    return -2;
}

int GridGeometry::visibleColIndex(int c) const
{
    for (size_t i = 0; i < cols_.size(); ++i)
        if (cols_[i].index == c)
            return int(i);
    return -1;
}

int GridGeometry::visibleRowIndex(int r) const
{
    // Rows are sorted within each pane; search both panes.
    auto find = [&](size_t from, size_t to) -> int {
        auto it = std::lower_bound(rows_.begin() + long(from), rows_.begin() + long(to), r,
                                   [](const Section &s, int v) { return s.index < v; });
        // lower_bound finds the first section not below r. It counts only on an exact index match,
        // so a hidden or off-screen row gives -1.
        return it != rows_.begin() + long(to) && it->index == r ? int(it - rows_.begin()) : -1;
    };
    int i = find(0, size_t(frozenRowSections_));
    return i >= 0 ? i : find(size_t(frozenRowSections_), rows_.size());
}

int GridGeometry::colsFitting(int first, int extent) const
{
    // Counting starts at the frozen pane's right edge, so extent is a viewport coordinate.
    int n = 0, x = frozenRight_;
    for (int c = first; c < sh_->colCount(); ++c) {
        int w = colWidthPx(c);
        if (w == 0)
            continue;
        // The first visible column counts even when it is wider than the room, which is why the
        // result is at least one; hidden columns add nothing. With frozenRight 50, extent 300 and
        // widths of 100 each, the edge goes to 150 and 250, the third would reach 350, so 2 is
        // returned.
        if (x + w > extent && n > 0)
            break;
        x += w;
        ++n;
    }
    return std::max(n, 1);
}

int GridGeometry::rowsFitting(int first, int extent) const
{
    // Same as colsFitting, for rows, starting at the frozen pane's bottom edge.
    int n = 0, y = frozenBottom_;
    for (int r = first; r < sh_->rowCount(); ++r) {
        int h = rowHeightPx(r);
        if (h == 0)
            continue;
        if (y + h > extent && n > 0)
            break;
        y += h;
        ++n;
    }
    return std::max(n, 1);
}

int GridGeometry::leftColEndingAt(int last) const
{
    int room = viewport_.width() - frozenRight_;
    int c = last;
    int used = colWidthPx(c);
    // Walks left from last while the previous column still fits. With room 250 and widths of 100,
    // column 5 alone uses 100 and adding 4 gives 200; adding 3 would give 300, so 4 is returned.
    while (c > frozenCols_) {
        int w = colWidthPx(c - 1);
        if (used + w > room)
            break;
        used += w;
        --c;
    }
    // The result is never a frozen column.
    return std::max(c, frozenCols_);
}

int GridGeometry::topRowEndingAt(int last) const
{
    // Same as leftColEndingAt, for rows below the frozen pane.
    int room = viewport_.height() - frozenBottom_;
    int r = last;
    int used = rowHeightPx(r);
    while (r > frozenRows_) {
        int h = rowHeightPx(r - 1);
        if (used + h > room)
            break;
        used += h;
        --r;
    }
    return std::max(r, frozenRows_);
}

} // namespace grid::widget
