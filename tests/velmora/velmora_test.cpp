// The data editor's window and preview, with the dialogs, the question and
// the shell replaced by test seams.

#include "formdata/ssXML.h"
#include "objectmodel/ssApplication.h"
#include "velmora/Main.h"
#include "velmora/ssPreview.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString kExampleForm = QStringLiteral(EXAMPLES_DIR "/report.txt");

// Every dialog, question, shell call and clock read of the window is overridden to record the call
// and return a preset answer. Tests set the public answer fields before they trigger a command,
// then read the counters and lists afterwards.
class TestWindow : public velmora::TfrmVelmora {
public:
    using TfrmVelmora::TfrmVelmora;
    // Holds the window title of each file dialog shown, in order. This tells a save dialog from an
    // open dialog, and an empty list proves no dialog was shown.
    QStringList dialogTitles;
    QString chosenFile;            // what the next file dialog answers ("" cancels)
    // The answer to the question New asks before it clears the fields; false leaves every value as
    // it was.
    bool answerYes = true;
    int questions = 0;
    // Each file name passed to the shell, in call order; a repeated export appears once per
    // export.
    QStringList opened;
    bool openWorks = true;         // the desktop has a program for the file
    bool choosePrinter = false;
    int printerQuestions = 0;
    // Cancel by default, so closing with unsaved changes keeps the window open unless a test picks
    // Save or Discard.
    TCloseAnswer closeAnswer = TCloseAnswer::Cancel;
    int closeQuestions = 0;
    bool restore = true;
    // Each modification time offered with the restore question; a test compares it to the recovery
    // file's own time.
    QList<QDateTime> restoreQuestions;
    // The answer when no program can open the export; true leads to a save dialog for a copy of
    // the workbook.
    bool saveElsewhere = true;
    int exportQuestions = 0;
    QStringList messages;
    // Nothing advances it but the tests themselves, which add RecoveryIntervalMs to let the next
    // recovery write through.
    qint64 now = 1'000'000'000;    // the clock of the recovery interval

protected:
    // Returns chosenFile whatever kind of dialog it is given, so the same field answers Save, Save
    // As, Open and the export's save dialog.
    QString ExecuteFileDialog(QFileDialog &dialog) override
    {
        dialogTitles << dialog.windowTitle();
        return chosenFile;
    }
    bool AskNewForm() override
    {
        ++questions;
        return answerYes;
    }
    bool OpenDocument(const QString &fileName) override
    {
        opened << fileName;
        return openWorks;
    }
    bool AskChoosePrinter() override
    {
        ++printerQuestions;
        return choosePrinter;
    }
    TCloseAnswer AskSaveChanges() override
    {
        ++closeQuestions;
        return closeAnswer;
    }
    bool AskRestoreRecovery(const QDateTime &time) override
    {
        restoreQuestions << time;
        return restore;
    }
    bool AskSaveExportElsewhere() override
    {
        ++exportQuestions;
        return saveElsewhere;
    }
    void ShowMessage(const QString &text) override { messages << text; }
    // The window reads time only through this override, so recovery timing depends on now and not
    // on the wall clock.
    qint64 CurrentMSecs() const override { return now; }
};

// The grid's print member replaced by a recorder: which sheet it was asked
// to print and whether with the printer dialog.
struct PrintRecorder {
    // sheet is the grid's addressed sheet at call time, and dialog is the first argument or -1
    // when none was passed. printType is the sheet's PrintType setting read during the call, so a
    // setting changed only for the print is still seen.
    struct Call {
        int sheet;
        int dialog;
        int printType;
    };
    std::vector<Call> calls;
    // The handler captures this, so the recorder must outlive every print the test triggers
    // through the sheet.
    explicit PrintRecorder(ss::TSpreadSheet &sheet)
    {
        sheet.engine().setHandler(grid::member::Print, [this](grid::GridControl &g, auto, std::span<grid::Variant> args) {
            const int printType = int(g.workbook().sheetSetting(g.addressedSheet(), grid::member::PrintType).toInt());
            calls.push_back({g.addressedSheet(), args.empty() ? -1 : int(args[0].toInt()), printType});
            // Reports success, so the caller goes on as after a real print.
            return grid::Variant(true);
        });
    }
};

// Each test gets a fresh scratch folder, error boxes caught into a list, and the data-editor
// edition. TearDown puts the global state back.
class Velmora : public ::testing::Test {
protected:
    void SetUp() override
    {
        ss::setEdition(ss::Edition::DataEditor);
        // Error boxes are appended to errors rather than shown, which lets tests assert exactly
        // how many were raised and their text.
        ss::ErrorBoxHandler() = [this](QWidget *, const QString &text) { errors << text; };
        // An ASSERT in SetUp skips the test body when the scratch folder could not be made.
        ASSERT_TRUE(dir.isValid());
        // Recovery files go to the scratch folder, never the user's own.
        velmora::TfrmVelmora::RecoveryFolder() = dir.filePath("recovery");
    }
    void TearDown() override
    {
        // These globals outlive the fixture, so each is reset here, or a later test would see this
        // test's handler, edition, printer check or folder.
        ss::ErrorBoxHandler() = nullptr;
        ss::setEdition(ss::Edition::Designer);
        // The member initialiser ran before any test replaced the check, so this restores the
        // original.
        velmora::PrinterInstalled() = savedPrinterCheck;
        velmora::TfrmVelmora::RecoveryFolder().clear();
    }
    // A copy of the example form in the scratch folder.
    QString copyExample(const QString &baseName = "report")
    {
        // Both files are copied because the window reads the workbook from the path
        // WorkbookFileName derives from the definition's name.
        for (const char *ext : {".txt", ".ss7"}) {
            const QString to = dir.filePath(baseName + ext);
            // QFile::copy refuses to overwrite an existing file, so any earlier copy is removed
            // first.
            QFile::remove(to);
            EXPECT_TRUE(QFile::copy(QStringLiteral(EXAMPLES_DIR "/report") + ext, to));
        }
        return dir.filePath(baseName + ".txt");
    }
    // Returns nullptr when either the form or the field name is not found. The casts assume the
    // found items are forms and fields.
    ss::TssFormField *field(TestWindow &w, const std::string &form, const std::string &name)
    {
        auto *f = static_cast<ss::TssForm *>(w.SpreadSheetForms()->Forms()->Find(form));
        return f ? static_cast<ss::TssFormField *>(f->Fields()->Find(name)) : nullptr;
    }

