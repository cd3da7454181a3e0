#include "tarnwick/panels/sdPreview.h"

#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"
#include "objectmodel/ssApplication.h"
#include "objectmodel/ssComponents.h"
#include "objectmodel/ssConsts.h"
#include "tarnwick/panels/inspector_text.h"
#include "tarnwick/panels/sdPrintProps.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <climits>
#include <memory>

namespace tarnwick {

namespace {

namespace m = grid::member;
using grid::widget::TGridPreview;

// The zoom mode of each item of the view-mode box.
constexpr int kViewModes[] = {TGridPreview::WholePage, TGridPreview::NormalSize, TGridPreview::PageWidth,
                              TGridPreview::PageHeight, TGridPreview::MultiplePages};
constexpr int kMultiplePagesItem = 4;

// Pages across and down of each item of the several-pages box.
struct PagesItem {
    const char *caption;
    int across, down;
};
constexpr PagesItem kPagesItems[] = {{"Одна", 1, 1}, {"2x1", 2, 1}, {"2x2", 2, 2}, {"3x3", 3, 3}};

// Runs `f` with a flag set, clearing it again also when `f` fails.
template <typename F> void withFlag(bool &flag, F &&f)
{
    flag = true;
    struct Clear {
        bool &b;
        ~Clear() { b = false; }
    } clear{flag};
    f();
}

QComboBox *makeCombo(QWidget *parent, const QString &hint, int width, bool editable)
{
    auto *box = new QComboBox(parent);
    box->setEditable(editable);
    if (editable)
        box->setInsertPolicy(QComboBox::NoInsert);
    box->setToolTip(hint);
    box->setAccessibleName(hint);
    box->setMinimumWidth(width);
    box->setFocusPolicy(Qt::ClickFocus);
    return box;
}

} // namespace

TfrmPreview::TfrmPreview(QWidget *parent) : QMainWindow(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("Просмотр перед печатью"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setDockOptions(QMainWindow::AnimatedDocks);
    setContextMenuPolicy(Qt::NoContextMenu);

    PreviewControl = new grid::widget::TGridPreview(this);
    PreviewControl->setObjectName(QStringLiteral("PreviewControl"));
    PreviewControl->setAccessibleName(QStringLiteral("Страницы"));
    setCentralWidget(PreviewControl);

    dpPrintProperties = new QDockWidget(QStringLiteral("Параметры печати"), this);
    dpPrintProperties->setObjectName(QStringLiteral("dpPrintProperties"));
    dpPrintProperties->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable |
                                   QDockWidget::DockWidgetMovable);
    dpPrintProperties->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    dpPrintProperties->installEventFilter(this);
    addDockWidget(Qt::LeftDockWidgetArea, dpPrintProperties);
    dpPrintProperties->hide();

    MainBar = new QToolBar(QStringLiteral("Основная"), this);
    MainBar->setObjectName(QStringLiteral("MainBar"));
    MainBar->setMovable(false);
    MainBar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, MainBar);

    PrintPropertiesBtn = addButton(QStringLiteral("PrintPropertiesBtn"), QStringLiteral("Параметры печати"),
                                   QKeySequence(Qt::Key_F2), &TfrmPreview::PrintPropertiesBtnClick);
    PrintPropertiesBtn->setCheckable(true);
    PrintBtn = addButton(QStringLiteral("PrintBtn"), QStringLiteral("Печать"), QKeySequence(Qt::Key_F3),
                         &TfrmPreview::PrintBtnClick);
    MainBar->addSeparator();

    edCurrentPage = new QSpinBox(MainBar);
    edCurrentPage->setObjectName(QStringLiteral("edCurrentPage"));
    edCurrentPage->setToolTip(QStringLiteral("Номер страница"));
    edCurrentPage->setAccessibleName(QStringLiteral("Номер страница"));
    edCurrentPage->setMinimumWidth(77);
    edCurrentPage->setRange(1, 1);
    edCurrentPage->setValue(1);
    edCurrentPage->setAlignment(Qt::AlignRight);
    MainBar->addWidget(edCurrentPage);
    connect(edCurrentPage, &QSpinBox::valueChanged, this, [this] { edCurrentPageChange(); });
    MainBar->addSeparator();

