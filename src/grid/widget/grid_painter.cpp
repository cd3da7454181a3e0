/*
 * Paints one sheet of the grid inside a dirty rectangle. Order: gray for the area outside the
 * panes, each visible pane, the selection, the frozen-pane lines, and the headers on top. The
 * geometry's sections are split into up to four panes, frozen and scrolled columns by frozen and
 * scrolled rows. Each pane is trimmed to the dirty rectangle and drawn by a short-lived
 * PanePainter. PanePainter first gathers the pane's cells, looks and merges into flat row-major
 * arrays, then paints layer by layer so that later layers cover earlier ones. Looks, shown texts
 * and text runs come from the shared LookCache.
 */
#include "grid/widget/grid_painter.h"
#include "grid/widget/type_painter.h"

#include "grid/core/cell_format.h"
#include "grid/core/cell_type_traits.h"
#include "grid/render/borders.h"
#include "grid/render/cell_rules.h"
#include "grid/render/cell_text.h"
#include "grid/widget/grid_units.h"

#include <QFontMetrics>
#include <QRegion>

#include <climits>
#include <cmath>

#include <algorithm>

namespace grid::widget {

namespace {

const QColor kGridLineColor(218, 220, 224);
const QColor kHeaderBack(240, 240, 240);
const QColor kHeaderSelectedBack(211, 227, 253);
const QColor kHeaderLine(196, 199, 204);
const QColor kHeaderText(60, 60, 60);
const QColor kSelectionFill(33, 100, 200, 40);
const QColor kActiveFrame(26, 115, 232);
const QColor kFrozenLine(120, 120, 120);
const QColor kNoteMark(220, 0, 0);
// How many columns a text may cross to run into the pane from outside it.
constexpr int kMaxOverflowColumns = 1024;

// The visible panes: frozen and scrollable columns by frozen and scrollable
// rows, each a contiguous run of sections.
struct Pane {
    int c0, c1, r0, r1;   // section ranges [c0, c1), [r0, r1)
    // Inclusive pixel rectangle from the first section's start to the last section's last pixel.
    QRect clip;
};

// Returns up to four panes: frozen rows first, then scrolled rows, each split into frozen and
// scrolled columns. An empty range, such as no frozen sections, is dropped. The frozen sections
// sit first in g.cols() and g.rows().
std::vector<Pane> panesOf(const GridGeometry &g)
{
    const int fc = g.frozenColSections(), nc = int(g.cols().size());
    const int fr = g.frozenRowSections(), nr = int(g.rows().size());
    std::vector<Pane> out;
    for (auto [r0, r1] : {std::pair{0, fr}, std::pair{fr, nr}})
        for (auto [c0, c1] : {std::pair{0, fc}, std::pair{fc, nc}}) {
            if (r0 >= r1 || c0 >= c1)
                continue;
            const Section &a = g.cols()[size_t(c0)], &b = g.cols()[size_t(c1 - 1)];
            const Section &ra = g.rows()[size_t(r0)], &rb = g.rows()[size_t(r1 - 1)];
            // QRect(QPoint, QPoint) is inclusive at both corners, hence end() - 1.
            out.push_back({c0, c1, r0, r1, QRect(QPoint(a.pos, ra.pos), QPoint(b.end() - 1, rb.end() - 1))});
        }
    return out;
}

// One PanePainter is built per pane for each paint and lives only for paint(). Its vectors are
// scratch space for that pane, and it holds references to everything it reads.
class PanePainter {
public:
    PanePainter(QPainter &p, const Workbook &wb, int s, const GridGeometry &g, LookCache &looks,
                const PaintOptions &opt, const Pane &pane)
        : p_(p), wb_(wb), s_(s), sh_(wb.sheet(s)), g_(g), looks_(looks), opt_(opt), pane_(pane)
    {
    }

    void paint()
    {
        // Saving and restoring around the pane clip means the next pane starts again from the
        // dirty clip. The layers run in this order because each one paints over the last: merges
        // cover the grid lines inside them, and borders cover everything.
        p_.save();
        p_.setClipRect(pane_.clip, Qt::IntersectClip);
        collect();
        paintBackgrounds();
        paintGridLines();
        paintMerges();
        paintTexts();
        paintBorders();
        p_.restore();
    }

private:
    const Section &col(int i) const { return g_.cols()[size_t(i)]; }
    const Section &row(int i) const { return g_.rows()[size_t(i)]; }
    int nc() const { return pane_.c1 - pane_.c0; }
    int nr() const { return pane_.r1 - pane_.r0; }
    // Index into the row-major arrays: slot row ri, slot column ci, nc() slots per row.
    size_t at(int ri, int ci) const { return size_t(ri) * size_t(nc()) + size_t(ci); }

