// The commands on the workbook as a file and on its structure, the view
// switches, recalculation, protection, the grid's context menus, and the
// idle update of the items' down and enabled states.
//
// Every item is made here from one table (name, caption, hint, keys,
// category, whether it shows a check mark, handler); the bar tables of
// sdBars.cpp place them. Every handler runs through OnTriggered, so each
// command is one call that shows its failure and leaves the window going.

#include "tarnwick/sdDesigner.h"

#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"
#include "objectmodel/ssApplication.h"
#include "tarnwick/sdFindDialogs.h"
#include "tarnwick/sdHelp.h"
#include "tarnwick/panels/sdPreview.h"
#include "tarnwick/sdLayoutCombo.h"
#include "tarnwick/ssOperations.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>

#include <vector>

namespace tarnwick {

namespace m = grid::member;

namespace {

using Handler = void (TfrmTarnwick::*)();
using SenderHandler = void (TfrmTarnwick::*)(QAction *);

struct TCommand {
    const char *name;
    const char *caption;
    const char *hint;       // null: the caption without its key mark and dots
    const char *shortcut;   // portable text, null for none
    Category category;
    bool checkable;
    Handler click;
    SenderHandler senderClick = nullptr;
};

const TCommand kCommands[] = {
    // files
    {"mnuFileNew", "&Новый", "Новый", "Ctrl+N", Category::Main, false, &TfrmTarnwick::mnuFileNewClick},
    {"mnuFileOpen", "&Открыть...", "Открыть", "Ctrl+O", Category::Main, false, &TfrmTarnwick::mnuFileOpenClick},
    {"mnuFileSaveAs", "Сохранить как...", "Сохранить как", nullptr, Category::Main, false,
     &TfrmTarnwick::mnuFileSaveAsClick},
    {"SaveBtn", "Сохранить", "Сохранить", "Ctrl+S", Category::Main, false, &TfrmTarnwick::SaveBtnClick},
    {"mnuFilePageSetup", "Параметры страницы...", "Параметры страницы", "F7", Category::Main, false,
     &TfrmTarnwick::mnuFilePageSetupClick},
    {"mnuFilePrintPreview", "Предварительный просмотр", "Предварительный просмотр", "F3", Category::Main, false,
     &TfrmTarnwick::mnuFilePrintPreviewClick},
    {"mnuFilePrint", "&Печать...", "Печать", "Ctrl+P", Category::Main, false, &TfrmTarnwick::mnuFilePrintClick},
    // editing
    {"mnuEditUndo", "Отменить действие", "Отменить действие", "Ctrl+Z", Category::Edit, false,
     &TfrmTarnwick::mnuEditUndoClick},
    {"mnuEditRedo", "Вернуть действие", "Вернуть действие", "Ctrl+Y", Category::Edit, false,
     &TfrmTarnwick::mnuEditRedoClick},
    {"mnuEditCut", "В&ырезать", "Вырезать", "Ctrl+X", Category::Edit, false, &TfrmTarnwick::mnuEditCutClick},
    {"mnuEditCopy", "&Копировать", "Копировать", "Ctrl+C", Category::Edit, false, &TfrmTarnwick::mnuEditCopyClick},
    {"mnuEditPaste", "&Вставить", "Вставить", "Ctrl+V", Category::Edit, false, &TfrmTarnwick::mnuEditPasteClick},
    {"mnuEditFind", "Найти", "Найти", "Ctrl+F", Category::Edit, false, &TfrmTarnwick::mnuEditFindClick},
    {"mnuEditReplace", "Заменить", "Заменить", "Ctrl+R", Category::Edit, false, &TfrmTarnwick::mnuEditReplaceClick},
    {"mnuEditClearAll", "&Все", "Все", nullptr, Category::Edit, false, nullptr, &TfrmTarnwick::mnuEditClearAllClick},
    {"mnuEditClearFormats", "&Форматы", "Форматы", nullptr, Category::Edit, false,
     &TfrmTarnwick::mnuEditClearFormatsClick},
    {"mnuEditClearContents", "&Содержимое", "Содержимое", "Del", Category::Edit, false, nullptr,
     &TfrmTarnwick::mnuEditClearAllClick},
    {"mnuEditDeleteRows", "Удалить строки", "Удалить строки", "Shift+Del", Category::Edit, false, nullptr,
     &TfrmTarnwick::mnuInsertDeleteRowsClick},
    {"mnuEditDeleteColumns", "Удалить столбцы", "Удалить столбцы", "Ctrl+Del", Category::Edit, false, nullptr,
     &TfrmTarnwick::mnuInsertDeleteColumnsClick},
    {"mnuEditDeleteSheet", "Удалить лист", "Удалить лист", nullptr, Category::Edit, false,
     &TfrmTarnwick::mnuEditDeleteSheetClick},
    {"mnuEditSelectAll", "Выделить все", "Выделить все", "Ctrl+A", Category::Edit, false,
     &TfrmTarnwick::mnuEditSelectAllClick},
    {"mnuEditRenameSheet", "Переименовать лист", "Переименовать лист", nullptr, Category::Edit, false,
     &TfrmTarnwick::mnuEditRenameSheetClick},
    // insertion
    {"mnuInsertRows", "&Добавить строки", "Добавить строки", "Shift+Ins", Category::Insert, false, nullptr,
     &TfrmTarnwick::mnuInsertDeleteRowsClick},
    {"mnuInsertColumns", "&Добавить столбцы", "Добавить столбцы", "Ctrl+Ins", Category::Insert, false, nullptr,
     &TfrmTarnwick::mnuInsertDeleteColumnsClick},
    {"mnuInsertSheet", "&Вставить лист", "Вставить лист", nullptr, Category::Insert, false,
     &TfrmTarnwick::mnuInsertSheetClick},
    {"mnuAppendSheet", "Добавить лист (в конец)", "Добавить лист (в конец)", nullptr, Category::Insert, false,
     &TfrmTarnwick::mnuAppendSheetClick},
    // view ("Cетка" begins with a Latin C)
    {"mnuViewSheetTabs", "&Ярлыки листов", "Ярлыки листов", "Ctrl+F1", Category::View, true,
     &TfrmTarnwick::mnuViewSheetTabsClick},
    {"mnuViewRowHeadings", "Заголовки строк", "Заголовки строк", "Ctrl+F2", Category::View, true,
     &TfrmTarnwick::mnuViewRowHeadingsClick},
    {"mnuViewColumnHeadings", "Заголовки столбцов", "Заголовки столбцов", "Ctrl+F3", Category::View, true,
     &TfrmTarnwick::mnuViewColumnHeadingsClick},
    {"mnuViewGrid", "Cетка", "Cетка", "Ctrl+F4", Category::View, true, &TfrmTarnwick::mnuViewGridClick},
    {"SelectSheetCmd", "Перейти к таблице", "Перейти к таблице", "F12", Category::View, false,
     &TfrmTarnwick::SelectSheetCmdExecute},
    // tools
    {"mnuToolsRecalc", "Пересчитать", "Пересчитать", "F9", Category::Tools, false,
     &TfrmTarnwick::mnuToolsRecalcClick},
    {"mnuToolsRecalcCell", "Пересчитать ячейку", "Пересчитать ячейку", "Ctrl+F9", Category::Tools, false,
     &TfrmTarnwick::mnuToolsRecalcCellClick},
    {"ProtectBtn", "Защитить книгу", "Защитить книгу", nullptr, Category::Tools, true,
     &TfrmTarnwick::ProtectBtnClick},
    {"ShowLockedCellsBtn", "Показать защищенные ячейки", "Показать защищенные ячейки", "Ctrl+F5", Category::Tools,
     true, &TfrmTarnwick::ShowLockedCellsBtnClick},
    // help
    {"mnuHelpAbout", "&О програме...", "О програме", nullptr, Category::Help, false,
     &TfrmTarnwick::mnuHelpAboutClick},
    {"mnuHelpContents", "Помощь", "Помощь", "F1", Category::Help, false, &TfrmTarnwick::mnuHelpContentsClick},
    // the context menus of the headers and the cells
    {"mnuFreezeColumns", "Зафиксировать столбцы", "Зафиксировать столбцы", nullptr, Category::View, true,
     &TfrmTarnwick::FreezeColumnsCmdExecute},
    {"HideColumnsBtn", "Скрыть столбцы", "Скрыть столбцы", nullptr, Category::View, true,
     &TfrmTarnwick::HideColumnsBtnClick},
    {"AutoColumnWidthBtn", "Подобрать ширину", "Подобрать ширину", nullptr, Category::Formatting, false,
     &TfrmTarnwick::AutoColumnWidthBtnClick},
    {"ColumnPageBreakBtn", "Разрыв страницы", "Разрыв страницы", nullptr, Category::Insert, true,
     &TfrmTarnwick::ColumnPageBreakBtnClick},
    {"mnuFreezeRows", "Зафиксировать строки", "Зафиксировать строки", nullptr, Category::View, true,
     &TfrmTarnwick::FreezeRowsCmdExecute},
    {"HideRowsBtn", "Скрыть строки", "Скрыть строки", nullptr, Category::View, true,
     &TfrmTarnwick::HideRowsBtnClick},
    {"AutoRowHeightBtn", "Подобрать высоту", "Подобрать высоту", nullptr, Category::Formatting, false,
     &TfrmTarnwick::AutoRowHeightBtnClick},
    {"RowPageBreakBtn", "Разрыв страницы", "Разрыв страницы", nullptr, Category::Insert, true,
     &TfrmTarnwick::RowPageBreakBtnClick},
    {"mnuFormatSetSheetLimits", "Граница листа", "Граница листа", nullptr, Category::Tools, true,
     &TfrmTarnwick::SheetLimitCmdExecute},
    {"PageBreakBtn", "Разрыв страницы", "Разрыв страницы", nullptr, Category::Insert, true,
     &TfrmTarnwick::PageBreakBtnClick},
};

// The margin of columns and rows that the sheet limit gives back.
constexpr int kSheetLimitMargin = 50;
// The colour of locked cells shown by "Показать защищенные ячейки": red 255,
// green 232, blue 255 as a colour number (0x00BBGGRR).
constexpr int64_t kLockedCellsColor = 0xFFE8FF;

const char *const kOpenFilter = "Файлы электронных таблиц (*.ss7 *.xls *.xlsx *.txt);;Рабочие книги (*.ss7);;"
                                "Файлы Excel (*.xls);;Файлы Excel 2007 (*.xlsx);;Текстовые файлы (*.txt);;"
                                "Все файлы (*)";
const char *const kSaveFilter = "Рабочая книга (*.ss7);;Excel 97/Excel 8 (*.xls);;Файлы Excel 2007 (*.xlsx);;"
                                "HTML (*.htm);;HTML Data (*.htm);;Tabbed text (*.txt);;"
                                "Tabbed text (values only) (*.txt);;XML (*.xml);;Все файлы (*)";

// The extension of a file name from its last dot, dot included, upper case;
// empty when the name has no dot after its last folder separator.
QString UpperExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < fileName.lastIndexOf(QLatin1Char('/')))
        return QString();
    return fileName.mid(dot).toUpper();
}

