// The grid's mouse: selecting cells, headers and the whole sheet, resizing
// and fitting columns and rows, dragging cells, columns and rows, typed cells'
// boxes and buttons, the wheel. The drag states are in grid_mouse.h.
#include "grid/widget/TGridControl.h"
#include "grid/widget/type_editors.h"

#include "grid/core/cell_format.h"
#include "grid/widget/grid_units.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace grid::widget {

namespace {

constexpr int kEdgeGrip = 3;        // pixels either side of a header edge that resize
constexpr int kMinSectionPx = 2;
constexpr int kWheelRows = 3;

} // namespace

// The boundary nearest to a point of the header strip: the column (row)
// before which a dragged span would land; one past the last visible one at
// the far end.
int TGridControl::dropGap(bool columns, const QPoint &pos) const
{
    const GridGeometry &g = geom_;
    const int v = columns ? pos.x() : pos.y();
    const auto &secs = columns ? g.cols() : g.rows();
    // With no visible sections there is no gap, so -1 is returned.
    if (secs.empty())
        return -1;
    // The gap lies before the first section whose midpoint is beyond the point: a section at 100
    // that is 60 wide catches points below 130.
    for (const Section &sec : secs)
        if (sec.size > 0 && v < sec.pos + sec.size / 2)
            return sec.index;
    // Past every midpoint, the gap follows the last visible section, but it is never beyond one
    // past the navigator's last column or row.
    return std::min(secs.back().index + 1, (columns ? navigator().lastCol() : navigator().lastRow()) + 1);
}

void TGridControl::paintMoveMarker(QPainter &p)
{
    // Drawn only during a column or row move, and only once a gap is known.
    if ((drag_.kind != MouseDrag::MoveColumns && drag_.kind != MouseDrag::MoveRows) || drag_.moveGap < 0)
        return;
    const GridGeometry &g = geom_;
    const bool columns = drag_.kind == MouseDrag::MoveColumns;
    // colX and rowY also place gaps outside the visible sections, such as one past the last.
    const int at = columns ? g.colX(drag_.moveGap) : g.rowY(drag_.moveGap);
    const QColor c = palette().color(QPalette::Highlight);
    // A 3-pixel bar centred on the edge, across the full height or width of the cells.
    if (columns)
        p.fillRect(QRect(at - 1, 0, 3, g.cellsBottom()), c);
    else
        p.fillRect(QRect(0, at - 1, g.cellsRight(), 3), c);
}

int TGridControl::columnEdgeAt(const QPoint &pos) const
{
    const GridGeometry &g = geom_;
    // Only the column header strip resizes columns.
    if (pos.y() < 0 || pos.y() >= g.headerHeight())
        return -1;
    // A point within kEdgeGrip of a section's right edge grabs that section's column, the one left
    // of the boundary. The first match in layout order wins.
    for (const Section &s : g.cols())
        if (std::abs(pos.x() - s.end()) <= kEdgeGrip)
            return s.index;
    return -1;
}

int TGridControl::rowEdgeAt(const QPoint &pos) const
{
    const GridGeometry &g = geom_;
    // Only the row header strip resizes rows, by the same test against row bottoms.
    if (pos.x() < 0 || pos.x() >= g.headerWidth())
        return -1;
    for (const Section &s : g.rows())
        if (std::abs(pos.y() - s.end()) <= kEdgeGrip)
            return s.index;
    return -1;
}

