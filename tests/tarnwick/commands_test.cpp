// The designer's commands on a window built directly: files by extension,
// clipboard and clearing, find and replace, sheets, columns and rows, the
// view switches, protection, the context menus and the idle update of the
// items. Dialogs, questions and menus are answered through the window's
// seams.

#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"
#include "tarnwick/panels/sdPreview.h"
#include "tarnwick/sdFindDialogs.h"
#include "window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <map>

namespace tarnwick_test {
namespace {

using namespace tarnwick;
namespace m = grid::member;

// A window whose dialogs, input box, menus and preview are answered by the
// test.
class CommandWindow : public TestWindow {
public:
    using TestWindow::TestWindow;

    QString nextFile;          // what the file dialog gives
    QStringList dialogTitles;  // every file dialog shown
    QString dialogPreset;      // the file name a dialog was opened with
    QString nextName;          // what the input box gives
    bool nameAccepted = true;
    QString shownPopup;        // the last context menu opened
    std::vector<bool> previews;

    grid::Workbook &book() { return SpreadSheet->workbook(); }
    int active() { return book().activeSheet(); }
    void type(int col, int row, const char *text) { book().typeText(active(), col, row, text); }
    std::string text(int col, int row) { return book().displayText(active(), col, row); }
    void trigger(const char *name)
    {
        QAction *item = Item(QString::fromUtf8(name));
        ASSERT_NE(item, nullptr) << name;
        item->trigger();
    }
    void select(int c1, int r1, int c2, int r2, int activeCol, int activeRow)
    {
        book().setSelection(active(), {grid::Rect{c1, r1, c2, r2}}, activeCol, activeRow);
    }
    grid::Rect selection() { return book().sheet(active()).selection().back(); }

protected:
    QString ExecuteFileDialog(QFileDialog &dialog) override
    {
        dialogTitles << dialog.windowTitle();
        dialogPreset = dialog.selectedFiles().value(0);
        return nextFile;
    }
    bool AskText(const QString &, const QString &, QString &text) override
    {
        if (nameAccepted)
            text = nextName;
        return nameAccepted;
    }
    void ShowPopup(QMenu *menu, const QPoint &) override
    {
        shownPopup = menu->objectName();
        emit menu->aboutToShow();
    }
    void ShowPreview(bool withPrintSettings) override { previews.push_back(withPrintSettings); }
};

class Commands : public WindowTest {
protected:
    std::unique_ptr<CommandWindow> make(bool show = true)
    {
        auto w = TfrmTarnwick::Create<CommandWindow>();
        if (show) {
            w->show();
            QCoreApplication::processEvents();
        }
        return w;
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    static QByteArray head(const QString &file, int n = 8)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
    }
};

QStringList Captions(const QList<QAction *> &actions)
{
    QStringList captions;
    for (QAction *a : actions)
        if (a->isVisible())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return captions;
}

// ---------------------------------------------------------------------------
// items and where they stand

TEST_F(Commands, MenusInOrder)
{
    auto w = make(false);
    struct Menu {
        const char *name;
        QStringList captions;
    };
    const Menu menus[] = {
        {"mnuFile",
         {"&Новый", "&Открыть...", "Сохранить как...", "Сохранить", "-", "Параметры страницы...",
          "Предварительный просмотр", "&Печать...", "-", "-", "Выход"}},
        {"mnuEdit",
         {"Отменить действие", "Вернуть действие", "-", "В&ырезать", "&Копировать", "&Вставить", "-", "Найти", "Заменить", "-", "Очистить", "-", "Удалить", "-",
          "Выделить все", "Переименовать лист"}},
        {"mnuEditClear", {"&Все", "&Форматы", "&Содержимое"}},
        {"mnuEditDelete", {"Удалить строки", "Удалить столбцы", "Удалить лист"}},
        {"mnuInsert", {"&Добавить строки", "&Добавить столбцы", "&Вставить лист", "Добавить лист (в конец)"}},
        {"mnuHelp", {"&О програме...", "Помощь"}},
        {"ColumnHeadersPopup",
         {"Зафиксировать столбцы", "Скрыть столбцы", "Подобрать ширину", "-", "&Добавить столбцы", "Удалить столбцы",
          "-", "Разрыв страницы"}},
        {"RowHeadersPopup",
         {"Зафиксировать строки", "Скрыть строки", "Подобрать высоту", "-", "&Добавить строки", "Удалить строки", "-",
          "Разрыв страницы"}},
        {"CellsPopup", {"Граница листа", "Разрыв страницы"}},
    };
    for (const Menu &menu : menus) {
        SCOPED_TRACE(menu.name);
        ASSERT_NE(w->Menu(menu.name), nullptr);
        EXPECT_EQ(Captions(w->Menu(menu.name)->actions()), menu.captions);
    }
    // The view and tools menus begin with this group's items ("Cетка" with a
    // Latin C); the other groups' items follow in their places.
    const QStringList view = Captions(w->Menu("mnuView")->actions());
    EXPECT_EQ(view.mid(0, 5), QStringList({"&Ярлыки листов", "Заголовки строк", "Заголовки столбцов",
                                           QString::fromUtf8("C") + "етка", "-"}));
    const QStringList tools = Captions(w->Menu("mnuTools")->actions());
    EXPECT_EQ(tools.mid(0, 4), QStringList({"Пересчитать", "Пересчитать ячейку", "-", "Защитить книгу"}));
    EXPECT_EQ(tools.last(), "Показать защищенные ячейки");

    QStringList standard;
    for (QAction *a : w->StandardBar->actions())
        if (a->isVisible())
            standard << (a->isSeparator() ? "-" : a->objectName());
    EXPECT_EQ(standard, QStringList({"mnuFileNew", "mnuFileOpen", "SaveBtn", "-", "mnuFilePrint",
                                     "mnuFilePrintPreview", "-", "mnuEditUndo", "mnuEditRedo", "mnuEditCut",
                                     "mnuEditCopy", "mnuEditPaste", "-",
                                     "mnuViewCellProps", "-", "cbLayout", "SaveLayoutBtn", "-"}));
}

// Keys and check marks as the user meets them; two items on one key would
// leave both dead.
TEST_F(Commands, KeysAndCheckItems)
{
    auto w = make(false);
    struct Key {
        const char *name, *keys;
    };
    const Key keys[] = {
        {"mnuFileNew", "Ctrl+N"},          {"mnuFileOpen", "Ctrl+O"},        {"SaveBtn", "Ctrl+S"},
        {"mnuFilePageSetup", "F7"},        {"mnuFilePrintPreview", "F3"},    {"mnuFilePrint", "Ctrl+P"},
        {"mnuEditCut", "Ctrl+X"},          {"mnuEditCopy", "Ctrl+C"},        {"mnuEditPaste", "Ctrl+V"},
        {"mnuEditFind", "Ctrl+F"},         {"mnuEditReplace", "Ctrl+R"},     {"mnuEditClearContents", "Del"},
        {"mnuEditDeleteRows", "Shift+Del"}, {"mnuEditDeleteColumns", "Ctrl+Del"}, {"mnuEditSelectAll", "Ctrl+A"},
        {"mnuInsertRows", "Shift+Ins"},    {"mnuInsertColumns", "Ctrl+Ins"}, {"mnuViewSheetTabs", "Ctrl+F1"},
        {"mnuViewRowHeadings", "Ctrl+F2"}, {"mnuViewColumnHeadings", "Ctrl+F3"}, {"mnuViewGrid", "Ctrl+F4"},
        {"mnuToolsRecalc", "F9"},          {"mnuToolsRecalcCell", "Ctrl+F9"}, {"ShowLockedCellsBtn", "Ctrl+F5"},
        {"mnuHelpContents", "F1"},         {"SelectSheetCmd", "F12"},        {"mnuFileSaveAs", ""},
    };
    for (const Key &k : keys) {
        SCOPED_TRACE(k.name);
        ASSERT_NE(w->Item(k.name), nullptr);
        EXPECT_EQ(w->Item(k.name)->shortcut(), QKeySequence(QString::fromUtf8(k.keys)));
    }
    for (const char *name : {"mnuViewSheetTabs", "mnuViewRowHeadings", "mnuViewColumnHeadings", "mnuViewGrid",
                             "ProtectBtn", "ShowLockedCellsBtn", "mnuFreezeColumns", "HideColumnsBtn",
                             "ColumnPageBreakBtn", "mnuFreezeRows", "HideRowsBtn", "RowPageBreakBtn",
                             "mnuFormatSetSheetLimits", "PageBreakBtn"})
        EXPECT_TRUE(w->Item(name)->isCheckable()) << name;
    EXPECT_EQ(w->Item("mnuEditCut")->toolTip(), "Вырезать");

    std::map<QKeySequence, QString> owners;
    for (QAction *a : w->actions()) {
        if (a->shortcut().isEmpty())
            continue;
        auto [it, fresh] = owners.emplace(a->shortcut(), a->objectName());
        EXPECT_TRUE(fresh) << a->shortcut().toString().toStdString() << ": " << it->second.toStdString() << " and "
                           << a->objectName().toStdString();
    }
}

// ---------------------------------------------------------------------------
// files

TEST_F(Commands, SaveByExtension)
{
    struct Case {
        const char *file;
        QByteArray head;
    };
    // What each name writes, told by the file's first bytes.
    const Case cases[] = {
        {"a.ss7", "SS7WBOOK"},       {"b.SS7", "SS7WBOOK"},          {"c.txt", "SS7WBOOK"},
        {"d.html", "SS7WBOOK"},      {"e", "SS7WBOOK"},              {"f.xls", "\xD0\xCF\x11\xE0"},
        {"g.XLS", "\xD0\xCF\x11\xE0"}, {"h.xlsx", "PK"},             {"i.XlSx", "PK"},
        {"j.htm", "<"},              {"k.HTM", "<"},                 {"l.xml", "<?xml"},
        {"m.XmL", "<?xml"},
    };
    auto w = make();
    w->type(0, 0, "образец");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ss::SetModified(*w->SpreadSheet, true);
        w->nextFile = path(c.file);
        w->trigger("mnuFileSaveAs");
        EXPECT_TRUE(head(w->nextFile).startsWith(c.head)) << head(w->nextFile).toHex().toStdString();
        EXPECT_EQ(w->FileName, w->nextFile);
        EXPECT_FALSE(ss::GetModified(*w->SpreadSheet));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // "Сохранить" writes to the last file without a dialog, by its extension.
    w->nextFile = path("i.XlSx");
    w->trigger("mnuFileSaveAs");
    w->dialogTitles.clear();
    QFile::remove(path("i.XlSx"));
    w->trigger("SaveBtn");
    EXPECT_TRUE(w->dialogTitles.isEmpty());
    EXPECT_TRUE(head(path("i.XlSx")).startsWith("PK"));
}

TEST_F(Commands, SaveFailureChangesNothing)
{
    auto w = make();
    w->nextFile = path("first.ss7");
    w->trigger("mnuFileSaveAs");
    w->type(0, 0, "изменение");
    ASSERT_TRUE(ss::GetModified(*w->SpreadSheet));
    for (const char *name : {"нет/a.ss7", "нет/a.xls", "нет/a.xlsx", "нет/a.htm", "нет/a.xml"}) {
        SCOPED_TRACE(name);
        errors.clear();
        w->nextFile = path(name);
        w->trigger("mnuFileSaveAs");
        EXPECT_EQ(errors, QStringList{"Ошибка записи в файл: " + w->nextFile + "."});
        EXPECT_EQ(w->FileName, path("first.ss7"));
        EXPECT_TRUE(ss::GetModified(*w->SpreadSheet));
    }
}

// Save as opens on the last file; a window of the edit sequence has none,
// so "Сохранить" asks for a name there.
TEST_F(Commands, SaveAsAndSaveAskForAName)
{
    auto w = make();
    w->nextFile.clear();
    w->trigger("SaveBtn");
    EXPECT_EQ(w->dialogTitles, QStringList{"Сохранить файл как"});
    EXPECT_TRUE(w->FileName.isEmpty());

    w->nextFile = path("report.ss7");
    w->trigger("SaveBtn");
    w->nextFile.clear();
    w->trigger("mnuFileSaveAs");
    EXPECT_EQ(QFileInfo(w->dialogPreset).fileName(), "report.ss7");
}

TEST_F(Commands, Dialogs)
{
    QFileDialog open, save;
    TfrmTarnwick::ConfigureOpenDialog(open);
    TfrmTarnwick::ConfigureSaveDialog(save);
    EXPECT_EQ(open.windowTitle(), "Открыть файл");
    EXPECT_EQ(save.windowTitle(), "Сохранить файл как");
    EXPECT_EQ(open.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(save.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(open.defaultSuffix(), "ss7");
    EXPECT_EQ(save.defaultSuffix(), "ss7");
    EXPECT_EQ(open.nameFilters(),
              QStringList({"Файлы электронных таблиц (*.ss7 *.xls *.xlsx *.txt)", "Рабочие книги (*.ss7)",
                           "Файлы Excel (*.xls)", "Файлы Excel 2007 (*.xlsx)", "Текстовые файлы (*.txt)",
                           "Все файлы (*)"}));
    EXPECT_EQ(save.nameFilters(),
              QStringList({"Рабочая книга (*.ss7)", "Excel 97/Excel 8 (*.xls)", "Файлы Excel 2007 (*.xlsx)",
                           "HTML (*.htm)", "HTML Data (*.htm)", "Tabbed text (*.txt)",
                           "Tabbed text (values only) (*.txt)", "XML (*.xml)", "Все файлы (*)"}));
}

TEST_F(Commands, OpenEachFormat)
{
    auto w = make();
    for (const char *file : {"a.ss7", "b.xls", "c.xlsx", "d.XLSX"}) {
        SCOPED_TRACE(file);
        w->NewWorkbook();
        w->type(1, 2, file);
        w->nextFile = path(file);
        w->trigger("mnuFileSaveAs");
        w->NewWorkbook();
        EXPECT_EQ(w->text(1, 2), "");
        w->type(0, 0, "сбить выделение");
        w->SpreadSheet->setActiveCell(4, 4);
        w->SpreadSheet->setProperty(m::ActiveSheet, 1);
        w->answer = true;
        w->trigger("mnuFileOpen");
        EXPECT_EQ(w->text(1, 2), file);
        EXPECT_EQ(w->text(0, 0), "");
        EXPECT_EQ(w->FileName, path(file));
        EXPECT_FALSE(ss::GetModified(*w->SpreadSheet));
        EXPECT_EQ(w->dialogTitles.last(), "Открыть файл");
    }
    // A tab-separated text loads as a workbook.
    QFile text(path("t.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("один\tдва\n");
    text.close();
    w->OpenFile(path("t.txt"));
    EXPECT_EQ(w->text(1, 0), "два");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A file that cannot be read is reported; the workbook, its file name and
// its modified flag stay as they were.
TEST_F(Commands, OpenFailureChangesNothing)
{
    for (const char *file : {"bad.ss7", "bad.xls", "bad.xlsx", "missing.xls"}) {
        SCOPED_TRACE(file);
        errors.clear();
        auto w = make();
        w->nextFile = path("kept.ss7");
        w->trigger("mnuFileSaveAs");
        w->type(2, 2, "работа");
        if (QString(file) != "missing.xls") {
            QFile bad(path(file));
            ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
            bad.write(QByteArray("PK\x03\x04\xD0\xCF\x11\xE0" " not a workbook"));
        }
        w->answer = true;
        w->nextFile = path(file);
        w->trigger("mnuFileOpen");
        EXPECT_EQ(errors, QStringList{"Ошибка чтения файла: " + path(file) + "."});
        EXPECT_EQ(w->text(2, 2), "работа");
        EXPECT_EQ(w->FileName, path("kept.ss7"));
        EXPECT_TRUE(ss::GetModified(*w->SpreadSheet));
    }
}

// New and open replace the workbook: with changes in it, only after a Yes.
TEST_F(Commands, NewAndOpenAskBeforeDroppingChanges)
{
    auto w = make();
    w->nextFile = path("x.ss7");
    w->trigger("mnuFileSaveAs");
    w->type(0, 0, "набрано");
    w->SpreadSheet->setProperty(m::SheetCount, 3);
    w->SpreadSheet->setProperty(m::ActiveSheet, 3);
    w->answer = false;
    w->trigger("mnuFileNew");
    w->trigger("mnuFileOpen");
    EXPECT_EQ(w->questions.size(), 2);
    EXPECT_EQ(w->dialogTitles.size(), 1);   // only the save
    EXPECT_EQ(w->book().sheetCount(), 3);

    w->answer = true;
    w->trigger("mnuFileNew");
    EXPECT_EQ(w->book().sheetCount(), 1);
    EXPECT_EQ(w->text(0, 0), "");
    EXPECT_TRUE(w->FileName.isEmpty());
    EXPECT_EQ(w->SpreadSheet->getProperty(m::EnterAction).toInt(), 5);

    // The new workbook holds nothing to lose: no question before the next.
    EXPECT_FALSE(ss::GetModified(*w->SpreadSheet));
    w->questions.clear();
    w->trigger("mnuFileNew");
    EXPECT_TRUE(w->questions.isEmpty());
}

// A workbook put in place of another opens at its active cell, not where
// the old one was scrolled to past its frozen rows.
TEST_F(Commands, NewAndOpenShowTheActiveCell)
{
    auto w = make();
    w->nextFile = path("plain.ss7");
    w->trigger("mnuFileSaveAs");
    auto firstRowShown = [&] {
        QCoreApplication::processEvents();
        int col = 0, row = 0;
        // 60 by 30 pixels into the grid, below the column headings.
        w->SpreadSheet->hitTest(900, 450, col, row);
        return row;
    };
    for (const char *item : {"mnuFileNew", "mnuFileOpen"}) {
        SCOPED_TRACE(item);
        ss::GetActiveSheet(*w->SpreadSheet)->SetFrozenRows(3);
        QCoreApplication::processEvents();
        ASSERT_EQ(firstRowShown(), 1);
        w->SpreadSheet->setActiveCell(0, 3);
        ASSERT_GE(firstRowShown(), 1);
        ss::SetModified(*w->SpreadSheet, false);
        w->trigger(item);
        EXPECT_EQ(firstRowShown(), 1);
    }
}

TEST_F(Commands, PreviewAndPageSetup)
{
    auto w = make();
    w->trigger("mnuFilePrintPreview");
    w->trigger("mnuFilePageSetup");
    EXPECT_EQ(w->previews, (std::vector<bool>{false, true}));
}

// The window's own preview: "Предварительный просмотр" (F3) opens the modal
// preview of the designer's grid, "Параметры страницы..." (F7) the same with
// the print settings panel.
TEST_F(Commands, PreviewOpensModallyOnTheDesignersGrid)
{
    auto w = TfrmTarnwick::Create<TestWindow>();
    w->show();
    QCoreApplication::processEvents();
    for (const char *item : {"mnuFilePrintPreview", "mnuFilePageSetup"}) {
        SCOPED_TRACE(item);
        struct Seen {
            bool ran = false;
            bool panelShown = false;
            bool sameGrid = false;
        } seen;
        QTimer::singleShot(0, [&] {
            auto *p = qobject_cast<TfrmPreview *>(QApplication::activeModalWidget());
            if (!p)
                return;
            seen.ran = true;
            seen.panelShown = p->PrintProperties() && p->dpPrintProperties->isVisible();
            seen.sameGrid = p->SpreadSheet == w->SpreadSheet;
            p->CloseBtn->trigger();
        });
        w->Item(QString::fromLatin1(item))->trigger();
        EXPECT_TRUE(seen.ran);
        EXPECT_TRUE(seen.sameGrid);
        EXPECT_EQ(seen.panelShown, std::string_view(item) == "mnuFilePageSetup");
    }
}

// Printing goes through the printer dialog, also for a sheet set to print
// at once, and leaves that setting as it was, and the history: it is no
// step to take back.
TEST_F(Commands, PrintShowsThePrinterDialog)
{
    auto w = make();
    w->SpreadSheet->setProperty(m::AddressedSheet, 1);
    w->SpreadSheet->setProperty(m::PrintType, 1);
    ss::SetModified(*w->SpreadSheet, false);
    const grid::Workbook &book = w->SpreadSheet->workbook();
    const size_t steps = book.undoCount();
    QString title;
    QTimer::singleShot(0, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            title = dialog->windowTitle();
            static_cast<QDialog *>(dialog)->reject();
        }
    });
    w->trigger("mnuFilePrint");
    EXPECT_EQ(title, "Печать");
    w->SpreadSheet->setProperty(m::AddressedSheet, 1);
    EXPECT_EQ(w->SpreadSheet->getProperty(m::PrintType).toInt(), 1);
    EXPECT_FALSE(ss::GetModified(*w->SpreadSheet));
    EXPECT_EQ(book.undoCount(), steps);
    EXPECT_FALSE(book.canRedo());
    EXPECT_TRUE(errors.isEmpty());
}

// ---------------------------------------------------------------------------
// clearing, find and replace

TEST_F(Commands, ClearContentsAllAndFormats)
{
    struct Case {
        const char *item;
        bool textStays, boldStays;
    };
    const Case cases[] = {
        {"mnuEditClearContents", false, true},
        {"mnuEditClearAll", false, false},
        {"mnuEditClearFormats", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        auto w = make();
        for (int col : {1, 2, 3}) {
            w->type(col, 1, "текст");
            w->book().setCellSetting(0, grid::Rect::cell(col, 1), m::FontBold, true);
            w->book().setCellSetting(0, grid::Rect::cell(col, 1), m::CellType, 13);
        }
        w->select(1, 1, 2, 1, 1, 1);
        w->trigger(c.item);
        for (int col : {1, 2}) {
            EXPECT_EQ(w->text(col, 1) == "текст", c.textStays) << col;
            EXPECT_EQ(w->book().cellSetting(0, col, 1, m::FontBold).toBool(), c.boldStays) << col;
        }
        // Outside the selection nothing changes.
        EXPECT_EQ(w->text(3, 1), "текст");
        EXPECT_TRUE(w->book().cellSetting(0, 3, 1, m::FontBold).toBool());
        EXPECT_EQ(w->book().cellSetting(0, 3, 1, m::CellType).toInt(), 13);
    }
}

// Find looks after the active cell, row by row to the sheet's end, never
// above the active row and never round to the top.
TEST_F(Commands, FindOrder)
{
    auto w = make();
    w->SpreadSheet->setProperty(m::AddressedSheet, 1);
    w->SpreadSheet->setProperty(m::MaxCol, 5);
    w->SpreadSheet->setProperty(m::MaxRow, 6);
    // Where the text stands: (1,0) above, (4,2) at the row's end, (0,3)
    // at the next row's start, (2,5) further down; "другое" elsewhere.
    for (auto [c, r] : std::initializer_list<std::pair<int, int>>{{1, 0}, {4, 2}, {0, 3}, {2, 5}})
        w->type(c, r, "итого");
    w->type(3, 3, "Итого");   // another case: no match
    w->type(3, 4, "другое");
    struct Case {
        const char *name;
        int col, row;          // the active cell
        int foundCol, foundRow;   // -1: stays
    };
    const Case cases[] = {
        {"later in the same row", 1, 2, 4, 2},
        {"from the row's last column to the next row's first", 4, 2, 0, 3},
        {"skips the other case", 0, 3, 2, 5},
        {"none below the active row", 3, 5, -1, -1},
        {"the active cell itself is skipped", 2, 5, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w->SpreadSheet->setActiveCell(c.col, c.row);
        EXPECT_EQ(w->FindNext("итого"), c.foundCol >= 0);
        const int col = c.foundCol >= 0 ? c.foundCol : c.col, row = c.foundCol >= 0 ? c.foundRow : c.row;
        EXPECT_EQ(w->selection(), grid::Rect::cell(col, row));
        EXPECT_EQ(w->book().sheet(0).activeCol(), col);
        EXPECT_EQ(w->book().sheet(0).activeRow(), row);
    }
}

// The dialog opens with the active cell's text; each press goes on from the
// cell found last; when nothing is left it says so and stays.
TEST_F(Commands, FindDialog)
{
    auto w = make();
    w->type(0, 0, "план");
    w->type(3, 1, "план года");
    w->SpreadSheet->setActiveCell(0, 0);
    w->trigger("mnuEditFind");
    ASSERT_TRUE(w->FindDialog->isVisible());
    EXPECT_EQ(w->FindDialog->FindText(), "план");
    w->FindDialog->findChild<QPushButton *>("FindNextButton")->click();
    EXPECT_EQ(w->selection(), grid::Rect::cell(3, 1));
    w->FindDialog->findChild<QPushButton *>("FindNextButton")->click();
    EXPECT_EQ(w->selection(), grid::Rect::cell(3, 1));
    EXPECT_EQ(w->FindDialog->Status(), "Больше не найдено");

    // Nothing to look for: the buttons wait for a text.
    w->FindDialog->SetFindText("");
    EXPECT_FALSE(w->FindDialog->findChild<QPushButton *>("FindNextButton")->isEnabled());
    w->FindDialog->reject();
    EXPECT_FALSE(w->FindDialog->isVisible());
}

// Replace starts at the top-left cell whatever is active, changes the first
// cell that holds the text (once without "all"), and moves nothing.
TEST_F(Commands, Replace)
{
    auto w = make();
    w->type(2, 0, "a-b-a");
    w->type(0, 1, "xa");
    w->type(1, 1, "=\"a\"");
    w->type(1, 2, "ABA");
    w->select(3, 3, 4, 4, 4, 4);
    struct Step {
        bool all;
        int replaced;
        const char *c0, *a1, *b2;   // (2,0), (0,1), (1,2) afterwards
    };
    const Step steps[] = {
        {false, 1, "z-b-a", "xa", "ABA"},
        {false, 1, "z-b-z", "xa", "ABA"},   // the same cell again: it held the text twice
        {false, 1, "z-b-z", "xz", "ABA"},
        {false, 0, "z-b-z", "xz", "ABA"},   // formulas and other cases stay
    };
    for (const Step &s : steps) {
        EXPECT_EQ(w->ReplaceText("a", "z", s.all), s.replaced);
        EXPECT_EQ(w->text(2, 0), s.c0);
        EXPECT_EQ(w->text(0, 1), s.a1);
        EXPECT_EQ(w->text(1, 2), s.b2);
    }
    EXPECT_EQ(w->text(1, 1), "a");
    EXPECT_EQ(w->book().formula(0, 1, 1), "=\"a\"");

    w->type(0, 5, "b b");
    w->type(3, 6, "bb");
    EXPECT_EQ(w->ReplaceText("b", "[б]", true), 3);
    EXPECT_EQ(w->text(2, 0), "z-[б]-z");
    EXPECT_EQ(w->text(0, 5), "[б] [б]");
    EXPECT_EQ(w->text(3, 6), "[б][б]");
    EXPECT_EQ(w->selection(), (grid::Rect{3, 3, 4, 4}));
    EXPECT_EQ(w->book().sheet(0).activeCol(), 4);

    // Through the dialog.
    w->SpreadSheet->setActiveCell(0, 5);
    w->trigger("mnuEditReplace");
    EXPECT_EQ(w->ReplaceDialog->FindText(), "[б] [б]");
    w->ReplaceDialog->SetFindText("[б]");
    w->ReplaceDialog->SetReplaceText("");
    w->ReplaceDialog->findChild<QPushButton *>("ReplaceAllButton")->click();
    EXPECT_EQ(w->text(0, 5), " ");
    EXPECT_EQ(w->ReplaceDialog->Status(), "Заменено ячеек: 3");
}

// ---------------------------------------------------------------------------
// sheets, columns and rows

TEST_F(Commands, Sheets)
{
    auto w = make();
    w->SpreadSheet->setProperty(m::SheetCount, 2);
    w->SpreadSheet->setProperty(m::ActiveSheet, 2);
    w->book().renameSheet(1, "Второй");

    w->trigger("mnuInsertSheet");
    EXPECT_EQ(w->book().sheetCount(), 3);
    EXPECT_EQ(w->active(), 1);
    EXPECT_EQ(w->book().sheet(2).name(), "Второй");

    w->trigger("mnuAppendSheet");
    EXPECT_EQ(w->book().sheetCount(), 4);
    EXPECT_EQ(w->active(), 3);

    w->answer = false;
    w->trigger("mnuEditDeleteSheet");
    EXPECT_EQ(w->questions, QStringList{"Удалить текущий лист ?"});
    EXPECT_EQ(w->book().sheetCount(), 4);
    w->answer = true;
    for (int i = 0; i < 3; ++i)
        w->trigger("mnuEditDeleteSheet");
    EXPECT_EQ(w->book().sheetCount(), 1);
    EXPECT_TRUE(errors.isEmpty());

    // The last sheet stays, and no question is asked about it.
    w->questions.clear();
    w->trigger("mnuEditDeleteSheet");
    EXPECT_EQ(w->book().sheetCount(), 1);
    EXPECT_TRUE(w->questions.isEmpty());
    EXPECT_EQ(errors, QStringList{"Нельзя удалить единственный лист книги."});
}

TEST_F(Commands, RenameSheet)
{
    auto w = make();
    w->SpreadSheet->setProperty(m::SheetCount, 2);
    w->book().renameSheet(0, "Итоги");
    w->book().renameSheet(1, "Данные");
    w->SpreadSheet->setProperty(m::ActiveSheet, 2);
    struct Case {
        const char *name;
        bool accepted;
        const char *error;   // null: renamed
        const char *result;
    };
    const Case cases[] = {
        {"Отчёт", true, nullptr, "Отчёт"},
        {"", true, "Имя листа не может быть пустым.", "Отчёт"},
        {"   ", true, "Имя листа не может быть пустым.", "Отчёт"},
        {"итоги", true, "Лист с именем \"итоги\" уже есть в книге.", "Отчёт"},
        {"ОТЧЁТ", true, nullptr, "ОТЧЁТ"},   // the sheet's own name in other letters
        {"Другое", false, nullptr, "ОТЧЁТ"},   // cancelled
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        w->nextName = QString::fromUtf8(c.name);
        w->nameAccepted = c.accepted;
        w->trigger("mnuEditRenameSheet");
        EXPECT_EQ(errors, c.error ? QStringList{QString::fromUtf8(c.error)} : QStringList());
        EXPECT_EQ(w->book().sheet(1).name(), c.result);
    }
    EXPECT_EQ(w->book().sheet(0).name(), "Итоги");
}

// The number of columns (rows) comes from the selection, the place from the
// active cell.
TEST_F(Commands, InsertAndDeleteColumnsAndRows)
{
    struct Case {
        const char *item;
        grid::Rect selection;
        int activeCol, activeRow;
        int markCol, markRow;   // where the mark at (8, 8) ends up
        int cols, rows;         // the sheet afterwards (256 x 1000 before)
    };
    const Case cases[] = {
        {"mnuInsertColumns", {2, 0, 4, 0}, 3, 0, 11, 8, 259, 1000},
        {"mnuEditDeleteColumns", {2, 0, 4, 0}, 3, 0, 5, 8, 253, 1000},
        {"mnuInsertRows", {0, 1, 0, 2}, 0, 2, 8, 10, 256, 1002},
        {"mnuEditDeleteRows", {0, 1, 0, 2}, 0, 2, 8, 6, 256, 998},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        auto w = make();
        w->SpreadSheet->setFocus();
        w->type(8, 8, "метка");
        w->select(c.selection.col1, c.selection.row1, c.selection.col2, c.selection.row2, c.activeCol, c.activeRow);
        w->trigger(c.item);
        EXPECT_EQ(w->text(c.markCol, c.markRow), "метка");
        EXPECT_EQ(w->book().sheet(0).colCount(), c.cols);
        EXPECT_EQ(w->book().sheet(0).rowCount(), c.rows);
    }
}

// ---------------------------------------------------------------------------
// view, recalculation, protection

TEST_F(Commands, ViewSwitchesFollowTheGrid)
{
    auto w = make();
    ss::TSpreadSheet &g = *w->SpreadSheet;
    w->ApplicationEventsIdle();
    for (const char *name : {"mnuViewSheetTabs", "mnuViewRowHeadings", "mnuViewColumnHeadings", "mnuViewGrid"}) {
        SCOPED_TRACE(name);
        QAction *item = w->Item(name);
        const bool before = item->isChecked();
        item->trigger();
        w->ApplicationEventsIdle();
        EXPECT_NE(item->isChecked(), before);
        item->trigger();
        w->ApplicationEventsIdle();
        EXPECT_EQ(item->isChecked(), before);
    }
    g.setProperty(m::AddressedSheet, 1);
    g.setProperty(m::SheetTabs, 1);
    g.setProperty(m::GridLines1, true);
    g.setProperty(m::GridLines2, true);
    w->ApplicationEventsIdle();
    EXPECT_TRUE(w->Item("mnuViewSheetTabs")->isChecked());
    EXPECT_TRUE(w->Item("mnuViewGrid")->isChecked());
    w->Item("mnuViewSheetTabs")->trigger();
    w->Item("mnuViewGrid")->trigger();
    EXPECT_EQ(g.getProperty(m::SheetTabs).toInt(), 2);
    g.setProperty(m::AddressedSheet, 1);
    EXPECT_FALSE(g.getProperty(m::GridLines1).toBool());
    EXPECT_FALSE(g.getProperty(m::GridLines2).toBool());
    // One grid-line switch alone does not show the check mark.
    g.setProperty(m::GridLines1, true);
    w->ApplicationEventsIdle();
    EXPECT_FALSE(w->Item("mnuViewGrid")->isChecked());
}

TEST_F(Commands, LockedCellsAndProtectionSwitchTogether)
{
    auto w = make();
    ss::TSpreadSheet &g = *w->SpreadSheet;
    w->trigger("ShowLockedCellsBtn");
    g.setProperty(m::AddressedSheet, 1);
    EXPECT_EQ(g.getProperty(m::LockedColor).toInt(), 0xFFE8FF);
    EXPECT_TRUE(g.getProperty(m::Protect).toBool());
    w->ApplicationEventsIdle();
    EXPECT_TRUE(w->Item("ProtectBtn")->isChecked());

    w->trigger("ShowLockedCellsBtn");
    g.setProperty(m::AddressedSheet, 1);
    EXPECT_EQ(g.getProperty(m::LockedColor).toInt(), -1);
    EXPECT_FALSE(g.getProperty(m::Protect).toBool());
    w->ApplicationEventsIdle();
    EXPECT_FALSE(w->Item("ProtectBtn")->isChecked());

    w->trigger("ProtectBtn");
    EXPECT_TRUE(g.getProperty(m::Protect).toBool());
}

TEST_F(Commands, Recalculation)
{
    auto w = make();
    w->type(0, 0, "2");
    w->type(1, 0, "=A1*3");
    EXPECT_EQ(w->text(1, 0), "6");
    w->trigger("mnuToolsRecalc");
    EXPECT_EQ(w->text(1, 0), "6");
    w->SpreadSheet->setActiveCell(1, 0);
    w->trigger("mnuToolsRecalcCell");
    EXPECT_EQ(w->text(1, 0), "6");
    EXPECT_TRUE(errors.isEmpty());
}

// The clipboard and structure items work only while the grid has the keys:
// leaving it for another editor turns them off, the clearing items too, so
// Del edits that editor's text.
TEST_F(Commands, FocusLeavingTheGridDisablesCellCommands)
{
    auto w = make();
    w->activateWindow();
    auto *other = new QLineEdit(w->dpCellContent);
    w->dpCellContent->setWidget(other);
    const char *const cellItems[] = {"mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuInsertColumns",
                                     "mnuInsertRows", "mnuEditDeleteColumns", "mnuEditDeleteRows",
                                     "mnuEditClearAll", "mnuEditClearFormats", "mnuEditClearContents"};
    // The window opens with the keys in the grid.
    QCoreApplication::processEvents();
    w->ApplicationEventsIdle();
    for (const char *name : cellItems)
        EXPECT_TRUE(w->Item(name)->isEnabled()) << name;
    EXPECT_TRUE(w->Menu("mnuEditClear")->isEnabled());

    other->setFocus();
    w->ApplicationEventsIdle();
    for (const char *name : cellItems)
        EXPECT_FALSE(w->Item(name)->isEnabled()) << name;
    EXPECT_FALSE(w->Menu("mnuEditClear")->isEnabled());
    EXPECT_TRUE(w->Item("mnuEditFind")->isEnabled());

    w->type(0, 0, "ячейка");
    other->setText("ab");
    other->setCursorPosition(0);
    QTest::keyClick(other, Qt::Key_Delete);
    EXPECT_EQ(other->text(), "b");
    EXPECT_EQ(w->text(0, 0), "ячейка");

    // The grid's switch turns them off even with the keys.
    w->SpreadSheet->setFocus();
    w->SpreadSheet->setProperty(m::EditCommandsOff, true);
    w->ApplicationEventsIdle();
    EXPECT_FALSE(w->Item("mnuEditPaste")->isEnabled());

    // F12 gives the keys back to the grid.
    other->setFocus();
    w->trigger("SelectSheetCmd");
    EXPECT_EQ(QApplication::focusWidget(), w->SpreadSheet);
}

// Between idle moments the grid addresses the whole selection block, and
// the items show what the selection holds. (The moment in which the active
// cell moves refreshes the formatting controls after the items; the next
// one, with the cell where it is, is the state the user works in.)
TEST_F(Commands, IdleEndsAddressingTheSelection)
{
    auto w = make();
    ss::TSpreadSheet &g = *w->SpreadSheet;
    w->book().setColumnsHidden(0, 3, 3, true);
    w->select(2, 4, 5, 6, 2, 4);
    w->ApplicationEventsIdle();
    w->ApplicationEventsIdle();
    EXPECT_TRUE(w->Item("HideColumnsBtn")->isChecked());
    EXPECT_FALSE(w->Item("HideRowsBtn")->isChecked());
    EXPECT_TRUE(g.getProperty(m::BlockMode).toBool());
    EXPECT_EQ(g.engine().addressedArea(), (grid::Rect{2, 4, 5, 6}));
}

// ---------------------------------------------------------------------------
// the context menus

TEST_F(Commands, RightClickOpensTheMenuOfWhereItHit)
{
    struct Case {
        int col, row;
        const char *popup;
    };
    const Case cases[] = {
        {0, 0, "RowHeadersPopup"},   // the corner
        {0, 7, "RowHeadersPopup"},
        {3, 0, "ColumnHeadersPopup"},
        {3, 7, "CellsPopup"},
    };
    auto w = make();
    w->select(1, 1, 2, 2, 1, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.popup);
        w->shownPopup.clear();
        w->SpreadSheetRightClick(0, c.col, c.row, 10, 10);
        EXPECT_EQ(w->shownPopup, c.popup);
        EXPECT_EQ(w->ClickedCol, c.col);
        EXPECT_EQ(w->ClickedRow, c.row);
        EXPECT_EQ(w->selection(), (grid::Rect{1, 1, 2, 2}));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // A double right click opens nothing.
    w->shownPopup.clear();
    w->SpreadSheetRightClick(1, 3, 7, 10, 10);
    EXPECT_TRUE(w->shownPopup.isEmpty());
    EXPECT_EQ(w->ClickedCol, 3);

    // Through the grid: a right click on a cell leaves the selection alone.
    w->SpreadSheet->setFocus();
    QTest::mouseClick(w->SpreadSheet->viewport(), Qt::RightButton, {}, QPoint(300, 200));
    EXPECT_EQ(w->shownPopup, "CellsPopup");
    EXPECT_EQ(w->selection(), (grid::Rect{1, 1, 2, 2}));
}

TEST_F(Commands, FreezeOnTheSameHeaderTwice)
{
    auto w = make();
    auto sheet = ss::GetActiveSheet(*w->SpreadSheet);
    for (int expected : {3, 0, 3}) {
        w->SpreadSheetRightClick(0, 3, 0, 0, 0);
        EXPECT_EQ(w->FreezeColumnsCmd->isChecked(), expected == 0);
        w->FreezeColumnsCmd->trigger();
        EXPECT_EQ(sheet->GetFrozenCols(), expected);
    }
    w->SpreadSheetRightClick(0, 0, 4, 0, 0);
    w->FreezeRowsCmd->trigger();
    EXPECT_EQ(sheet->GetFrozenRows(), 4);
    w->SpreadSheetRightClick(0, 0, 2, 0, 0);
    EXPECT_FALSE(w->FreezeRowsCmd->isChecked());
    w->FreezeRowsCmd->trigger();
    EXPECT_EQ(sheet->GetFrozenRows(), 2);
}

TEST_F(Commands, SheetLimitTwiceOnTheSameCell)
{
    auto w = make();
    auto sheet = ss::GetActiveSheet(*w->SpreadSheet);
    sheet->SetColCount(20);
    sheet->SetRowCount(40);
    struct Step {
        bool checked;
        int cols, rows;
    };
    for (const Step &s : {Step{false, 7, 12}, Step{true, 57, 62}, Step{false, 7, 12}}) {
        w->SpreadSheetRightClick(0, 7, 12, 0, 0);
        EXPECT_EQ(w->SheetLimitCmd->isChecked(), s.checked);
        w->SheetLimitCmd->trigger();
        EXPECT_EQ(sheet->GetColCount(), s.cols);
        EXPECT_EQ(sheet->GetRowCount(), s.rows);
    }
}

// Hiding from a header's menu acts on the grid's selection, whichever
// header was clicked; the idle cycle shows the button down while any of
// the selection's columns is hidden.
TEST_F(Commands, HideActsOnTheSelection)
{
    auto w = make();
    auto sheet = ss::GetActiveSheet(*w->SpreadSheet);
    sheet->GetColumn(3)->SetHidden(true);
    w->select(2, 1, 4, 1, 2, 1);
    w->ApplicationEventsIdle();
    w->SpreadSheetRightClick(0, 8, 0, 0, 0);
    QAction *hide = w->Item("HideColumnsBtn");
    EXPECT_TRUE(hide->isChecked());
    hide->trigger();   // up: shows all three
    for (int c = 0; c < 10; ++c)
        EXPECT_FALSE(sheet->GetColumn(c)->GetHidden()) << c;
    hide->trigger();   // down: hides the selection's columns only
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(sheet->GetColumn(c)->GetHidden(), c >= 2 && c <= 4) << c;

    w->ApplicationEventsIdle();
    w->SpreadSheetRightClick(0, 0, 9, 0, 0);
    w->Item("HideRowsBtn")->trigger();
    EXPECT_TRUE(sheet->GetRow(1)->GetHidden());
    EXPECT_FALSE(sheet->GetRow(9)->GetHidden());

    // A whole column selected by its header.
    w->book().setSelection(0, {grid::Rect::columns(6, 6)}, 6, 0);
    w->ApplicationEventsIdle();
    EXPECT_FALSE(hide->isChecked());
    hide->trigger();
    EXPECT_TRUE(sheet->GetColumn(6)->GetHidden());
    EXPECT_FALSE(sheet->GetColumn(7)->GetHidden());
    w->ApplicationEventsIdle();
    EXPECT_TRUE(hide->isChecked());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Commands, PageBreaks)
{
    auto w = make();
    auto &book = w->book();
    // Each step runs after an idle moment, which leaves block mode on.
    auto click = [&](int col, int row, const char *item) {
        w->select(0, 0, 1, 1, 0, 0);
        w->ApplicationEventsIdle();
        w->SpreadSheetRightClick(0, col, row, 0, 0);
        w->Item(item)->trigger();
    };
    click(5, 0, "ColumnPageBreakBtn");
    EXPECT_EQ(book.sheet(0).columnBreaks(), std::vector<int>{4});
    click(0, 9, "RowPageBreakBtn");
    EXPECT_EQ(book.sheet(0).rowBreaks(), std::vector<int>{8});
    click(3, 4, "PageBreakBtn");
    EXPECT_EQ(book.sheet(0).columnBreaks(), (std::vector<int>{2, 4}));
    EXPECT_EQ(book.sheet(0).rowBreaks(), (std::vector<int>{3, 8}));

    // The menus show what stands: the cell's item only with both breaks.
    w->SpreadSheetRightClick(0, 3, 4, 0, 0);
    EXPECT_TRUE(w->Item("PageBreakBtn")->isChecked());
    w->SpreadSheetRightClick(0, 6, 4, 0, 0);
    EXPECT_FALSE(w->Item("PageBreakBtn")->isChecked());
    w->SpreadSheetRightClick(0, 5, 0, 0, 0);
    EXPECT_TRUE(w->Item("ColumnPageBreakBtn")->isChecked());
    w->Item("ColumnPageBreakBtn")->trigger();
    EXPECT_EQ(book.sheet(0).columnBreaks(), std::vector<int>{2});

    // The corner stands for no row.
    w->SpreadSheetRightClick(0, 0, 0, 0, 0);
    EXPECT_FALSE(w->Item("RowPageBreakBtn")->isEnabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Commands, FitWidthsAndHeights)
{
    auto w = make();
    auto sheet = ss::GetActiveSheet(*w->SpreadSheet);
    w->type(1, 0, "довольно длинный текст в ячейке");
    w->type(2, 0, "x");
    const int narrow = sheet->GetColumn(2)->GetWidth();
    w->select(1, 0, 1, 0, 1, 0);
    w->ApplicationEventsIdle();
    w->SpreadSheetRightClick(0, 1, 0, 0, 0);
    w->trigger("AutoColumnWidthBtn");
    EXPECT_GT(sheet->GetColumn(1)->GetWidth(), narrow);
    EXPECT_EQ(sheet->GetColumn(2)->GetWidth(), narrow);
    EXPECT_EQ(w->SpreadSheet->paintSuspendCount, 0);
    EXPECT_TRUE(w->SpreadSheet->getProperty(m::Redraw).toBool());

    w->book().setCellSetting(0, grid::Rect::cell(1, 3), m::FontSize, 30);
    w->type(1, 3, "крупно");
    w->select(0, 3, 0, 3, 0, 3);
    w->ApplicationEventsIdle();
    w->trigger("AutoRowHeightBtn");
    EXPECT_GT(sheet->GetRow(3)->GetHeight(), sheet->GetRow(4)->GetHeight());
}

// ---------------------------------------------------------------------------
// help

TEST_F(Commands, HelpListsEveryCommandWithItsKeys)
{
    auto w = make();
    w->trigger("mnuHelpContents");
    auto *help = w->findChild<QDialog *>("HelpWindow");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), "Помощь");
    auto *tree = help->findChild<QTreeWidget *>("Commands");
    std::map<QString, QString> keys;   // item name -> keys shown
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
        for (int i = 0; i < tree->topLevelItem(g)->childCount(); ++i) {
            QTreeWidgetItem *row = tree->topLevelItem(g)->child(i);
            keys[row->data(0, Qt::UserRole).toString()] = row->text(1);
        }
    for (QAction *a : w->actions()) {
        if (a->shortcut().isEmpty() || !a->isVisible())
            continue;
        SCOPED_TRACE(a->objectName().toStdString());
        ASSERT_TRUE(keys.count(a->objectName()));
        EXPECT_EQ(keys[a->objectName()], a->shortcut().toString(QKeySequence::NativeText));
    }
    EXPECT_TRUE(keys.count("mnuFreezeColumns"));
    EXPECT_TRUE(keys.count("mnuEditRenameSheet"));
}

TEST_F(Commands, AboutBox)
{
    auto w = make();
    QString title, text;
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        }
    });
    w->trigger("mnuHelpAbout");
    EXPECT_EQ(title, "О программе");
    EXPECT_TRUE(text.contains("Tarnwick"));
    EXPECT_TRUE(text.contains("Версия"));
}

} // namespace
} // namespace tarnwick_test
