/*
 * Builds the preview dialog from code: menu actions, a tool panel with fixed positions, and a
 * TGridPreview control that draws the pages. The caller sets SpreadSheet and calls Execute, which
 * points the control at the sheet's grid window. Paging goes through SetCurrentPage, and zoom
 * through the control's ZoomMode and ZoomPercent properties, which ActionListUpdate copies back
 * into the percent box on each idle notification. PrintDisplayedSheet and the printer check are
 * free functions that PrintCmdExecute calls. InstallPreview makes this dialog the forms
 * spreadsheet's preview.
 */
#include "velmora/ssPreview.h"

#include "forms/ssForms.h"
#include "grid/core/member_ids.h"
#include "objectmodel/ssApplication.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace m = grid::member;

namespace {

// The class library's message for a text that is not a whole number.
int toInteger(const QString &text)
{
    bool ok = false;
    // Example: "abc" throws EConvertError with the message 'abc' is not a valid integer value.
    const int v = text.toInt(&ok);
    if (!ok)
        throw ss::EConvertError("'" + text.toStdString() + "' is not a valid integer value");
    return v;
}

} // namespace

TfrmPreview::TfrmPreview(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Предварительный просмотр перед печатью"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    resize(603, 669);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Escape closes through accept, so a modal Execute returns QDialog::Accepted. An empty hint
    // gives no tooltip, and an empty key sequence gives no shortcut.
    CloseCmd = makeAction("Закрыть", QString(), QKeySequence(Qt::Key_Escape));
    PrintCmd = makeAction("Печать", "Печать", QKeySequence(Qt::Key_F4));
    ZoomInCmd = makeAction("Увеличить", QString(), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus));
    ZoomOutCmd = makeAction("Уменьшить", QString(), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus));
    PrintWithDialogCmd = makeAction("Настройка печати", QString(), QKeySequence());
    PageWidthCmd = makeAction("По ширине странице", QString(), QKeySequence("Ctrl+W"));
    WholePageCmd = makeAction("Страница целиком", QString(), QKeySequence("Ctrl+A"));
    PageHeightCmd = makeAction("По высоте страницы", QString(), QKeySequence("Ctrl+H"));
    ActualSizeCmd = makeAction("Нормальный размер", QString(), QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk));
    MultiplePagesCmd = makeAction("Несколько страниц", QString(), QKeySequence());

    // Commands that can throw run through ss::RunShowingErrors with this dialog as parent. Close,
    // the zoom-mode commands and the page buttons are connected directly.
    auto guard = [this](std::function<void()> f) {
        return [this, f] { ss::RunShowingErrors(this, f); };
    };
    connect(CloseCmd, &QAction::triggered, this, &QDialog::accept);
    connect(PrintCmd, &QAction::triggered, this, guard([this] { PrintCmdExecute(false); }));
    connect(PrintWithDialogCmd, &QAction::triggered, this, guard([this] { PrintCmdExecute(true); }));
    connect(ZoomInCmd, &QAction::triggered, this, guard([this] { ZoomInCmdExecute(); }));
    connect(ZoomOutCmd, &QAction::triggered, this, guard([this] { ZoomOutCmdExecute(); }));
    // The zoom-mode numbers go to the control as they stand. Mode 2 is the one that
    // cbViewPercentSelect and the zoom steps set together with ZoomPercent.
    connect(WholePageCmd, &QAction::triggered, this, [this] { SetZoomMode(0); });
    connect(ActualSizeCmd, &QAction::triggered, this, [this] { SetZoomMode(1); });
    connect(PageWidthCmd, &QAction::triggered, this, [this] { SetZoomMode(3); });
    connect(PageHeightCmd, &QAction::triggered, this, [this] { SetZoomMode(4); });
    connect(MultiplePagesCmd, &QAction::triggered, this, [this] { SetZoomMode(5); });

    MainMenu = new QMenuBar(this);
    QMenu *view = MainMenu->addMenu(QStringLiteral("Вид"));
    view->addActions({WholePageCmd, PageWidthCmd, PageHeightCmd, MultiplePagesCmd});
    view->addSeparator();
    view->addActions({ZoomInCmd, ZoomOutCmd, ActualSizeCmd});
    QMenu *print = MainMenu->addMenu(QStringLiteral("Печать"));
    print->addActions({PrintCmd, PrintWithDialogCmd});
    layout->setMenuBar(MainMenu);

    // Every panel control is placed by absolute x offset in a 31-pixel strip, so widening one
    // means moving each control to its right.
    Panel = new QWidget(this);
    Panel->setFixedHeight(31);
    QFont panelFont(QStringLiteral("Arial"));
    panelFont.setPixelSize(11);
    Panel->setFont(panelFont);
    layout->addWidget(Panel);

    BFirst = makeButton("Первая страница", 5, 24);
    BFirst->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    BPrior = makeButton("Пред.страница", 29, 24);
    BPrior->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    edCurrentPage = new QLineEdit(Panel);
    edCurrentPage->setGeometry(55, 4, 53, 22);
    edCurrentPage->setToolTip(QStringLiteral("Номер страницы"));
    edCurrentPage->setAccessibleName(edCurrentPage->toolTip());
    edCurrentPage->setAlignment(Qt::AlignCenter);
    BNext = makeButton("След.страница", 110, 24);
    BNext->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    BLast = makeButton("Последняя страница", 134, 24);
    BLast->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    cbViewPercent = new QComboBox(Panel);
    cbViewPercent->setEditable(true);
    cbViewPercent->setInsertPolicy(QComboBox::NoInsert);
    cbViewPercent->setGeometry(168, 4, 60, 22);
    cbViewPercent->setToolTip(QStringLiteral("Масштаб отображения"));
    cbViewPercent->setAccessibleName(cbViewPercent->toolTip());
    cbViewPercent->addItems({"25 %", "50 %", "75 %", "100 %", "150 %", "200 %"});
    // No item is selected at start; ActionListUpdate fills in the text once the control is in mode
    // 2.
    cbViewPercent->setCurrentIndex(-1);
    cbViewPercent->lineEdit()->setAccessibleName(cbViewPercent->toolTip());
    // The filter sits on both the combo and its line edit, so Enter is caught whichever of them
    // receives the key press.
    cbViewPercent->lineEdit()->installEventFilter(this);
    cbViewPercent->installEventFilter(this);
    // activated fires when the user picks an item from the list; typed text is applied by Enter
    // through eventFilter.
    connect(cbViewPercent, &QComboBox::activated, this, guard([this] { cbViewPercentSelect(); }));
    // These two buttons take caption, shortcut and trigger from their actions and show text only.
    BPrint = makeButton(QString(), 235, 70, PrintCmd);
    BClose = makeButton(QString(), 308, 69, CloseCmd);

    connect(BFirst, &QToolButton::clicked, this, [this] { BFirstClick(); });
    connect(BPrior, &QToolButton::clicked, this, [this] { BPriorClick(); });
    connect(BNext, &QToolButton::clicked, this, [this] { BNextClick(); });
    connect(BLast, &QToolButton::clicked, this, [this] { BLastClick(); });

    PreviewControl = new grid::widget::TGridPreview(this);
    layout->addWidget(PreviewControl, 1);

    // On each idle notification the percent box is brought into line with the control's zoom.
    connect(&ss::IdleNotifier::instance(), &ss::IdleNotifier::idle, this, [this] { ActionListUpdate(); });
}

