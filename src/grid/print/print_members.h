#pragma once
// Serves the grid's print member (462) and page count (284) with the page
// painter. Print setting 94 selects how printing starts:
//   0  as the call says: argument 1 shows the printer dialog first, 0 or no
//      argument prints at once on the default printer
//   1  always at once on the default printer, without a dialog
//   2  always through the printer dialog (which also offers a PDF file)
// Printing returns false when the sheet has nothing to print, the dialog is
// cancelled or the printer cannot be opened.

#include "grid/core/grid_control.h"
#include "grid/print/sheet_painter.h"

namespace grid::print {

// `ownerDraw` draws the owner-drawn cells on the printed pages.
void installPrintMembers(GridControl &grid, OwnerDraw ownerDraw = {});

} // namespace grid::print
