// The commands on the workbook as a file and on its structure, the view
// switches, recalculation, protection, the grid's context menus, and the
// idle update of the items' down and enabled states.
//
// Still to come here: the items of the menus "&Файл", "&Правка", "&Вставка",
// "&Вид" (the view switches), "&Сервис" and "Сп&равка", of the "Стандартные"
// tool bar and of the three context menus; the file and structure operations.

#include "tarnwick/sdDesigner.h"

#include "objectmodel/ssComponents.h"
#include "tarnwick/sdLayoutCombo.h"

namespace tarnwick {

void TfrmTarnwick::CreateCommands() {}

void TfrmTarnwick::UpdateCommandStates()
{
    // The configuration commands need a name.
    const bool named = !cbLayout->editText().isEmpty();
    SaveLayoutBtn->setEnabled(named);
    DeleteLayoutBtn->setEnabled(named);
    // The selection block's lock state. Reading it leaves the grid addressing
    // the whole block with block mode on, and nothing later in the idle cycle
    // changes that: a row committed in the cell panel reaches every cell of
    // the selection.
    ss::GetActiveSheet(*SpreadSheet)->GetSelection()->GetLocked();
}

void TfrmTarnwick::SpreadSheetRightClick(int, int, int, int, int) {}

void TfrmTarnwick::NewWorkbook() {}

void TfrmTarnwick::LoadFileByExt(const QString &, const QString &) {}

void TfrmTarnwick::SaveFileByExt(const QString &, const QString &) {}

void TfrmTarnwick::DeleteSheetAt(int) {}

void TfrmTarnwick::InsertSheetAt(int) {}

void TfrmTarnwick::InsertDeleteColumnsAt(int, int, bool) {}

void TfrmTarnwick::InsertDeleteRowsAt(int, int, bool) {}

} // namespace tarnwick