    FirstPageBtn = addButton(QStringLiteral("FirstPageBtn"), QStringLiteral("Первая страница"), {},
                             &TfrmPreview::FirstPageBtnClick);
    FirstPageBtn->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    PriorPageBtn = addButton(QStringLiteral("PriorPageBtn"), QStringLiteral("Предыдущая страница"), {},
                             &TfrmPreview::PriorPageBtnClick);
    PriorPageBtn->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    NextPageBtn = addButton(QStringLiteral("NextPageBtn"), QStringLiteral("Следующая страница"), {},
                            &TfrmPreview::NextPageBtnClick);
    NextPageBtn->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    LastPageBtn = addButton(QStringLiteral("LastPageBtn"), QStringLiteral("Последняя страница"), {},
                            &TfrmPreview::LastPageBtnClick);
    LastPageBtn->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    for (QAction *a : {FirstPageBtn, PriorPageBtn, NextPageBtn, LastPageBtn})
        if (auto *b = qobject_cast<QToolButton *>(MainBar->widgetForAction(a)))
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    MainBar->addSeparator();

    cbViewMode = makeCombo(MainBar, QStringLiteral("Режим отображения"), 153, false);
    cbViewMode->setObjectName(QStringLiteral("cbViewMode"));
    cbViewMode->addItems({QStringLiteral("Страница целиком"), QStringLiteral("Нормальный размер"),
                          QStringLiteral("По ширине странице"), QStringLiteral("По высоте страницы"),
                          QStringLiteral("Несколько страниц")});
    cbViewMode->setCurrentIndex(-1);
    MainBar->addWidget(cbViewMode);
    connect(cbViewMode, &QComboBox::currentIndexChanged, this,
            [this] { ss::RunShowingErrors(this, [this] { cbViewModeChange(); }); });

    auto *percentLabel = new QLabel(QStringLiteral(" Масштаб "), MainBar);
    MainBar->addWidget(percentLabel);
    cbViewPercent = makeCombo(MainBar, QStringLiteral("Масштаб"), 66, true);
    cbViewPercent->setObjectName(QStringLiteral("cbViewPercent"));
    cbViewPercent->addItems({QStringLiteral("25 %"), QStringLiteral("50 %"), QStringLiteral("75 %"),
                             QStringLiteral("100 %"), QStringLiteral("150 %"), QStringLiteral("200 %")});
    cbViewPercent->setCurrentIndex(-1);
    cbViewPercent->setEditText(QString());
    cbViewPercent->setFocusPolicy(Qt::StrongFocus);
    percentLabel->setBuddy(cbViewPercent);
    MainBar->addWidget(cbViewPercent);
    // A percentage is applied when it is picked from the list or typed and
    // confirmed with Enter, not at every key while it is being typed.
    connect(cbViewPercent, &QComboBox::activated, this,
            [this] { ss::RunShowingErrors(this, [this] { cbViewPercentChange(); }); });
    cbViewPercent->lineEdit()->installEventFilter(this);

    auto *pagesLabel = new QLabel(QStringLiteral(" Количество страниц "), MainBar);
    MainBar->addWidget(pagesLabel);
    cbMultiPageView = makeCombo(MainBar, QStringLiteral("Количество страниц"), 56, false);
    cbMultiPageView->setObjectName(QStringLiteral("cbMultiPageView"));
    for (const PagesItem &item : kPagesItems)
        cbMultiPageView->addItem(QString::fromUtf8(item.caption));
    cbMultiPageView->setCurrentIndex(0);
    pagesLabel->setBuddy(cbMultiPageView);
    MainBar->addWidget(cbMultiPageView);
    // Picking an item applies it, also the item already chosen (after another
    // view mode it brings the several pages back).
    connect(cbMultiPageView, &QComboBox::activated, this,
            [this] { ss::RunShowingErrors(this, [this] { cbMultiPageViewChange(); }); });
    MainBar->addSeparator();

    // Escape reaches the window only when the focused control has no use for
    // it (an open list or an edit in the settings panel takes it first).
    CloseBtn = addButton(QStringLiteral("CloseBtn"), QStringLiteral("Закрыть"), {}, &TfrmPreview::CloseBtnClick);
    CloseBtn->setToolTip(QStringLiteral("Закрыть (Esc)"));

    connect(&ss::IdleNotifier::instance(), &ss::IdleNotifier::idle, this, [this] { ApplicationEventsIdle(); });

    // Restored, the window is centred on the screen.
    resize(1024, 720);
    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    CurrentPage = -1;
}

