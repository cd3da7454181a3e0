#pragma once
// The state of a mouse drag on the grid, between a press and its release.
// The handlers live in grid_mouse.cpp:
//
//   press on            drag state     while moving          on release
//   a header edge       ResizeCol/Row  resizes the section    -
//   the corner          -              -                      -
//   a selected header   MoveColumns/   shows where they land  moves them (or, on a
//    (397/398 on)       MoveRows                              plain click, selects one)
//   a header            Columns/Rows   extends the selection  OnClick
//   the block's frame   MoveCells      drag cursor            moves the cells
//    (5 on)
//   a cell              Cells          extends the selection  OnClick
//   a typed cell's box  None           -                      -
//    or button

#include "grid/core/cell_types.h"

#include <QPoint>

namespace grid::widget {

struct MouseDrag {
    enum Kind { None, Cells, Columns, Rows, ResizeCol, ResizeRow, MoveCells, MoveColumns, MoveRows };
    Kind kind = None;
    // The column (row) being resized, the pointer's position and the
    // section's size in pixels when the drag started.
    int resizeIndex = -1, resizeStart = 0, resizeOrig = 0;
    // The block, columns or rows being moved.
    Rect moveSource;
    // The column (row) before which dragged columns (rows) land; -1 none.
    int moveGap = -1;
    // Where the button went down, viewport pixels.
    QPoint pressPos;
};

} // namespace grid::widget
