#pragma once
// The sheet property panel ("Свойства листа"): name, visibility, operation
// mode, size and frozen columns and rows, the column and row headers, and
// the colours of odd and even rows of the sheet the grid addresses.

#include "tarnwick/panels/sdBaseProps.h"

namespace tarnwick {

class TfrmSheetProperties : public TfrmBaseProperties {
    Q_OBJECT
public:
    explicit TfrmSheetProperties(QWidget *parent = nullptr);
    ~TfrmSheetProperties() override;

    static std::span<const RowSpec> Rows();

protected:
    void RefreshProperties() override;
    void ApplyProperty(InspectorRow *row) override;
    void RestoreRow(InspectorRow *row) override;

private:
    bool IsRowColor(const InspectorRow *row) const;
    void ReadRowColors();
};

// The live sheet panel; set by its host, cleared when the panel is destroyed.
extern TfrmSheetProperties *frmSheetProperties;

} // namespace tarnwick
