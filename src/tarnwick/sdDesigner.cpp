#include "tarnwick/sdDesigner.h"

#include "grid/core/change_listener.h"
#include "grid/core/member_enums.h"
#include "grid/core/member_ids.h"
#include "objectmodel/ssApplication.h"
#include "tarnwick/sdLayoutCombo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

namespace tarnwick {

namespace m = grid::member;

// Hears every change of the workbook's content, structure, sheets and
// settings; moving the active cell, the selection or the displayed sheet is
// no change.
class TWorkbookWatch : public grid::ChangeListener {
public:
    TWorkbookWatch(grid::Workbook &workbook, bool &changed) : FWorkbook(workbook), FChanged(changed)
    {
        FWorkbook.addListener(this);
    }
    ~TWorkbookWatch() override { FWorkbook.removeListener(this); }

    void cellsChanged(int, const grid::Rect &) override { FChanged = true; }
    void structureChanged(int) override { FChanged = true; }
    void sheetsChanged() override { FChanged = true; }
    void settingsChanged() override { FChanged = true; }
    void activeSheetChanged(int) override {}
    void activeCellChanged(int, int, int) override {}
    void selectionChanged(int) override {}
    void redrawChanged(bool) override {}

private:
    grid::Workbook &FWorkbook;
    bool &FChanged;
};

namespace {

const QString kStartLayout = QStringLiteral("Стартовая");

} // namespace

TfrmTarnwick::TfrmTarnwick(QWidget *parent) : QMainWindow(parent)
{
    setObjectName("frmTarnwick");
    setWindowTitle(QStringLiteral("Дизайнер электронных таблиц"));
    // The host's application decides when it ends, not this window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

    SpreadSheetData = new ss::TSpreadSheetData(this);
    SpreadSheetData->setObjectName("SpreadSheetData");

    CreateBars();
    CreateFrameItems();
    CreateFormattingCommands();
    CreateContentBar();
    CreateCommands();
    FillBars();

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { noteFocus(now); });
    connect(&ss::IdleNotifier::instance(), &ss::IdleNotifier::idle, this, &TfrmTarnwick::ApplicationEventsIdle);
}

TfrmTarnwick::~TfrmTarnwick()
{
    FormDestroy();
    // QWidget's destructor closes the window and removes the children, and
    // they signal as they go (a dock's visibility, say); the window's own
    // handlers must not run on what is left of it by then.
    disconnect(this, nullptr, this, nullptr);
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
}

// ---------------------------------------------------------------------------
// creation, showing, destruction

void TfrmTarnwick::FormCreate()
{
    LoadDesignData = true;
    LayoutsKey = QStringLiteral("Layouts");
    CellFont = std::make_unique<TCellFont>();
    CellFont->OnChange = [this] { ApplyCellFont(); };
    SpreadSheet = CreateSpreadSheet();
    SetupSpreadSheet();
    ApplyDefaultView();
    InitControls();
    FCreated = true;
}

ss::TSpreadSheet *TfrmTarnwick::CreateSpreadSheet()
{
    auto *sheet = new ss::TSpreadSheet(this);
    sheet->setObjectName("SpreadSheet");
    return sheet;
}

void TfrmTarnwick::SetupSpreadSheet()
{
    setCentralWidget(SpreadSheet);
    connect(SpreadSheet, &ss::TSpreadSheet::OnClick, this, &TfrmTarnwick::SpreadSheetClick);
    connect(SpreadSheet, &ss::TSpreadSheet::OnDrawItem, this, &TfrmTarnwick::SpreadSheetDrawItem);
    connect(SpreadSheet, &ss::TSpreadSheet::OnRightClick, this, &TfrmTarnwick::SpreadSheetRightClick);
    connect(SpreadSheet, &ss::TSpreadSheet::OnSheetChanged, this, &TfrmTarnwick::SpreadSheetSheetChanged);
}

void TfrmTarnwick::ApplyDefaultView()
{
    ss::TSpreadSheet &grid = *SpreadSheet;
    grid.setProperty(m::ViewFlag6, false);
    grid.setProperty(m::ActiveSheet, 1);
    grid.setProperty(m::ViewFlag59, false);
    grid.setProperty(m::EnterAction, 5);   // "Следующая ячейка"
    grid.setProperty(m::ViewFlag96, true);
    grid.setProperty(m::AllowDragDrop, true);
}

