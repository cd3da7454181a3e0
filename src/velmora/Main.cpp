/*
 * The data editor's main window: it loads a form definition and the workbook beside it, clears the
 * fields and switches to data entry, then offers new, open, save, print, clipboard, Excel export,
 * required-field check and undo commands as actions in the menus and toolbar, each run through
 * RunShowingErrors. A TFormChanges tracker reports edits, and each report schedules the marks on
 * empty required fields and, after a quiet pause and no more often than an interval allows, a
 * write of the form data to a recovery file. MarkClean declares the data saved: it resets the
 * tracker, the workbook's modified flag, the recovery timers and the recovery file. Closing the
 * window and the session's commit request both go through ConfirmClose, and FCloseConfirmed keeps
 * the question from being asked twice.
 */
#include "velmora/Main.h"

#include "formdata/ssXML.h"
#include "grid/core/file_util.h"
#include "grid/core/member_ids.h"
#include "objectmodel/ssApplication.h"
#include "velmora/icons.h"
#include "velmora/ssPreview.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace m = grid::member;

namespace {

// The first entry shows only .ssd data files and the second lets any file be chosen; the open and
// save dialogs share this filter.
const QString kDataFilter = QStringLiteral("Файлы данных отчетных форм (*.ssd);;Все файлы (*)");
const QString kExcelFilter = QStringLiteral("Книги Excel (*.xls);;Все файлы (*)");

// The longest list of empty required fields shown at once.
constexpr int kListedFields = 15;

// A recovery file is read whole into memory; a bigger one is no recovery file.
constexpr size_t kRecoveryLimit = size_t(64) << 20;

} // namespace

// Follows the workbook's notifications to keep undo and redo enabled as the
// history allows. Steps close after their changes, so the update runs once
// the event loop is back.
class TfrmVelmora::HistoryWatch : public grid::ChangeListener {
public:
    // Registers with the window's workbook at once, and the destructor unregisters from it, so
    // that workbook must outlive the watcher.
    explicit HistoryWatch(TfrmVelmora &window) : window_(window), wb_(window.FSpreadSheetForms->workbook())
    {
        wb_.addListener(this);
    }
    ~HistoryWatch() override { wb_.removeListener(this); }
    void cellsChanged(int, const grid::Rect &) override { schedule(); }
    void structureChanged(int) override { schedule(); }
    void sheetsChanged() override { schedule(); }
    void settingsChanged() override { schedule(); }
    // Cursor, selection and redraw notifications do not change the history, so they schedule
    // nothing.
    void activeSheetChanged(int) override {}
    void activeCellChanged(int, int, int) override {}
    void selectionChanged(int) override {}
    void redrawChanged(bool) override {}

private:
    // Any number of notifications before the event loop runs collapse into one update: pending_ is
    // set by the first and cleared only when the queued call runs.
    void schedule()
    {
        if (pending_)
            return;
        pending_ = true;
        // The window is the timer's context object, so the queued call is dropped if the window is
        // destroyed before it runs.
        QTimer::singleShot(0, &window_, [this] {
            pending_ = false;
            window_.UpdateHistoryCmds();
        });
    }
    TfrmVelmora &window_;
    grid::Workbook &wb_;
    bool pending_ = false;
};

