/*
 * Paints a block of sheet cells onto a QPainter in four passes: fills, grid lines, texts, borders,
 * each drawing over the ones before. Column and row edges are computed once in device pixels from
 * the painter's transform, and every pass finds positions through those edge tables, so hidden
 * columns and rows collapse to nothing and neighbouring cells share exact pixel edges. Styles come
 * from a StyleResolver and merged areas from the merges overlapping the block. Text layout uses
 * the cache set with setTextCache, or a local one for this call.
 */
#include "grid/print/sheet_painter.h"

#include "grid/core/member_ids.h"
#include "grid/core/resolved_style.h"
#include "grid/core/workbook.h"
#include "grid/render/borders.h"
#include "grid/render/cell_rules.h"
#include "grid/render/cell_text.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace grid::print {

namespace m = grid::member;

// Qt sizes fonts in points of the device's logical dpi, so the size is scaled by 72/dpi. Example:
// 10 pt on a 300-dpi device becomes 2.4 Qt points, which measures 10 units when a unit is a point.
// Sizes below 1 become 1; a null device or zero dpi counts as 72 and leaves the size as is.
QFont pointFont(const FontSpec &spec, const QPaintDevice *device)
{
    QFont f(QString::fromStdString(spec.name));
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72;
    f.setPointSizeF(std::max(1.0, spec.size) * 72.0 / dpi);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setStrikeOut(spec.strikeOut);
    return f;
}

SheetPainter::SheetPainter(const Workbook &wb, int sheet, const SheetGeometry &geometry)
    : wb_(wb), sheet_(sheet), geo_(geometry)
{
}

double SheetPainter::blockWidth(const Rect &b) const
{
    // Sums the inclusive columns; hidden ones add 0, and a block with col2 < col1 gives 0.
    double w = 0;
    for (int c = b.col1; c <= b.col2; ++c)
        w += geo_.colWidth(c);
    return w;
}

double SheetPainter::blockHeight(const Rect &b) const
{
    double h = 0;
    for (int r = b.row1; r <= b.row2; ++r)
        h += geo_.rowHeight(r);
    return h;
}