    // Cell records and looks of every visible cell of the pane.
    void collect()
    {
        // Sections are visible columns only, so the index range can include hidden ones. colSlot_
        // maps a column's offset from cFirst to its pane slot, or -1 when the column is not shown.
        // Pane columns 3, 4 and 7 give {0, 1, -1, -1, 2}.
        const int cFirst = col(pane_.c0).index, cLast = col(pane_.c1 - 1).index;
        const int rFirst = row(pane_.r0).index, rLast = row(pane_.r1 - 1).index;
        colSlot_.assign(size_t(cLast - cFirst + 1), -1);
        for (int i = 0; i < nc(); ++i)
            colSlot_[size_t(col(pane_.c0 + i).index - cFirst)] = i;
        cells_.assign(size_t(nr()) * size_t(nc()), nullptr);
        int ri = 0;
        // ri only moves forward, so rows are matched in one sweep as r grows. A cell in a row or
        // column that is not shown is dropped.
        sh_.forEachCell(Rect{cFirst, rFirst, cLast, rLast}, [&](int c, int r, const Cell &cell) {
            while (ri < nr() && row(pane_.r0 + ri).index < r)
                ++ri;
            if (ri >= nr() || row(pane_.r0 + ri).index != r)
                return;
            int ci = colSlot_[size_t(c - cFirst)];
            if (ci >= 0)
                cells_[at(ri, ci)] = &cell;
        });
        // A look is resolved for every slot, empty ones included, from the cell, row, column and
        // sheet styles. A missing cell passes style 0.
        const StyleId ss = sh_.sheetStyle();
        std::vector<StyleId> colStyles(static_cast<size_t>(nc()));
        for (int i = 0; i < nc(); ++i)
            colStyles[size_t(i)] = sh_.columnStyle(col(pane_.c0 + i).index);
        looks_v_.assign(cells_.size(), nullptr);
        for (int i = 0; i < nr(); ++i) {
            StyleId rs = sh_.rowStyle(row(pane_.r0 + i).index);
            for (int j = 0; j < nc(); ++j) {
                const Cell *cell = cells_[at(i, j)];
                looks_v_[at(i, j)] = &looks_.look(wb_, cell ? cell->style() : 0, rs, colStyles[size_t(j)], ss);
            }
        }
        // Merged areas reaching into the pane, and which visible cells they cover.
        merges_ = sh_.merges().overlapping(Rect{cFirst, rFirst, cLast, rLast});
        // Every visible slot a merge covers is marked, its top-left slot included. The per-cell
        // passes then skip these slots, and paintMerges draws each area once.
        inMerge_.assign(cells_.size(), false);
        for (const Rect &m : merges_)
            for (int i = 0; i < nr(); ++i) {
                int r = row(pane_.r0 + i).index;
                if (r < m.row1 || r > m.row2)
                    continue;
                for (int j = 0; j < nc(); ++j) {
                    int c = col(pane_.c0 + j).index;
                    if (c >= m.col1 && c <= m.col2)
                        inMerge_[at(i, j)] = true;
                }
            }
        // backOf uses this colour only when it is valid, and then only for locked looks.
        lockedColor_ = units::toQColor(sh_.setting(member::LockedColor).toInt());
    }

    QColor backOf(const CellLook &l, int r) const
    {
        if (lockedColor_.isValid() && l.locked)
            return lockedColor_;
        // Otherwise the sheet's row colouring chooses, given the row, whether the look sets a back
        // colour, and that colour.
        return rowColours_.back(r, l.backSet, l.back);
    }
    QColor foreOf(const CellLook &l, int r) const { return rowColours_.fore(r, l.fontSpec.color, l.fore); }

    void paintBackgrounds()
    {
        // White covers the whole pane first, so only cells with another colour need a fill. Merged
        // slots are skipped here and filled whole below.
        p_.fillRect(pane_.clip, Qt::white);
        for (int i = 0; i < nr(); ++i) {
            const Section &rs = row(pane_.r0 + i);
            for (int j = 0; j < nc(); ++j) {
                if (inMerge_[at(i, j)])
                    continue;
                QColor b = backOf(*looks_v_[at(i, j)], rs.index);
                if (b != Qt::white) {
                    const Section &cs = col(pane_.c0 + j);
                    p_.fillRect(QRect(cs.pos, rs.pos, cs.size, rs.size), b);
                }
            }
        }
        // A merged area's background reaches its outer lines, as a cell's does.
        for (const Rect &m : merges_) {
            // A merge's look comes from its top-left cell. areaRect spans the whole merge, even
            // beyond the pane, and the pane clip cuts it.
            const QColor b = backOf(looks_.look(wb_, s_, m.col1, m.row1), m.row1);
            if (b != Qt::white)
                p_.fillRect(g_.areaRect(m), b);
        }
    }

