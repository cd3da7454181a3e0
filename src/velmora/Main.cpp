#include "velmora/Main.h"

#include "formdata/ssXML.h"
#include "grid/core/member_ids.h"
#include "objectmodel/ssApplication.h"
#include "velmora/icons.h"
#include "velmora/ssPreview.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace m = grid::member;

namespace {

const QString kDataFilter = QStringLiteral("Файлы данных отчетных форм (*.ssd);;Все файлы (*)");

} // namespace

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
    buildMenusAndToolBar();

    resize(800, 700);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    LoadForm(formFile);
}

TfrmVelmora::~TfrmVelmora() = default;

QAction *TfrmVelmora::makeAction(const QString &caption, const QString &hint, int image,
                                 const QKeySequence &shortcut, void (TfrmVelmora::*handler)())
{
    auto *action = new QAction(caption, this);
    if (!hint.isEmpty()) {
        // The hint's carriage return breaks the tool tip into two lines.
        QString tip = hint;
        tip.replace('\r', '\n');
        action->setToolTip(tip);
        action->setStatusTip(QString(tip).replace('\n', ' '));
    }
    static const IconKind kinds[] = {IconKind::New,  IconKind::Open, IconKind::Save,
                                     IconKind::Preview, IconKind::Print, IconKind::Cut,
                                     IconKind::Copy, IconKind::Paste, IconKind::ExportExcel};
    if (image >= 0 && image < int(std::size(kinds)))
        action->setIcon(commandIcon(kinds[image]));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [this, handler] {
        ss::RunShowingErrors(this, [this, handler] { (this->*handler)(); });
    });
    addAction(action);
    return action;
}

void TfrmVelmora::buildMenusAndToolBar()
{
    ToolBar = new QToolBar(QStringLiteral("Панель инструментов"), this);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setMovable(false);
    ToolBar->setIconSize(QSize(24, 24));
    ToolBar->setFixedHeight(37);
    ToolBar->setContentsMargins(3, 0, 0, 0);
    for (QAction *a : {NewCmd, OpenCmd, SaveCmd})
        ToolBar->addAction(a);
    ToolBar->addSeparator();
    for (QAction *a : {CutCmd, CopyCmd, PasteCmd})
        ToolBar->addAction(a);
    ToolBar->addSeparator();
    for (QAction *a : {PreviewCmd, PrintCmd, ExportToExcelCmd})
        ToolBar->addAction(a);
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
    edit->addActions({CutCmd, CopyCmd, PasteCmd});
}

QString TfrmVelmora::WorkbookFileName(const QString &formFile)
{
    const int slash = std::max(formFile.lastIndexOf('/'), formFile.lastIndexOf('\\'));
    const int dot = formFile.lastIndexOf('.');
    if (dot > slash)
        return formFile.left(dot) + QStringLiteral(".ss7");
    return formFile + QStringLiteral(".ss7");
}

QString TfrmVelmora::ExcelExportFileName()
{
    const QByteArray dir =
        QFile::encodeName(QDir::tempPath() + QStringLiteral("/velmora-%1").arg(uint(getuid())));
    struct stat st {};
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
        throw ss::ESpreadSheetError("Ошибка записи в файл: " + dir.toStdString());
    // The folder must be a real folder of ours that nobody else can write to.
    if (::lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 0077) != 0)
        throw ss::ESpreadSheetError("Ошибка записи в файл: " + dir.toStdString());
    return QFile::decodeName(dir) + QStringLiteral("/Temp.xls");
}

std::optional<QString> TfrmVelmora::FormFileArgument(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return std::nullopt;
    return arguments[1];
}

void TfrmVelmora::LoadForm(const QString &fileName)
{
    ss::RunShowingErrors(this, [&] {
        FSpreadSheetForms->LoadFromTextFile(fileName);
        FSpreadSheetForms->LoadWorkbookFile(WorkbookFileName(fileName));
        FSpreadSheetForms->Forms()->ClearData();
        FSpreadSheetForms->SetDataEntryMode(true);
        GoToFirstField();
    });
}

void TfrmVelmora::GoToFirstField()
{
    const int sheet = FSpreadSheetForms->GetActiveSheetIndex();
    ss::TssForm *form = FSpreadSheetForms->Forms()->FindFormBySheet(sheet);
    if (!form)
        return;
    for (int i = 0; i < form->Fields()->Count(); ++i) {
        auto *field = static_cast<ss::TssFormField *>(form->Fields()->Item(i));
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

void TfrmVelmora::OpenDocument(const QString &fileName)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

void TfrmVelmora::configureOpenDialog(QFileDialog &dialog) const
{
    dialog.setWindowTitle(QStringLiteral("Загрузить данные в форму"));
    dialog.setNameFilter(kDataFilter);
    dialog.setDefaultSuffix(QStringLiteral("ssd"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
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
    FSpreadSheetForms->Forms()->ClearData();
    FSpreadSheetForms->SetActiveSheetIndex(0);
    FFileName.clear();
    GoToFirstField();
}

void TfrmVelmora::OpenCmdExecute()
{
    QFileDialog dialog(this);
    configureOpenDialog(dialog);
    const QString file = ExecuteFileDialog(dialog);
    if (file.isEmpty())
        return;
    ss::LoadFormData(FSpreadSheetForms, file);
    FFileName = file;
}

void TfrmVelmora::SaveCmdExecute()
{
    if (FFileName.isEmpty()) {
        SaveAsCmdExecute();
        return;
    }
    ss::SaveFormData(FSpreadSheetForms, FFileName);
}

void TfrmVelmora::SaveAsCmdExecute()
{
    QFileDialog dialog(this);
    configureSaveDialog(dialog);
    const QString file = ExecuteFileDialog(dialog);
    if (file.isEmpty())
        return;
    ss::SaveFormData(FSpreadSheetForms, file);
    FFileName = file;
}

void TfrmVelmora::PrintCmdExecute()
{
    PrintDisplayedSheet(*FSpreadSheetForms, false, [this] { return AskChoosePrinter(); });
}

bool TfrmVelmora::AskChoosePrinter() { return AskChoosePrinterBox(this); }

void TfrmVelmora::PreviewCmdExecute() { FSpreadSheetForms->ShowPreview(); }

void TfrmVelmora::CutCmdExecute() { FSpreadSheetForms->call(m::Cut, {}); }
void TfrmVelmora::CopyCmdExecute() { FSpreadSheetForms->call(m::Copy, {}); }
void TfrmVelmora::PasteCmdExecute() { FSpreadSheetForms->call(m::Paste, {}); }

void TfrmVelmora::ExportToExcelCmdExecute()
{
    const QString file = ExcelExportFileName();
    FSpreadSheetForms->call(m::ExportExcel, {file.toStdString(), std::string()});
    OpenDocument(file);
}

void TfrmVelmora::ExitCmdExecute() { close(); }

} // namespace velmora
