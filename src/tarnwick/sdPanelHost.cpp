// The property panels the window hosts: which panel of a kind is alive (its
// unit's process-wide reference), how one is made and how it is refreshed.

#include "tarnwick/sdDesigner.h"

#include "objectmodel/ssComponents.h"

#include "tarnwick/panels/sdBookProps.h"
#include "tarnwick/panels/sdCellProps.h"
#include "tarnwick/panels/sdSheetProps.h"

namespace tarnwick {

namespace m = grid::member;

QWidget *TfrmTarnwick::Panel(PanelKind kind) const
{
    switch (kind) {
    case PanelKind::Cell: return frmCellProperties;
    case PanelKind::Sheet: return frmSheetProperties;
    case PanelKind::Book: return frmBookProperties;
    }
    return nullptr;
}

QWidget *TfrmTarnwick::CreatePanel(PanelKind kind)
{
    TfrmBaseProperties *panel = nullptr;
    switch (kind) {
    case PanelKind::Cell: panel = frmCellProperties = new TfrmCellProperties(this); break;
    case PanelKind::Sheet: panel = frmSheetProperties = new TfrmSheetProperties(this); break;
    case PanelKind::Book: panel = frmBookProperties = new TfrmBookProperties(this); break;
    }
    static const char *const names[] = {"frmCellProperties", "frmSheetProperties", "frmBookProperties"};
    panel->setObjectName(QString::fromLatin1(names[int(kind)]));
    panel->SpreadSheet = SpreadSheet;
    return panel;
}

void TfrmTarnwick::UpdatePanel(PanelKind kind)
{
    auto *panel = qobject_cast<TfrmBaseProperties *>(Panel(kind));
    if (!panel)
        return;
    if (kind == PanelKind::Cell) {
        // The cell panel shows the active cell: the grid addresses it, block
        // mode off, while the panel reads.
        const ss::ICellPtr cell = ss::GetActiveCell(*SpreadSheet);
        SpreadSheet->setProperty(m::Col, cell->GetCol() + 1);
        SpreadSheet->setProperty(m::Row, cell->GetRow() + 1);
        SpreadSheet->setProperty(m::BlockMode, false);
    }
    panel->UpdateProperties();
}

} // namespace tarnwick