TfrmPreview::~TfrmPreview() = default;

QAction *TfrmPreview::makeAction(const QString &caption, const QString &hint, const QKeySequence &shortcut)
{
    // Adding the action to the dialog makes its shortcut active in this window even when the
    // action sits only on a menu.
    auto *a = new QAction(caption, this);
    if (!hint.isEmpty())
        a->setToolTip(hint);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    addAction(a);
    return a;
}

QToolButton *TfrmPreview::makeButton(const QString &hint, int x, int width, QAction *action)
{
    auto *b = new QToolButton(Panel);
    b->setGeometry(x, 3, width, 24);
    b->setAutoRaise(true);
    if (action) {
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    if (!hint.isEmpty()) {
        b->setToolTip(hint);
        b->setAccessibleName(hint);   // the picture alone says nothing to a screen reader
    }
    return b;
}

int TfrmPreview::Execute(bool modal)
{
    // AddressedSheet is one-based, so active index 0 is addressed as 1. The control is bound to
    // the grid's window handle before the window is shown.
    const int sheet = ss::GetActiveSheetIndex(*SpreadSheet);
    SpreadSheet->setProperty(m::AddressedSheet, sheet + 1);
    PreviewControl->setProperty(grid::widget::TGridPreview::GridWindow, SpreadSheet->getProperty(m::WindowHandle));
    if (!modal) {
        show();
        return 0;
    }
    // Modal use opens maximised and returns the exec result.
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec();
}

int TfrmPreview::PageCount() const
{
    // Without SpreadSheet there are no pages, so SetCurrentPage refuses every index.
    return SpreadSheet ? int(SpreadSheet->getProperty(m::PageCount).toInt()) : 0;
}

void TfrmPreview::SetCurrentPage(int index)
{
    // Example: with 5 pages, BNextClick on index 4 asks for 5 and is ignored, and BPriorClick on 0
    // asks for -1. An unchanged index is skipped. The control and the edit box count from 1.
    if (index == CurrentPage || index < 0 || index >= PageCount())
        return;
    CurrentPage = index;
    PreviewControl->setProperty(grid::widget::TGridPreview::PageShown, index + 1);
    edCurrentPage->setText(QString::number(index + 1));
}

void TfrmPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // CurrentPage starts at -1, so SetCurrentPage(0) here is never skipped as unchanged while
    // pages exist.
    if (FShownOnce)
        return;
    FShownOnce = true;
    SetCurrentPage(0);
}