    void paintGridLines()
    {
        // GridLines1 controls the horizontal lines and GridLines2 the vertical ones.
        const bool horiz = sh_.setting(member::GridLines1).toBool();
        const bool vert = sh_.setting(member::GridLines2).toBool();
        if (!horiz && !vert)
            return;
        // One-pixel rectangles: the pixels a one-pixel pen draws, at the
        // cost of a fill instead of a line's rasterisation.
        const QRect &c = pane_.clip;
        if (horiz)
            for (int i = pane_.r0; i < pane_.r1; ++i)
                p_.fillRect(QRect(c.left(), row(i).end() - 1, c.width(), 1), kGridLineColor);
        if (vert)
            for (int j = pane_.c0; j < pane_.c1; ++j)
                p_.fillRect(QRect(col(j).end() - 1, c.top(), 1, c.height()), kGridLineColor);
    }

    void paintMerges()
    {
        for (const Rect &m : merges_) {
            // area leaves out the last pixel column and row, where the outer grid lines lie.
            // Filling it hides the inner lines but keeps the outer ones.
            const QRect r = g_.areaRect(m), area = r.adjusted(0, 0, -1, -1);
            const CellLook &l = looks_.look(wb_, s_, m.col1, m.row1);
            // The interior lines of the area vanish; its outer grid lines stay.
            p_.fillRect(area, backOf(l, m.row1));
            drawContent(m.col1, m.row1, area, l, area, sh_.cell(m.col1, m.row1));
            // Each side's border comes from a corner cell: entries 0 and 2 from the top-left look,
            // 1 from the top-right and 3 from the bottom-left.
            drawBorders(r, l, looks_.look(wb_, s_, m.col2, m.row1), looks_.look(wb_, s_, m.col1, m.row2));
        }
    }

    // Text of a cell in `area`, clipped to `clip` (wider when it overflows).
    // `slot`: the cell's column in the pane (-1 for merged areas and cells
    // outside the pane), whose cut texts are drawn together (cutTexts_).
    void drawContent(int c, int r, const QRect &area, const CellLook &l, const QRect &clip, const Cell *cell,
                     QString text = QString(), int slot = -1)
    {
        // Owner-drawn cells are handed to the callback with a rect one pixel larger, which
        // includes the grid lines, clipped to the pane. The callback may change the pen, so the
        // cached pen is dropped. Drawing then goes on, so a note mark and text can still follow.
        if (l.cellType == celltype::OwnerDrawn && opt_.ownerDraw) {
            p_.save();
            p_.setClipRect(area.adjusted(0, 0, 1, 1).intersected(pane_.clip));
            opt_.ownerDraw(c, r, p_, area.adjusted(0, 0, 1, 1), l.ownerDrawKind);
            p_.restore();
            penSet_ = false;
        }
        // A six-pixel triangle in the top-right corner marks a cell with a note. It is drawn even
        // for the cell under the editor.
        if (noteMarks_)
            if (const CellExtras *ex = sh_.extras(c, r); ex && !ex->note.empty()) {
                QPolygon tri;
                tri << QPoint(area.right() - 6, area.top()) << QPoint(area.right(), area.top())
                    << QPoint(area.right(), area.top() + 6);
                p_.setPen(Qt::NoPen);
                p_.setBrush(kNoteMark);
                p_.drawPolygon(tri);
                p_.setBrush(Qt::NoBrush);
                penSet_ = false;
            }
        // The cell under the editor gets no typed parts and no text; its background and note mark
        // are already drawn.
        if (c == opt_.editCol && r == opt_.editRow)
            return;
        // paintTypedCell may draw the whole cell (Done, which ends here) or only part of it, after
        // which the text still follows. Either way the pen may have changed.
        if (TypePaint tp = paintTypedCell(p_, {wb_, s_, c, r, area, l, foreOf(l, r), typeButtonsShown(wb_, s_, c, r),
                                                  c == opt_.pressedCol && r == opt_.pressedRow});
            tp != TypePaint::None) {
            penSet_ = false;
            if (tp == TypePaint::Done)
                return;
        }
        // A null text means the shown text comes from the cache. The empty, non-null text that
        // paintTexts passes for empty cells stops at the next check.
        if (text.isNull()) {
            if (!cell)
                return;
            text = looks_.shownText(wb_, s_, c, r, *cell, l);
        }
        if (text.isEmpty())
            return;
        const QColor fore = foreOf(l, r);
        const bool number = cell && render::showsNumber(cell->kind(), l.cellType);
        const render::TextFlow flow = l.flow();
        // Rotated or wrapped text goes through the general drawer. A single line is placed first,
        // to find out whether it fits its clip.
        if (flow.orientation != 0 || flow.wordWrap) {
            usePen(fore);
            render::drawCellText(p_, looks_.texts(), *l.font, flow, area, clip, pane_.clip, std::move(text), number, 1.0);
            return;
        }
        const std::optional<render::PlacedLine> line =
            render::placeLine(looks_.texts(), *l.font, flow, area, clip, std::move(text), number, 1.0);
        if (!line)
            return;
        if (!line->clipped) {
            usePen(fore);
            line->run->draw(p_, *l.font, line->x, line->y);
            return;
        }
        // A text cut at its cell whose ink stays within the cell's rows is
        // drawn later with the other cut texts of its column, under one clip
        // of the column: a clip of its own per cell costs Qt's raster engine
        // far more than the glyphs.
        if (slot >= 0 && clip == area && line->inkWithin(area.top(), area.bottom())) {
            // keep stores only the glyphs between the cell's left and right edges, measured from
            // the run's start. A part with no glyphs is not queued.
            const render::TextRun &run = *line->run;
            const render::GlyphParts::Part part =
                cutGlyphs_.keep(run, area.left() - line->x, area.right() - line->x);
            // The queued point lies on the baseline: the line's y plus the run's ascent.
            if (part.count > 0)
                cutTexts_[size_t(slot)].push_back({part, QPointF(line->x, line->y + run.ascent), fore});
            return;
        }
        usePen(fore);
        // Otherwise the line is cut at its own clip, narrowed to the pane.
        render::drawCutLine(p_, *l.font, *line, clip.intersected(pane_.clip));
    }