void TGridControl::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const GridGeometry &g = gridGeometry();
    const int c = g.colAt(pos.x()), r = g.rowAt(pos.y());
    if (drag_.kind == MouseDrag::ResizeCol || drag_.kind == MouseDrag::ResizeRow) {
        // A resize whose release never came: its step ends here.
        drag_.kind = MouseDrag::None;
        workbook().endStep();
    }
    // Any press first commits an open editor.
    if (editor_)
        commitEditing();
    if (editor_)
        return;   // the text was refused: stay in the editor
    setFocus(Qt::MouseFocusReason);
    drag_.pressPos = pos;
    if (e->button() == Qt::RightButton) {
        // The first argument 0 marks a single click, against 1 for a double click. Header cells
        // come out as 0 after the 1-based shift, and points past the last column or row are not
        // reported.
        if (c != -2 && r != -2)
            emit OnRightClick(0, c + 1, r + 1, pos.x(), pos.y());
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier && operationMode() != 3;
    // Edge grips are tested before cell hits, so a press near a header edge resizes rather than
    // selects.
    if (int ec = columnEdgeAt(pos); ec >= 0) {
        drag_.kind = MouseDrag::ResizeCol;
        workbook().beginStep();   // the whole drag is one step, ended on release
        drag_.resizeIndex = ec;
        drag_.resizeStart = pos.x();
        // The size at press is kept so that each move sets the size from the total distance
        // dragged.
        drag_.resizeOrig = g.colWidthPx(ec);
        return;
    }
    if (int er = rowEdgeAt(pos); er >= 0) {
        drag_.kind = MouseDrag::ResizeRow;
        workbook().beginStep();
        drag_.resizeIndex = er;
        drag_.resizeStart = pos.y();
        drag_.resizeOrig = g.rowHeightPx(er);
        return;
    }
    if (c == -2 || r == -2)
        return;
    // The corner above the row headers selects the whole sheet and keeps the active cell.
    if (c == -1 && r == -1) {
        selectBlock(Rect::wholeSheet(), sheet().activeCol(), sheet().activeRow());
        return;
    }
    // Dragging already selected whole columns (rows) by their header moves them.
    if ((r == -1 || c == -1) && !shift && !ctrl) {
        const Rect sel = normalized(selectionBlock());
        const bool columns = r == -1;
        const bool allowed = sheet().setting(columns ? member::AllowColMove : member::AllowRowMove).toBool();
        // A move starts only when it is allowed and the selection is a single block of whole
        // columns (or rows) that isn't the whole sheet, with the press inside it.
        if (allowed && sheet().selection().size() <= 1 &&
            (columns ? sel.allRows() && !sel.allColumns() && c >= sel.col1 && c <= sel.col2
                     : sel.allColumns() && !sel.allRows() && r >= sel.row1 && r <= sel.row2)) {
            drag_.kind = columns ? MouseDrag::MoveColumns : MouseDrag::MoveRows;
            drag_.moveSource = sel;
            drag_.moveGap = -1;
            return;
        }
    }
    if (r == -1) {   // column header
        // Shift extends from the last anchor column. Without Shift, the clicked column becomes the
        // new anchor.
        const int from = shift ? anchorCol_ : c;
        drag_.kind = MouseDrag::Columns;
        if (!shift)
            anchorCol_ = c;
        // The active cell goes to the clicked column at the top scrollable row, and ctrl adds the
        // columns as a further block.
        selectBlock(Rect::columns(std::min(from, c), std::max(from, c)), c, std::max(topRow_, 0), ctrl);
        return;
    }
    if (c == -1) {   // row header
        const int from = shift ? anchorRow_ : r;
        drag_.kind = MouseDrag::Rows;
        if (!shift)
            anchorRow_ = r;
        // The active cell goes to the clicked row, at the column that
        // navigator().visibleNeighbourCol(-1, 1) returns.
        selectBlock(Rect::rows(std::min(from, r), std::max(from, r)), navigator().visibleNeighbourCol(-1, 1), r, ctrl);
        return;
    }
    // Drag and drop of cells starts on the frame of the selected block.
    if (workbook().setting(member::AllowDragDrop).toBool() && !shift && !ctrl) {
        Rect b = normalized(selectionBlock());
        if (!b.allColumns() && !b.allRows()) {
            QRect br = g.areaRect(b);
            // Only a band kEdgeGrip wide on each side of the block's frame starts a cell drag: a
            // block spanning 100 to 163 catches x from 97 to 166, but not from 103 to 160.
            QRect outer = br.adjusted(-kEdgeGrip, -kEdgeGrip, kEdgeGrip, kEdgeGrip);
            QRect inner = br.adjusted(kEdgeGrip, kEdgeGrip, -kEdgeGrip, -kEdgeGrip);
            if (outer.contains(pos) && !inner.contains(pos)) {
                drag_.kind = MouseDrag::MoveCells;
                drag_.moveSource = b;
                return;
            }
        }
    }
    drag_.kind = MouseDrag::Cells;
    // Ctrl adds the clicked cell, or the whole merge containing it, as a further block and anchors
    // there.
    if (ctrl) {
        anchorCol_ = c;
        anchorRow_ = r;
        Rect b = Rect::cell(c, r);
        if (auto m = sheet().merges().find(c, r))
            b = *m;
        selectBlock(b, b.col1, b.row1, true);
    } else {
        setActiveCell(c, r, shift);
        // Check boxes, buttons, drop-down and spin buttons act on the click.
        if (!shift && activateTypedCell(*this, c, r, &pos)) {
            // A typed cell that acted ends the press, so no drag follows and the release emits no
            // OnClick.
            drag_.kind = MouseDrag::None;
            if (workbook().cellType(sheetIndex(), c, r) == celltype::Button) {
                // A button cell is remembered until release so it can be painted pressed.
                pressedCol_ = c;
                pressedRow_ = r;
                viewport()->update();
            }
        }
    }
}

