#pragma once
// What assistive technology (a screen reader, the desktop's accessibility
// bus) sees of the grid: the grid is a table whose rows and columns are
// those of the displayed sheet. A cell's name is its displayed text, its
// description the name the owner gives it (a report form's field), its
// headers the column letter and row number (or the labels the headers
// show); its states tell focus, selection, read-only (the user may not
// change it) and, for check boxes, checked.
//
// Cell objects are made only when asked for (the visible cells, the active
// one, a cell a tool names by row and column) and kept by position until
// the sheet's layout changes; a sheet of a million rows costs nothing until
// someone asks. The grid's own children (viewport with the in-cell editor,
// scroll bars, sheet tabs as a page tab list) come first among the table's
// children, then the visible cells.
//
// The grid reports what happens through the functions below; each returns
// at once when no assistive technology listens.

#include "grid/core/cell_types.h"

#include <QString>

#include <functional>

class QAccessibleEvent;

namespace grid::widget {

class TGridControl;

// Registers the factory that makes the grid's table interface (once per
// process; the grid's constructor calls it).
void installGridAccessibility();

// The active cell moved: a focus event on the new active cell, when the grid
// has the keyboard focus.
void accessibleActiveCellMoved(TGridControl &grid);
// The grid took the keyboard focus: the focus goes on to the active cell
// once Qt has announced the grid itself.
void accessibleGridFocused(TGridControl &grid);
// The selection of the displayed sheet changed.
void accessibleSelectionChanged(TGridControl &grid);
// Cells of the displayed sheet changed value or look: name changes for the
// cell objects that exist.
void accessibleCellsChanged(TGridControl &grid, const Rect &area);
// Another sheet, or columns and rows inserted, deleted, resized, hidden:
// every cell object is dropped and the table reports a new layout.
void accessibleLayoutChanged(TGridControl &grid);
// In-place editing of the active cell started (the editor gets the cell's
// name) or ended.
void accessibleEditingStarted(TGridControl &grid);
void accessibleEditingEnded(TGridControl &grid);
// A typed value was refused: the message becomes the description of the
// editor, or, when no editor is open, of the active cell until it moves on
// or changes; an alert is raised on either.
void accessibleRefusal(TGridControl &grid, const QString &message);
// The user tried to change the active cell (typing, F2, Delete, Space on a
// check box) and may not write it (a locked cell of a protected workbook, a
// view-only sheet, a window's own rule): told as a refusal with
// kProtectedCellMessage. Nothing in a selection list, whose keys only move.
void accessibleWriteRefused(TGridControl &grid);

// Sees every event the grid raises before Qt hands it to the accessibility
// bridge, also while Qt's accessibility is off (null: none). Qt drops events
// unless a bridge is active, which the offscreen platform never is; the
// tests watch the grid through this.
void setAccessibleEventObserver(std::function<void(QAccessibleEvent *)> observer);

// The name assistive technology reads for a cell's position: "B5" (0-based
// column and row).
QString accessibleCellAddress(int col, int row);

} // namespace grid::widget
