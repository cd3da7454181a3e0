#pragma once
// The data editor's main window: one forms-aware spreadsheet filling the
// window, the commands to fill in a new form, open and save form data files,
// cut, copy and paste, preview, print, export to Excel and check the
// required fields.
//
// The user's typed work is never thrown away without a question: closing
// with unsaved changes asks whether to save them, and while changes are
// unsaved they are kept in a recovery file of this user, offered again at
// the next start after a crash.

#include "forms/ssForms.h"
#include "velmora/form_changes.h"
#include "velmora/recovery.h"

#include <QAction>
#include <QDateTime>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class QFileDialog;
class QSessionManager;
class QToolBar;

namespace velmora {

class TfrmVelmora : public QMainWindow {
    Q_OBJECT
public:
    // Creates the window and loads the form definition `formFile` with its
    // workbook (LoadForm; an error is shown and the window stays open).
    explicit TfrmVelmora(const QString &formFile, QWidget *parent = nullptr);
    ~TfrmVelmora() override;

    ss::TSpreadSheetForms *SpreadSheetForms() const { return FSpreadSheetForms; }
    QString FileName() const { return FFileName; }

    // The workbook beside a form definition: the part after the last dot of
    // the file name replaced by "ss7", or ".ss7" appended.
    static QString WorkbookFileName(const QString &formFile);
    // The file the Excel export writes: Temp.xls in a folder of this user's
    // own inside the temporary folder (owner-only rights; a link or a folder
    // of someone else there is refused).
    static QString ExcelExportFileName();
    // The form definition a command line names: its first argument after the
    // program, even an empty one; further arguments are ignored. None
    // without an argument.
    static std::optional<QString> FormFileArgument(const QStringList &arguments);
    // The folder of the recovery files; empty for the default one. Read when
    // a form is loaded (tests point it elsewhere).
    static QString &RecoveryFolder();

    void LoadForm(const QString &fileName);
    // Puts the active cell on the first field of the displayed sheet that
    // the user can fill in, so that typing starts there.
    void GoToFirstField();

    // Whether the fields changed since the last load, New, open or save.
    bool IsModified() const { return FChanges->IsModified(); }
    TFormChanges *Changes() const { return FChanges; }

    // --- recovery after a crash ---
    // Offers the values a previous run of this form left unsaved, when its
    // recovery file is newer than the workbook (called once the window shows).
    void OfferRecovery();
    // Writes the unsaved values into the recovery file now (removes the file
    // when nothing is unsaved).
    void WriteRecovery();
    TRecoveryFile *Recovery() const { return FRecovery.get(); }
    // The recovery file is written after this quiet time without changes,
    // and at most once in this interval.
    int RecoveryQuietMs = 1000;
    int RecoveryIntervalMs = 30000;

    QAction *NewCmd, *OpenCmd, *SaveCmd, *SaveAsCmd, *PrintCmd, *PreviewCmd, *CutCmd, *CopyCmd,
        *PasteCmd, *ExportToExcelCmd, *ExitCmd, *CheckFillCmd, *UndoCmd, *RedoCmd;
    QToolBar *ToolBar = nullptr;

    void NewCmdExecute();
    void OpenCmdExecute();
    void SaveCmdExecute();
    void SaveAsCmdExecute();
    void PrintCmdExecute();
    void PreviewCmdExecute();
    void CutCmdExecute();
    void CopyCmdExecute();
    void PasteCmdExecute();
    void ExportToExcelCmdExecute();
    void ExitCmdExecute();
    // Lists the required fields that are empty and goes to the first one.
    void CheckFillCmdExecute();

    // The colour of the frame around an empty required field.
    static QColor RequiredMarkColor();

    enum class TCloseAnswer { Save, Discard, Cancel };
    // Whether the window may close: with unsaved changes the user is asked
    // whether to save them; a cancelled or failed save keeps the window.
    bool ConfirmClose();
    void UndoCmdExecute();
    void RedoCmdExecute();
    // Enables undo and redo as the workbook's history allows.
    void UpdateHistoryCmds();

protected:
    void closeEvent(QCloseEvent *event) override;

    // Seams for tests: the dialogs, the questions, the messages, the shell
    // and the clock.
    virtual QString ExecuteFileDialog(QFileDialog &dialog);
    virtual bool AskNewForm();
    // Opens a file with the desktop's program for it; false when there is none.
    virtual bool OpenDocument(const QString &fileName);
    virtual bool AskChoosePrinter();
    virtual TCloseAnswer AskSaveChanges();
    virtual bool AskRestoreRecovery(const QDateTime &time);
    virtual bool AskSaveExportElsewhere();
    virtual void ShowMessage(const QString &text);
    virtual qint64 CurrentMSecs() const;

private:
    QAction *makeAction(const QString &caption, const QString &hint, int image,
                        const QKeySequence &shortcut, void (TfrmVelmora::*handler)());
    void buildMenusAndToolBar();
    void configureOpenDialog(QFileDialog &dialog) const;
    void configureSaveDialog(QFileDialog &dialog) const;
    void configureExportDialog(QFileDialog &dialog) const;

    // The values as they are now count as saved: no question on closing,
    // and the recovery file goes.
    void MarkClean();
    void contentChanged();
    void recoveryDue();
    void updateRequiredMarks();
    void commitDataRequest(QSessionManager &manager);

    // A new history of changes starts at the current state, which is saved.
    void StartHistory();

    ss::TSpreadSheetForms *FSpreadSheetForms;
    TFormChanges *FChanges;
    QString FFileName;
    QString FFormFile;

    std::unique_ptr<TRecoveryFile> FRecovery;
    QTimer FQuietTimer, FIntervalTimer, FMarksTimer;
    qint64 FLastRecoveryWrite = -1;
    bool FRecoveryFailureShown = false;
    bool FCloseConfirmed = false;
    class HistoryWatch;
    std::unique_ptr<HistoryWatch> FHistoryWatch;
};

} // namespace velmora