TfrmVelmora::TfrmVelmora(const QString &formFile, QWidget *parent) : QMainWindow(parent)
{
    setObjectName("frmVelmora");
    setWindowTitle(QStringLiteral("Редактор данных"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    setFont(font);

    FSpreadSheetForms = new ss::TSpreadSheetForms(this);
    FSpreadSheetForms->setObjectName("SpreadSheetForms");
    setCentralWidget(FSpreadSheetForms);
    // The tracker watches the forms widget, and its contentChanged signal drives the marks and
    // recovery timers below.
    FChanges = new TFormChanges(FSpreadSheetForms, this);
    connect(FChanges, &TFormChanges::contentChanged, this, &TfrmVelmora::contentChanged);
    // All three timers are single-shot, and each start replaces a pending timeout, which is what
    // lets every new change push the recovery write and the marks update back.
    FQuietTimer.setSingleShot(true);
    FIntervalTimer.setSingleShot(true);
    FMarksTimer.setSingleShot(true);
    // The quiet and interval timers both end in recoveryDue, which decides whether to write now or
    // wait longer.
    connect(&FQuietTimer, &QTimer::timeout, this, &TfrmVelmora::recoveryDue);
    connect(&FIntervalTimer, &QTimer::timeout, this, &TfrmVelmora::recoveryDue);
    connect(&FMarksTimer, &QTimer::timeout, this, &TfrmVelmora::updateRequiredMarks);
    // The session signal is connected only when the application is a GUI one; the direct
    // connection makes the handler run while the session manager is still inside the signal, where
    // it must get its answer.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, &TfrmVelmora::commitDataRequest,
                Qt::DirectConnection);

    // The image number indexes the icon table in makeAction, and -1 leaves the action without an
    // icon.
    NewCmd = makeAction("Новый", "Заполнить новую форму", 0, QKeySequence("Ctrl+N"), &TfrmVelmora::NewCmdExecute);
    OpenCmd = makeAction("Открыть", "Открыть файл данных", 1, QKeySequence("Ctrl+O"), &TfrmVelmora::OpenCmdExecute);
    SaveCmd = makeAction("Сохранить", "Сохранить данные в файле", 2, QKeySequence("Ctrl+S"),
                         &TfrmVelmora::SaveCmdExecute);
    SaveAsCmd = makeAction("Сохранить как..", QString(), -1, QKeySequence(), &TfrmVelmora::SaveAsCmdExecute);
    PrintCmd = makeAction("Печать", "Печать формы", 4, QKeySequence("Ctrl+P"), &TfrmVelmora::PrintCmdExecute);
    PreviewCmd = makeAction("Просмотр", "Просмотр перед печатью", 3, QKeySequence("Ctrl+R"),
                            &TfrmVelmora::PreviewCmdExecute);
    CutCmd = makeAction("Вырезать", "Вырезать содежимое\rячейки в буфер", 5, QKeySequence("Ctrl+X"),
                        &TfrmVelmora::CutCmdExecute);
    CopyCmd = makeAction("Скопировать", "Скопировать содежимое\rячейки в буфер", 6, QKeySequence("Ctrl+C"),
                         &TfrmVelmora::CopyCmdExecute);
    PasteCmd = makeAction("Вставить", "Вставить содежимое\rячейки из буфера", 7, QKeySequence("Ctrl+V"),
                          &TfrmVelmora::PasteCmdExecute);
    ExportToExcelCmd = makeAction("Экспорт в Excel", "Экспорт формы в Excel", 8, QKeySequence(),
                                  &TfrmVelmora::ExportToExcelCmdExecute);
    ExitCmd = makeAction("Выход", QString(), -1, QKeySequence("Ctrl+Q"), &TfrmVelmora::ExitCmdExecute);
    CheckFillCmd = makeAction("Проверить заполнение", "Найти обязательные поля, которые не заполнены", -1,
                              QKeySequence(Qt::Key_F8), &TfrmVelmora::CheckFillCmdExecute);
    UndoCmd = makeAction("Отменить действие", "Отменить последнее действие", 9, QKeySequence("Ctrl+Z"),
                         &TfrmVelmora::UndoCmdExecute);
    RedoCmd = makeAction("Вернуть действие", "Вернуть отменённое действие", 10, QKeySequence("Ctrl+Y"),
                         &TfrmVelmora::RedoCmdExecute);
    // Replaces the single shortcut that makeAction set with two.
    RedoCmd->setShortcuts({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")});
    buildMenusAndToolBar();
    // Made after the forms widget exists, since the watcher reads its workbook in its constructor.
    FHistoryWatch = std::make_unique<HistoryWatch>(*this);

    resize(800, 700);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Loaded last, once the undo and redo actions exist, because LoadForm ends in StartHistory,
    // which enables or disables them.
    LoadForm(formFile);
}

// After this body, the FHistoryWatch member is destroyed before the QMainWindow base deletes its
// child forms widget, so the watcher unregisters from a workbook that still exists.
TfrmVelmora::~TfrmVelmora()
{
    // The grid goes before the tracker that listens to it would.
    delete FChanges;
    FChanges = nullptr;
}

QAction *TfrmVelmora::makeAction(const QString &caption, const QString &hint, int image,
                                 const QKeySequence &shortcut, void (TfrmVelmora::*handler)())
{
    auto *action = new QAction(caption, this);
    if (!hint.isEmpty()) {
        // The hint's carriage return breaks the tool tip into two lines.
        QString tip = hint;
        tip.replace('\r', '\n');
        action->setToolTip(tip);
        // The status bar gets the hint on one line, with the line break turned back into a space.
        action->setStatusTip(QString(tip).replace('\n', ' '));
    }
    static const IconKind kinds[] = {IconKind::New,  IconKind::Open, IconKind::Save,
                                     IconKind::Preview, IconKind::Print, IconKind::Cut,
                                     IconKind::Copy, IconKind::Paste, IconKind::ExportExcel,
                                     IconKind::Undo, IconKind::Redo};
    // An image outside the table, such as -1, leaves the action without an icon.
    if (image >= 0 && image < int(std::size(kinds)))
        action->setIcon(commandIcon(kinds[image]));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // Each command runs inside RunShowingErrors, so an exception from a handler is shown to the
    // user instead of leaving the slot.
    connect(action, &QAction::triggered, this, [this, handler] {
        ss::RunShowingErrors(this, [this, handler] { (this->*handler)(); });
    });
    // Added to the window itself, so its shortcut works while the window is active, apart from any
    // menu or toolbar holding it.
    addAction(action);
    return action;
}

void TfrmVelmora::buildMenusAndToolBar()
{
    // The toolbar is fixed in place with 24-pixel icons; its extension button, looked up by Qt's
    // internal object name, gets an accessible name only when it is found.
    ToolBar = new QToolBar(QStringLiteral("Панель инструментов"), this);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setMovable(false);
    ToolBar->setIconSize(QSize(24, 24));
    ToolBar->setFixedHeight(37);
    ToolBar->setContentsMargins(3, 0, 0, 0);
    // The button that shows the commands a narrow window has no room for.
    if (auto *more = ToolBar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("Другие команды"));
    for (QAction *a : {NewCmd, OpenCmd, SaveCmd})
        ToolBar->addAction(a);
    ToolBar->addSeparator();
    for (QAction *a : {UndoCmd, RedoCmd})
        ToolBar->addAction(a);
    ToolBar->addSeparator();
    for (QAction *a : {CutCmd, CopyCmd, PasteCmd})
        ToolBar->addAction(a);
    ToolBar->addSeparator();
    for (QAction *a : {PreviewCmd, PrintCmd, ExportToExcelCmd})
        ToolBar->addAction(a);
    // Every button except separators gets a fixed 31 by 30 size, which fits within the toolbar's
    // fixed height of 37.
    for (QAction *a : ToolBar->actions())
        if (QWidget *w = ToolBar->widgetForAction(a); w && !a->isSeparator())
            w->setFixedSize(31, 30);
    addToolBar(Qt::TopToolBarArea, ToolBar);

    QMenu *files = menuBar()->addMenu(QStringLiteral("Файлы"));
    files->addActions({NewCmd, OpenCmd, SaveCmd, SaveAsCmd});
    files->addSeparator();
    files->addAction(ExportToExcelCmd);
    files->addSeparator();
    files->addActions({PreviewCmd, PrintCmd});
    files->addSeparator();
    files->addAction(ExitCmd);
    QMenu *edit = menuBar()->addMenu(QStringLiteral("Правка"));
    edit->addActions({UndoCmd, RedoCmd});
    edit->addSeparator();
    edit->addActions({CutCmd, CopyCmd, PasteCmd});
    edit->addSeparator();
    edit->addAction(CheckFillCmd);
}

// Only a dot after the last slash or backslash counts as an extension: "a/form.txt" gives
// "a/form.ss7", while "forms.v2/form" gives "forms.v2/form.ss7".
QString TfrmVelmora::WorkbookFileName(const QString &formFile)
{
    const int slash = std::max(formFile.lastIndexOf('/'), formFile.lastIndexOf('\\'));
    const int dot = formFile.lastIndexOf('.');
    if (dot > slash)
        return formFile.left(dot) + QStringLiteral(".ss7");
    return formFile + QStringLiteral(".ss7");
}

// The folder under the temporary folder carries the user id in its name, so each user exports into
// a folder of their own.
QString TfrmVelmora::ExcelExportFileName()
{
    const QByteArray dir =
        QFile::encodeName(QDir::tempPath() + QStringLiteral("/velmora-%1").arg(uint(getuid())));
    struct stat st {};
    // A folder that already exists is accepted here and checked below; any other mkdir failure
    // stops the export before a file is written.
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
        throw ss::ESpreadSheetError("Ошибка записи в файл: " + dir.toStdString());
    // The folder must be a real folder of ours that nobody else can write to.
    if (::lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 0077) != 0)
        throw ss::ESpreadSheetError("Ошибка записи в файл: " + dir.toStdString());
    // Every export uses the same file name, so a new export replaces the previous one.
    return QFile::decodeName(dir) + QStringLiteral("/Temp.xls");
}

// Takes the first argument after the program name; any further arguments are ignored.
std::optional<QString> TfrmVelmora::FormFileArgument(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return std::nullopt;
    return arguments[1];
}

// One folder for every window of the process, held in a function-local static; it stays empty
// until a caller assigns it through the returned reference.
QString &TfrmVelmora::RecoveryFolder()
{
    static QString folder;
    return folder;
}

void TfrmVelmora::LoadForm(const QString &fileName)
{
    // RunShowingErrors shows any error and returns whether all steps ran; after a failure the code
    // below still runs on the partly loaded form.
    const bool loaded = ss::RunShowingErrors(this, [&] {
        FSpreadSheetForms->LoadFromTextFile(fileName);
        FSpreadSheetForms->LoadWorkbookFile(WorkbookFileName(fileName));
        FSpreadSheetForms->Forms()->ClearData();
        FSpreadSheetForms->SetDataEntryMode(true);
        GoToFirstField();
    });
    // The form file is recorded even when loading failed.
    FFormFile = fileName;
    // MarkClean runs before the new recovery holder exists, so a recovery file left from an
    // earlier run on this form is kept for OfferRecovery.
    MarkClean();
    // Only a form that loaded whole is filled in, so only it gets a
    // recovery file; of two editors on one form the first keeps it.
    if (loaded) {
        FRecovery = std::make_unique<TRecoveryFile>(fileName, RecoveryFolder());
        // When Acquire fails the holder is dropped, and this window keeps no recovery file for the
        // rest of its life on this form.
        if (!FRecovery->Acquire())
            FRecovery.reset();
    }
    // Marks are computed at once for the freshly cleared form rather than waiting for the first
    // change.
    updateRequiredMarks();
    // Preparing the form (clearing the fields, data entry) is nothing the
    // user can take back.
    StartHistory();
}

void TfrmVelmora::StartHistory()
{
    grid::Workbook &wb = FSpreadSheetForms->workbook();
    // Clearing the history puts the loaded state at the bottom of undo.
    wb.clearHistory();
    UpdateHistoryCmds();
}

void TfrmVelmora::UpdateHistoryCmds()
{
    const grid::Workbook &wb = FSpreadSheetForms->workbook();
    UndoCmd->setEnabled(wb.canUndo());
    RedoCmd->setEnabled(wb.canRedo());
}

void TfrmVelmora::UndoCmdExecute()
{
    // An open cell editor is cancelled first, so its unfinished text is discarded rather than left
    // over the undone state.
    FSpreadSheetForms->cancelEditing();
    FSpreadSheetForms->workbook().undo();
    UpdateHistoryCmds();
}

void TfrmVelmora::RedoCmdExecute()
{
    FSpreadSheetForms->cancelEditing();
    FSpreadSheetForms->workbook().redo();
    UpdateHistoryCmds();
}

void TfrmVelmora::GoToFirstField()
{
    // Only the form of the active sheet is searched; with no form on that sheet the selection
    // stays as it was.
    const int sheet = FSpreadSheetForms->GetActiveSheetIndex();
    ss::TssForm *form = FSpreadSheetForms->Forms()->FindFormBySheet(sheet);
    if (!form)
        return;
    for (int i = 0; i < form->Fields()->Count(); ++i) {
        auto *field = static_cast<ss::TssFormField *>(form->Fields()->Item(i));
        // Fields are tried in list order, and the first that is writable, visible and in an
        // unlocked cell is selected; when none qualifies nothing is selected.
        if (field->ReadOnly() || !field->Visible())
            continue;
        ss::ICellPtr cell = field->Cell();
        if (cell->GetLocked())
            continue;
        cell->Select();
        return;
    }
}

QString TfrmVelmora::ExecuteFileDialog(QFileDialog &dialog)
{
    // Returns an empty string on cancel or when nothing was chosen, and every caller treats an
    // empty name as doing nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

bool TfrmVelmora::AskNewForm()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"),
                    QStringLiteral("Заполнить новую форму ?\r\nТекущие данные будут удалены."),
                    QMessageBox::Yes | QMessageBox::No, this);
    return box.exec() == QMessageBox::Yes;
}

bool TfrmVelmora::OpenDocument(const QString &fileName)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

TfrmVelmora::TCloseAnswer TfrmVelmora::AskSaveChanges()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"),
                    QStringLiteral("Сохранить изменения в данных формы?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    // Enter saves, while Escape and closing the box both end in the Cancel branch.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return TCloseAnswer::Save;
    case QMessageBox::No: return TCloseAnswer::Discard;
    default: return TCloseAnswer::Cancel;
    }
}