    void usePen(const QColor &fore)
    {
        // setPen is skipped when the painter already holds this colour. Every step that may change
        // the pen elsewhere clears penSet_.
        if (!penSet_ || pen_ != fore) {
            p_.setPen(fore);
            pen_ = fore;
            penSet_ = true;
        }
    }

    // The texts cut at their cells, column by column, each column under one
    // clip: its cells' columns of pixels over the pane (the texts' ink stays
    // within their rows, so the clip cuts them where their cells' would).
    void paintCutTexts()
    {
        for (int j = 0; j < nc(); ++j) {
            std::vector<CutText> &texts = cutTexts_[size_t(j)];
            if (texts.empty())
                continue;
            const Section &cs = col(pane_.c0 + j);
            p_.save();
            // cs.size - 1 leaves out the column's grid-line pixel. The clip spans the pane's full
            // height, because each queued text's ink stays within its row.
            p_.setClipRect(QRect(cs.pos, pane_.clip.top(), cs.size - 1, pane_.clip.height()).intersected(pane_.clip));
            for (const CutText &t : texts) {
                usePen(t.fore);
                cutGlyphs_.draw(p_, t.glyphs, t.at);
            }
            p_.restore();
            penSet_ = false;   // the restore took the pen back
            texts.clear();
        }
        // Parts are drawn through cutGlyphs_, so it is cleared only after every column is done.
        cutGlyphs_.clear();
    }

    bool emptyAt(int i, int j) const
    {
        // Merged slots never count as empty, so overflowing text stops at a merge.
        if (inMerge_[at(i, j)])
            return false;
        const Cell *c = cells_[at(i, j)];
        return !c || c->kind() == ValueKind::Empty;
    }

    void paintTexts()
    {
        // One list of cut texts per pane column; drawContent fills the lists and paintCutTexts
        // empties them.
        cutTexts_.assign(size_t(nc()), {});
        const bool overflow = wb_.setting(member::CellOverflow).toBool();
        noteMarks_ = wb_.setting(member::NoteIndicator).toInt() != 2;
        for (int i = 0; i < nr(); ++i) {
            const Section &rs = row(pane_.r0 + i);
            for (int j = 0; j < nc(); ++j) {
                const Cell *cell = cells_[at(i, j)];
                // Merged slots belong to paintMerges. A slot with no cell is skipped unless its
                // cell type paints something even without a cell.
                if (inMerge_[at(i, j)] || (!cell && !typePaintsEmptyCell(looks_v_[at(i, j)]->cellType)))
                    continue;
                const CellLook &l = *looks_v_[at(i, j)];
                const Section &cs = col(pane_.c0 + j);
                QRect area(cs.pos, rs.pos, cs.size - 1, rs.size - 1);
                if (!cell || cell->kind() == ValueKind::Empty) {
                    // An empty cell still gets drawContent, with empty non-null text, when it has
                    // extras, is owner-drawn or has a type that paints. This draws its mark or
                    // typed parts, and the empty text stops any text drawing.
                    if ((cell && cell->hasExtras()) || l.cellType == celltype::OwnerDrawn ||
                        typePaintsEmptyCell(l.cellType))
                        drawContent(cs.index, rs.index, area, l, area, cell, QString(""), j);
                    continue;
                }
                QRect clip = area;
                QString text = looks_.shownText(wb_, s_, cs.index, rs.index, *cell, l);
                // The clip is widened only when overflow is on, the value and look allow running
                // into neighbours, and at least one adjacent slot is empty. The text is measured
                // to size the clip.
                if (overflow && render::runsIntoNeighbours(cell->kind(), l.cellType, l.wordWrap, l.orientation) &&
                    ((j + 1 < nc() && emptyAt(i, j + 1)) || (j > 0 && emptyAt(i, j - 1))))
                    clip = overflowClip(i, j, area, l, rs.index, looks_.textRun(l, text).width);
                drawContent(cs.index, rs.index, area, l, clip, cell, text, j);
            }
        }
        // Cut texts are drawn before overflow from outside the pane, which then paints over them.
        paintCutTexts();
        if (overflow)
            paintOverflowFromOutside();
    }