bool IsExcel(const QString &ext) { return ext == QLatin1String(".XLS") || ext == QLatin1String(".XLSX"); }

[[noreturn]] void Fail(const QString &message) { throw ss::ESpreadSheetError(message.toStdString()); }

std::string Std(const QString &text) { return text.toStdString(); }

} // namespace

// ---------------------------------------------------------------------------
// the items

void TfrmTarnwick::CreateCommands()
{
    for (const TCommand &command : kCommands) {
        const QString caption = QString::fromUtf8(command.caption);
        QAction *item = AddAction(QString::fromUtf8(command.name), caption, QString::fromUtf8(command.hint),
                                  command.shortcut ? QKeySequence(QString::fromLatin1(command.shortcut))
                                                   : QKeySequence(),
                                  command.category, command.checkable);
        if (command.click)
            OnTriggered(item, [this, click = command.click] { (this->*click)(); });
        else
            OnTriggered(item, [this, click = command.senderClick, item] { (this->*click)(item); });
    }
    Item("mnuEditRedo")->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))});
    FreezeColumnsCmd = Item("mnuFreezeColumns");
    FreezeRowsCmd = Item("mnuFreezeRows");
    SheetLimitCmd = Item("mnuFormatSetSheetLimits");
    SelectSheetCmd = Item("SelectSheetCmd");

    // The context menus fill their check marks as they open.
    connect(Menu("ColumnHeadersPopup"), &QMenu::aboutToShow, this,
            [this] { ss::RunShowingErrors(this, [this] { ColumnHeadersPopupPopup(); }); });
    connect(Menu("RowHeadersPopup"), &QMenu::aboutToShow, this,
            [this] { ss::RunShowingErrors(this, [this] { RowHeadersPopupPopup(); }); });
    connect(Menu("CellsPopup"), &QMenu::aboutToShow, this,
            [this] { ss::RunShowingErrors(this, [this] { CellsPopupPopup(); }); });

    FindDialog = new TFindDialog(this);
    OnTriggered(FindDialog->FindNextAction, [this] { FindDialogFind(); });
    ReplaceDialog = new TReplaceDialog(this);
    OnTriggered(ReplaceDialog->FindNextAction, [this] { ReplaceDialogFind(); });
    OnTriggered(ReplaceDialog->ReplaceAction, [this] { ReplaceDialogReplace(false); });
    OnTriggered(ReplaceDialog->ReplaceAllAction, [this] { ReplaceDialogReplace(true); });
}