    static QByteArray readBytes(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty rather than failing the test, so comparisons
        // with missing files stay simple.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    QStringList errors;
    std::function<bool()> savedPrinterCheck = velmora::PrinterInstalled();
};

// WorkbookFileName swaps only the last suffix of the file name, or adds one: "a.b.txt" gives
// "a.b.ss7", and the dot in "/data.v2" is left alone. FormFileArgument takes only the first
// argument, and returns an empty one as it is.
TEST(VelmoraNames, WorkbookBesideTheDefinitionAndTheCommandLine)
{
    using W = velmora::TfrmVelmora;
    EXPECT_EQ(W::WorkbookFileName("/data/Form.txt"), "/data/Form.ss7");
    EXPECT_EQ(W::WorkbookFileName("/data/Form"), "/data/Form.ss7");
    EXPECT_EQ(W::WorkbookFileName("/data.v2/Form"), "/data.v2/Form.ss7");
    EXPECT_EQ(W::WorkbookFileName("a.b.txt"), "a.b.ss7");

    EXPECT_EQ(W::FormFileArgument({"velmora"}), std::nullopt);            // usage message
    EXPECT_EQ(W::FormFileArgument({"velmora", "a.txt", "b.txt"}), "a.txt"); // the second is ignored
    EXPECT_EQ(W::FormFileArgument({"velmora", ""}), "");                   // loaded, and refused there
}

TEST_F(Velmora, LoadsTheExampleIntoDataEntry)
{
    // The window loads the form in its constructor, so errors can be checked at once.
    TestWindow w(copyExample());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    EXPECT_TRUE(w.SpreadSheetForms()->DataEntryMode());
    EXPECT_EQ(w.windowTitle(), "Редактор данных");
    EXPECT_EQ(w.size(), QSize(800, 700));
    auto *org = field(w, "Титульный лист", "Организация");
    ASSERT_NE(org, nullptr);
    // The load clears field values, so the copied form shows no sample data.
    EXPECT_EQ(org->Value().toString(), "");   // fields are cleared on load
    // typing starts in the first field
    auto active = ss::GetActiveCell(*w.SpreadSheetForms());
    // The active cell lands on the first field's column and row after loading.
    EXPECT_EQ(active->GetCol(), org->Column());
    EXPECT_EQ(active->GetRow(), org->Row());
}

// Each case raises exactly one error box and leaves the window outside data entry.
TEST_F(Velmora, LoadFormFailures)
{
    {
        // The definition file does not exist.
        TestWindow w(dir.filePath("нет.txt"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].endsWith('.'));
        EXPECT_FALSE(w.SpreadSheetForms()->DataEntryMode());
        EXPECT_EQ(w.SpreadSheetForms()->Forms()->Count(), 0);
    }
    errors.clear();
    {
        const QString form = copyExample("broken");
        QFile f(form);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The form list reads, then the unknown property Bogus stops the load. Its name appears in
        // the message.
        f.write("object SpreadSheetForms: TSpreadSheetForms\n  Forms = <\n    item\n      Name = 'A'\n"
                "      SheetIndex = 0\n    end>\n  Bogus = 1\nend\n");
        f.close();
        TestWindow w(form);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains("Bogus")) << errors[0].toStdString();
        EXPECT_FALSE(w.SpreadSheetForms()->DataEntryMode());
        EXPECT_EQ(w.SpreadSheetForms()->Forms()->Count(), 1);   // what was read before the error stays
    }
    errors.clear();
    {
        // An empty name is a file that cannot be opened like any other.
        TestWindow w(QString{});
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith("Cannot open file \"\".")) << errors[0].toStdString();
        EXPECT_FALSE(w.SpreadSheetForms()->DataEntryMode());
    }
    errors.clear();
    {
        // A form on a sheet the workbook lacks: the load stops with a message
        // that names the form and the sheet.
        const QString form = copyExample("nosheet");
        QFile f(form);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The form is given a SheetIndex of 8, past the workbook's sheets. The message counts
        // sheets from 1, so 8 is reported as sheet 9 of the workbook's 3.
        f.write("object SpreadSheetForms: TSpreadSheetForms\n  Forms = <\n    item\n      Name = #1048#1090#1086#1075#1080\n"
                "      SheetIndex = 8\n      Fields = <item Name = 'A' Column = 1 Row = 1 end>\n    end>\nend\n");
        f.close();
        TestWindow w(form);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0], "Форма \"Итоги\" привязана к несуществующему листу 9 (листов в книге: 3).");
        EXPECT_FALSE(w.SpreadSheetForms()->DataEntryMode());
    }
    errors.clear();
    {
        const QString form = copyExample("noworkbook");
        // The definition stays but its workbook is removed, so the error names the derived .ss7
        // path.
        QFile::remove(dir.filePath("noworkbook.ss7"));
        TestWindow w(form);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0], "Ошибка чтения файла: " + dir.filePath("noworkbook.ss7") + ".");
        EXPECT_FALSE(w.SpreadSheetForms()->DataEntryMode());
    }
}

