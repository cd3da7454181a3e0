#pragma once
// The data editor's print preview: the printed pages of the displayed sheet,
// paging, zoom and printing.

#include "grid/widget/TGridPreview.h"
#include "objectmodel/ssComponents.h"

#include <QAction>
#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QToolButton;
class QMenuBar;

namespace velmora {

class TfrmPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreview(QWidget *parent = nullptr);
    ~TfrmPreview() override;

    ss::TSpreadSheet *SpreadSheet = nullptr;
    int CurrentPage = -1;

    // Binds the preview to the displayed sheet of SpreadSheet and shows the
    // window modally. `modal` false shows it without waiting (tests).
    int Execute(bool modal = true);
    int PageCount() const;
    void SetCurrentPage(int index);

    grid::widget::TGridPreview *PreviewControl;
    QWidget *Panel;
    QToolButton *BFirst, *BPrior, *BNext, *BLast, *BPrint, *BClose;
    QLineEdit *edCurrentPage;
    QComboBox *cbViewPercent;
    QMenuBar *MainMenu;

    QAction *CloseCmd, *PrintCmd, *ZoomInCmd, *ZoomOutCmd, *PrintWithDialogCmd, *PageWidthCmd,
        *WholePageCmd, *PageHeightCmd, *ActualSizeCmd, *MultiplePagesCmd;

    void BFirstClick() { SetCurrentPage(0); }
    void BPriorClick() { SetCurrentPage(CurrentPage - 1); }
    void BNextClick() { SetCurrentPage(CurrentPage + 1); }
    void BLastClick() { SetCurrentPage(PageCount() - 1); }
    void cbViewPercentSelect();
    void ActionListUpdate();
    void PrintCmdExecute(bool withDialog);
    void ZoomInCmdExecute();
    void ZoomOutCmdExecute();
    void SetZoomMode(int mode);

protected:
    // The window shows page 1 when it is shown the first time; showing it
    // again (after minimising) keeps the page the user was on.
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Seam for tests: the question asked when no printer is installed.
    virtual bool AskChoosePrinter();

private:
    bool FShownOnce = false;
    QAction *makeAction(const QString &caption, const QString &hint, const QKeySequence &shortcut);
    QToolButton *makeButton(const QString &hint, int x, int width, QAction *action = nullptr);
};

// Prints the sheet the user sees (the displayed sheet, whatever sheet the
// grid addressed last). With no printer installed, printing at once cannot
// work: `askChoosePrinter` is asked whether to choose one in the printer
// dialog, which also offers printing into a PDF file. Gives the print
// member's result; false when the user declines.
bool PrintDisplayedSheet(ss::TSpreadSheet &sheet, bool withDialog, const std::function<bool()> &askChoosePrinter);
// Whether the system has a printer to print on at once; replaceable for tests.
std::function<bool()> &PrinterInstalled();
// The question "Принтер не найден ..." in a message box.
bool AskChoosePrinterBox(QWidget *parent);

// Opens the data editor's preview for the forms-aware spreadsheet (installed
// as its preview handler at program start).
void InstallPreview();

} // namespace velmora
