#pragma once
// The workbook property panel ("Свойства книги"): settings of the grid that
// concern the whole workbook and editing in it: button display, text
// overflow, recalculation, named variables, note indicators and text tips,
// keys and dragging, sheet tabs and scroll bars.

#include "objectmodel/ssObjects.h"
#include "tarnwick/panels/sdBaseProps.h"

#include <QFont>

namespace tarnwick {

class TfrmBookProperties : public TfrmBaseProperties {
    Q_OBJECT
public:
    explicit TfrmBookProperties(QWidget *parent = nullptr);
    ~TfrmBookProperties() override;

    // The ellipsis buttons of the two font rows.
    void irowTextTipFontButtonClick(int buttonIndex);
    void irowTabsFontButtonClick(int buttonIndex);

    static std::span<const RowSpec> Rows();

    // Whether the formula engine takes a text as the name of a variable.
    static bool IsValidVariableName(const QString &name);

protected:
    void RefreshProperties() override;
    void ApplyProperty(InspectorRow *row) override;
    void RestoreRow(InspectorRow *row) override;

    // Runs the font dialog on `font`; false when the user cancels.
    virtual bool ExecuteFontDialog(QFont &font);

private:
    void ReadCustomNames();
    void ApplyCustomNames(const QString &text);
    void ReadTextTipColor();
    ss::TFont FontDialogFont;   // scratch font of the text tip
};

// The live workbook panel; set by its host, cleared when the panel is destroyed.
extern TfrmBookProperties *frmBookProperties;

} // namespace tarnwick