void SheetPainter::paint(QPainter &p, const Rect &block, const PaintOptions &opt) const
{
    if (block.empty())
        return;
    const Sheet &sheet = wb_.sheet(sheet_);
    // The block is laid out in device pixels, as the screen lays out its
    // cells: column edges fall on whole pixels, and texts and lines are drawn
    // by the code the screen uses, scaled by the device pixels per reference
    // pixel (1/96 inch).
    const QTransform points = p.combinedTransform();
    // Device pixels per point, taken from the painter's scale without its sign; a zero scale falls
    // back to 1 so the edge tables cannot collapse.
    const double ppx = std::abs(points.m11()) > 0 ? std::abs(points.m11()) : 1.0;
    const double ppy = std::abs(points.m22()) > 0 ? std::abs(points.m22()) : 1.0;
    // Device pixels per reference pixel. Example: a 600-dpi printer has 600/72 pixels per point,
    // times 72/96 gives 6.25.
    const double sx = ppx * 72.0 / 96.0, sy = ppy * 72.0 / 96.0;
    const QPointF origin = points.map(QPointF(0, 0));
    // Later drawing is in raw device pixels with only the origin kept, rounded so every cell edge
    // lands on a whole pixel.
    const QTransform pixels = QTransform::fromTranslate(std::round(origin.x()), std::round(origin.y()));

    const int nc = block.col2 - block.col1 + 1;
    const int nr = block.row2 - block.row1 + 1;
    std::vector<int> xs(size_t(nc) + 1), ys(size_t(nr) + 1);
    std::vector<int> visible;   // the block's shown columns, left to right
    std::vector<int> slot(size_t(nc), -1);
    {
        // Sizes are rounded to whole reference pixels and summed before converting, and each edge
        // is converted from the running total, so rounding does not build up over many columns.
        // Example: three 7.5 pt columns are 10 reference pixels each, giving edges at 10, 20 and
        // 30 before scaling.
        long ref = 0;
        for (int i = 0; i < nc; ++i) {
            const double w = geo_.colWidth(block.col1 + i);
            ref += std::lround(w * 96.0 / 72.0);
            xs[size_t(i) + 1] = render::devicePixels(double(ref), sx);
            // A column counts as shown when it got at least one device pixel; slot maps its block
            // index to its place in visible, or stays -1, so text overflow can step over hidden
            // columns.
            if (xs[size_t(i) + 1] > xs[size_t(i)]) {
                slot[size_t(i)] = int(visible.size());
                visible.push_back(block.col1 + i);
            }
        }
        ref = 0;
        for (int i = 0; i < nr; ++i) {
            ref += std::lround(geo_.rowHeight(block.row1 + i) * 96.0 / 72.0);
            ys[size_t(i) + 1] = render::devicePixels(double(ref), sy);
        }
    }
    // Indices are clamped to the block, one past its end included, so neighbour lookups outside
    // the block return the block's edge and never read out of range.
    auto colX = [&](int c) { return xs[size_t(std::clamp(c, block.col1, block.col2 + 1) - block.col1)]; };
    auto rowY = [&](int r) { return ys[size_t(std::clamp(r, block.row1, block.row2 + 1) - block.row1)]; };
    auto shown = [&](int c, int r) { return colX(c + 1) > colX(c) && rowY(r + 1) > rowY(r); };
    // Full rectangle of a cell or of a merged area, clipped to the block.
    auto cellRect = [&](const Rect &r) {
        // QRect corners are inclusive: the right and bottom edges end one pixel before the next
        // cell starts.
        return QRect(QPoint(colX(r.col1), rowY(r.row1)), QPoint(colX(r.col2 + 1) - 1, rowY(r.row2 + 1) - 1));
    };
    const QRect limit(0, 0, xs.back(), ys.back());
    render::TextCache ownTexts;
    // An outside cache keeps fonts and laid-out texts across pages; the local one lasts only for
    // this call.
    render::TextCache &texts = texts_ ? *texts_ : ownTexts;
    StyleResolver styles;
    auto style = [&](int c, int r) -> const ResolvedStyle & { return styles.resolve(wb_, sheet_, c, r); };
    // Only merges touching the block are kept; mergeOf scans this list on each lookup.
    const std::vector<Rect> merges = sheet.merges().overlapping(block);
    auto mergeOf = [&](int c, int r) -> const Rect * {
        for (const Rect &mr : merges)
            if (mr.contains(c, r))
                return &mr;
        return nullptr;
    };
    const render::RowColours rows(sheet);
    auto backOf = [&](const ResolvedStyle &st, int r) {
        // The row colour replaces the background only when the cell sets none; without colour
        // printing the result is made grey.
        const QColor c = rows.back(r, st.backSet, render::toQColor(st.backColor, Qt::white));
        return opt.colour ? c : toGrey(c);
    };

    p.save();
    // From here one painter unit is one device pixel; the matching restore ends the function.
    p.setWorldTransform(pixels);
    p.setClipRect(limit);

    // Fills: a white (default) background is the paper; every other colour is
    // painted, merged areas once.
    for (int r = block.row1; r <= block.row2; ++r)
        for (int c = block.col1; c <= block.col2; ++c) {
            if (!shown(c, r))
                continue;
            Rect area = Rect::cell(c, r);
            if (const Rect *mr = mergeOf(c, r)) {
                // A merged area is filled once, from its first cell inside the block (its top-left
                // may lie on another page), with the style of its real top-left cell.
                if (c != std::max(mr->col1, block.col1) || r != std::max(mr->row1, block.row1))
                    continue;
                area = *mr;
            }
            const QColor back = backOf(style(area.col1, area.row1), area.row1);
            // White is the paper and is left unpainted.
            if (back == QColor(Qt::white))
                continue;
            p.fillRect(cellRect(area), back);
        }

    // Grid lines on each cell's last column and row of pixels (and on the
    // block's first ones), left out inside merged areas.
    const int gridX = std::max(1, int(std::lround(0.5 * ppx))), gridY = std::max(1, int(std::lround(0.5 * ppy)));
    if (opt.gridLines) {
        // The block's first column and row of pixels carry its left and top lines, since each cell
        // draws only its right and bottom ones.
        p.fillRect(QRect(0, 0, gridX, limit.height()), opt.gridColor);
        p.fillRect(QRect(0, 0, limit.width(), gridY), opt.gridColor);
        for (int r = block.row1; r <= block.row2; ++r)
            for (int c = block.col1; c <= block.col2; ++c) {
                if (!shown(c, r))
                    continue;
                const Rect *mr = mergeOf(c, r);
                const int x2 = colX(c + 1), y1 = rowY(r), y2 = rowY(r + 1), x1 = colX(c);
                // Inside a merged area only its last column draws a right line and only its last
                // row a bottom line.
                if (!mr || mr->col2 == c)
                    p.fillRect(QRect(x2 - gridX, y1, gridX, y2 - y1), opt.gridColor);
                if (!mr || mr->row2 == r)
                    p.fillRect(QRect(x1, y2 - gridY, x2 - x1, gridY), opt.gridColor);
            }
    }

    // Texts. A text that does not fit flows over empty neighbours on the side
    // its alignment points to, when the workbook allows overflow.
    const bool overflow = wb_.setting(m::CellOverflow).toBool();
    auto emptyAt = [&](int c, int r) {
        // A neighbour can take overflowing text only when it holds no value and is in no merged
        // area.
        return wb_.value(sheet_, c, r).kind == ValueKind::Empty && !mergeOf(c, r);
    };
    for (int r = block.row1; r <= block.row2; ++r)
        for (int c = block.col1; c <= block.col2; ++c) {
            if (!shown(c, r))
                continue;
            const Cell *cell = sheet.cell(c, r);
            const ResolvedStyle &st = style(c, r);
            const int type = st.cellType;
            // A cell with no stored data is skipped unless its type paints something when empty or
            // it is owner drawn.
            if (!cell && !render::typePaintsEmptyCell(type) && type != celltype::OwnerDrawn)
                continue;
            Rect area = Rect::cell(c, r);
            if (const Rect *mr = mergeOf(c, r)) {
                // Merged text is drawn only from the area's top-left cell, so when that cell lies
                // before the block the text does not appear on this page.
                if (c != mr->col1 || r != mr->row1)
                    continue;
                area = *mr;
            }
            const QRect full = cellRect(area);
            // The last pixel row and column are left out, where the grid lines lie.
            const QRect inner = full.adjusted(0, 0, -1, -1);
            if (type == celltype::OwnerDrawn && opt.ownerDraw) {
                p.save();
                p.setClipRect(full, Qt::IntersectClip);
                // The callback paints clipped to the cell; typed and text painting below still run
                // over its output.
                opt.ownerDraw(c, r, p, full, st.ownerDrawKind);
                p.restore();
            }
            // Fonts are sized by device pixels per point so text measures in the same pixels as
            // the edges.
            const render::CellFont &font = texts.font(st.fontSpec, ppy, p.device());
            const render::TextFlow flow{st.hAlign, st.vAlign, st.wordWrap, st.ellipsis, st.orientation};
            QColor fore = rows.fore(r, st.fontSpec.color, render::toQColor(int64_t(st.fontSpec.color), Qt::black));
            if (!opt.colour)
                fore = toGrey(fore);
            render::TypeCell typed{wb_, sheet_, c, r, inner, font, flow, type, st.editRules, fore};
            typed.scale = sx;
            typed.colour = opt.colour;
            // When the cell type painted the whole content, no text follows.
            if (render::paintTypedCell(p, typed) == render::TypePaint::Done)
                continue;
            const std::string text = cell ? wb_.displayText(sheet_, c, r) : std::string();
            if (text.empty())
                continue;
            const QString qtext = QString::fromStdString(text);
            const ValueKind kind = cell->kind();
            QRect clip = inner;
            const bool isMerged = area.col1 != area.col2 || area.row1 != area.row2;
            // Overflow is only for unmerged cells whose content runsIntoNeighbours accepts.
            if (overflow && !isMerged && render::runsIntoNeighbours(kind, type, st.wordWrap, st.orientation)) {
                const QColor back = backOf(st, r);
                const int at = slot[size_t(c - block.col1)];
                // The first callback gives the pixel span of the visible column k steps away, or
                // nothing past the block's visible columns or at a neighbour that is not empty.
                // The second callback paints over a grid line at x with this cell's background
                // when grid lines print.
                clip = render::overflowClip(
                    inner, st.hAlign, texts.run(font, qtext).width, sx,
                    [&](int k) -> std::optional<std::pair<int, int>> {
                        const int n = at + k;
                        if (n < 0 || n >= int(visible.size()) || !emptyAt(visible[size_t(n)], r))
                            return std::nullopt;
                        return std::pair{colX(visible[size_t(n)]), colX(visible[size_t(n)] + 1)};
                    },
                    [&](int x) {
                        if (opt.gridLines)
                            p.fillRect(QRect(x - gridX + 1, inner.top(), gridX, inner.height() + 1 - gridY), back);
                    });
            }
            p.setPen(fore);
            // limit keeps any clipped text inside the block.
            render::drawCellText(p, texts, font, flow, inner, clip, limit, qtext, render::showsNumber(kind, type), sx);
        }

    // Borders: each cell draws its own lines (merged areas as one), the right
    // and bottom ones on its last pixels, the left and top ones on its
    // neighbours'. At the block's edges a line that the neighbour outside
    // the block sets shows too.
    auto side = [&](int c, int r, int i) { return style(c, r).border[i]; };
    // Border pens use one factor for both axes, the smaller of the two.
    const double scale = std::min(sx, sy);
    for (int r = block.row1; r <= block.row2; ++r)
        for (int c = block.col1; c <= block.col2; ++c) {
            if (!shown(c, r))
                continue;
            Rect area = Rect::cell(c, r);
            if (const Rect *mr = mergeOf(c, r)) {
                if (c != std::max(mr->col1, block.col1) || r != std::max(mr->row1, block.row1))
                    continue;
                area = *mr;
            }
            BorderLine left = side(area.col1, area.row1, 0), right = side(area.col2, area.row1, 1);
            BorderLine top = side(area.col1, area.row1, 2), bottom = side(area.col1, area.row2, 3);
            // At the block's edge a side the cell leaves empty takes the facing side of the
            // neighbour outside the block, e.g. the right line of the column before; at the
            // sheet's edges there is no neighbour to ask.
            if (left.style == 0 && area.col1 <= block.col1 && area.col1 > 0)
                left = side(area.col1 - 1, r, 1);
            if (right.style == 0 && area.col2 >= block.col2 && area.col2 < sheet.colCount() - 1)
                right = side(area.col2 + 1, r, 0);
            if (top.style == 0 && area.row1 <= block.row1 && area.row1 > 0)
                top = side(c, area.row1 - 1, 3);
            if (bottom.style == 0 && area.row2 >= block.row2 && area.row2 < sheet.rowCount() - 1)
                bottom = side(c, area.row2 + 1, 2);
            // No side has a style, so nothing is drawn.
            if (!(left.style | right.style | top.style | bottom.style))
                continue;
            render::drawCellBorders(p, cellRect(area), left, right, top, bottom, limit, scale, opt.colour);
        }
    p.restore();
}

} // namespace grid::print
