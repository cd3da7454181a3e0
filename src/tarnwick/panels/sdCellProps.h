#pragma once
// The cell property panel ("Свойства ячейки"): the settings of the cell the
// grid addresses that depend on its type. A common category holds what every
// cell has; each cell type with settings of its own has a category, shown
// only while the shown cell is of that type. A committed row is written to
// whatever the grid addresses at that moment, so in the designer it reaches
// every cell of the selection block.

#include "tarnwick/panels/sdBaseProps.h"

namespace tarnwick {

class TfrmCellProperties : public TfrmBaseProperties {
    Q_OBJECT
public:
    explicit TfrmCellProperties(QWidget *parent = nullptr);
    ~TfrmCellProperties() override;

    // Buttons of the picture row: 0 opens a picture file into the cell, 1
    // saves the cell's picture to a file, 2 removes the picture.
    void irowPictureImageButtonClick(int buttonIndex);

    // The rows of the panel, in order.
    static std::span<const RowSpec> Rows();

protected:
    void RefreshProperties() override;
    void ApplyProperty(InspectorRow *row) override;

    // The picture file to open, or empty when the user cancels.
    virtual QString ExecuteOpenPictureDialog();
    // The file to save the cell's picture to (offered with `suffix`), or empty.
    virtual QString ExecuteSavePictureDialog(const QString &suffix);

private:
    int CellType() const;
    // The category shown for a cell type; null for types without one.
    InspectorRow *CategoryOf(int cellType) const;
};

// The live cell panel; set by its host, cleared when the panel is destroyed.
extern TfrmCellProperties *frmCellProperties;

} // namespace tarnwick