void TGridControl::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const GridGeometry &g = gridGeometry();
    switch (drag_.kind) {
    case MouseDrag::None:
        // With no drag, the text tip closes once the mouse leaves its rectangle, and the cursor
        // shows whether a header edge is under it.
        if (tip_ && tip_->isVisible() && !tipRect_.contains(pos))
            hideTextTip();
        if (columnEdgeAt(pos) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else if (rowEdgeAt(pos) >= 0)
            viewport()->setCursor(Qt::SplitVCursor);
        else
            viewport()->unsetCursor();
        return;
    case MouseDrag::ResizeCol: {
        // The new size is the size at press plus the distance dragged, at least 2 pixels: a column
        // 64 wide, pressed at 200 and now at 180, becomes 44. It is converted to points and then
        // to character units before being stored, all within the step begun on press.
        const int px = std::max(kMinSectionPx, drag_.resizeOrig + pos.x() - drag_.resizeStart);
        const double pt = units::pixelsToPoints(px, g.metrics().dpiX);
        workbook().setColumnWidth(sheetIndex(), drag_.resizeIndex, drag_.resizeIndex,
                                  std::max(0.0, pointsToColumnWidth(pt, g.metrics().digitWidthPt)));
        return;
    }
    case MouseDrag::ResizeRow: {
        const int px = std::max(kMinSectionPx, drag_.resizeOrig + pos.y() - drag_.resizeStart);
        workbook().setRowHeight(sheetIndex(), drag_.resizeIndex, drag_.resizeIndex, units::pixelsToPoints(px, g.metrics().dpiY));
        return;
    }
    case MouseDrag::Cells: {
        int c = g.colAt(pos.x()), r = g.rowAt(pos.y());
        // The selection follows the mouse over cells, not over headers, and not while Ctrl is
        // held.
        if (c >= 0 && r >= 0 && (c != anchorCol_ || r != anchorRow_) &&
            !(e->modifiers() & Qt::ControlModifier))
            setActiveCell(c, r, true);
        return;
    }
    case MouseDrag::Columns: {
        int c = g.colAt(pos.x());
        // A header drag reselects from the anchor to the column under the mouse and keeps the
        // active cell.
        if (c >= 0)
            selectBlock(Rect::columns(std::min(anchorCol_, c), std::max(anchorCol_, c)), sheet().activeCol(),
                        sheet().activeRow());
        return;
    }
    case MouseDrag::Rows: {
        int r = g.rowAt(pos.y());
        if (r >= 0)
            selectBlock(Rect::rows(std::min(anchorRow_, r), std::max(anchorRow_, r)), sheet().activeCol(),
                        sheet().activeRow());
        return;
    }
    case MouseDrag::MoveCells:
        viewport()->setCursor(Qt::DragMoveCursor);
        return;
    case MouseDrag::MoveColumns:
    case MouseDrag::MoveRows: {
        const int gap = dropGap(drag_.kind == MouseDrag::MoveColumns, pos);
        viewport()->setCursor(Qt::DragMoveCursor);
        // Repaints only when the gap changes, to move the marker.
        if (gap != drag_.moveGap) {
            drag_.moveGap = gap;
            viewport()->update();
        }
        return;
    }
    }
}