void TfrmTarnwick::InitControls()
{
    for (const TCellTypeButton &button : kCellTypeButtons)
        if (QAction *action = Item(QString::fromUtf8(button.name)))
            action->setData(button.code);
    cbBorderStyle->clear();
    const grid::enums::Enumeration &styles = grid::enums::BorderStyle;
    for (size_t i = 0; i < styles.captions.size(); ++i)
        cbBorderStyle->addItem(QString::fromUtf8(styles.captions[i]), styles.valueAt(i));
    cbBorderStyle->setCurrentIndex(kDefaultLineStyle);
}

void TfrmTarnwick::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A minimise and restore shows the window again: the steps of the first
    // show run once.
    if (FShown || !FCreated)
        return;
    FShown = true;
    ss::RunShowingErrors(this, [this] { FormShow(); });
    emit shownFirstTime();
}

void TfrmTarnwick::FormShow()
{
    SpreadSheet->handleNeeded();
    if (LoadDesignData)
        SpreadSheet->SetData(SpreadSheetData);
    RefreshBookState();
    cbLayout->setItems(ListLayouts());
    PendingLayout = kStartLayout;
    // From here on every change of the workbook counts.
    FWatch = std::make_unique<TWorkbookWatch>(SpreadSheet->workbook(), FChanged);
    FLastModified = ss::GetModified(*SpreadSheet);
    // The user starts in the table: its keys and the cell commands work at
    // once, not only after a click into it.
    SpreadSheet->setFocus(Qt::OtherFocusReason);
}

void TfrmTarnwick::FormDestroy()
{
    FDestroying = true;
    disconnect(&ss::IdleNotifier::instance(), nullptr, this, nullptr);
    disconnect(qApp, nullptr, this, nullptr);
    // A window that never showed has no arrangement of the user's to keep;
    // saving it would overwrite the start configuration with the defaults.
    if (FShown)
        SaveLayout(kStartLayout);
    for (QDockWidget **dock : {&dpCellProps, &dpSheetProps, &dpBookProps}) {
        delete *dock;
        *dock = nullptr;
    }
    CellFont.reset();
    FWatch.reset();
}

// ---------------------------------------------------------------------------
// the modal edit

void TfrmTarnwick::ShowChangeButtons()
{
    ApplyChangesBtn->setVisible(true);
    CancelChangesBtn->setVisible(true);
}

int TfrmTarnwick::ShowModal()
{
    FModalResult = 0;
    setWindowModality(Qt::ApplicationModal);
    // Without a window manager a window is not maximised: it gets the whole
    // screen's size itself.
    if (QScreen *display = screen())
        setGeometry(display->availableGeometry());
    showMaximized();
    QEventLoop loop;
    FModalLoop = &loop;
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    FModalLoop = nullptr;
    if (FModalResult == 0)
        FModalResult = 2;
    return FModalResult;
}

void TfrmTarnwick::SetModalResult(int result)
{
    FModalResult = result;
    if (result != 0)
        close();
}

void TfrmTarnwick::sampleModified()
{
    if (!SpreadSheet || !FWatch)
        return;
    const bool modified = ss::GetModified(*SpreadSheet);
    if (modified && !FLastModified)
        FChanged = true;
    FLastModified = modified;
}

bool TfrmTarnwick::WorkbookChanged()
{
    sampleModified();
    return FChanged;
}

void TfrmTarnwick::closeEvent(QCloseEvent *event)
{
    // Leaving by "Выход" or the window's close button: the work done in the
    // window is not thrown away without a question.
    if (FModalResult == 0 && WorkbookChanged()
        && !AskQuestion(QStringLiteral("Закрыть дизайнер без сохранения изменений?"))) {
        event->ignore();
        return;
    }
    if (FModalResult == 0)
        FModalResult = 2;
    event->accept();
    if (FModalLoop)
        FModalLoop->quit();
}