bool TfrmVelmora::AskRestoreRecovery(const QDateTime &time)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"),
                    QStringLiteral("Найдены несохранённые данные формы от %1. Восстановить?")
                        .arg(time.toString(QStringLiteral("dd.MM.yyyy hh:mm"))),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool TfrmVelmora::AskSaveExportElsewhere()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Экспорт в Excel"),
                    QStringLiteral("Не найдена программа, которая открывает файлы Excel.\n"
                                   "Сохранить выгруженную книгу в файл?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void TfrmVelmora::ShowMessage(const QString &text)
{
    QMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

// Recovery timing reads the clock only through this method.
qint64 TfrmVelmora::CurrentMSecs() const { return QDateTime::currentMSecsSinceEpoch(); }

void TfrmVelmora::configureOpenDialog(QFileDialog &dialog) const
{
    dialog.setWindowTitle(QStringLiteral("Загрузить данные в форму"));
    dialog.setNameFilter(kDataFilter);
    dialog.setDefaultSuffix(QStringLiteral("ssd"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setSizeGripEnabled(true);
}

void TfrmVelmora::configureExportDialog(QFileDialog &dialog) const
{
    dialog.setWindowTitle(QStringLiteral("Сохранить книгу Excel"));
    dialog.setNameFilter(kExcelFilter);
    dialog.setDefaultSuffix(QStringLiteral("xls"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // With the option off, the dialog asks before an existing file is overwritten.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setSizeGripEnabled(true);
}

void TfrmVelmora::configureSaveDialog(QFileDialog &dialog) const
{
    dialog.setWindowTitle(QStringLiteral("Сохранить данные из формы"));
    dialog.setNameFilter(kDataFilter);
    dialog.setDefaultSuffix(QStringLiteral("ssd"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setSizeGripEnabled(true);
}

void TfrmVelmora::NewCmdExecute()
{
    if (!AskNewForm())
        return;
    {
        // One step: the cleared data can be taken back.
        grid::Workbook::UndoStep step(FSpreadSheetForms->workbook());
        FSpreadSheetForms->Forms()->ClearData();
        FSpreadSheetForms->SetActiveSheetIndex(0);
        GoToFirstField();
    }
    // The name is cleared so that the next Save asks for one; MarkClean also removes the recovery
    // file.
    FFileName.clear();
    MarkClean();
}

void TfrmVelmora::OpenCmdExecute()
{
    QFileDialog dialog(this);
    configureOpenDialog(dialog);
    const QString file = ExecuteFileDialog(dialog);
    if (file.isEmpty())
        return;
    // If the load throws, the handler stops here and the file name, clean state and history stay
    // as they were.
    ss::LoadFormData(FSpreadSheetForms, file);
    FFileName = file;
    MarkClean();
    // The history restarts, so undo cannot bring back values from before the file was loaded.
    StartHistory();
}

void TfrmVelmora::SaveCmdExecute()
{
    // Without a file name, Save works as Save As.
    if (FFileName.isEmpty()) {
        SaveAsCmdExecute();
        return;
    }
    ss::SaveFormData(FSpreadSheetForms, FFileName);
    MarkClean();
}

void TfrmVelmora::SaveAsCmdExecute()
{
    QFileDialog dialog(this);
    configureSaveDialog(dialog);
    const QString file = ExecuteFileDialog(dialog);
    // A cancelled dialog returns before anything is written or marked clean.
    if (file.isEmpty())
        return;
    ss::SaveFormData(FSpreadSheetForms, file);
    FFileName = file;
    MarkClean();
}

void TfrmVelmora::PrintCmdExecute()
{
    // Printing sets and restores print settings: nothing to take back.
    grid::Workbook::HistoryPause pause(FSpreadSheetForms->workbook());
    // The printer question is handed to PrintDisplayedSheet as a callback rather than asked here.
    PrintDisplayedSheet(*FSpreadSheetForms, false, [this] { return AskChoosePrinter(); });
}

bool TfrmVelmora::AskChoosePrinter() { return AskChoosePrinterBox(this); }

void TfrmVelmora::PreviewCmdExecute()
{
    // Preview also runs under a history pause, so nothing it changes in the workbook is recorded
    // for undo.
    grid::Workbook::HistoryPause pause(FSpreadSheetForms->workbook());
    FSpreadSheetForms->ShowPreview();
}

// The clipboard commands go straight to the grid's own members.
void TfrmVelmora::CutCmdExecute() { FSpreadSheetForms->call(m::Cut, {}); }
void TfrmVelmora::CopyCmdExecute() { FSpreadSheetForms->call(m::Copy, {}); }
void TfrmVelmora::PasteCmdExecute() { FSpreadSheetForms->call(m::Paste, {}); }

void TfrmVelmora::ExportToExcelCmdExecute()
{
    // Throws when the private folder cannot be made or fails its checks, before any file is
    // touched.
    const QString file = ExcelExportFileName();
    // An export that fails must not leave an older workbook to be taken
    // for the new one.
    QFile::remove(file);
    grid::Workbook::HistoryPause pause(FSpreadSheetForms->workbook());
    if (!FSpreadSheetForms->call(m::ExportExcel, {file.toStdString(), std::string()}).toBool())
        throw ss::ESpreadSheetError(std::string(ss::SWriteFileError) + file.toStdString());
    // When the system opens the file, or the user declines, the export ends here; otherwise the
    // workbook is copied to a file the user picks.
    if (OpenDocument(file) || !AskSaveExportElsewhere())
        return;
    QFileDialog dialog(this);
    configureExportDialog(dialog);
    const QString target = ExecuteFileDialog(dialog);
    if (target.isEmpty())
        return;
    std::vector<uint8_t> bytes;
    std::string error;
    // The copy reads at most 1 GiB (1 << 30 bytes) and writes the target atomically, and either
    // error is reported with the target's name.
    if (!grid::readFileCapped(file.toStdString(), size_t(1) << 30, bytes, &error) ||
        !grid::writeFileAtomic(target.toStdString(), bytes, &error))
        throw ss::ESpreadSheetError(std::string(ss::SWriteFileError) + target.toStdString() + " (" + error + ")");
}

void TfrmVelmora::ExitCmdExecute() { close(); }

QColor TfrmVelmora::RequiredMarkColor() { return QColor(214, 64, 40); }

void TfrmVelmora::CheckFillCmdExecute()
{
    // Outside data entry the command does nothing.
    if (!FSpreadSheetForms->DataEntryMode())
        return;
    const std::vector<ss::TssFormField *> empty = FSpreadSheetForms->Forms()->EmptyRequiredFields();
    if (empty.empty()) {
        ShowMessage(QStringLiteral("Все обязательные поля заполнены."));
        return;
    }
    // The first one is shown and made active before the list appears.
    ss::TssFormField *first = empty.front();
    // The first empty field's sheet is activated, its cell selected, scrolled into view and given
    // focus, so the user can type into it after closing the message.
    FSpreadSheetForms->SetActiveSheetIndex(first->Form()->SheetIndex());
    first->Cell()->Select();
    FSpreadSheetForms->ensureVisible(first->Column(), first->Row());
    FSpreadSheetForms->setFocus();

    QString text = QStringLiteral("Не заполнены обязательные поля (%1):\n").arg(empty.size());
    // At most kListedFields names are listed: with 20 empty fields, 15 lines follow and a last
    // line counts the other 5.
    for (size_t i = 0; i < empty.size() && i < size_t(kListedFields); ++i)
        text += QStringLiteral("\n%1: %2")
                    .arg(QString::fromStdString(empty[i]->Form()->Name()), QString::fromStdString(empty[i]->Name()));
    if (empty.size() > size_t(kListedFields))
        text += QStringLiteral("\n… и ещё %1").arg(empty.size() - size_t(kListedFields));
    ShowMessage(text);
}

void TfrmVelmora::updateRequiredMarks()
{
    const TKeepAddressing keep(*FSpreadSheetForms);
    std::vector<grid::widget::TGridControl::CellMark> marks;
    // Outside data entry the list stays empty, which clears every mark.
    if (FSpreadSheetForms->DataEntryMode())
        for (ss::TssFormField *f : FSpreadSheetForms->Forms()->EmptyRequiredFields())
            marks.push_back({f->Form()->SheetIndex(), f->Column(), f->Row()});
    FSpreadSheetForms->setCellMarks(std::move(marks), RequiredMarkColor());
}

// ---------------------------------------------------------------------------
// unsaved changes: the close question and the recovery file

void TfrmVelmora::MarkClean()
{
    FChanges->MarkClean();
    // The history's saved state: undoing back to it clears the flag.
    FSpreadSheetForms->workbook().setModified(false);
    FQuietTimer.stop();
    FIntervalTimer.stop();
    // -1 means no recovery write yet, so the next due write is not held back by the interval.
    FLastRecoveryWrite = -1;
    // The recovery file is deleted, since the data now matches the saved state.
    if (FRecovery)
        FRecovery->Remove();
}

void TfrmVelmora::contentChanged()
{
    // A zero timeout runs the marks update on the next turn of the event loop, once for a whole
    // burst of changes.
    FMarksTimer.start(0);
    // Each change restarts the quiet timer, so a recovery write waits for a pause of
    // RecoveryQuietMs in the typing.
    if (FRecovery)
        FQuietTimer.start(RecoveryQuietMs);
}

void TfrmVelmora::recoveryDue()
{
    if (!FRecovery || FQuietTimer.isActive())
        return;   // still typing: the quiet timer comes back
    // If RecoveryIntervalMs were 60000 and the last write was 20000 ms ago, the interval timer
    // would be set for the remaining 40000 ms.
    const qint64 since = CurrentMSecs() - FLastRecoveryWrite;
    if (FLastRecoveryWrite >= 0 && since < RecoveryIntervalMs) {
        FIntervalTimer.start(int(RecoveryIntervalMs - since));
        return;
    }
    WriteRecovery();
}

void TfrmVelmora::WriteRecovery()
{
    if (!FRecovery)
        return;
    // Stopping the interval timer keeps a write made now, from any caller, from being followed by
    // one already queued.
    FIntervalTimer.stop();
    // Data without changes needs no recovery, so an existing file is removed instead.
    if (!IsModified()) {
        FRecovery->Remove();
        return;
    }
    try {
        const TKeepAddressing keep(*FSpreadSheetForms);
        // The whole form data is serialised to a string and handed to the recovery file; only on
        // success is the time kept for the interval check.
        FRecovery->Write(ss::TXMLFormData(FSpreadSheetForms).SaveToString());
        FLastRecoveryWrite = CurrentMSecs();
    } catch (const std::exception &e) {
        // Said once: the user keeps typing, and saving is still possible.
        if (!FRecoveryFailureShown) {
            FRecoveryFailureShown = true;
            ss::ShowErrorBox(this, QStringLiteral("Несохранённые данные не удаётся записать в файл "
                                                  "восстановления: %1")
                                       .arg(QString::fromUtf8(e.what())));
        }
    }
}

void TfrmVelmora::OfferRecovery()
{
    if (!FRecovery || !FRecovery->Exists())
        return;
    // Data of a workbook that was changed since belongs to another form.
    const QDateTime time = FRecovery->Time();
    // A recovery file that is not newer than the workbook is left in place, and nothing is asked.
    if (time <= QFileInfo(WorkbookFileName(FFormFile)).lastModified())
        return;
    // Declining deletes the file.
    if (!AskRestoreRecovery(time)) {
        FRecovery->Remove();
        return;
    }
    try {
        ss::TXMLFormData(FSpreadSheetForms).LoadWholeFromString(FRecovery->Read(kRecoveryLimit));
    } catch (const std::exception &e) {
        // After a failed read the file is moved aside under the returned name, so it is not
        // offered again.
        const QString aside = FRecovery->SetAside();
        ShowMessage(QStringLiteral("Файл несохранённых данных формы повреждён и не прочитан:\n%1\n\n"
                                   "Он отложен как %2.")
                        .arg(QString::fromUtf8(e.what()), aside));
        return;
    }
    // The restored values are unsaved: they stay in the recovery file until
    // the user saves them, and closing asks about them.
    FLastRecoveryWrite = CurrentMSecs();
    updateRequiredMarks();
}

bool TfrmVelmora::ConfirmClose()
{
    // FCloseConfirmed is set once a close was agreed, so a later close event or session request
    // passes without asking again.
    if (FCloseConfirmed || !IsModified())
        return true;
    switch (AskSaveChanges()) {
    case TCloseAnswer::Save:
        // Asks for a name when there is none; a cancelled or failed save
        // leaves the changes unsaved, and the window open.
        ss::RunShowingErrors(this, [this] { SaveCmdExecute(); });
        // Success is judged by the modified state after the attempt, not by the save call itself.
        return !IsModified();
    case TCloseAnswer::Discard:
        return true;
    case TCloseAnswer::Cancel:
        break;
    }
    return false;
}

void TfrmVelmora::closeEvent(QCloseEvent *event)
{
    if (!ConfirmClose()) {
        event->ignore();
        return;
    }
    FCloseConfirmed = true;
    FQuietTimer.stop();
    FIntervalTimer.stop();
    // Whether saved or discarded, the data no longer needs its recovery file.
    if (FRecovery)
        FRecovery->Remove();
    event->accept();
}

void TfrmVelmora::commitDataRequest(QSessionManager &manager)
{
    // Nothing to ask when the close was already agreed or nothing has changed.
    if (FCloseConfirmed || !IsModified())
        return;
    // Without a chance to ask, the values wait in the recovery file for the
    // next start.
    if (!manager.allowsInteraction()) {
        WriteRecovery();
        return;
    }
    const bool close = ConfirmClose();
    // Interaction is released right after the question, since the session manager waits for it;
    // cancel then stops the logout when the user chose Cancel or the save did not succeed.
    manager.release();
    if (!close) {
        manager.cancel();
        return;
    }
    FCloseConfirmed = true;
    if (FRecovery)
        FRecovery->Remove();
}

} // namespace velmora
