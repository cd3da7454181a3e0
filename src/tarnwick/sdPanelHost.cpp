// The property panels the window hosts: which panel of a kind is alive, how
// one is made and how it is refreshed. Until the property panels are wired
// in, an empty widget stands for each, with a process-wide reference of its
// own that clears itself when the widget goes.

#include "tarnwick/sdDesigner.h"

namespace tarnwick {

QPointer<QWidget> &PlaceholderPanel(PanelKind kind)
{
    static QPointer<QWidget> panels[3];
    return panels[int(kind)];
}

QWidget *TfrmTarnwick::Panel(PanelKind kind) const { return PlaceholderPanel(kind); }

QWidget *TfrmTarnwick::CreatePanel(PanelKind kind)
{
    static const char *const names[] = {"frmCellProperties", "frmSheetProperties", "frmBookProperties"};
    auto *panel = new QWidget(this);
    panel->setObjectName(QString::fromLatin1(names[int(kind)]));
    PlaceholderPanel(kind) = panel;
    return panel;
}

void TfrmTarnwick::UpdatePanel(PanelKind) {}

} // namespace tarnwick