bool TfrmTarnwick::AskQuestion(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"), text,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TfrmTarnwick::ApplyChangesBtnClick()
{
    if (OnApply)
        OnApply();
    SetModalResult(1);
}

void TfrmTarnwick::CancelChangesBtnClick() { SetModalResult(2); }

void TfrmTarnwick::CloseBtnClick() { close(); }

// ---------------------------------------------------------------------------
// the refresh chain

void TfrmTarnwick::RefreshBookState()
{
    if (!LayoutLoading && Panel(PanelKind::Book))
        UpdatePanel(PanelKind::Book);
    RefreshSheetState();
}

void TfrmTarnwick::RefreshSheetState()
{
    SpreadSheet->setProperty(m::AddressedSheet, SpreadSheet->getProperty(m::ActiveSheet));
    // The grid now addresses the active sheet, which the sheet panel shows.
    if (!LayoutLoading && Panel(PanelKind::Sheet))
        UpdatePanel(PanelKind::Sheet);
    RefreshSelection();
}

void TfrmTarnwick::RefreshSelection()
{
    Updating = true;
    try {
        RefreshFormattingControls();
        RefreshContentBar();
    } catch (...) {
        Updating = false;
        throw;
    }
    Updating = false;
    if (!LayoutLoading && Panel(PanelKind::Cell))
        UpdatePanel(PanelKind::Cell);
}

void TfrmTarnwick::SpreadSheetSheetChanged(int, int) { RefreshSheetState(); }

// ---------------------------------------------------------------------------
// the idle cycle

void TfrmTarnwick::ApplicationEventsIdle()
{
    if (FDestroying || !FCreated)
        return;
    try {
        UpdateStatusBar();
        UpdateCommandStates();
        ss::ICellPtr cell = ss::GetActiveCell(*SpreadSheet);
        const int col = cell->GetCol(), row = cell->GetRow();
        if (col != LastCol || row != LastRow) {
            LastCol = col;
            LastRow = row;
            RefreshSelection();
        }
        FIdleError.clear();
    } catch (const std::exception &e) {
        // A failure that repeats at every idle moment is shown once, not
        // again after each box closes.
        const QString message = QString::fromUtf8(e.what());
        if (message != FIdleError) {
            FIdleError = message;
            ss::ShowErrorBox(this, message);
        }
    }
    sampleModified();
    if (!PendingLayout.isEmpty() && cbLayout->items().contains(PendingLayout)) {
        const QString name = PendingLayout;
        // A broken configuration is tried once, not at every idle moment.
        PendingLayout.clear();
        ss::RunShowingErrors(this, [this, &name] { LoadLayout(name); });
    }
}

// ---------------------------------------------------------------------------
// property panels

QDockWidget *TfrmTarnwick::PanelDock(PanelKind kind) const
{
    switch (kind) {
    case PanelKind::Cell: return dpCellProps;
    case PanelKind::Sheet: return dpSheetProps;
    case PanelKind::Book: return dpBookProps;
    }
    return nullptr;
}

void TfrmTarnwick::HostPanel(QWidget *panel, QDockWidget *dock)
{
    panel->setWindowFlags(Qt::Widget);
    dock->setWidget(panel);
    panel->show();
}

void TfrmTarnwick::dpPropsVisibleChanging(PanelKind kind)
{
    if (Panel(kind))
        return;
    QWidget *panel = CreatePanel(kind);
    HostPanel(panel, PanelDock(kind));
    switch (kind) {
    case PanelKind::Cell: RefreshSelection(); break;
    case PanelKind::Sheet: RefreshSheetState(); break;
    case PanelKind::Book: RefreshBookState(); break;
    }
}

void TfrmTarnwick::TogglePanel(QDockWidget *dock)
{
    if (dock->isVisible() && FActiveDock == dock) {
        FActiveDock = nullptr;
        dock->hide();
        return;
    }
    dock->show();
    dock->raise();
    FActiveDock = dock;
    if (QWidget *panel = dock->widget())
        panel->setFocus(Qt::ShortcutFocusReason);
}

void TfrmTarnwick::noteFocus(QWidget *now)
{
    if (!now || now->window() != this)
        return;
    for (QDockWidget *dock : findChildren<QDockWidget *>()) {
        if (dock->isAncestorOf(now)) {
            FActiveDock = dock;
            return;
        }
    }
    FActiveDock = nullptr;
}

void TfrmTarnwick::mnuViewCellPropsClick() { TogglePanel(dpCellProps); }

void TfrmTarnwick::mnuViewSheetPropsClick() { TogglePanel(dpSheetProps); }

void TfrmTarnwick::mnuViewBookPropsClick() { TogglePanel(dpBookProps); }

bool TfrmTarnwick::eventFilter(QObject *watched, QEvent *event)
{
    // A property dock panel about to show creates its panel the first time.
    if (event->type() == QEvent::Show && !FDestroying) {
        for (PanelKind kind : {PanelKind::Cell, PanelKind::Sheet, PanelKind::Book})
            if (watched == PanelDock(kind))
                ss::RunShowingErrors(this, [this, kind] { dpPropsVisibleChanging(kind); });
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tarnwick
