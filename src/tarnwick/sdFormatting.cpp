// Formatting of the selected cells (font, colours, wrap, alignment, merging,
// locking, borders, diagonals, cell types) and the way back: the formatting
// controls follow the selection.
//
// Still to come here: the items of the "Форматирование" and "Границы ячеек"
// tool bars; the cell-type buttons and the line-style combo already exist
// (InitControls gives them their codes).

#include "tarnwick/sdDesigner.h"

namespace tarnwick {

void TfrmTarnwick::CreateFormattingCommands() {}

void TfrmTarnwick::RefreshFormattingControls() {}

void TfrmTarnwick::SpreadSheetDrawItem(int, int, QPainter *, int, int, int, int, int) {}

void TfrmTarnwick::ChangeCellTypeButtonClick(QAction *) {}

} // namespace tarnwick
