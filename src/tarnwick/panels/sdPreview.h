#pragma once
// The designer's print preview: the printed pages of the sheet the grid
// addresses, paged and fitted on screen from the bar "Основная", printed
// through the printer dialog, and a dockable print settings panel whose every
// change redraws the pages at once.

#include "grid/widget/TGridPreview.h"

#include <QMainWindow>

class QAction;
class QComboBox;
class QDockWidget;
class QEventLoop;
class QLabel;
class QSpinBox;
class QToolBar;

namespace ss {
class TSpreadSheet;
}

namespace tarnwick {

class TfrmPrintProperties;

class TfrmPreview : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window (FormCreate): no page shown yet, the settings panel
    // hidden and not yet created.
    explicit TfrmPreview(QWidget *parent = nullptr);
    ~TfrmPreview() override;

    // The spreadsheet whose printout is shown; set before the window shows,
    // not owned.
    ss::TSpreadSheet *SpreadSheet = nullptr;
    // The page shown, from 0; -1 while none is.
    int CurrentPage = -1;
    // Set while one view box is filled from the other's handler.
    bool Updating = false;

    // ---- components ----
    grid::widget::TGridPreview *PreviewControl = nullptr;
    QDockWidget *dpPrintProperties = nullptr;
    QToolBar *MainBar = nullptr;   // "Основная"
    QAction *PrintPropertiesBtn = nullptr, *PrintBtn = nullptr, *FirstPageBtn = nullptr, *PriorPageBtn = nullptr,
            *NextPageBtn = nullptr, *LastPageBtn = nullptr, *CloseBtn = nullptr;
    QSpinBox *edCurrentPage = nullptr;
    QComboBox *cbViewMode = nullptr, *cbViewPercent = nullptr, *cbMultiPageView = nullptr;
    // The settings panel once it has been created (on its first show).
    TfrmPrintProperties *PrintProperties() const { return FPrintProperties; }

    // Shows the window maximised and modal; returns when it has closed.
    void ShowModal();

    // Attaches the preview control to the spreadsheet again (it repaginates
    // with the current settings) and lets the page box follow the page count.
    void UpdatePreview();
    // Pages of the printout of the addressed sheet.
    int PageCount() const;
    // Shows page `index` (from 0) unless it is the page shown or no page of
    // the printout.
    void SetCurrentPage(int index);

    // ---- handlers ----
    void FormShow();
    void PrintPropertiesBtnClick();
    void PrintBtnClick();
    void edCurrentPageChange();
    void FirstPageBtnClick() { SetCurrentPage(0); }
    void PriorPageBtnClick() { SetCurrentPage(CurrentPage - 1); }
    void NextPageBtnClick() { SetCurrentPage(CurrentPage + 1); }
    void LastPageBtnClick() { SetCurrentPage(PageCount() - 1); }
    void cbViewModeChange();
    void cbViewPercentChange();
    void cbMultiPageViewChange();
    void CloseBtnClick();
    // Creates the settings panel the first time its dock panel is about to
    // be shown.
    void dpPrintPropertiesVisibleChanging(bool visible);
    // The panel button follows the dock panel (closed by its caption button).
    void ApplicationEventsIdle();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addButton(const QString &name, const QString &caption, const QKeySequence &shortcut,
                       void (TfrmPreview::*handler)());
    void setZoomMode(int mode);

    TfrmPrintProperties *FPrintProperties = nullptr;
    QEventLoop *FModalLoop = nullptr;
    bool FShown = false;
};

// Opens the designer's print preview of `spreadSheet` (the sheet it
// addresses is the active one), modal, and frees it when it closes, also
// when showing it fails. With `showPrintProperties` the print settings
// panel is open from the start.
void ShowPrintPreview(ss::TSpreadSheet *spreadSheet, bool showPrintProperties = false);

} // namespace tarnwick
