/*
 * Gives every property panel the same wiring. The constructor fills the widget with one
 * PropertyInspector and routes its edited signal to InspectorGridEdited. That slot wraps the
 * subclass's ApplyProperty in an undo step and puts the grid's value back on failure. ReadRow and
 * WriteRow move one value between a row and the grid member named in its RowSpec, converting
 * through the spec's converter.
 */
#include "tarnwick/panels/sdBaseProps.h"

#include "objectmodel/ssApplication.h"
#include "objectmodel/ssComponents.h"

#include <QVBoxLayout>

#include <optional>

namespace tarnwick {

TfrmBaseProperties::TfrmBaseProperties(QWidget *parent) : QWidget(parent)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    InspectorGrid = new PropertyInspector(this);
    box->addWidget(InspectorGrid);
    // Focus given to the panel goes on to the inspector, so keyboard entry lands in the rows.
    setFocusProxy(InspectorGrid);
    connect(InspectorGrid, &PropertyInspector::edited, this, &TfrmBaseProperties::InspectorGridEdited);
}

TfrmBaseProperties::~TfrmBaseProperties() = default;

ss::IGridControl *TfrmBaseProperties::Control() const
{
    return SpreadSheet;
}

void TfrmBaseProperties::UpdateProperties()
{
    InspectorGrid->beginUpdate();
    struct End {
        PropertyInspector *g;
        ~End() { g->endUpdate(); }
    } end{InspectorGrid};
    RefreshProperties();
}

void TfrmBaseProperties::SetRowsVisibility(uint32_t mask)
{
    for (InspectorRow *row : InspectorGrid->rows()) {
        if (row->depth() != 0)
            continue;
        const int tag = row->tag();
        // A tag outside 0..31 cannot be shifted into a 32-bit mask, so such rows are hidden. For
        // example, mask 5 (binary 101) shows the rows tagged 0 and 2.
        row->setVisible(tag >= 0 && tag <= 31 && (mask & (uint32_t(1) << tag)) != 0);
    }
}

void TfrmBaseProperties::InspectorGridEdited(InspectorRow *row)
{
    // A committed row is one step of the grid's history.
    std::optional<grid::Workbook::UndoStep> step;
    // Only a TGridControl has a workbook to record a step in; other controls are written without
    // one. The optional keeps the step alive until the function returns, past ApplyProperty and
    // any RestoreRow.
    if (auto *grid = dynamic_cast<grid::widget::TGridControl *>(Control()))
        step.emplace(grid->workbook());
    try {
        ApplyProperty(row);
    } catch (const std::exception &e) {
        ss::ShowErrorBox(this, QString::fromUtf8(e.what()));
        // The row shows what the grid holds, not the value that failed.
        try {
            RestoreRow(row);
        } catch (const std::exception &) {
        }
    }
}

void TfrmBaseProperties::RestoreRow(InspectorRow *row)
{
    // Rows with no member or no converter, such as fixed-text or button rows, have nothing to read
    // back and keep their text.
    if (row->spec().member != 0 && row->spec().conv)
        ReadRow(row);
}

void TfrmBaseProperties::SetRows(std::span<const RowSpec> table, int captionWidth, int valueWidth)
{
    InspectorGrid->setMetrics(captionWidth, valueWidth, 21, 3);
    InspectorGrid->setRows(table);
}

InspectorRow *TfrmBaseProperties::Row(const char *name) const
{
    return InspectorGrid->row(QString::fromUtf8(name));
}

void TfrmBaseProperties::ReadRow(InspectorRow *row)
{
    const RowSpec &spec = row->spec();
    row->setValue(spec.conv->toRow(*row, Control()->getProperty(spec.member)));
}

void TfrmBaseProperties::WriteRow(InspectorRow *row)
{
    const RowSpec &spec = row->spec();
    // When the converter yields no value, nothing is written and no error is raised.
    if (std::optional<grid::Variant> v = spec.conv->toGrid(*row))
        Control()->setProperty(spec.member, *v);
}

void TfrmBaseProperties::ReadCategory(InspectorRow *category)
{
    for (InspectorRow *row : category->children()) {
        // Nested categories are read recursively. Rows without a member or converter are passed
        // over, as in RestoreRow.
        if (row->isCategory())
            ReadCategory(row);
        else if (row->spec().member != 0 && row->spec().conv)
            ReadRow(row);
    }
}

bool TfrmBaseProperties::IsIn(const InspectorRow *row, const InspectorRow *category) const
{
    // The walk starts at the row's parent, so a category is not inside itself, and a row at any
    // depth below it counts.
    for (const InspectorRow *p = row->parent(); p; p = p->parent())
        if (p == category)
            return true;
    return false;
}

} // namespace tarnwick
