#pragma once
// The base of the property panels: a widget holding one property inspector
// that fills it. A panel reads a group of grid settings into its rows
// (RefreshProperties) and writes a row back to the grid as soon as the user
// commits a new value in it (ApplyProperty). The host sets the grid, puts the
// panel into a dock and calls UpdateProperties whenever what the panel shows
// may have changed; the panel reads and writes whatever the grid addresses at
// that moment and never changes the grid's addressing itself.

#include "tarnwick/panels/PropertyInspector.h"
#include "tarnwick/panels/sdUtility.h"

#include <QWidget>

namespace ss {
class IGridControl;
class TSpreadSheet;
} // namespace ss

namespace tarnwick {

class TfrmBaseProperties : public QWidget {
    Q_OBJECT
public:
    explicit TfrmBaseProperties(QWidget *parent = nullptr);
    ~TfrmBaseProperties() override;

    PropertyInspector *InspectorGrid = nullptr;
    // The spreadsheet whose grid the panel shows; set by the host, not owned.
    ss::TSpreadSheet *SpreadSheet = nullptr;

    // Fills the rows with painting suspended; the suspension ends also when
    // the refresh fails, and the failure goes on to the caller.
    void UpdateProperties();
    // Shows the top-level rows whose tag lies in 0..31 with its bit set in
    // `mask`, hides the others; nested rows keep their own visibility.
    void SetRowsVisibility(uint32_t mask);
    // The inspector's edited notification: writes the row. A failure is shown
    // in the error box and the row shows the grid's value again.
    void InspectorGridEdited(InspectorRow *row);

protected:
    virtual void RefreshProperties() = 0;
    virtual void ApplyProperty(InspectorRow *row) = 0;
    // Shows the grid's current value in a row again (after a failed write).
    virtual void RestoreRow(InspectorRow *row);

    // The grid the panel reads and writes.
    virtual ss::IGridControl *Control() const;

    // Builds the inspector's rows from the panel's table and sets its look.
    void SetRows(std::span<const RowSpec> table, int captionWidth, int valueWidth);
    InspectorRow *Row(const char *name) const;
    const RowSpec &SpecOf(const InspectorRow *row) const { return row->spec(); }
    // Reads a table row's member into the row, and writes it back.
    void ReadRow(InspectorRow *row);
    void WriteRow(InspectorRow *row);
    // Reads every editor row of a category (nested categories included).
    void ReadCategory(InspectorRow *category);
    bool IsIn(const InspectorRow *row, const InspectorRow *category) const;
};

} // namespace tarnwick