TEST_F(Velmora, SaveAsksForANameUntilAFileIsOpenedOrSaved)
{
    TestWindow w(copyExample());
    field(w, "Титульный лист", "Организация")->SetValue(std::string("ООО Ромашка"));
    // With no file name yet, Save asks through the save dialog, and this answer becomes the
    // window's file name.
    w.chosenFile = dir.filePath("first.ssd");
    w.SaveCmdExecute();
    EXPECT_EQ(w.dialogTitles, QStringList{"Сохранить данные из формы"});
    EXPECT_EQ(w.FileName(), w.chosenFile);
    EXPECT_TRUE(QFile::exists(w.chosenFile));

    w.dialogTitles.clear();
    w.SaveCmdExecute();   // now without asking
    EXPECT_TRUE(w.dialogTitles.isEmpty());

    // a cancelled dialog keeps the file name
    w.chosenFile.clear();
    // An empty dialog answer means cancel: Save As changes neither the name nor the file.
    w.SaveAsCmdExecute();
    EXPECT_EQ(w.FileName(), dir.filePath("first.ssd"));

    // New empties the name: the next Save asks again
    w.NewCmdExecute();
    EXPECT_TRUE(w.FileName().isEmpty());
    w.chosenFile = dir.filePath("second.ssd");
    w.SaveCmdExecute();
    // Two titles since the clear: one from the cancelled Save As, one from this Save. The Save
    // right after the clear showed none.
    EXPECT_EQ(w.dialogTitles.size(), 2);

    // after Open, Save writes to the opened file without asking
    w.NewCmdExecute();
    w.chosenFile = dir.filePath("first.ssd");
    // Open takes its name from the same dialog answer, so first.ssd becomes the current file.
    w.OpenCmdExecute();
    field(w, "Титульный лист", "Организация")->SetValue(std::string("ООО Лютик"));
    w.dialogTitles.clear();
    w.SaveCmdExecute();
    EXPECT_TRUE(w.dialogTitles.isEmpty());
    EXPECT_TRUE(readFile(dir.filePath("first.ssd")).contains("ООО Лютик"));
}

TEST_F(Velmora, NewAsksAndClearsOnlyOnYes)
{
    TestWindow w(copyExample());
    auto *org = field(w, "Титульный лист", "Организация");
    org->SetValue(std::string("ООО Ромашка"));
    // With a No answer, New leaves the typed value in place.
    w.answerYes = false;
    w.NewCmdExecute();
    EXPECT_EQ(org->Value().toString(), "ООО Ромашка");
    w.answerYes = true;
    w.NewCmdExecute();
    // The question was asked both times, whatever the answer.
    EXPECT_EQ(w.questions, 2);
    EXPECT_EQ(org->Value().toString(), "");
    // A New also brings the first sheet back into view.
    EXPECT_EQ(w.SpreadSheetForms()->GetActiveSheetIndex(), 0);
}