    // A text whose cell lies outside the pane (scrolled off, under the frozen
    // columns, or beyond the right edge) still runs into the pane's empty
    // cells, placed as if the columns in between were laid out beside it.
    void paintOverflowFromOutside()
    {
        if (nc() == 0)
            return;
        // frozenPane means this pane holds only frozen columns.
        const bool frozenPane = g_.frozenColSections() > 0 && pane_.c1 <= g_.frozenColSections();
        // From the right into the frozen columns only while the scrolled part
        // starts right after them.
        const bool rightAdjacent = !frozenPane || g_.leftCol() == g_.frozenColCount();
        for (int i = 0; i < nr(); ++i) {
            // Only an empty first slot can take text from the left, and only an empty last slot
            // from the right.
            if (emptyAt(i, 0))
                overflowFromOutside(i, true);
            if (rightAdjacent && emptyAt(i, nc() - 1))
                overflowFromOutside(i, false);
        }
    }

    void overflowFromOutside(int i, bool fromLeft)
    {
        const Section &rs = row(pane_.r0 + i);
        const RowEntry *re = sh_.rows().find(rs.index);
        if (!re || re->cells.empty())
            return;
        const Section &edge = col(pane_.c0 + (fromLeft ? 0 : nc() - 1));
        const Cell *src = nullptr;
        if (fromLeft) {
            // lowerBound gives the first stored cell at or past the given column. Walking down
            // from it finds the nearest non-empty cell left of the pane; walking up from edge+1
            // finds the nearest one right of it.
            for (size_t k = re->lowerBound(edge.index); k-- > 0 && !src;)
                if (re->cells[k].kind() != ValueKind::Empty)
                    src = &re->cells[k];
        } else {
            for (size_t k = re->lowerBound(edge.index + 1); k < re->cells.size() && !src; ++k)
                if (re->cells[k].kind() != ValueKind::Empty)
                    src = &re->cells[k];
        }
        // Only text values run into the pane from outside.
        if (!src || src->kind() != ValueKind::Text)
            return;
        const int c = src->col(), r = rs.index;
        const CellLook &l = looks_.look(wb_, s_, c, r);
        // hAlign 0 (left) or 2 (centred) runs right into the pane from the left; 1 (right) or 2
        // runs left from the right. These meanings match the x computed below.
        const bool runs = fromLeft ? (l.hAlign == 0 || l.hAlign == 2) : (l.hAlign == 1 || l.hAlign == 2);
        if (!runs || !render::runsIntoNeighbours(src->kind(), l.cellType, l.wordWrap, l.orientation))
            return;
        const int lo = fromLeft ? c : edge.index, hi = fromLeft ? edge.index : c;
        // A merge anywhere between the source and the pane's edge column, in this row, blocks the
        // text.
        if (!sh_.merges().overlapping(Rect{lo, r, hi, r}).empty())
            return;
        // A source column with no width shows nothing.
        const int srcW = g_.colWidthPx(c);
        if (srcW <= 0)
            return;
        const QString text = looks_.shownText(wb_, s_, c, r, *src, l);
        const int width = looks_.textRun(l, text).width;
        // Width of the (empty) columns between the cell and the pane; beyond
        // the text's own width nothing can reach the pane.
        // (Bounded: a run of thousands of hidden columns is not walked.)
        int gap = 0, k = lo + 1;
        // Adds up the widths of the columns strictly between source and edge. With widths 50 and
        // 60 between them, the gap is 110: a text 140 wide reaches on, while one 100 wide stops at
        // 110 > 100 and returns. Hitting the column cap first leaves k < hi and also returns.
        for (; k < hi && gap <= width && k - lo < kMaxOverflowColumns; ++k)
            gap += g_.colWidthPx(k);
        if (gap > width || k < hi)
            return;
        // The source cell is placed as if the columns in between sat beside the pane: left of
        // edge.pos by the gap plus its own width, or right of edge.end().
        const int srcLeft = fromLeft ? edge.pos - gap - srcW : edge.end() + gap;
        const QRect area(srcLeft, rs.pos, srcW - 1, rs.size - 1);
        const QRect box = area.adjusted(render::kCellPadX, render::kCellPadY, -render::kCellPadX, -render::kCellPadY);
        // x is where the text starts: right-aligned (1) ends at the padded box's right, centred
        // (2) shares the spare width, and anything else starts at the box's left.
        const int x = l.hAlign == 1 ? box.right() + 1 - width
                      : l.hAlign == 2 ? box.left() + (box.width() - width) / 2 : box.left();
        const QColor back = backOf(l, r);
        int left = edge.pos, right = edge.end() - 1;
        if (fromLeft) {
            // Text that ends before the pane's edge has nothing to show.
            if (x + width <= edge.pos)
                return;
            // The clip grows across following empty slots while the text still reaches past
            // `right`. Each crossed grid line is covered with the source's background. If the edge
            // column ends at x 99 and the text at 150, the line at 99 is filled and right moves to
            // the next column's last pixel.
            for (int j = 0; j + 1 < nc() && right < x + width && emptyAt(i, j + 1); ++j) {
                p_.fillRect(QRect(right, rs.pos, 1, rs.size - 1), back);
                right = col(pane_.c0 + j + 1).end() - 1;
            }
        } else {
            if (x >= edge.end())
                return;
            for (int j = nc() - 1; j > 0 && left > x && emptyAt(i, j - 1); --j) {
                p_.fillRect(QRect(left - 1, rs.pos, 1, rs.size - 1), back);
                left = col(pane_.c0 + j - 1).pos;
            }
        }
        // The clip ends one pixel short of the row's bottom, so the row's grid line stays.
        drawContent(c, r, area, l, QRect(QPoint(left, rs.pos), QPoint(right, rs.pos + rs.size - 2)), src, text);
    }

