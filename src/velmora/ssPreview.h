#pragma once
// The data editor's print preview: the printed pages of the displayed sheet,
// paging, zoom and printing.

#include "grid/widget/TGridPreview.h"
#include "objectmodel/ssComponents.h"

#include <QAction>
#include <QDialog>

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

    grid::TGridPreview *PreviewControl;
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
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *makeAction(const QString &caption, const QString &hint, const QKeySequence &shortcut);
    QToolButton *makeButton(const QString &hint, int x, int width, QAction *action = nullptr);
};

// Opens the data editor's preview for the forms-aware spreadsheet (installed
// as its preview handler at program start).
void InstallPreview();

} // namespace velmora