TEST_F(Velmora, OpenKeepsFieldsTheFileDoesNotMention)
{
    TestWindow w(copyExample());
    auto *org = field(w, "Титульный лист", "Организация");
    auto *period = field(w, "Титульный лист", "Отчетный период");
    ASSERT_NE(period, nullptr);
    period->SetValue(std::string("II квартал"));
    const QString partial = dir.filePath("partial.ssd");
    QFile f(partial);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The element name carries an underscore where the form's name has a space, and only one field
    // of that form is present.
    f.write("<?xml version=\"1.0\"?><Forms><Титульный_лист><Организация>ООО Лютик</Организация>"
            "</Титульный_лист></Forms>");
    f.close();
    w.chosenFile = partial;
    w.OpenCmdExecute();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    EXPECT_EQ(w.dialogTitles, QStringList{"Загрузить данные в форму"});
    EXPECT_EQ(org->Value().toString(), "ООО Лютик");
    EXPECT_EQ(period->Value().toString(), "II квартал");
    EXPECT_EQ(w.FileName(), partial);

    // New before Open: the fields the file does not mention are empty
    w.NewCmdExecute();
    w.OpenCmdExecute();
    EXPECT_EQ(org->Value().toString(), "ООО Лютик");
    EXPECT_EQ(period->Value().toString(), "");

    // a broken file raises, and the name stays
    QFile bad(dir.filePath("bad.ssd"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The element oops is never closed, so the XML does not parse.
    bad.write("<Forms><oops></Forms>");
    bad.close();
    w.chosenFile = bad.fileName();
    // Triggered through the action, so the failure reaches the error box and the earlier file name
    // is kept.
    w.OpenCmd->trigger();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(w.FileName(), partial);
}

TEST_F(Velmora, PrintPrintsTheDisplayedSheetAndOffersTheDialogWithoutAPrinter)
{
    TestWindow w(copyExample());
    ss::TSpreadSheetForms *sheet = w.SpreadSheetForms();
    // Installed after the window is built, so the recorder replaces whatever print handler the
    // load set up.
    PrintRecorder printer(*sheet);
    sheet->SetActiveSheetIndex(1);
    sheet->setProperty(grid::member::AddressedSheet, 1);   // the grid last addressed the first sheet

    // With a printer present, the displayed sheet prints with no dialog (argument 0) and no
    // question is asked.
    velmora::PrinterInstalled() = [] { return true; };
    w.PrintCmd->trigger();
    ASSERT_EQ(printer.calls.size(), 1u);
    EXPECT_EQ(printer.calls[0].sheet, 1);
    EXPECT_EQ(printer.calls[0].dialog, 0);
    EXPECT_EQ(w.printerQuestions, 0);

    // Without a printer: the question; No prints nothing, Yes prints through
    // the dialog, also on a sheet set to print always at once.
    velmora::PrinterInstalled() = [] { return false; };
    w.PrintCmd->trigger();
    EXPECT_EQ(w.printerQuestions, 1);
    EXPECT_EQ(printer.calls.size(), 1u);
    // Sheet 1 is set to always print at once, and the modified flag is cleared. The next check
    // then shows that printing through the dialog changes the flag neither way.
    sheet->engine().workbook().setSheetSetting(1, grid::member::PrintType, grid::Variant(1));
    ss::SetModified(*sheet, false);
    w.choosePrinter = true;
    w.PrintCmd->trigger();
    ASSERT_EQ(printer.calls.size(), 2u);
    EXPECT_EQ(printer.calls[1].sheet, 1);
    EXPECT_EQ(printer.calls[1].dialog, 1);
    // During the print the setting reads 0, so the dialog is shown. After the print the setting is
    // 1 again.
    EXPECT_EQ(printer.calls[1].printType, 0);
    EXPECT_EQ(sheet->engine().workbook().sheetSetting(1, grid::member::PrintType).toInt(), 1);   // put back
    EXPECT_FALSE(ss::GetModified(*sheet));

    // The preview prints the sheet it shows, however the grid was addressed since.
    velmora::TfrmPreview preview(&w);
    preview.SpreadSheet = sheet;
    preview.Execute(false);
    sheet->setProperty(grid::member::AddressedSheet, 3);
    velmora::PrinterInstalled() = [] { return true; };
    preview.PrintCmd->trigger();
    preview.PrintWithDialogCmd->trigger();
    // Two calls from before, plus Print with no dialog and Print with the dialog from the preview.
    ASSERT_EQ(printer.calls.size(), 4u);
    EXPECT_EQ(printer.calls[2].sheet, 1);
    EXPECT_EQ(printer.calls[2].dialog, 0);
    EXPECT_EQ(printer.calls[3].dialog, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(Velmora, ExcelExportGoesToAPrivateFolder)
{
    // A fixed path ending in Temp.xls, which is the same on every call.
    const QString file = velmora::TfrmVelmora::ExcelExportFileName();
    EXPECT_TRUE(file.endsWith("/Temp.xls"));
    struct stat st {};
    // lstat does not follow a symbolic link, so the folder itself must be a real directory with
    // mode 0700.
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(file).path()).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(velmora::TfrmVelmora::ExcelExportFileName(), file);   // the same file every time

    // Exporting twice overwrites the file with the second export and opens it.
    TestWindow w(copyExample());
    // Removed first, so its existence afterwards proves this export wrote it.
    QFile::remove(file);
    w.ExportToExcelCmd->trigger();
    ASSERT_TRUE(QFile::exists(file)) << errors.join("|").toStdString();
    const QByteArray first = readBytes(file);
    field(w, "Титульный лист", "Организация")->SetValue(std::string("ООО Второй экспорт"));
    w.ExportToExcelCmd->trigger();
    // The second export changed a field value, so differing bytes show the file was overwritten.
    EXPECT_NE(readBytes(file), first);
    EXPECT_EQ(w.opened, (QStringList{file, file}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(Velmora, Preview)
{
    TestWindow w(copyExample());
    // The sheet without a form gets a second page.
    w.SpreadSheetForms()->GetSheets()->GetSheet(2)->GetCell(0, 300)->SetAsString("далеко внизу");
    w.SpreadSheetForms()->SetActiveSheetIndex(2);
    velmora::TfrmPreview preview(&w);
    preview.SpreadSheet = w.SpreadSheetForms();
    preview.Execute(false);
    ASSERT_GE(preview.PageCount(), 2);
    // Pages count from 0 inside, while the page box shows them from 1.
    EXPECT_EQ(preview.CurrentPage, 0);
    EXPECT_EQ(preview.edCurrentPage->text(), "1");
    // Prior on the first page and Next on the last page keep the page where it is.
    preview.BPriorClick();   // nothing before the first page
    EXPECT_EQ(preview.CurrentPage, 0);
    preview.BLastClick();
    EXPECT_EQ(preview.CurrentPage, preview.PageCount() - 1);
    preview.BNextClick();
    EXPECT_EQ(preview.CurrentPage, preview.PageCount() - 1);

    // showing the window again (after minimising) keeps the page
    preview.showMinimized();
    QApplication::processEvents();
    preview.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(preview.CurrentPage, preview.PageCount() - 1);
    EXPECT_EQ(preview.edCurrentPage->text(), QString::number(preview.PageCount()));

    // typed zoom with Enter, with and without the percent sign
    for (const char *typed : {"130 %", "130", "75%"}) {
        // The expected percent is the typed text without the percent sign and spaces: "130 %"
        // gives 130 and "75%" gives 75.
        const int percent = QString(typed).remove('%').trimmed().toInt();
        // The zoom mode is reset first, so mode 2 afterwards proves that Enter applied the typed
        // percent.
        preview.SetZoomMode(0);
        preview.cbViewPercent->setFocus();
        preview.cbViewPercent->setEditText(typed);
        QTest::keyClick(preview.cbViewPercent->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(preview.PreviewControl->zoomMode(), 2) << typed;
        EXPECT_EQ(preview.PreviewControl->zoomPercent(), percent) << typed;
        // Enter in the box must not act as the dialog's default button.
        EXPECT_TRUE(preview.isVisible());   // Enter did not close the window
        preview.cbViewPercent->clearFocus();
        preview.setFocus();
        preview.ActionListUpdate();
        // The box is only rewritten as "N%" once it has lost focus, so the text is checked only
        // when focus really left it.
        if (!preview.cbViewPercent->hasFocus()) {
            EXPECT_EQ(preview.cbViewPercent->currentText(), QString::number(percent) + "%");
        }
    }

    // whole page empties the box; zoom in starts from the current value
    preview.WholePageCmd->trigger();
    preview.ActionListUpdate();
    EXPECT_EQ(preview.cbViewPercent->currentText(), "");
    const int current = int(preview.PreviewControl->getProperty(grid::widget::TGridPreview::ZoomPercent).toInt());
    preview.ZoomInCmd->trigger();
    // Each zoom step is 10 percent from the control's current value: one in and two out end at
    // current minus 10.
    EXPECT_EQ(preview.PreviewControl->zoomPercent(), current + 10);
    preview.ZoomOutCmd->trigger();
    preview.ZoomOutCmd->trigger();
    EXPECT_EQ(preview.PreviewControl->zoomPercent(), current - 10);

    // a zoom text that is no number is refused with the conversion message
    preview.cbViewPercent->setEditText("abc");
    QTest::keyClick(preview.cbViewPercent->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "'abc' is not a valid integer value.");
    EXPECT_EQ(preview.PreviewControl->zoomPercent(), current - 10);
}

TEST_F(Velmora, PreviewOfASheetWithoutPages)
{
    TestWindow w(copyExample());
    ss::TSpreadSheetForms *sheet = w.SpreadSheetForms();
    // A fourth sheet is added with nothing on it, so it has no pages at all.
    sheet->GetSheets()->SetCount(4);
    sheet->SetActiveSheetIndex(3);
    velmora::TfrmPreview preview(&w);
    preview.SpreadSheet = sheet;
    preview.Execute(false);
    EXPECT_EQ(preview.PageCount(), 0);
    // With no pages the current page is -1 and the page box is empty. The first and last buttons
    // keep it that way.
    EXPECT_EQ(preview.CurrentPage, -1);
    EXPECT_EQ(preview.edCurrentPage->text(), "");
    preview.BLastClick();
    preview.BFirstClick();
    EXPECT_EQ(preview.CurrentPage, -1);
    EXPECT_EQ(preview.edCurrentPage->text(), "");
}

TEST_F(Velmora, ClosingAsksOnlyAboutUnsavedChanges)
{
    using A = TestWindow::TCloseAnswer;
    struct Case {
        const char *name;
        bool change;
        A answer;
        const char *chosen;   // the save dialog's answer
        bool closes;
        bool saved;
        int errors;
    };
    // Each case builds its own window, so one case's answers and state never reach another.
    for (const Case &c : {
             Case{"unchanged", false, A::Cancel, "", true, false, 0},
             Case{"Отмена", true, A::Cancel, "", false, false, 0},
             Case{"Нет", true, A::Discard, "", true, false, 0},
             Case{"Да, with a name", true, A::Save, "saved.ssd", true, true, 0},
             Case{"Да, dialog cancelled", true, A::Save, "", false, false, 0},
             Case{"Да, save fails", true, A::Save, "no/such/dir/x.ssd", false, false, 1},
         }) {
        errors.clear();
        TestWindow w(copyExample());
        // The window is shown so that isVisible reflects whether the close went through.
        w.show();
        if (c.change)
            field(w, "Титульный лист", "Организация")->SetValue(std::string("ООО Закрытие"));
        w.closeAnswer = c.answer;
        // An empty chosen text stands for a cancelled save dialog. The failing case names a file
        // in a folder that does not exist, so the save raises one error and the window stays open.
        w.chosenFile = *c.chosen ? dir.filePath(c.chosen) : QString();
        w.ExitCmd->trigger();
        EXPECT_EQ(w.isVisible(), !c.closes) << c.name;
        // The question comes only when something changed since loading.
        EXPECT_EQ(w.closeQuestions, c.change ? 1 : 0) << c.name;
        EXPECT_EQ(errors.size(), c.errors) << c.name;
        if (c.saved) {
            EXPECT_TRUE(readFile(w.chosenFile).contains("ООО Закрытие")) << c.name;
        }
        // A window left open is closed with No, so each case ends with its window closed.
        if (w.isVisible()) {
            // a second close with No ends it
            w.closeAnswer = A::Discard;
            EXPECT_TRUE(w.close()) << c.name;
        }
    }
}

TEST_F(Velmora, ChangesCountFromTheLastLoadNewOpenOrSave)
{
    TestWindow w(copyExample());
    auto *org = field(w, "Титульный лист", "Организация");
    EXPECT_FALSE(w.IsModified());
    org->SetValue(std::string("А"));
    EXPECT_TRUE(w.IsModified());
    org->SetValue(std::string());
    // Modified compares values with the last clean state, not the edit count, so typing a value
    // and deleting it again leaves nothing unsaved.
    EXPECT_FALSE(w.IsModified()) << "typed and deleted again";

    org->SetValue(std::string("А"));
    w.chosenFile = dir.filePath("a.ssd");
    w.SaveCmdExecute();
    EXPECT_FALSE(w.IsModified());
    org->SetValue(std::string("Б"));
    w.NewCmdExecute();
    EXPECT_FALSE(w.IsModified());
    org->SetValue(std::string("В"));
    // Open reads a.ssd back, so its saved value returns and the state is clean again.
    w.OpenCmdExecute();
    EXPECT_FALSE(w.IsModified());
    EXPECT_EQ(org->Value().toString(), "А");

    // A failed open may have changed values: they are unsaved.
    QFile bad(dir.filePath("bad.ssd"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The known field is read before the unknown field Нет stops the open, so a value has already
    // changed.
    bad.write("<Forms><Титульный_лист><Организация>Г</Организация><Нет>1</Нет></Титульный_лист></Forms>");
    bad.close();
    w.chosenFile = bad.fileName();
    w.OpenCmd->trigger();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(w.IsModified());
}

TEST_F(Velmora, RecoveryFileFollowsUnsavedChanges)
{
    TestWindow w(copyExample());
    w.show();
    // Recovery writes after 10 ms without further changes.
    w.RecoveryQuietMs = 10;
    ASSERT_NE(w.Recovery(), nullptr);
    const QString rec = w.Recovery()->FileName();
    EXPECT_TRUE(rec.startsWith(dir.filePath("recovery") + "/")) << rec.toStdString();
    struct stat st {};
    // The recovery folder is made with mode 0700.
    ASSERT_EQ(::lstat(QFile::encodeName(dir.filePath("recovery")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto *org = field(w, "Титульный лист", "Организация");
    auto writtenWith = [&](const QString &value) {
        // Polls the file for up to 3000 ms until it holds the value.
        return QTest::qWaitFor([&] { return readFile(rec).contains(value); }, 3000);
    };
    org->SetValue(std::string("ООО Ромашка"));
    // Nothing is written at once; the write waits for the quiet interval.
    EXPECT_FALSE(QFile::exists(rec)) << "not before a quiet interval";
    EXPECT_TRUE(writtenWith("ООО Ромашка"));

    // At most once an interval: the next change waits for the clock.
    org->SetValue(std::string("ООО Лютик"));
    // The fake clock has not moved, so even after the quiet interval the write is held back, at
    // most one per RecoveryIntervalMs.
    QTest::qWait(100);
    EXPECT_FALSE(readFile(rec).contains("ООО Лютик"));
    // After the clock moves on, the next change writes the file, and that write also holds the
    // earlier held-back value.
    w.now += w.RecoveryIntervalMs;
    field(w, "Титульный лист", "ИНН")->SetValue(std::string("7701234567"));
    EXPECT_TRUE(writtenWith("ООО Лютик"));

    // A save, New and a clean close remove it; the user's file is never it.
    w.chosenFile = dir.filePath("saved.ssd");
    w.SaveCmdExecute();
    EXPECT_FALSE(QFile::exists(rec));
    // The clock is advanced after each removal, so the next change may write again.
    w.now += w.RecoveryIntervalMs;
    org->SetValue(std::string("после сохранения"));
    EXPECT_TRUE(writtenWith("после сохранения"));
    w.NewCmdExecute();
    EXPECT_FALSE(QFile::exists(rec));
    w.now += w.RecoveryIntervalMs;
    org->SetValue(std::string("перед выходом"));
    EXPECT_TRUE(writtenWith("перед выходом"));
    w.closeAnswer = TestWindow::TCloseAnswer::Discard;
    // A close answered with Discard also removes the recovery file.
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(QFile::exists(rec));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(Velmora, RecoveryIsOfferedAtTheNextStart)
{
    const QString form = copyExample();
    // Built from the same form path and folder, TRecoveryFile gives the name the window will use.
    const QString rec = velmora::TRecoveryFile(form, velmora::TfrmVelmora::RecoveryFolder()).FileName();
    auto crashWithUnsaved = [&](const std::string &value) {
        // The window is destroyed when the lambda ends, without a close, so the recovery file
        // stays as if the program had died. An ASSERT failure here returns only from the lambda.
        auto w = std::make_unique<TestWindow>(form);
        w->RecoveryQuietMs = 1;
        field(*w, "Титульный лист", "Организация")->SetValue(value);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(rec); }, 3000));
        // the program dies here: nothing closes
    };
    crashWithUnsaved("ООО Восстановленное");
    {
        TestWindow w(form);
        w.OfferRecovery();
        ASSERT_EQ(w.restoreQuestions.size(), 1);
        // The question offers the recovery file's modification time.
        EXPECT_EQ(w.restoreQuestions[0], QFileInfo(rec).lastModified());
        EXPECT_EQ(field(w, "Титульный лист", "Организация")->Value().toString(), "ООО Восстановленное");
        // Restoring keeps the recovery file and counts the values as unsaved, so they are not lost
        // before a save.
        EXPECT_TRUE(w.IsModified()) << "restored values are unsaved";
        EXPECT_TRUE(QFile::exists(rec));

        // a second editor on the same form does not share the recovery file
        TestWindow second(form);
        EXPECT_EQ(second.Recovery(), nullptr);
        second.OfferRecovery();
        EXPECT_TRUE(second.restoreQuestions.isEmpty());
    }
    {
        // Нет removes it
        TestWindow w(form);
        // Declining deletes the recovery file and keeps the fields empty.
        w.restore = false;
        w.OfferRecovery();
        EXPECT_EQ(w.restoreQuestions.size(), 1);
        EXPECT_FALSE(QFile::exists(rec));
        EXPECT_EQ(field(w, "Титульный лист", "Организация")->Value().toString(), "");
    }
    // A file that does not parse, or does not fit the form, is set aside
    // with a message and read not even in part.
    for (const char *text : {"<Forms><Титульный_лист><Организация>Часть", 
                             "<Forms><Титульный_лист><Организация>Часть</Организация><Нет>1</Нет>"
                             "</Титульный_лист></Forms>"}) {
        QFile f(rec);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        TestWindow w(form);
        w.OfferRecovery();
        EXPECT_EQ(w.restoreQuestions.size(), 1);
        ASSERT_EQ(w.messages.size(), 1);
        // One message is shown, no value is taken over, and the file is moved aside in its own
        // folder under a name containing "повреждён". The loop deletes that copy so the next pass
        // counts exactly one.
        EXPECT_TRUE(w.messages[0].startsWith("Файл несохранённых данных формы повреждён")) << w.messages[0].toStdString();
        EXPECT_EQ(field(w, "Титульный лист", "Организация")->Value().toString(), "");
        EXPECT_FALSE(QFile::exists(rec));
        const QStringList aside = QDir(QFileInfo(rec).path()).entryList({"*повреждён*"}, QDir::Files);
        EXPECT_EQ(aside.size(), 1);
        for (const QString &name : aside)
            QFile::remove(QFileInfo(rec).path() + "/" + name);
    }
    // A recovery file older than the workbook is not offered.
    crashWithUnsaved("ООО Старое");
    QFile workbook(dir.filePath("report.ss7"));
    ASSERT_TRUE(workbook.open(QIODevice::ReadWrite));
    // The workbook's time is set a minute ahead, so the recovery file is older than the workbook
    // and is not offered.
    ASSERT_TRUE(workbook.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    workbook.close();
    TestWindow w(form);
    w.OfferRecovery();
    EXPECT_TRUE(w.restoreQuestions.isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(Velmora, ExcelExportFailureAndMissingProgram)
{
    const QString file = velmora::TfrmVelmora::ExcelExportFileName();
    {
        // A failed export says so and opens nothing, not even an older file.
        TestWindow w(copyExample());
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older export");
        old.close();
        // The export member is replaced by one that reports failure.
        w.SpreadSheetForms()->engine().setHandler(grid::member::ExportExcel,
                                                  [](grid::GridControl &, auto, std::span<grid::Variant>) {
                                                      return grid::Variant(false);
                                                  });
        w.ExportToExcelCmd->trigger();
        EXPECT_EQ(errors, QStringList{"Ошибка записи в файл: " + file + "."});
        EXPECT_TRUE(w.opened.isEmpty());
        // Along with the error and nothing opened, the older export file is gone.
        EXPECT_FALSE(QFile::exists(file));
    }
    errors.clear();
    {
        // No program for .xls: the question, then the workbook where the user says.
        TestWindow w(copyExample());
        // The shell cannot open the file. The first answer declines to save elsewhere, so no
        // dialog is shown.
        w.openWorks = false;
        w.saveElsewhere = false;
        w.ExportToExcelCmd->trigger();
        EXPECT_EQ(w.exportQuestions, 1);
        EXPECT_TRUE(w.dialogTitles.isEmpty());
        w.saveElsewhere = true;
        w.chosenFile = dir.filePath("Отчёт.xls");
        w.ExportToExcelCmd->trigger();
        EXPECT_EQ(w.exportQuestions, 2);
        EXPECT_EQ(w.dialogTitles, QStringList{"Сохранить книгу Excel"});
        // A Yes answer saves the workbook under the chosen name, byte for byte the same as the
        // export file.
        EXPECT_EQ(readBytes(w.chosenFile), readBytes(file));
        EXPECT_FALSE(readBytes(file).isEmpty());
        EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    }
}

TEST_F(Velmora, RequiredFieldsAreMarkedAndChecked)
{
    TestWindow w(copyExample());
    w.show();
    ss::TSpreadSheetForms *sheet = w.SpreadSheetForms();
    using Mark = grid::widget::TGridControl::CellMark;
    // Pending events are processed first, so the marks reflect the latest values.
    auto marks = [&] {
        QApplication::processEvents();
        return sheet->cellMarks();
    };
    // Организация, ИНН, Отчетный период on the title; Численность on the second sheet.
    EXPECT_EQ(marks(), (std::vector<Mark>{{0, 1, 2}, {0, 1, 3}, {0, 1, 5}, {1, 1, 1}}));
    field(w, "Титульный лист", "ИНН")->SetValue(std::string("7701234567"));
    // Filling a field removes only its own mark.
    EXPECT_EQ(marks(), (std::vector<Mark>{{0, 1, 2}, {0, 1, 5}, {1, 1, 1}}));

    // The check lists the empty ones and goes to the first, showing its sheet.
    sheet->SetActiveSheetIndex(1);
    w.CheckFillCmd->trigger();
    ASSERT_EQ(w.messages.size(), 1);
    EXPECT_EQ(w.messages[0], "Не заполнены обязательные поля (3):\n"
                             "\nТитульный лист: Организация"
                             "\nТитульный лист: Отчетный период"
                             "\nЧисленность и оплата: Численность");
    EXPECT_EQ(sheet->GetActiveSheetIndex(), 0);
    auto active = ss::GetActiveCell(*sheet);
    EXPECT_EQ(active->GetCol(), 1);
    EXPECT_EQ(active->GetRow(), 2);
    EXPECT_EQ(w.CheckFillCmd->shortcut(), QKeySequence(Qt::Key_F8));

    // Saving a half-filled form asks nothing.
    w.chosenFile = dir.filePath("half.ssd");
    // Saving with empty required fields shows no message, so the count stays at 1.
    w.SaveCmdExecute();
    EXPECT_EQ(w.messages.size(), 1);
    EXPECT_TRUE(QFile::exists(w.chosenFile));

    field(w, "Титульный лист", "Организация")->SetValue(std::string("ООО Все поля"));
    field(w, "Титульный лист", "Отчетный период")->SetValue(std::string("II квартал"));
    // A number fills a numeric field, and with all four filled no marks remain.
    field(w, "Численность и оплата", "Численность")->SetValue(12.0);
    EXPECT_TRUE(marks().empty());
    w.CheckFillCmd->trigger();
    ASSERT_EQ(w.messages.size(), 2);
    EXPECT_EQ(w.messages[1], "Все обязательные поля заполнены.");
    // New empties them, and the marks come back.
    w.NewCmdExecute();
    // New empties the fields again, and all four marks come back.
    EXPECT_EQ(marks().size(), 4u);
}

} // namespace

namespace {

// The stored texts of a block of the displayed sheet, row by row.
QStringList blockTexts(ss::TSpreadSheetForms &grid, int c1, int r1, int c2, int r2)
{
    QStringList out;
    const grid::Workbook &wb = grid.workbook();
    const int s = wb.activeSheet();
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            out << QString::fromStdString(wb.storedText(s, c, r));
    return out;
}

} // namespace

TEST_F(Velmora, TypingAndPasteAreTakenBackAndRepeatedWithTheKeys)
{
    TestWindow w(copyExample());
    w.show();
    // The window is made active so that simulated keys reach the grid.
    QApplication::setActiveWindow(&w);
    ss::TSpreadSheetForms *grid = w.SpreadSheetForms();
    grid->setFocus();
    auto *org = field(w, "Титульный лист", "Организация");
    ASSERT_NE(org, nullptr);
    // Preparing the form is no step of the user's.
    EXPECT_FALSE(w.UndoCmd->isEnabled());
    EXPECT_FALSE(w.RedoCmd->isEnabled());
    EXPECT_FALSE(grid->workbook().modified());

    // Typing into the first field (the active cell after loading).
    QTest::keyClicks(grid, QStringLiteral("Romashka"));
    // Return goes to the editor that typing opened, which commits the text to the field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(org->Value().toString(), "Romashka");
    // Processing events lets the actions' enabled state catch up with the new undo step.
    QApplication::processEvents();
    EXPECT_TRUE(w.UndoCmd->isEnabled());
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(org->Value().toString(), "");
    // Undoing back to the loaded state also clears the modified flag.
    EXPECT_FALSE(grid->workbook().modified());
    QApplication::processEvents();
    EXPECT_FALSE(w.UndoCmd->isEnabled());
    EXPECT_TRUE(w.RedoCmd->isEnabled());
    QTest::keyClick(grid, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(org->Value().toString(), "Romashka");
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Shift+Z also redoes, so undo followed by this leaves the typed value.
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(org->Value().toString(), "Romashka");

    // A paste over the field and the locked cells around it changes the
    // field only, and undo gives back exactly what was there.
    const int c = org->Column(), r = org->Row();
    // The block starts one column left and one row up from the field, clamped at 0. Unless
    // clamped, the field is the block's centre and receives the centre text "д".
    const int c1 = std::max(c - 1, 0), r1 = std::max(r - 1, 0);
    grid::Workbook &wb = grid->workbook();
    const int s = wb.activeSheet();
    // The test needs the block's top left cell to be locked.
    ASSERT_TRUE(wb.cellSetting(s, c1, r1, grid::member::Locked).toBool());
    const QStringList before = blockTexts(*grid, c1, r1, c1 + 2, r1 + 2);
    // A 3 by 3 block of tab-separated texts, one row per line.
    QApplication::clipboard()->setText(QStringLiteral("а\tб\tв\nг\tд\tе\nж\tз\tи\n"));
    wb.select(s, grid::Rect{c1, r1, c1 + 2, r1 + 2});
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    const QStringList pasted = blockTexts(*grid, c1, r1, c1 + 2, r1 + 2);
    EXPECT_EQ(org->Value().toString(), "д");
    // The locked top left cell keeps its text.
    EXPECT_EQ(pasted[0], before[0]);   // locked: not pasted over
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    // A single undo restores the whole block as it was, and redo brings back the pasted state.
    EXPECT_EQ(blockTexts(*grid, c1, r1, c1 + 2, r1 + 2), before);
    QTest::keyClick(grid, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(blockTexts(*grid, c1, r1, c1 + 2, r1 + 2), pasted);
    // Saving marks the saved state; New is a step that can be taken back.
    w.chosenFile = dir.filePath("saved.ssd");
    w.SaveCmdExecute();
    EXPECT_FALSE(wb.modified());
    // New is one undo step whose result is clean, like a save.
    w.NewCmdExecute();   // a clean point of its own
    EXPECT_EQ(org->Value().toString(), "");
    EXPECT_FALSE(wb.modified());
    // Undoing New brings back the pasted value, which differs from the saved file, so the workbook
    // is modified again.
    w.UndoCmd->trigger();
    EXPECT_EQ(org->Value().toString(), "д");
    EXPECT_TRUE(wb.modified());
    w.RedoCmd->trigger();
    EXPECT_EQ(org->Value().toString(), "");
    EXPECT_FALSE(wb.modified());
    // One more undo leaves history behind, so the next checks show that Open clears it.
    w.UndoCmd->trigger();
    // Opening a data file starts a new history.
    w.chosenFile = dir.filePath("saved.ssd");
    // Opening the saved file starts a history with nothing to undo or redo.
    w.OpenCmdExecute();
    QApplication::processEvents();
    EXPECT_FALSE(w.UndoCmd->isEnabled());
    EXPECT_FALSE(w.RedoCmd->isEnabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}