    // Widens the clip of a text that does not fit into the empty neighbours
    // on the side(s) its alignment lets it run to, and hides the grid lines
    // it runs across.
    QRect overflowClip(int i, int j, const QRect &area, const CellLook &l, int r, int textWidth)
    {
        const QColor back = backOf(l, r);
        // The shared helper asks for the pixel span of the neighbour k slots away (negative k to
        // the left). It gets nothing at the pane's edge or at a non-empty slot, and it calls back
        // with each grid-line x to hide.
        return render::overflowClip(
            area, l.hAlign, textWidth, 1.0,
            [&](int k) -> std::optional<std::pair<int, int>> {
                const int n = j + k;
                if (n < 0 || n >= nc() || !emptyAt(i, n))
                    return std::nullopt;
                return std::pair{col(pane_.c0 + n).pos, col(pane_.c0 + n).end()};
            },
            [&](int x) { p_.fillRect(QRect(x, area.top(), 1, area.height()), back); });
    }

    // `r` is the full cell; the lines between two cells are drawn once.
    void drawBorders(const QRect &r, const CellLook &tl, const CellLook &tr, const CellLook &bl)
    {
        render::drawCellBorders(p_, r, tl.border[0], tr.border[1], tl.border[2], bl.border[3], pane_.clip, 1.0);
        // drawCellBorders changes the pen, so the cached pen is dropped.
        penSet_ = false;
    }

    void paintBorders()
    {
        for (int i = 0; i < nr(); ++i) {
            const Section &rs = row(pane_.r0 + i);
            for (int j = 0; j < nc(); ++j) {
                if (inMerge_[at(i, j)])
                    continue;
                const CellLook &l = *looks_v_[at(i, j)];
                // A cell with a zero style on all four sides has no border to draw.
                if (!(l.border[0].style | l.border[1].style | l.border[2].style | l.border[3].style))
                    continue;
                const Section &cs = col(pane_.c0 + j);
                // A plain cell's look supplies all four sides.
                drawBorders(QRect(cs.pos, rs.pos, cs.size, rs.size), l, l, l);
            }
        }
    }