void TfrmPreview::cbViewPercentSelect()
{
    // Example: "150 %" has '%' at 4, left(4) gives "150 ", and trimming leaves "150". The idle
    // text "150%" parses the same way. A bad number throws before either property is set.
    QString text = cbViewPercent->currentText();
    const int percent = text.indexOf('%');
    if (percent >= 0)
        text = text.left(percent).trimmed();
    const int value = toInteger(text);
    PreviewControl->setProperty(grid::widget::TGridPreview::ZoomMode, 2);
    PreviewControl->setProperty(grid::widget::TGridPreview::ZoomPercent, value);
}

bool TfrmPreview::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == cbViewPercent || watched == cbViewPercent->lineEdit()) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ss::RunShowingErrors(this, [this] { cbViewPercentSelect(); });
            return true;   // swallowed: no default button, no other command
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPreview::ActionListUpdate()
{
    // Skipped while the box has focus, so text being typed is not overwritten. Outside mode 2 the
    // box is emptied.
    if (cbViewPercent->hasFocus() || cbViewPercent->lineEdit()->hasFocus())
        return;
    const int mode = int(PreviewControl->getProperty(grid::widget::TGridPreview::ZoomMode).toInt());
    const QString text =
        mode == 2 ? QString::number(PreviewControl->getProperty(grid::widget::TGridPreview::ZoomPercent).toInt()) + "%"
                  : QString();
    if (cbViewPercent->currentText() != text)
        cbViewPercent->setEditText(text);
}

void TfrmPreview::PrintCmdExecute(bool withDialog)
{
    PrintDisplayedSheet(*SpreadSheet, withDialog, [this] { return AskChoosePrinter(); });
}

bool TfrmPreview::AskChoosePrinter() { return AskChoosePrinterBox(this); }

void TfrmPreview::SetZoomMode(int mode) { PreviewControl->setProperty(grid::widget::TGridPreview::ZoomMode, mode); }

void TfrmPreview::ZoomInCmdExecute()
{
    // Steps by 10 from the current percent, so 100 becomes 110 in and 90 out. The mode is set to
    // 2, as in cbViewPercentSelect.
    const int current = int(PreviewControl->getProperty(grid::widget::TGridPreview::ZoomPercent).toInt());
    SetZoomMode(2);
    PreviewControl->setProperty(grid::widget::TGridPreview::ZoomPercent, current + 10);
}

void TfrmPreview::ZoomOutCmdExecute()
{
    const int current = int(PreviewControl->getProperty(grid::widget::TGridPreview::ZoomPercent).toInt());
    SetZoomMode(2);
    PreviewControl->setProperty(grid::widget::TGridPreview::ZoomPercent, current - 10);
}

std::function<bool()> &PrinterInstalled()
{
    // The check is static and returned by reference, so assigning another function changes it for
    // every later call. By default, any printer name Qt lists counts.
    static std::function<bool()> check = [] { return !QPrinterInfo::availablePrinterNames().isEmpty(); };
    return check;
}

bool AskChoosePrinterBox(QWidget *parent)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Печать"),
                    QStringLiteral("Принтер не найден.\nВыбрать принтер в окне печати? Там же форму можно "
                                   "сохранить в файл PDF."),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Yes is the default button; any other answer gives false.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool PrintDisplayedSheet(ss::TSpreadSheet &sheet, bool withDialog, const std::function<bool()> &askChoosePrinter)
{
    // The print member works on the addressed sheet, so it is pointed at the displayed one first,
    // one-based as in Execute.
    sheet.setProperty(m::AddressedSheet, ss::GetActiveSheetIndex(sheet) + 1);
    if (!withDialog && !PrinterInstalled()()) {
        // Declining returns false without printing; accepting turns this into a printout with the
        // dialog.
        if (!askChoosePrinter())
            return false;
        withDialog = true;
    }
    // A sheet set to print always at once would skip the dialog the user
    // has just asked for: for this printout it prints as the call says.
    const grid::Variant printType = sheet.getProperty(m::PrintType);
    const bool overridden = withDialog && printType.toInt() == 1;
    // The modified flag is read before the override, so the sheet's modified state after printing
    // is what it was before.
    const bool modified = ss::GetModified(sheet);
    if (overridden)
        sheet.setProperty(m::PrintType, 0);
    // Restore runs on every exit, including an exception from the print call, and undoes nothing
    // unless PrintType was changed.
    struct Restore {
        ss::TSpreadSheet &sheet;
        bool overridden, modified;
        grid::Variant printType;
        ~Restore()
        {
            if (!overridden)
                return;
            sheet.setProperty(m::PrintType, printType);
            ss::SetModified(sheet, modified);
        }
    } restore{sheet, overridden, modified, printType};
    // 1 asks the print member for its dialog; 0 prints at once.
    return sheet.call(m::Print, {withDialog ? 1 : 0}).toBool();
}

void InstallPreview()
{
    ss::TSpreadSheetForms::PreviewHandler() = [](ss::TSpreadSheetForms *sheet) {
        // Each preview is a new dialog on the stack, parented to the sheet's window. It is shown
        // modally and destroyed when the handler returns.
        TfrmPreview preview(sheet->window());
        preview.SpreadSheet = sheet;
        preview.Execute();
    };
}

} // namespace velmora