// ---------------------------------------------------------------------------
// the state of the items, at every idle moment

void TfrmTarnwick::UpdateCommandStates()
{
    ss::TSpreadSheet &grid = *SpreadSheet;
    auto check = [this](const char *name, bool on) {
        if (QAction *item = Item(QString::fromUtf8(name)))
            item->setChecked(on);
    };
    grid.setProperty(m::AddressedSheet, grid.getProperty(m::ActiveSheet));
    check("mnuViewSheetTabs", grid.getProperty(m::SheetTabs).toInt() == 1);
    check("mnuViewColumnHeadings", grid.getProperty(m::ColHeadersVisible).toBool());
    check("mnuViewRowHeadings", grid.getProperty(m::RowHeadersVisible).toBool());
    check("mnuViewGrid", grid.getProperty(m::GridLines1).toBool() && grid.getProperty(m::GridLines2).toBool());

    const ss::ICellRangePtr selection = ss::GetActiveSheet(grid)->GetSelection();
    {
        const TRangeOperationsPtr operations = CreateRangeOperations(selection);
        check("HideColumnsBtn", operations->AnyColumnHidden());
        check("HideRowsBtn", operations->AnyRowHidden());
    }
    check("ProtectBtn", grid.getProperty(m::Protect).toBool());
    // Reading the lock addresses the selection block and leaves block mode
    // on; nothing after it changes the addressing, so between idle moments
    // the grid addresses the whole selection (the cell panel writes to it).
    const bool locked = selection->GetLocked();
    const bool merged = selection->GetMerged();
    check("mnuFormatLocked", locked);
    check("mnuFormatMerged", merged);

    // The configuration commands need a name.
    const bool named = !cbLayout->editText().isEmpty();
    SaveLayoutBtn->setEnabled(named);
    DeleteLayoutBtn->setEnabled(named);

    check("mnuViewCellContent", dpCellContent->isVisible());

    // The clipboard and structure commands act on the grid's cells: only
    // while the grid has the keyboard focus. A disabled menu does not stop
    // its items' keys, so the clearing items go off with their menu and
    // Del stays with the editor that has the focus.
    const QWidget *focus = QApplication::focusWidget();
    const bool gridFocus = focus && (focus == SpreadSheet || focus == SpreadSheet->viewport());
    const bool enabled = gridFocus && !grid.getProperty(m::EditCommandsOff).toBool();
    if (QMenu *clear = Menu("mnuEditClear")) {
        clear->setEnabled(enabled);
        for (QAction *item : clear->actions())
            item->setEnabled(enabled);
    }
    for (const char *name : {"mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuInsertColumns", "mnuInsertRows",
                             "mnuEditDeleteColumns", "mnuEditDeleteRows"})
        if (QAction *item = Item(QString::fromUtf8(name)))
            item->setEnabled(enabled);
    // Undo and redo take back the grid's steps, so their keys too act only
    // while it has the focus: elsewhere Ctrl+Z is the focused editor's own.
    Item("mnuEditUndo")->setEnabled(gridFocus && grid.workbook().canUndo());
    Item("mnuEditRedo")->setEnabled(gridFocus && grid.workbook().canRedo());
}