    QPainter &p_;
    const Workbook &wb_;
    int s_;
    const Sheet &sh_;
    const GridGeometry &g_;
    LookCache &looks_;
    const PaintOptions &opt_;
    const Pane &pane_;
    std::vector<int> colSlot_;
    // Row-major by pane slot, nullptr where no cell is stored; looks_v_ and inMerge_ share this
    // layout.
    std::vector<const Cell *> cells_;
    // Pointers into the LookCache, one per slot, including slots without a cell.
    std::vector<const CellLook *> looks_v_;
    std::vector<bool> inMerge_;
    std::vector<Rect> merges_;
    // Texts cut at their cells, by column of the pane, drawn after the others.
    struct CutText {
        render::GlyphParts::Part glyphs;   // those that show in the cell
        QPointF at;                        // the start of the baseline
        QColor fore;
    };
    std::vector<std::vector<CutText>> cutTexts_;
    render::GlyphParts cutGlyphs_;
    QColor lockedColor_;
    // Built from sh_, which is declared earlier and is therefore initialised first.
    render::RowColours rowColours_{sh_};
    bool noteMarks_ = true;
    // What the painter holds now, to skip redundant state changes.
    QColor pen_;
    bool penSet_ = false;
};

// Rectangle of the part of block `b` that shows in a pane, or empty.
QRect blockInPane(const GridGeometry &g, const Pane &pane, Rect b, const Sheet &sh)
{
    // Whole-column or whole-row blocks are widened to the sheet's extent before sections are
    // matched.
    if (b.allColumns())
        b.col1 = 0, b.col2 = sh.colCount() - 1;
    if (b.allRows())
        b.row1 = 0, b.row2 = sh.rowCount() - 1;
    // Takes the union of the pixel spans of this pane's sections whose sheet index lies in the
    // block. With no match, x1 stays above x2 and the result is empty. Since only shown sections
    // count, a block spanning hidden columns still maps to one rectangle.
    int x1 = INT_MAX, x2 = INT_MIN, y1 = INT_MAX, y2 = INT_MIN;
    for (int j = pane.c0; j < pane.c1; ++j) {
        const Section &s = g.cols()[size_t(j)];
        if (s.index >= b.col1 && s.index <= b.col2)
            x1 = std::min(x1, s.pos), x2 = std::max(x2, s.end());
    }
    for (int i = pane.r0; i < pane.r1; ++i) {
        const Section &s = g.rows()[size_t(i)];
        if (s.index >= b.row1 && s.index <= b.row2)
            y1 = std::min(y1, s.pos), y2 = std::max(y2, s.end());
    }
    if (x1 > x2 || y1 > y2)
        return {};
    return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

void paintSelection(QPainter &p, const GridGeometry &g, const std::vector<Pane> &panes, const Sheet &sh,
                    const PaintOptions &opt)
{
    // The active cell widens to its merge, so the frame and the untinted hole cover the whole
    // merged area.
    Rect active = Rect::cell(sh.activeCol(), sh.activeRow());
    if (auto m = sh.merges().find(active.col1, active.row1))
        active = *m;
    // A selection that is exactly the active cell gets only the frame, with no tint.
    const bool single = sh.selection().size() == 1 && sh.selection().front() == active;
    for (const Pane &pane : panes) {
        p.save();
        p.setClipRect(pane.clip);
        QRect a = blockInPane(g, pane, active, sh);
        if (!single) {
            // The active cell stays untinted inside the selection.
            QRegion tint;
            for (const Rect &b : sh.selection())
                tint += blockInPane(g, pane, b, sh);
            // The subtraction can split the tint into several rectangles, and each is filled.
            tint -= a;
            for (const QRect &r : tint)
                p.fillRect(r, kSelectionFill);
        }
        if (!a.isEmpty()) {
            // The two-pixel pen is drawn around the rectangle shrunk by one. It uses the active
            // colour when the grid has focus and grey otherwise.
            QPen pen(opt.focused ? kActiveFrame : QColor(150, 150, 150), 2);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(a.adjusted(0, 0, -1, -1));
        }
        p.restore();
    }
}

void paintHeaders(QPainter &p, const GridGeometry &g, const Sheet &sh, LookCache &looks, const QRect &dirty)
{
    // Headers use a fixed 9-point Arial; the header font's metrics come from the cache.
    QFont f("Arial");
    f.setPointSizeF(9);
    p.setFont(f);
    const render::CellFont &font = looks.headerFont(p.font());
    const qreal lineHeight = font.fm->ascent() + font.fm->descent();
    const int colContent = int(sh.setting(member::ColHeaderContent).toInt());
    const int rowContent = int(sh.setting(member::RowHeaderContent).toInt());
    const int labelRow = int(sh.setting(member::ColHeaderLabelRow).toInt());
    const int labelCol = int(sh.setting(member::RowHeaderLabelCol).toInt());
    auto colSelected = [&](int c) {
        for (const Rect &b : sh.selection())
            if (b.allColumns() || (c >= b.col1 && c <= b.col2))
                return true;
        return false;
    };
    auto rowSelected = [&](int r) {
        for (const Rect &b : sh.selection())
            if (b.allRows() || (r >= b.row1 && r <= b.row2))
                return true;
        return false;
    };
    auto cellBox = [&](const QRect &r, bool selected, const QString &text) {
        // Boxes outside the dirty rectangle are skipped entirely.
        if (!r.intersects(dirty))
            return;
        p.fillRect(r, selected ? kHeaderSelectedBack : kHeaderBack);
        p.setPen(kHeaderLine);
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        if (!text.isEmpty()) {
            p.setPen(kHeaderText);
            const QRect box = r.adjusted(2, 0, -2, 0);
            const render::TextRun &run = looks.texts().run(font, text);
            // The fast path draws cached glyphs directly. Texts that are not simple runs, or that
            // do not fit the box, go through drawText, which cuts them at the box.
            if (!run.fast() || run.width > box.width() || lineHeight > box.height()) {
                p.drawText(box, Qt::AlignCenter, text);   // cut at the box, or not a simple text
                return;
            }
            // Centred in the box as Qt centres a line.
            const QPointF at(box.left() + (box.width() - run.advance) / 2,
                             box.top() + (box.height() - lineHeight) / 2 + run.ascent);
            run.drawGlyphs(p, at);
        }
    };
    if (g.headerHeight() > 0) {
        // The header height is shared equally among header rows, and only the label row, clamped
        // to 1..rows, shows labels. With 3 header rows and a label row of 5, the third row gets
        // them.
        const int rowsN = std::max(1, g.headerRowCount());
        const int h = g.headerHeight() / rowsN;
        for (int k = 0; k < rowsN; ++k) {
            const int y = k * h;
            const bool label = k + 1 == std::clamp(labelRow, 1, rowsN);
            for (const Section &s : g.cols())
                cellBox(QRect(s.pos, y, s.size, h), colSelected(s.index),
                        label ? headerLabel(s.index, colContent) : QString());
        }
    }
    if (g.headerWidth() > 0) {
        const int colsN = std::max(1, g.headerColCount());
        const int w = g.headerWidth() / colsN;
        for (int k = 0; k < colsN; ++k) {
            const int x = k * w;
            const bool label = k + 1 == std::clamp(labelCol, 1, colsN);
            for (const Section &s : g.rows())
                cellBox(QRect(x, s.pos, w, s.size), rowSelected(s.index),
                        label ? headerLabel(s.index, rowContent) : QString());
        }
    }
    // The corner box is painted last, over the ends of both header strips.
    if (g.headerWidth() > 0 && g.headerHeight() > 0)
        cellBox(QRect(0, 0, g.headerWidth(), g.headerHeight()), false, QString());
}

} // namespace

QString headerLabel(int index0, int content)
{
    // Content 1 numbers from 1, and 2 gives the column name for the 1-based index. Any other value
    // gives no label.
    if (content == 1)
        return QString::number(index0 + 1);
    if (content == 2)
        return QString::fromStdString(columnName(index0 + 1));
    return {};
}

void paintGrid(QPainter &p, const Workbook &wb, int s, const GridGeometry &g, LookCache &looks,
               const QRect &dirty, const PaintOptions &opt)
{
    const Sheet &sh = wb.sheet(s);
    p.save();
    p.setClipRect(dirty);
    std::vector<Pane> panes = panesOf(g);
    // The area beyond the sheet's last column and row (and under the
    // headers, which paint over it): the panes paint every pixel of theirs.
    QRegion gray(dirty);
    for (const Pane &pane : panes)
        gray -= pane.clip;
    const QColor grayColor = units::toQColor(wb.setting(member::GrayAreaColor).toInt(), QColor(128, 128, 128));
    for (const QRect &r : gray)
        p.fillRect(r, grayColor);
    for (const Pane &pane : panes) {
        if (!pane.clip.intersects(dirty))
            continue;
        // Narrow the pane to the sections inside the dirty rectangle.
        Pane part = pane;
        // Drops sections lying wholly left, right, above or below the dirty rectangle. A dirty
        // rectangle starting at x 200 drops every column ending at or before 200.
        while (part.c0 < part.c1 && g.cols()[size_t(part.c0)].end() <= dirty.left())
            ++part.c0;
        while (part.c1 > part.c0 && g.cols()[size_t(part.c1 - 1)].pos > dirty.right())
            --part.c1;
        while (part.r0 < part.r1 && g.rows()[size_t(part.r0)].end() <= dirty.top())
            ++part.r0;
        while (part.r1 > part.r0 && g.rows()[size_t(part.r1 - 1)].pos > dirty.bottom())
            --part.r1;
        if (part.c0 >= part.c1 || part.r0 >= part.r1)
            continue;
        // The full pane clip is kept and only the section ranges are narrowed; the dirty clip set
        // above still limits the pixels.
        part.clip = pane.clip;
        PanePainter(p, wb, s, g, looks, opt, part).paint();
    }
    // The selection is drawn after all panes, so its tint and frame lie over the cells of every
    // pane.
    if (opt.showSelection)
        paintSelection(p, g, panes, sh, opt);
    // Lines that mark the frozen panes.
    p.setPen(kFrozenLine);
    // A frozen line is drawn only when frozen sections are on screen, on the last pixel before
    // frozenRight or frozenBottom.
    if (g.frozenColCount() > 0 && g.frozenColSections() > 0)
        p.drawLine(g.frozenRight() - 1, g.cellsTop(), g.frozenRight() - 1, g.cellsBottom() - 1);
    if (g.frozenRowCount() > 0 && g.frozenRowSections() > 0)
        p.drawLine(g.cellsLeft(), g.frozenBottom() - 1, g.cellsRight() - 1, g.frozenBottom() - 1);
    // Headers go last, so they cover anything drawn beyond the cell area.
    paintHeaders(p, g, sh, looks, dirty);
    p.restore();
}

} // namespace grid::widget