TfrmPreview::~TfrmPreview() = default;

QAction *TfrmPreview::addButton(const QString &name, const QString &caption, const QKeySequence &shortcut,
                                void (TfrmPreview::*handler)())
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(shortcut.isEmpty() ? caption
                                     : caption + QStringLiteral(" (") +
                                           shortcut.toString(QKeySequence::NativeText) + QStringLiteral(")"));
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    addAction(a);
    MainBar->addAction(a);
    connect(a, &QAction::triggered, this, [this, handler] { ss::RunShowingErrors(this, [&] { (this->*handler)(); }); });
    return a;
}

void TfrmPreview::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    // Without a window manager a window is not maximised: it takes the
    // screen's size itself.
    if (QScreen *display = screen())
        setGeometry(display->availableGeometry());
    showMaximized();
    QEventLoop loop;
    FModalLoop = &loop;
    struct Reset {
        QEventLoop *&l;
        ~Reset() { l = nullptr; }
    } reset{FModalLoop};
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
}

void TfrmPreview::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && FModalLoop)
        FModalLoop->quit();
}

void TfrmPreview::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show opens the preview on page 1 in whole-page mode;
    // showing the window again (after minimising) keeps page and zoom.
    if (FShown)
        return;
    FShown = true;
    ss::RunShowingErrors(this, [this] { FormShow(); });
}

void TfrmPreview::FormShow()
{
    // The several-pages box tells how many pages that mode shows.
    const PagesItem &pages = kPagesItems[std::max(0, cbMultiPageView->currentIndex())];
    PreviewControl->setProperty(TGridPreview::PagesAcross, pages.across);
    PreviewControl->setProperty(TGridPreview::PagesDown, pages.down);
    UpdatePreview();
    SetCurrentPage(0);
    cbViewMode->setCurrentIndex(0);
}