void TGridControl::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const GridGeometry &g = gridGeometry();
    const MouseDrag::Kind was = drag_.kind;
    // The drag ends before anything else, so every early return below leaves no drag behind.
    drag_.kind = MouseDrag::None;
    if (was == MouseDrag::ResizeCol || was == MouseDrag::ResizeRow)
        workbook().endStep();
    viewport()->unsetCursor();
    // A pressed button is let go on a release of any mouse button.
    if (pressedCol_ >= 0) {
        pressedCol_ = pressedRow_ = -1;
        viewport()->update();
    }
    if (e->button() != Qt::LeftButton)
        return;
    if (was == MouseDrag::MoveCells) {
        const int c = g.colAt(pos.x()), r = g.rowAt(pos.y());
        const int pc = g.colAt(drag_.pressPos.x()), pr = g.rowAt(drag_.pressPos.y());
        // The offset between the cells under press and release moves the block's top-left corner.
        // A block at column 2, row 3, pressed at (3, 4) and released at (5, 4), goes to (4, 3).
        if (c >= 0 && r >= 0 && pc >= 0 && pr >= 0 && (c != pc || r != pr)) {
            const int dc = drag_.moveSource.col1 + (c - pc), dr = drag_.moveSource.row1 + (r - pr);
            // The selection follows only when the move succeeded.
            if (userMoveBlock(drag_.moveSource, dc, dr))
                selectBlock(Rect{dc, dr, dc + drag_.moveSource.width() - 1, dr + drag_.moveSource.height() - 1}, dc, dr);
        }
    }
    if (was == MouseDrag::MoveColumns || was == MouseDrag::MoveRows) {
        const bool columns = was == MouseDrag::MoveColumns;
        const int gap = dropGap(columns, pos);
        const int from = columns ? drag_.moveSource.col1 : drag_.moveSource.row1;
        const int count = columns ? drag_.moveSource.width() : drag_.moveSource.height();
        drag_.moveGap = -1;
        viewport()->update();
        // A movement shorter than the platform's drag distance counts as a click.
        if ((pos - drag_.pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            // A gap inside the span or at either of its edges leaves the span in place. Later gaps
            // are reduced by count because removing the span shifts them: columns 2 to 4 dropped
            // at gap 8 start at 5, just before the old column 8.
            if (gap >= 0 && (gap < from || gap > from + count))
                userMoveSpan(columns, from, count, gap > from ? gap - count : gap);
            return;
        }
        // A plain click on a selected header selects that column (row) alone.
        const int pc = g.colAt(drag_.pressPos.x()), pr = g.rowAt(drag_.pressPos.y());
        if (columns && pc >= 0) {
            anchorCol_ = pc;
            selectBlock(Rect::columns(pc, pc), pc, std::max(topRow_, 0));
        } else if (!columns && pr >= 0) {
            anchorRow_ = pr;
            selectBlock(Rect::rows(pr, pr), navigator().visibleNeighbourCol(-1, 1), pr);
        }
    }
    // Resizes, and presses that started no drag (including typed cells that acted), emit no
    // OnClick. A long column or row move has already returned.
    if (was == MouseDrag::ResizeCol || was == MouseDrag::ResizeRow || was == MouseDrag::None)
        return;
    // OnClick reports the pressed cell 1-based, with header strips as 0.
    const int c = g.colAt(drag_.pressPos.x()), r = g.rowAt(drag_.pressPos.y());
    if (c != -2 && r != -2)
        emit OnClick(c + 1, r + 1);
}

void TGridControl::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const GridGeometry &g = gridGeometry();
    if (e->button() == Qt::RightButton) {
        const int c = g.colAt(pos.x()), r = g.rowAt(pos.y());
        if (c != -2 && r != -2)
            emit OnRightClick(1, c + 1, r + 1, pos.x(), pos.y());
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    // A double click on a header edge fits the column or row to its content.
    if (int ec = columnEdgeAt(pos); ec >= 0) {
        // Cleared so the release that follows ends no resize step and emits no OnClick.
        drag_.kind = MouseDrag::None;
        double w = workbook().bestWidth(sheetIndex(), ec);
        // A best width of 0 or less falls back to the sheet's default width.
        workbook().setColumnWidth(sheetIndex(), ec, ec, w > 0 ? w : sheet().defaultColumnWidth());
        return;
    }
    if (int er = rowEdgeAt(pos); er >= 0) {
        drag_.kind = MouseDrag::None;
        double h = workbook().bestHeight(sheetIndex(), er);
        workbook().setRowHeight(sheetIndex(), er, er, h > 0 ? h : sheet().defaultRowHeight());
        return;
    }
    const int c = g.colAt(pos.x()), r = g.rowAt(pos.y());
    if (c == -2 || r == -2)
        return;
    // Header double clicks are reported too, but only a cell starts editing.
    emit OnDblClick(c + 1, r + 1);
    if (c >= 0 && r >= 0) {
        drag_.kind = MouseDrag::None;
        Rect a = activeBlock();
        // A double click inside the active block keeps that block, so a merged cell or a selection
        // stays active.
        if (!a.contains(c, r))
            setActiveCell(c, r);
        startEditing();
    }
}

void TGridControl::wheelEvent(QWheelEvent *e)
{
    // Qt reports 120 units per wheel notch. Smaller deltas from fine-grained devices give 0 steps
    // and go to the base class.
    const int steps = e->angleDelta().y() / 120;
    if (steps == 0) {
        QAbstractScrollArea::wheelEvent(e);
        return;
    }
    QScrollBar *v = verticalScrollBar();
    // Three scroll-bar steps per notch, and a positive delta lowers the value: 240 gives 2 notches
    // and 6 steps up.
    v->setValue(v->value() - steps * kWheelRows);
    e->accept();
}

} // namespace grid::widget