// ---------------------------------------------------------------------------
// files

void TfrmTarnwick::ConfigureOpenDialog(QFileDialog &dialog)
{
    dialog.setWindowTitle(QStringLiteral("Открыть файл"));
    dialog.setNameFilter(QString::fromUtf8(kOpenFilter));
    dialog.setDefaultSuffix(QStringLiteral("ss7"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
}

void TfrmTarnwick::ConfigureSaveDialog(QFileDialog &dialog)
{
    dialog.setWindowTitle(QStringLiteral("Сохранить файл как"));
    dialog.setNameFilter(QString::fromUtf8(kSaveFilter));
    dialog.setDefaultSuffix(QStringLiteral("ss7"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setSizeGripEnabled(true);
}

QString TfrmTarnwick::ExecuteFileDialog(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

namespace {

// Scrolls the grid to the active cell of the displayed sheet: a workbook
// put in place of another must not open where the old one was scrolled to
// (past its frozen rows, say) with the active cell out of sight.
void ShowActiveCell(ss::TSpreadSheet &grid)
{
    const ss::ICellPtr cell = ss::GetActiveCell(grid);
    grid.ensureVisible(cell->GetCol(), cell->GetRow());
}

} // namespace

void TfrmTarnwick::NewWorkbook()
{
    SpreadSheet->ClearContent();
    ApplyDefaultView();
    ShowActiveCell(*SpreadSheet);
    RefreshBookState();
    FileName.clear();
    // An empty workbook holds nothing to lose.
    ss::SetModified(*SpreadSheet, false);
}

void TfrmTarnwick::mnuFileNewClick()
{
    // The workbook goes away: not without a question when it holds changes.
    if (ss::GetModified(*SpreadSheet)
        && !AskQuestion(QStringLiteral("Книга изменена. Создать новую книгу без сохранения изменений?")))
        return;
    NewWorkbook();
}

void TfrmTarnwick::mnuFileOpenClick()
{
    if (ss::GetModified(*SpreadSheet)
        && !AskQuestion(QStringLiteral("Книга изменена. Открыть другой файл без сохранения изменений?")))
        return;
    QFileDialog dialog(this);
    ConfigureOpenDialog(dialog);
    const QString file = ExecuteFileDialog(dialog);
    if (!file.isEmpty())
        OpenFile(file);
}

void TfrmTarnwick::OpenFile(const QString &fileName)
{
    LoadFileByExt(fileName, UpperExtension(fileName));
    FileName = fileName;
    ApplyDefaultView();
    ShowActiveCell(*SpreadSheet);
    RefreshBookState();
    ss::SetModified(*SpreadSheet, false);
}

void TfrmTarnwick::LoadFileByExt(const QString &fileName, const QString &ext)
{
    if (IsExcel(ext)) {
        // The import reads the whole file before it replaces the workbook,
        // so a file it cannot read leaves the workbook as it was.
        if (!SpreadSheet->call(m::ImportExcel, {Std(fileName), std::string()}).toBool())
            Fail(QString::fromUtf8(ss::SReadFileError) + fileName);
        return;
    }
    ss::LoadWorkbookFile(*SpreadSheet, fileName);
}

void TfrmTarnwick::SaveBtnClick()
{
    if (FileName.isEmpty())
        mnuFileSaveAsClick();
    else
        SaveFile(FileName);
}

void TfrmTarnwick::mnuFileSaveAsClick()
{
    QFileDialog dialog(this);
    ConfigureSaveDialog(dialog);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    const QString file = ExecuteFileDialog(dialog);
    if (!file.isEmpty())
        SaveFile(file);
}

void TfrmTarnwick::SaveFile(const QString &fileName)
{
    SaveFileByExt(fileName, UpperExtension(fileName));
    FileName = fileName;
    ss::SetModified(*SpreadSheet, false);
}

void TfrmTarnwick::SaveFileByExt(const QString &fileName, const QString &ext)
{
    grid::Variant written;
    if (IsExcel(ext))
        written = SpreadSheet->call(m::ExportExcel, {Std(fileName), std::string()});
    else if (ext == QLatin1String(".HTM"))
        written = SpreadSheet->call(m::ExportHtml, {Std(fileName), false, std::string()});
    else if (ext == QLatin1String(".XML"))
        written = SpreadSheet->call(m::ExportXml, {Std(fileName), "Rows", "Row", 0, std::string()});
    else {
        ss::SaveWorkbookFile(*SpreadSheet, fileName);
        return;
    }
    if (!written.toBool())
        Fail(QString::fromUtf8(ss::SWriteFileError) + fileName);
}

void TfrmTarnwick::mnuFilePrintPreviewClick() { ShowPreview(false); }

void TfrmTarnwick::mnuFilePageSetupClick() { ShowPreview(true); }

void TfrmTarnwick::mnuFilePrintClick() { PrintSheet(); }

void TfrmTarnwick::ShowPreview(bool withPrintSettings)
{
    // The designer's grid is edited in place: an open cell editor commits
    // first, so the preview shows what the user typed.
    SpreadSheet->commitEditing();
    ShowPrintPreview(SpreadSheet, withPrintSettings);
}

void TfrmTarnwick::PrintSheet()
{
    ss::TSpreadSheet &grid = *SpreadSheet;
    // Printing changes nothing for good (the mode below is put back): it is
    // no step of the history.
    grid::Workbook::HistoryPause pause(grid.workbook());
    grid.setProperty(m::AddressedSheet, grid.getProperty(m::ActiveSheet));
    // A sheet set to print at once (94 = 1) would skip the dialog the user
    // asked for: this printout shows it, and the sheet keeps its setting.
    const grid::Variant printType = grid.getProperty(m::PrintType);
    const bool modified = ss::GetModified(grid);
    const bool overridden = printType.toInt() == 1;
    if (overridden)
        grid.setProperty(m::PrintType, 0);
    struct Restore {
        ss::TSpreadSheet &grid;
        bool overridden, modified;
        grid::Variant printType;
        ~Restore()
        {
            if (!overridden)
                return;
            grid.setProperty(m::PrintType, printType);
            ss::SetModified(grid, modified);
        }
    } restore{grid, overridden, modified, printType};
    // False when the user closed the dialog without printing: nothing to say.
    grid.call(m::Print, {1});
}

// ---------------------------------------------------------------------------
// editing

void TfrmTarnwick::mnuEditUndoClick()
{
    SpreadSheet->cancelEditing();
    SpreadSheet->workbook().undo();
}

void TfrmTarnwick::mnuEditRedoClick()
{
    SpreadSheet->cancelEditing();
    SpreadSheet->workbook().redo();
}

void TfrmTarnwick::mnuEditCutClick() { SpreadSheet->call(m::Cut, {}); }

void TfrmTarnwick::mnuEditCopyClick() { SpreadSheet->call(m::Copy, {}); }

void TfrmTarnwick::mnuEditPasteClick() { SpreadSheet->call(m::Paste, {}); }

void TfrmTarnwick::mnuEditClearAllClick(QAction *Sender)
{
    ss::GetActiveSheet(*SpreadSheet)->GetSelection()->Clear(Sender == Item("mnuEditClearContents"));
}

void TfrmTarnwick::mnuEditClearFormatsClick()
{
    // Every setting of the cells' format (type, font, colours, alignment,
    // lock, the settings of each type) and their borders go back to what
    // the cells inherit; values and formulas stay.
    const ss::ICellRangePtr block = ss::GetActiveSheet(*SpreadSheet)->GetSelection();
    const ss::TRect r = block->GetRect();
    if (r.Right < r.Left || r.Bottom < r.Top)
        return;
    grid::Workbook &workbook = SpreadSheet->workbook();
    const grid::Rect area{r.Left, r.Top, r.Right, r.Bottom};
    const int sheet = block->GetSheetIndex();
    for (const grid::MemberInfo &member : grid::memberTable())
        if (member.scope == grid::MemberScope::Cell)
            workbook.setCellSetting(sheet, area, member.id, grid::Variant());
    for (grid::MemberId key : {grid::key::BorderLeftStyle, grid::key::BorderLeftColor, grid::key::BorderRightStyle,
                               grid::key::BorderRightColor, grid::key::BorderTopStyle, grid::key::BorderTopColor,
                               grid::key::BorderBottomStyle, grid::key::BorderBottomColor})
        workbook.setCellSetting(sheet, area, key, grid::Variant());
    RefreshSelection();
}

void TfrmTarnwick::mnuEditSelectAllClick() { ss::GetActiveSheet(*SpreadSheet)->SelectAll(); }

void TfrmTarnwick::mnuEditFindClick()
{
    FindDialog->SetFindText(QString::fromStdString(ss::GetActiveCell(*SpreadSheet)->GetValue().toString()));
    ReplaceDialog->hide();
    FindDialog->show();
    FindDialog->raise();
    FindDialog->activateWindow();
}

void TfrmTarnwick::mnuEditReplaceClick()
{
    ReplaceDialog->SetFindText(QString::fromStdString(ss::GetActiveCell(*SpreadSheet)->GetValue().toString()));
    FindDialog->hide();
    ReplaceDialog->show();
    ReplaceDialog->raise();
    ReplaceDialog->activateWindow();
}

void TfrmTarnwick::FindDialogFind()
{
    if (!FindNext(FindDialog->FindText()))
        FindDialog->SetStatus(QStringLiteral("Больше не найдено"));
}

void TfrmTarnwick::ReplaceDialogFind()
{
    if (!FindNext(ReplaceDialog->FindText()))
        ReplaceDialog->SetStatus(QStringLiteral("Больше не найдено"));
}

void TfrmTarnwick::ReplaceDialogReplace(bool replaceAll)
{
    const int replaced = ReplaceText(ReplaceDialog->FindText(), ReplaceDialog->ReplaceText(), replaceAll);
    ReplaceDialog->SetStatus(replaced ? QStringLiteral("Заменено ячеек: %1").arg(replaced)
                                      : QStringLiteral("Текст не найден"));
}

bool TfrmTarnwick::FindNext(const QString &text)
{
    if (text.isEmpty())
        return false;
    const ss::ICellPtr active = ss::GetActiveCell(*SpreadSheet);
    const int col0 = active->GetCol(), row0 = active->GetRow();
    const int sheetIndex = active->GetSheetIndex();
    const ss::ISheetPtr sheet = SpreadSheet->GetSheets()->GetSheet(sheetIndex);
    const int lastCol = sheet->GetColCount() - 1, lastRow = sheet->GetRowCount() - 1;
    const std::string wanted = Std(text);
    // Only cells in use can hold a text; they come row by row, each row in
    // column order, which is the order of the search.
    bool found = false;
    int foundCol = 0, foundRow = 0;
    SpreadSheet->workbook().sheet(sheetIndex).forEachCell(
        grid::Rect{0, row0, lastCol, lastRow}, [&](int c, int r, const grid::Cell &) {
            if (found || (r == row0 && c <= col0))
                return;
            if (sheet->GetCell(c, r)->GetValue().toString().find(wanted) != std::string::npos) {
                found = true;
                foundCol = c;
                foundRow = r;
            }
        });
    if (found)
        sheet->GetCell(foundCol, foundRow)->Select();
    return found;
}

int TfrmTarnwick::ReplaceText(const QString &text, const QString &replacement, bool replaceAll)
{
    if (text.isEmpty())
        return 0;
    const int sheetIndex = ss::GetActiveSheetIndex(*SpreadSheet);
    const ss::ISheetPtr sheet = SpreadSheet->GetSheets()->GetSheet(sheetIndex);
    const int lastCol = sheet->GetColCount() - 1, lastRow = sheet->GetRowCount() - 1;
    const grid::Sheet &cells = SpreadSheet->workbook().sheet(sheetIndex);
    const std::string wanted = Std(text);
    // A formula's text is its result, which the next calculation writes
    // again: formula cells are left alone.
    std::vector<std::pair<int, int>> candidates;
    cells.forEachCell(grid::Rect{0, 0, lastCol, lastRow}, [&](int c, int r, const grid::Cell &cell) {
        if ((!replaceAll && !candidates.empty()) || !cells.formulaOf(c, r, cell).empty())
            return;
        if (sheet->GetCell(c, r)->GetValue().toString().find(wanted) != std::string::npos)
            candidates.emplace_back(c, r);
    });
    for (const auto &[c, r] : candidates) {
        const ss::ICellPtr cell = sheet->GetCell(c, r);
        QString value = QString::fromStdString(cell->GetValue().toString());
        if (replaceAll) {
            value.replace(text, replacement, Qt::CaseSensitive);
        } else {
            const qsizetype at = value.indexOf(text, 0, Qt::CaseSensitive);
            value.replace(at, text.size(), replacement);
        }
        cell->SetValue(Std(value));
    }
    return int(candidates.size());
}

// ---------------------------------------------------------------------------
// sheets, columns and rows

void TfrmTarnwick::mnuInsertSheetClick()
{
    const int index = ss::GetActiveSheetIndex(*SpreadSheet);
    InsertSheetAt(index);
    ss::SetActiveSheetIndex(*SpreadSheet, index);
    RefreshSheetState();
}

void TfrmTarnwick::InsertSheetAt(int index)
{
    if (!SpreadSheet->GetSheets()->InsertSheets(index, 1))
        Fail(QStringLiteral("Не удалось вставить лист: в книге уже наибольшее число листов"));
}

void TfrmTarnwick::mnuAppendSheetClick()
{
    const ss::ISheetsPtr sheets = SpreadSheet->GetSheets();
    const int count = sheets->GetCount();
    sheets->SetCount(int16_t(count + 1));
    if (sheets->GetCount() != count + 1)
        Fail(QStringLiteral("Не удалось добавить лист: в книге уже наибольшее число листов"));
    ss::SetActiveSheetIndex(*SpreadSheet, count);
    RefreshSheetState();
}

void TfrmTarnwick::mnuEditDeleteSheetClick()
{
    // The workbook keeps at least one sheet.
    if (SpreadSheet->GetSheets()->GetCount() <= 1)
        Fail(QStringLiteral("Нельзя удалить единственный лист книги"));
    if (!AskQuestion(QStringLiteral("Удалить текущий лист ?")))
        return;
    DeleteSheetAt(ss::GetActiveSheetIndex(*SpreadSheet));
    RefreshSheetState();
}

void TfrmTarnwick::DeleteSheetAt(int index)
{
    if (!SpreadSheet->GetSheets()->DeleteSheets(index, 1))
        Fail(QStringLiteral("Не удалось удалить лист"));
}

void TfrmTarnwick::mnuEditRenameSheetClick()
{
    const ss::ISheetPtr sheet = ss::GetActiveSheet(*SpreadSheet);
    const QString old = QString::fromStdString(sheet->GetName());
    QString name = old;
    if (!AskText(QStringLiteral("Переименовать текущий лист"), QStringLiteral("Новое имя"), name))
        return;
    // Formulas name sheets: a name must be there and belong to one sheet.
    if (name.trimmed().isEmpty())
        Fail(QStringLiteral("Имя листа не может быть пустым"));
    const int other = SpreadSheet->workbook().findSheet(Std(name));
    if (other >= 0 && other != sheet->GetIndex())
        Fail(QStringLiteral("Лист с именем \"%1\" уже есть в книге").arg(name));
    sheet->SetName(Std(name));
    if (QString::fromStdString(sheet->GetName()) != name)
        Fail(QStringLiteral("Лист нельзя назвать \"%1\"").arg(name));
    RefreshSheetState();
}

bool TfrmTarnwick::AskText(const QString &title, const QString &prompt, QString &text)
{
    bool ok = false;
    const QString entered = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, text, &ok);
    if (ok)
        text = entered;
    return ok;
}

void TfrmTarnwick::mnuInsertDeleteColumnsClick(QAction *Sender)
{
    const ss::TRect block = ss::GetActiveSheet(*SpreadSheet)->GetSelection()->GetRect();
    const int count = block.Right - block.Left + 1;
    const int col = ss::GetActiveCell(*SpreadSheet)->GetCol();
    InsertDeleteColumnsAt(col, count, Sender == Item("mnuInsertColumns"));
}

void TfrmTarnwick::mnuInsertDeleteRowsClick(QAction *Sender)
{
    const ss::TRect block = ss::GetActiveSheet(*SpreadSheet)->GetSelection()->GetRect();
    const int count = block.Bottom - block.Top + 1;
    const int row = ss::GetActiveCell(*SpreadSheet)->GetRow();
    InsertDeleteRowsAt(row, count, Sender == Item("mnuInsertRows"));
}

void TfrmTarnwick::InsertDeleteColumnsAt(int col, int count, bool insert)
{
    const int sheet = ss::GetActiveSheetIndex(*SpreadSheet);
    if (insert)
        SpreadSheet->InsertCells(sheet, col, count, 0, 0);
    else
        SpreadSheet->DeleteCells(sheet, col, count, 0, 0);
}

void TfrmTarnwick::InsertDeleteRowsAt(int row, int count, bool insert)
{
    const int sheet = ss::GetActiveSheetIndex(*SpreadSheet);
    if (insert)
        SpreadSheet->InsertCells(sheet, 0, 0, row, count);
    else
        SpreadSheet->DeleteCells(sheet, 0, 0, row, count);
}

// ---------------------------------------------------------------------------
// view, recalculation, protection, focus

void TfrmTarnwick::mnuViewSheetTabsClick()
{
    SpreadSheet->setProperty(m::SheetTabs, Item("mnuViewSheetTabs")->isChecked() ? 1 : 2);
}

void TfrmTarnwick::mnuViewRowHeadingsClick()
{
    SpreadSheet->setProperty(m::RowHeadersVisible, Item("mnuViewRowHeadings")->isChecked());
}

void TfrmTarnwick::mnuViewColumnHeadingsClick()
{
    SpreadSheet->setProperty(m::ColHeadersVisible, Item("mnuViewColumnHeadings")->isChecked());
}

void TfrmTarnwick::mnuViewGridClick()
{
    const bool on = Item("mnuViewGrid")->isChecked();
    SpreadSheet->setProperty(m::GridLines1, on);
    SpreadSheet->setProperty(m::GridLines2, on);
}

void TfrmTarnwick::mnuToolsRecalcClick() { SpreadSheet->call(m::Recalc, {}); }

void TfrmTarnwick::mnuToolsRecalcCellClick()
{
    const ss::ICellPtr cell = ss::GetActiveCell(*SpreadSheet);
    SpreadSheet->call(m::RecalcCell, {cell->GetCol() + 1, cell->GetRow() + 1});
}

void TfrmTarnwick::ProtectBtnClick() { SpreadSheet->setProperty(m::Protect, Item("ProtectBtn")->isChecked()); }

void TfrmTarnwick::ShowLockedCellsBtnClick()
{
    // Showing the locked cells also protects the workbook; hiding them
    // removes the protection.
    const bool down = Item("ShowLockedCellsBtn")->isChecked();
    SpreadSheet->setProperty(m::AddressedSheet, SpreadSheet->getProperty(m::ActiveSheet));
    SpreadSheet->setProperty(m::LockedColor, down ? kLockedCellsColor : int64_t(-1));
    SpreadSheet->setProperty(m::Protect, down);
}

void TfrmTarnwick::SelectSheetCmdExecute() { SpreadSheet->setFocus(Qt::ShortcutFocusReason); }

void TfrmTarnwick::mnuHelpAboutClick()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("О программе"), AboutText(), QMessageBox::Ok, this);
    box.exec();
}

void TfrmTarnwick::mnuHelpContentsClick()
{
    // Made anew each time it opens, so it lists the bars as they are now.
    if (HelpWindow && HelpWindow->isVisible()) {
        HelpWindow->raise();
        HelpWindow->activateWindow();
        return;
    }
    delete HelpWindow;
    HelpWindow = CreateHelpWindow(this);
    HelpWindow->show();
}

// ---------------------------------------------------------------------------
// the context menus

void TfrmTarnwick::SpreadSheetRightClick(int ClickType, int Col, int Row, int MouseX, int MouseY)
{
    if (ClickType != 0)
        return;
    ClickedCol = Col;
    ClickedRow = Row;
    // The header strip of the rows and the corner above it open the rows'
    // menu; nothing moves the selection.
    const char *name = Col == 0 ? "RowHeadersPopup" : Row == 0 ? "ColumnHeadersPopup" : "CellsPopup";
    ShowPopup(Menu(QString::fromUtf8(name)), SpreadSheet->viewport()->mapToGlobal(QPoint(MouseX, MouseY)));
}

void TfrmTarnwick::ShowPopup(QMenu *menu, const QPoint &globalPos) { menu->popup(globalPos); }

namespace {

// Points the grid at one column (row -1), one row (column -1) or one cell
// of the active sheet, outside block mode, for the page break members.
void AddressLine(ss::TSpreadSheet &grid, int col, int row)
{
    grid.setProperty(m::AddressedSheet, grid.getProperty(m::ActiveSheet));
    grid.setProperty(m::BlockMode, false);
    grid.setProperty(m::Col, col);
    grid.setProperty(m::Row, row);
}

} // namespace

void TfrmTarnwick::ColumnHeadersPopupPopup()
{
    const ss::ISheetPtr sheet = ss::GetActiveSheet(*SpreadSheet);
    FreezeColumnsCmd->setChecked(sheet->GetFrozenCols() == ClickedCol);
    AddressLine(*SpreadSheet, ClickedCol, -1);
    Item("ColumnPageBreakBtn")->setChecked(SpreadSheet->getProperty(m::ColPageBreak).toBool());
}

void TfrmTarnwick::RowHeadersPopupPopup()
{
    const ss::ISheetPtr sheet = ss::GetActiveSheet(*SpreadSheet);
    FreezeRowsCmd->setChecked(sheet->GetFrozenRows() == ClickedRow);
    // The corner stands for no row: no page break to show or set there.
    QAction *pageBreak = Item("RowPageBreakBtn");
    pageBreak->setEnabled(ClickedRow > 0);
    if (ClickedRow > 0) {
        AddressLine(*SpreadSheet, -1, ClickedRow);
        pageBreak->setChecked(SpreadSheet->getProperty(m::RowPageBreak).toBool());
    } else {
        pageBreak->setChecked(false);
    }
}

void TfrmTarnwick::CellsPopupPopup()
{
    const ss::ISheetPtr sheet = ss::GetActiveSheet(*SpreadSheet);
    SheetLimitCmd->setChecked(sheet->GetColCount() == ClickedCol && sheet->GetRowCount() == ClickedRow);
    AddressLine(*SpreadSheet, ClickedCol, ClickedRow);
    Item("PageBreakBtn")->setChecked(SpreadSheet->getProperty(m::ColPageBreak).toBool()
                                     && SpreadSheet->getProperty(m::RowPageBreak).toBool());
}

void TfrmTarnwick::FreezeColumnsCmdExecute()
{
    // The same command on the same header releases the columns.
    const ss::ISheetPtr sheet = ss::GetActiveSheet(*SpreadSheet);
    sheet->SetFrozenCols(sheet->GetFrozenCols() == ClickedCol ? 0 : ClickedCol);
    FreezeColumnsCmd->setChecked(sheet->GetFrozenCols() == ClickedCol);
}

void TfrmTarnwick::FreezeRowsCmdExecute()
{
    const ss::ISheetPtr sheet = ss::GetActiveSheet(*SpreadSheet);
    sheet->SetFrozenRows(sheet->GetFrozenRows() == ClickedRow ? 0 : ClickedRow);
    FreezeRowsCmd->setChecked(sheet->GetFrozenRows() == ClickedRow);
}

void TfrmTarnwick::SheetLimitCmdExecute()
{
    // When the sheet already ends at the clicked cell, the command gives
    // back a margin; otherwise the clicked cell becomes the last one.
    const ss::ISheetPtr sheet = ss::GetActiveSheet(*SpreadSheet);
    const bool endsHere = sheet->GetColCount() == ClickedCol && sheet->GetRowCount() == ClickedRow;
    sheet->SetColCount(endsHere ? ClickedCol + kSheetLimitMargin : ClickedCol);
    sheet->SetRowCount(endsHere ? ClickedRow + kSheetLimitMargin : ClickedRow);
    SheetLimitCmd->setChecked(!endsHere);
    RefreshSheetState();
}

void TfrmTarnwick::PageBreakBtnClick()
{
    const bool down = Item("PageBreakBtn")->isChecked();
    AddressLine(*SpreadSheet, ClickedCol, -1);
    SpreadSheet->setProperty(m::ColPageBreak, down);
    AddressLine(*SpreadSheet, -1, ClickedRow);
    SpreadSheet->setProperty(m::RowPageBreak, down);
}

void TfrmTarnwick::ColumnPageBreakBtnClick()
{
    AddressLine(*SpreadSheet, ClickedCol, -1);
    SpreadSheet->setProperty(m::ColPageBreak, Item("ColumnPageBreakBtn")->isChecked());
}

void TfrmTarnwick::RowPageBreakBtnClick()
{
    if (ClickedRow <= 0)
        return;
    AddressLine(*SpreadSheet, -1, ClickedRow);
    SpreadSheet->setProperty(m::RowPageBreak, Item("RowPageBreakBtn")->isChecked());
}

void TfrmTarnwick::HideColumnsBtnClick()
{
    CreateRangeOperations(ss::GetActiveSheet(*SpreadSheet)->GetSelection())
        ->SetColumnsHidden(Item("HideColumnsBtn")->isChecked());
}

void TfrmTarnwick::HideRowsBtnClick()
{
    CreateRangeOperations(ss::GetActiveSheet(*SpreadSheet)->GetSelection())
        ->SetRowsHidden(Item("HideRowsBtn")->isChecked());
}

namespace {

// Suspends painting for its lifetime, also when a step fails.
class TGridUpdate {
public:
    explicit TGridUpdate(ss::TSpreadSheet &grid) : FGrid(grid) { ss::BeginGridUpdate(FGrid); }
    ~TGridUpdate() { ss::EndGridUpdate(FGrid); }
    TGridUpdate(const TGridUpdate &) = delete;
    TGridUpdate &operator=(const TGridUpdate &) = delete;

private:
    ss::TSpreadSheet &FGrid;
};

} // namespace

void TfrmTarnwick::AutoColumnWidthBtnClick()
{
    const ss::ISheetPtr sheet = ss::GetActiveSheet(*SpreadSheet);
    const ss::TRect block = sheet->GetSelection()->GetRect();
    TGridUpdate update(*SpreadSheet);
    for (int c = block.Left; c <= block.Right; ++c) {
        const ss::ISheetColumnPtr column = sheet->GetColumn(c);
        column->SetWidth(column->GetBestWidth());
    }
}

void TfrmTarnwick::AutoRowHeightBtnClick()
{
    const ss::ISheetPtr sheet = ss::GetActiveSheet(*SpreadSheet);
    const ss::TRect block = sheet->GetSelection()->GetRect();
    TGridUpdate update(*SpreadSheet);
    for (int r = block.Top; r <= block.Bottom; ++r) {
        const ss::ISheetRowPtr row = sheet->GetRow(r);
        row->SetHeight(row->GetBestHeight());
    }
}

} // namespace tarnwick
