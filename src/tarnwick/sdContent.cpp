// The cell content bar (the text or formula of the active cell, edited in
// the dock panel dpCellContent) and the status bar's three panels.
//
// Still to come here: the content editor and its tool bar items, and the
// status bar texts.

#include "tarnwick/sdDesigner.h"

namespace tarnwick {

void TfrmTarnwick::CreateContentBar() {}

void TfrmTarnwick::RefreshContentBar() {}

void TfrmTarnwick::UpdateStatusBar() {}

void TfrmTarnwick::SpreadSheetClick(int, int) {}

} // namespace tarnwick
