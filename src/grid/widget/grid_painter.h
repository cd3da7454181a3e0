#pragma once
// Paints one sheet of a workbook into a viewport laid out by GridGeometry:
// the gray area beyond the sheet, cell backgrounds, grid lines, text (with
// overflow into empty neighbours or an ellipsis), merged areas as one cell,
// borders, note indicators, owner-drawn cells, the selection and the headers.
// Only the sections inside the dirty rectangle are visited.

#include "grid/render/type_look.h"
#include "grid/widget/cell_look.h"
#include "grid/widget/grid_geometry.h"

#include <QPainter>

#include <functional>

namespace grid::widget {

struct PaintOptions {
    bool showSelection = true;
    bool focused = true;
    // Owner-drawn cells (type 11), as the page painter hands them over.
    render::OwnerDraw ownerDraw;
    // A cell whose text is hidden because its editor covers it (-1: none).
    int editCol = -1, editRow = -1;
    // A button cell held down by the mouse, drawn pressed (-1: none).
    int pressedCol = -1, pressedRow = -1;
};

void paintGrid(QPainter &p, const Workbook &wb, int sheet, const GridGeometry &g, LookCache &looks,
               const QRect &dirty, const PaintOptions &opt);

// Header label of a column (row) by the header content code: 0 nothing,
// 1 numbers, 2 letters.
QString headerLabel(int index0, int content);

} // namespace grid::widget
