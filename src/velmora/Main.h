#pragma once
// The data editor's main window: one forms-aware spreadsheet filling the
// window, the commands to fill in a new form, open and save form data files,
// cut, copy and paste, preview, print and export to Excel.

#include "forms/ssForms.h"

#include <QAction>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <optional>

class QFileDialog;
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

    void LoadForm(const QString &fileName);
    // Puts the active cell on the first field of the displayed sheet that
    // the user can fill in, so that typing starts there.
    void GoToFirstField();

    QAction *NewCmd, *OpenCmd, *SaveCmd, *SaveAsCmd, *PrintCmd, *PreviewCmd, *CutCmd, *CopyCmd,
        *PasteCmd, *ExportToExcelCmd, *ExitCmd;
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

protected:
    // Seams for tests: the dialogs, the question and the shell.
    virtual QString ExecuteFileDialog(QFileDialog &dialog);
    virtual bool AskNewForm();
    virtual void OpenDocument(const QString &fileName);
    virtual bool AskChoosePrinter();

private:
    QAction *makeAction(const QString &caption, const QString &hint, int image,
                        const QKeySequence &shortcut, void (TfrmVelmora::*handler)());
    void buildMenusAndToolBar();
    void configureOpenDialog(QFileDialog &dialog) const;
    void configureSaveDialog(QFileDialog &dialog) const;

    ss::TSpreadSheetForms *FSpreadSheetForms;
    QString FFileName;
};

} // namespace velmora
