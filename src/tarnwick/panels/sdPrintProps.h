#pragma once
// The print settings panel ("Параметры печати") of the designer's print
// preview: what is printed, orientation, centring, colour, page order,
// scaling and margins of the sheet being previewed. Every committed row is
// written to the grid and the preview then shows the pages as they now
// print, with the page count following.

#include "tarnwick/panels/sdBaseProps.h"

namespace tarnwick {

class TfrmPreview;

class TfrmPrintProperties : public TfrmBaseProperties {
    Q_OBJECT
public:
    explicit TfrmPrintProperties(QWidget *parent = nullptr);
    ~TfrmPrintProperties() override;

    // The preview hosting the panel and the spreadsheet it previews; neither
    // is owned.
    TfrmPreview *Preview = nullptr;
    ss::TSpreadSheet *PrintSpreadSheet = nullptr;

    // Links the panel to its preview: the panel shows the print settings of
    // the preview's spreadsheet and refreshes the preview after each edit.
    void LinkPreview(TfrmPreview *preview);

    // The ellipsis buttons of the header and footer rows: shows which control
    // sequences those texts take. Changes nothing.
    void irowHeaderTextButtonClick(InspectorRow *row, int buttonIndex);
    // The text of that message.
    static QString HeaderFooterHelpText();

    // The rows of the panel, in order.
    static std::span<const RowSpec> Rows();

protected:
    void RefreshProperties() override;
    void ApplyProperty(InspectorRow *row) override;
    ss::IGridControl *Control() const override;
};

// The live print panel; set by the preview that creates it, cleared when the
// panel is destroyed.
extern TfrmPrintProperties *frmPrintProperties;

namespace conv {
// Scale factor (1 = 100 %) <-> whole percent, halves rounded to even.
extern const Conversion Percent;
// Twips <-> centimetres with two decimals in the user's locale; typed
// centimetres are rounded to whole twips, halves to even.
extern const Conversion Centimetres;
} // namespace conv

} // namespace tarnwick