void TfrmPreview::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CloseBtnClick();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TfrmPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dpPrintProperties && event->type() == QEvent::ShowToParent)
        dpPrintPropertiesVisibleChanging(true);
    if (cbViewPercent && watched == cbViewPercent->lineEdit() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ss::RunShowingErrors(this, [this] { cbViewPercentChange(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// pages

int TfrmPreview::PageCount() const
{
    return SpreadSheet ? int(SpreadSheet->getProperty(m::PageCount).toInt()) : 0;
}

void TfrmPreview::UpdatePreview()
{
    if (!SpreadSheet)
        return;
    PreviewControl->setProperty(TGridPreview::GridWindow, SpreadSheet->getProperty(m::WindowHandle));
    const int n = PageCount();
    // With fewer pages than before, the page box holds its value inside the
    // new range and its change shows the last page; with none, none is shown.
    if (n == 0)
        CurrentPage = -1;
    edCurrentPage->setSuffix(QStringLiteral(" из ") + QString::number(n));
    edCurrentPage->setRange(n > 0 ? 1 : 0, n);
}

void TfrmPreview::SetCurrentPage(int index)
{
    if (index == CurrentPage || index < 0 || index >= PageCount())
        return;
    CurrentPage = index;
    PreviewControl->setProperty(TGridPreview::PageShown, index + 1);
    edCurrentPage->setValue(index + 1);
}

void TfrmPreview::edCurrentPageChange()
{
    SetCurrentPage(edCurrentPage->value() - 1);
}

// ---------------------------------------------------------------------------
// view

void TfrmPreview::setZoomMode(int mode)
{
    PreviewControl->setProperty(TGridPreview::ZoomMode, mode);
}

void TfrmPreview::cbViewModeChange()
{
    if (Updating)
        return;
    const int p = cbViewMode->currentIndex();
    if (p < 0 || p >= int(std::size(kViewModes)))
        return;
    setZoomMode(kViewModes[p]);
    withFlag(Updating, [this] {
        cbViewPercent->setCurrentIndex(-1);
        cbViewPercent->setEditText(QString());
    });
}

void TfrmPreview::cbViewPercentChange()
{
    if (Updating)
        return;
    QString text = cbViewPercent->currentText();
    if (const qsizetype at = text.indexOf(QLatin1Char('%')); at >= 0)
        text = text.left(at).trimmed();
    const std::optional<qint64> percent = parseInteger(text);
    if (!percent || *percent < SHRT_MIN || *percent > SHRT_MAX)
        throw ss::EConvertError(ss::formatMessage(SInvalidInteger, text.toUtf8().toStdString()));
    setZoomMode(TGridPreview::Percentage);
    PreviewControl->setProperty(TGridPreview::ZoomPercent, int(*percent));
    // The view-mode box has no item for a percentage: it shows none.
    withFlag(Updating, [this] { cbViewMode->setCurrentIndex(-1); });
}

void TfrmPreview::cbMultiPageViewChange()
{
    const int i = cbMultiPageView->currentIndex();
    setZoomMode(TGridPreview::MultiplePages);
    if (i >= 0 && i < int(std::size(kPagesItems))) {
        PreviewControl->setProperty(TGridPreview::PagesAcross, kPagesItems[i].across);
        PreviewControl->setProperty(TGridPreview::PagesDown, kPagesItems[i].down);
    }
    // The view-mode box shows the mode now in force.
    withFlag(Updating, [this] {
        cbViewMode->setCurrentIndex(kMultiplePagesItem);
        cbViewPercent->setCurrentIndex(-1);
        cbViewPercent->setEditText(QString());
    });
}

// ---------------------------------------------------------------------------
// printing, closing

void TfrmPreview::PrintBtnClick()
{
    if (!SpreadSheet)
        return;
    // The printer dialog is asked for this printout only. A sheet set to
    // print always at once (setting 94 = 1) would skip it, so for this call
    // the setting reads "as the call says"; it is put back afterwards, with
    // the workbook's modified flag, so that the data editor's printing of
    // this workbook stays as it was.
    // The mode is put back: printing is no step of the history (the changes
    // made in the settings panel are).
    grid::Workbook::HistoryPause pause(SpreadSheet->workbook());
    const grid::Variant printType = SpreadSheet->getProperty(m::PrintType);
    const bool override = printType.toInt() == 1;
    const bool modified = ss::GetModified(*SpreadSheet);
    struct Restore {
        ss::TSpreadSheet &sheet;
        bool override, modified;
        grid::Variant printType;
        ~Restore()
        {
            if (!override)
                return;
            try {
                sheet.setProperty(m::PrintType, printType);
                ss::SetModified(sheet, modified);
            } catch (const std::exception &) {
            }
        }
    } restore{*SpreadSheet, override, modified, printType};
    if (override)
        SpreadSheet->setProperty(m::PrintType, 0);
    SpreadSheet->call(m::Print, {1});
}

void TfrmPreview::CloseBtnClick()
{
    close();
}

// ---------------------------------------------------------------------------
// the settings panel

void TfrmPreview::PrintPropertiesBtnClick()
{
    const bool show = PrintPropertiesBtn->isChecked();
    if (show)
        dpPrintPropertiesVisibleChanging(true);
    dpPrintProperties->setVisible(show);
}

void TfrmPreview::dpPrintPropertiesVisibleChanging(bool visible)
{
    if (!visible || FPrintProperties)
        return;
    auto *panel = new TfrmPrintProperties(this);
    FPrintProperties = panel;
    frmPrintProperties = panel;
    panel->LinkPreview(this);
    // Hosted in the dock panel, filling it.
    panel->setWindowFlags(Qt::Widget);
    dpPrintProperties->setWidget(panel);
    panel->show();
    resizeDocks({dpPrintProperties}, {std::max(280, panel->sizeHint().width())}, Qt::Horizontal);
    panel->UpdateProperties();
}

void TfrmPreview::ApplicationEventsIdle()
{
    const bool shown = !dpPrintProperties->isHidden();
    if (PrintPropertiesBtn->isChecked() != shown)
        PrintPropertiesBtn->setChecked(shown);
}

// ---------------------------------------------------------------------------

void ShowPrintPreview(ss::TSpreadSheet *spreadSheet, bool showPrintProperties)
{
    if (!spreadSheet)
        return;
    // The sheet the user sees is the one previewed, whatever sheet the grid
    // addressed last.
    spreadSheet->setProperty(m::AddressedSheet, ss::GetActiveSheetIndex(*spreadSheet) + 1);
    auto preview = std::make_unique<TfrmPreview>(spreadSheet->window());
    preview->SpreadSheet = spreadSheet;
    if (showPrintProperties) {
        preview->PrintPropertiesBtn->setChecked(true);
        preview->PrintPropertiesBtnClick();
    }
    preview->ShowModal();
}

} // namespace tarnwick
