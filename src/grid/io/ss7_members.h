#pragma once
// Serves the grid's load (256) and save (260) members with the workbook file.
// Call installWorkbookFileMembers for one control, or
// registerWorkbookFileMembers once at program start for every control
// created afterwards.

#include "grid/core/grid_control.h"

namespace grid::io {

void installWorkbookFileMembers(GridControl &grid);
void registerWorkbookFileMembers();

} // namespace grid::io
