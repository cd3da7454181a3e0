#pragma once
// How the engine tells the outside world (the on-screen grid) about changes.
// The engine never calls up into UI code otherwise. Every notification comes
// after the change is complete; sheets, columns and rows are 0-based.

#include "grid/core/cell_types.h"

namespace grid {

class ChangeListener {
public:
    virtual ~ChangeListener() = default;

    // Content or format of cells changed. The rectangle may use -1 for all
    // columns or all rows (Rect conventions).
    virtual void cellsChanged(int sheet, const Rect &area) = 0;
    // Columns or rows were inserted, deleted, resized, hidden, merged, frozen,
    // or the sheet's dimensions or settings changed: redo the layout.
    virtual void structureChanged(int sheet) = 0;
    // Sheets were added, removed, moved, renamed or shown/hidden, or the whole
    // workbook was replaced (load, clear): everything is to be redone.
    virtual void sheetsChanged() = 0;
    // Workbook-wide settings changed (protection, tabs, scroll bars, ...).
    virtual void settingsChanged() = 0;
    virtual void activeSheetChanged(int sheet) = 0;
    virtual void activeCellChanged(int sheet, int col, int row) = 0;
    virtual void selectionChanged(int sheet) = 0;
    // Painting suspended (false) or resumed (true).
    virtual void redrawChanged(bool enabled) = 0;
};

} // namespace grid
