// The window's bars: the menus, the tool bars and the context menus, the
// items they show in order, and the items of the window frame itself.
//
// Every item is a named QAction made once (AddAction, AddWidgetItem). The
// tables below say where each item stands; an item that does not exist (yet)
// is left out, so each group of commands only has to create its items.

#include "tarnwick/sdDesigner.h"

#include "objectmodel/ssApplication.h"
#include "tarnwick/sdLayoutCombo.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDockWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace tarnwick {

namespace {

// A menu: its name, caption and items ("-" a separator; the name of another
// menu of these tables stands for that submenu).
struct TMenuTable {
    // The menu's object name: the key under which CreateBars keeps the menu in FMenus, and the
    // token by which another table's items place it as a submenu.
    const char *name;
    const char *caption;
    // Space-separated tokens that Tokens splits. FillBars skips a token that names neither a
    // separator, a menu nor a registered item.
    const char *items;
};

// The main menu, in order.
const TMenuTable kMainMenus[] = {
    {"mnuFile", "&Файл",
     "mnuFileNew mnuFileOpen mnuFileSaveAs SaveBtn - mnuFilePageSetup mnuFilePrintPreview mnuFilePrint"
     " - ApplyChangesBtn CancelChangesBtn - CloseBtn"},
    {"mnuEdit", "&Правка",
     "mnuEditUndo mnuEditRedo - mnuEditCut mnuEditCopy mnuEditPaste - mnuEditFind mnuEditReplace - mnuEditClear"
     " - mnuEditDelete"
     " - mnuEditSelectAll mnuEditRenameSheet"},
    {"mnuView", "&Вид",
     "mnuViewSheetTabs mnuViewRowHeadings mnuViewColumnHeadings mnuViewGrid"
     " - mnuViewCellProps mnuViewCellContent mnuViewSheetProps mnuViewBookProps - mnuViewLayouts"},
    {"mnuInsert", "&Вставка", "mnuInsertRows mnuInsertColumns mnuInsertSheet mnuAppendSheet"},
    {"mnuFormat", "Ф&орматирование",
     "mnuFormatCellType - mnuFormatFont mnuFormatWrap mnuFormatVAlign mnuFormatHAlign mnuFormatMerge"
     " mnuFormatBorders"},
    {"mnuTools", "&Сервис", "mnuToolsRecalc mnuToolsRecalcCell - ProtectBtn mnuFormatLocked ShowLockedCellsBtn"},
    {"mnuHelp", "Сп&равка", "mnuHelpAbout mnuHelpContents"},
};

// Submenus.
const TMenuTable kSubMenus[] = {
    {"mnuEditClear", "Очистить", "mnuEditClearAll mnuEditClearFormats mnuEditClearContents"},
    {"mnuEditDelete", "Удалить", "mnuEditDeleteRows mnuEditDeleteColumns mnuEditDeleteSheet"},
    {"mnuViewLayouts", "Конфигурации", "cbLayout SaveLayoutBtn DeleteLayoutBtn"},
    {"mnuFormatCellType", "&Тип ячейки",
     "ctEditBtn ctMaskBtn ctNumberBtn ctCurrencyBtn ctScientificBtn ctPercentBtn ctTimeBtn ctDateBtn"
     " - ctStaticBtn ctButtonBtn ctCheckBoxBtn ctComboBoxBtn ctPictureBtn ctOwnerDrawnBtn"},
    // The items of the formatting and border bars, so that the keyboard
    // reaches them all; the combos' items take the keyboard to the combo.
    {"mnuFormatFont", "&Шрифт",
     "mnuFormatFontName mnuFormatFontSize - mnuFormatBold mnuFormatItalic mnuFormatUnderline"
     " - mnuFormatTextColor mnuFormatBackColor"},
    {"mnuFormatVAlign", "Выравнивание по &вертикали", "mnuFormatAlignTop mnuFormatAlignVCenter mnuFormatAlignBottom"},
    {"mnuFormatHAlign", "Выравнивание по &горизонтали", "mnuFormatAlignLeft mnuFormatAlignHCenter mnuFormatAlignRight"},
    {"mnuFormatMerge", "&Объединение", "mnuFormatMerged mnuFormatMergeToLines mnuFormatMergeToColumns"},
    {"mnuFormatBorders", "Границы &ячеек",
     "mnuFormatBorderStyle - mnuFormatBLeft mnuFormatBTop mnuFormatBRight mnuFormatBBottom"
     " - mnuFormatBNone mnuFormatBOutside mnuFormatBInside mnuFormatBAll - DiagDownBtn DiagUpBtn"},
};

// Context menus.
const TMenuTable kPopups[] = {
    {"ColumnHeadersPopup", "",
     "mnuFreezeColumns HideColumnsBtn AutoColumnWidthBtn - mnuInsertColumns mnuEditDeleteColumns"
     " - ColumnPageBreakBtn"},
    {"RowHeadersPopup", "",
     "mnuFreezeRows HideRowsBtn AutoRowHeightBtn - mnuInsertRows mnuEditDeleteRows - RowPageBreakBtn"},
    {"CellsPopup", "", "mnuFormatSetSheetLimits PageBreakBtn"},
    // The content field's own menu (its menu key) also holds the content
    // bar's items, so that the keyboard reaches them.
    {"CellContentPopup", "",
     "MakeCellContentFloatingBtn - ShowCellTextBtn ShowCellFormulaBtn - SaveFormulaTextBtn CancelFormulaTextBtn"
     " ClearFormulaTextBtn"},
};

// The tool bars: bar name, caption, where docked, whether it starts a new
// row, and its items.
struct TBarTable {
    // The tool bar's object name. Bar and ApplyBars find the bar by it, and a saved bar state is
    // matched to its bar by it.
    const char *name;
    const char *caption;
    Qt::ToolBarArea area;
    // When true, CreateBars adds a tool bar break in the bar's area before adding the bar, so the
    // bar starts a new row there.
    bool newRow;
    const char *items;
};

// CreateBars assigns these rows in order to StandardBar, BordersBar, FormattingBar, FormulaBar and
// CellTypesBar through a five-entry pointer array. The table's order must match that array's
// order, and the table must not grow past five rows.
const TBarTable kBars[] = {
    {"Стандартная", "Стандартные", Qt::TopToolBarArea, false,
     "mnuFileNew mnuFileOpen SaveBtn - mnuFilePrint mnuFilePrintPreview - mnuEditUndo mnuEditRedo mnuEditCut mnuEditCopy"
     " mnuEditPaste"
     " - mnuViewCellProps - cbLayout SaveLayoutBtn - ApplyChangesBtn CancelChangesBtn"},
    {"Borders", "Границы ячеек", Qt::TopToolBarArea, false,
     "cbBorderStyle - mnuFormatBLeft mnuFormatBTop mnuFormatBRight mnuFormatBBottom"
     " - mnuFormatBNone mnuFormatBOutside mnuFormatBInside mnuFormatBAll - DiagDownBtn DiagUpBtn"},
    {"Форматирование", "Форматирование", Qt::TopToolBarArea, true,
     "cbFontName cbFontSize - mnuFormatBold mnuFormatItalic mnuFormatUnderline"
     " - ForeColorContainerItem BackColorContainerItem - mnuFormatWrap"
     " - mnuFormatAlignTop mnuFormatAlignVCenter mnuFormatAlignBottom"
     " - mnuFormatAlignLeft mnuFormatAlignHCenter mnuFormatAlignRight"
     " - mnuFormatMerged mnuFormatMergeToLines mnuFormatMergeToColumns - mnuFormatLocked"},
    {"Работа с формулами", "Содержимое ячейки", Qt::TopToolBarArea, true,
     "ClearFormulaTextBtn - ShowCellTextBtn ShowCellFormulaBtn - SaveFormulaTextBtn CancelFormulaTextBtn"},
    {"Рисование", "Типы ячеек", Qt::LeftToolBarArea, false,
     "ctEditBtn ctMaskBtn ctNumberBtn ctCurrencyBtn ctScientificBtn ctPercentBtn ctTimeBtn ctDateBtn"
     " - ctStaticBtn ctButtonBtn ctCheckBoxBtn ctComboBoxBtn ctPictureBtn ctOwnerDrawnBtn"},
};

// Indexed by int(Category) in CategoryCaption, so entry i is the caption of the category whose
// value is i.
const char *const kCategories[kCategoryCount] = {
    "Границы", "Основные", "Правка", "Отображение", "Вставка", "Форматирование",
    "Сервис", "Справка", "Главное меню", "Содержимое ячейки", "Конфигурации",
};

// The token that stands for a separator in the menu tables, in the bar tables and in saved bar
// states alike.
const char *const kSeparator = "-";
// Name of the dynamic property in which RegisterItem stores an item's category as an int;
// ItemNames reads it back.
const char *const kCategoryProperty = "category";

// Splits on single spaces and drops empty parts, so a double space yields no empty token; "a - b"
// gives "a", "-" and "b".
QStringList Tokens(const char *items) { return QString::fromUtf8(items).split(' ', Qt::SkipEmptyParts); }

// A hint's carriage return breaks the tool tip into two lines.
QString ToolTipOf(const QString &hint)
{
    QString tip = hint;
    tip.replace(QStringLiteral("\r"), QStringLiteral("\n"));
    return tip;
}

} // namespace

// A value outside 0..kCategoryCount-1 gives an empty caption rather than reading past the table.
QString CategoryCaption(Category category)
{
    const int i = int(category);
    return i >= 0 && i < kCategoryCount ? QString::fromUtf8(kCategories[i]) : QString();
}

// ---------------------------------------------------------------------------
// items

void TfrmTarnwick::RegisterItem(QAction *item, Category category)
{
    // Stored as an int so that ItemNames can compare it with int(category).
    item->setProperty(kCategoryProperty, int(category));
    // FItemOrder keeps the order of first registration. Registering a name again replaces the
    // action in FItems but keeps its old place in the order.
    if (!FItems.contains(item->objectName()))
        FItemOrder << item->objectName();
    FItems.insert(item->objectName(), item);
    // Added to the window, its shortcut works wherever the item stands.
    addAction(item);
}

// An empty hint leaves the action's tool tip untouched. A default QKeySequence() means no
// shortcut. The action is parented to the window, so the window owns it.
QAction *TfrmTarnwick::AddAction(const QString &name, const QString &caption, const QString &hint,
                                 const QKeySequence &shortcut, Category category, bool checkable)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    if (!hint.isEmpty())
        action->setToolTip(ToolTipOf(hint));
    action->setShortcut(shortcut);
    action->setCheckable(checkable);
    RegisterItem(action, category);
    return action;
}

// The widget gets the item's name and tool tip too, so it can be found and described on its own.
// setDefaultWidget hands the widget to the QWidgetAction, which takes ownership of it, so a widget
// made without a parent is fine.
QAction *TfrmTarnwick::AddWidgetItem(const QString &name, QWidget *widget, const QString &caption,
                                     const QString &hint, Category category)
{
    auto *action = new QWidgetAction(this);
    action->setObjectName(name);
    action->setText(caption);
    action->setToolTip(ToolTipOf(hint));
    widget->setObjectName(name);
    widget->setToolTip(ToolTipOf(hint));
    widget->setAccessibleName(caption);
    // An editable combo's text field is a control of its own to a screen reader.
    if (auto *combo = qobject_cast<QComboBox *>(widget); combo && combo->lineEdit())
        combo->lineEdit()->setAccessibleName(caption);
    action->setDefaultWidget(widget);
    RegisterItem(action, category);
    return action;
}

// Wraps a command's handler so that it runs inside ss::RunShowingErrors. When a SpreadSheet
// exists, the handler also runs inside one undo step of its workbook. With no SpreadSheet, or for
// undo and redo, the handler runs bare.
void TfrmTarnwick::OnTriggered(QAction *item, std::function<void()> handler)
{
    // Every command is one step of the grid's history, except undo and redo
    // themselves; opening or starting a workbook begins a new history.
    const QString name = item->objectName();
    const bool history = name == QLatin1String("mnuEditUndo") || name == QLatin1String("mnuEditRedo");
    const bool fresh = name == QLatin1String("mnuFileNew") || name == QLatin1String("mnuFileOpen");
    // The handler is moved into the slot; the two flags are worked out once here, from the name
    // the item has when connected.
    connect(item, &QAction::triggered, this, [this, handler = std::move(handler), history, fresh] {
        ss::RunShowingErrors(this, [&] {
            if (history || !SpreadSheet) {
                handler();
                return;
            }
            grid::Workbook &workbook = SpreadSheet->workbook();
            {
                // The inner block ends the step before clearHistory runs, so clearing comes after
                // the step is closed. If the handler throws, unwinding closes the step and
                // clearHistory is skipped.
                grid::Workbook::UndoStep step(workbook);
                handler();
            }
            if (fresh)
                workbook.clearHistory();
        });
    });
}

// Names come back in registration order. Each name in FItemOrder has an entry in FItems, because
// RegisterItem adds to both.
QStringList TfrmTarnwick::ItemNames(Category category) const
{
    QStringList names;
    for (const QString &name : FItemOrder)
        if (Item(name)->property(kCategoryProperty).toInt() == int(category))
            names << name;
    return names;
}

// A linear search over the five bars. An unknown name, such as one from an old saved state, gives
// nullptr.
QToolBar *TfrmTarnwick::Bar(const QString &barName) const
{
    for (QToolBar *bar : Bars())
        if (bar->objectName() == barName)
            return bar;
    return nullptr;
}

QList<QToolBar *> TfrmTarnwick::Bars() const
{
    // The same order as kBars and the pointer array in CreateBars; CurrentBars saves the bars in
    // this order.
    return {StandardBar, BordersBar, FormattingBar, FormulaBar, CellTypesBar};
}

// ---------------------------------------------------------------------------
// the frame

void TfrmTarnwick::CreateBars()
{
    // menuBar() creates the window's menu bar if it does not exist yet.
    MainMenu = menuBar();
    MainMenu->setObjectName("Main Menu");
    MainMenu->setAccessibleName(QStringLiteral("Главное меню"));
    // Each menu's own action takes the menu's name, so that a main menu registered as an item is
    // found under the same name as the menu.
    auto makeMenu = [this](const TMenuTable &table) {
        auto *menu = new QMenu(QString::fromUtf8(table.caption), this);
        menu->setObjectName(QString::fromUtf8(table.name));
        menu->menuAction()->setObjectName(menu->objectName());
        FMenus.insert(menu->objectName(), menu);
        return menu;
    };
    // Only the main menus are registered as items (category MainMenu); submenus and popups exist
    // only in FMenus.
    for (const TMenuTable &table : kMainMenus) {
        QMenu *menu = makeMenu(table);
        MainMenu->addMenu(menu);
        RegisterItem(menu->menuAction(), Category::MainMenu);
    }
    // All menus are created before any is filled, so FillBars resolves a submenu token wherever
    // its table stands.
    for (const TMenuTable &table : kSubMenus)
        makeMenu(table);
    for (const TMenuTable &table : kPopups)
        makeMenu(table);

    // Pointers to the bar members, filled in kBars order.
    QToolBar **bars[] = {&StandardBar, &BordersBar, &FormattingBar, &FormulaBar, &CellTypesBar};
    int i = 0;
    for (const TBarTable &table : kBars) {
        auto *bar = new QToolBar(QString::fromUtf8(table.caption), this);
        bar->setObjectName(QString::fromUtf8(table.name));
        if (table.newRow)
            addToolBarBreak(table.area);
        addToolBar(table.area, bar);
        // The button that shows the items a narrow window has no room for.
        if (auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
            more->setAccessibleName(QStringLiteral("Другие команды"));
        *bars[i++] = bar;
    }

    // Each dock is added to the window as soon as it is made, so the tabify calls below can pair
    // them.
    auto makeDock = [this](const char *name, const char *caption, Qt::DockWidgetArea area) {
        auto *dock = new QDockWidget(QString::fromUtf8(caption), this);
        dock->setObjectName(QString::fromUtf8(name));
        addDockWidget(area, dock);
        return dock;
    };
    dpCellContent = makeDock("dpCellContent", "Содержимое ячейки", Qt::TopDockWidgetArea);
    // The content bar shows no caption; it may float. It holds an empty
    // widget until its editor is put in.
    auto *noCaption = new QWidget(dpCellContent);
    (new QVBoxLayout(noCaption))->setContentsMargins(0, 0, 0, 0);
    dpCellContent->setTitleBarWidget(noCaption);
    auto *content = new QWidget(dpCellContent);
    (new QVBoxLayout(content))->setContentsMargins(0, 0, 0, 0);
    dpCellContent->setWidget(content);
    dpCellProps = makeDock("dpCellProps", "Свойства ячейки", Qt::RightDockWidgetArea);
    dpSheetProps = makeDock("dpSheetProps", "Свойства листа", Qt::RightDockWidgetArea);
    dpBookProps = makeDock("dpBookProps", "Свойства книги", Qt::RightDockWidgetArea);
    // More than one property panel shown on the right share the place as tabs.
    tabifyDockWidget(dpCellProps, dpSheetProps);
    tabifyDockWidget(dpSheetProps, dpBookProps);
    // The panels start hidden; the window's event filter watches each of them.
    for (QDockWidget *dock : {dpCellProps, dpSheetProps, dpBookProps}) {
        dock->setMinimumWidth(220);
        dock->hide();
        dock->installEventFilter(this);
    }

    StatusBar = statusBar();
    StatusBar->setObjectName("StatusBar");
    QFont font(QStringLiteral("Arial"));
    StatusBar->setFont(font);
    // Panels 0 and 1 get fixed widths of 150 and 100. Panel 2 gets a minimum of 50 and stretch 1,
    // so it takes whatever width is left.
    const int widths[] = {150, 100, 50};
    const char *const names[] = {"Позиция", "Изменения", "Формула"};
    for (int p = 0; p < 3; ++p) {
        auto *panel = new QLabel(StatusBar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(p));
        panel->setAccessibleName(QString::fromUtf8(names[p]));
        panel->setMinimumWidth(widths[p]);
        if (p < 2)
            panel->setFixedWidth(widths[p]);
        StatusBar->addWidget(panel, p == 2 ? 1 : 0);
        StatusPanels[p] = panel;
    }
}

// Creates the frame's own commands. It must run before FillBars, since FillBars only places items
// that exist by then.
void TfrmTarnwick::CreateFrameItems()
{
    CloseBtn = AddAction("CloseBtn", QStringLiteral("Выход"), QStringLiteral("Выход"), QKeySequence("Alt+X"),
                         Category::Main);
    OnTriggered(CloseBtn, [this] { CloseBtnClick(); });
    ApplyChangesBtn = AddAction("ApplyChangesBtn", QStringLiteral("Применить"),
                                QStringLiteral("Применить изменения"), QKeySequence(), Category::Main);
    OnTriggered(ApplyChangesBtn, [this] { ApplyChangesBtnClick(); });
    CancelChangesBtn = AddAction("CancelChangesBtn", QStringLiteral("Отменить"),
                                 QStringLiteral("Отменить изменения"), QKeySequence(), Category::Main);
    OnTriggered(CancelChangesBtn, [this] { CancelChangesBtnClick(); });
    // Only a window opened to edit a host's file has them.
    ApplyChangesBtn->setVisible(false);
    CancelChangesBtn->setVisible(false);

    mnuViewCellProps = AddAction("mnuViewCellProps", QStringLiteral("Свойства ячейки"),
                                 QStringLiteral("Свойства ячейки"), QKeySequence("Ctrl+1"), Category::View);
    OnTriggered(mnuViewCellProps, [this] { mnuViewCellPropsClick(); });
    mnuViewSheetProps = AddAction("mnuViewSheetProps", QStringLiteral("Свойства листа"),
                                  QStringLiteral("Свойства листа"), QKeySequence("Ctrl+3"), Category::View);
    OnTriggered(mnuViewSheetProps, [this] { mnuViewSheetPropsClick(); });
    mnuViewBookProps = AddAction("mnuViewBookProps", QStringLiteral("Свойства книги"),
                                 QStringLiteral("Свойства книги"), QKeySequence("Ctrl+4"), Category::View);
    OnTriggered(mnuViewBookProps, [this] { mnuViewBookPropsClick(); });

    // The cell-type buttons and the line-style combo; InitControls gives
    // them their codes.
    CellTypeGroup = new QActionGroup(this);
    CellTypeGroup->setExclusive(true);
    for (const TCellTypeButton &button : kCellTypeButtons) {
        QAction *action = AddAction(QString::fromUtf8(button.name), QString::fromUtf8(button.caption),
                                    QString::fromUtf8(button.hint), QKeySequence(), Category::Formatting, true);
        CellTypeGroup->addAction(action);
        // The action itself is captured, so the shared handler knows which button was pressed.
        OnTriggered(action, [this, action] { ChangeCellTypeButtonClick(action); });
    }
    Item("ctEditBtn")->setChecked(true);
    // Made without a parent; AddWidgetItem passes it to its QWidgetAction.
    cbBorderStyle = new QComboBox;
    cbBorderStyle->setEditable(false);
    AddWidgetItem("cbBorderStyle", cbBorderStyle, QStringLiteral("Стиль линий"), QStringLiteral("Стиль линий"),
                  Category::Borders);

    CreateLayoutItems();

    // Not passed to RegisterItem, so it is not in FItems and no table or saved bar can place it.
    // createPopupMenu adds it by pointer.
    CustomizeBtn = new QAction(QStringLiteral("Настройка..."), this);
    CustomizeBtn->setObjectName("CustomizeBtn");
    OnTriggered(CustomizeBtn, [this] { CustomizeBars(); });
}

// Must run after every item and menu exists. Tokens are resolved here, once, and a token with no
// item is dropped for good.
void TfrmTarnwick::FillBars()
{
    auto fillMenu = [this](const TMenuTable &table) {
        QMenu *menu = FMenus.value(QString::fromUtf8(table.name));
        // A separator is tested first, then a menu, then an item, so a name that is both a menu
        // and an item is placed as the submenu.
        for (const QString &token : Tokens(table.items)) {
            if (token == kSeparator)
                menu->addSeparator();   // a menu hides the separators it does not need
            else if (QMenu *sub = FMenus.value(token))
                menu->addMenu(sub);
            else if (QAction *item = Item(token))
                menu->addAction(item);
        }
    };
    for (const TMenuTable &table : kMainMenus)
        fillMenu(table);
    for (const TMenuTable &table : kSubMenus)
        fillMenu(table);
    for (const TMenuTable &table : kPopups)
        fillMenu(table);

    // Every bar starts visible, with no defaults recorded.
    TBarsState bars;
    for (const TBarTable &table : kBars)
        bars.push_back({QString::fromUtf8(table.name), true, Tokens(table.items), std::nullopt});
    ApplyBars(bars);
    // FDefaultBars is read back from the built bars, not taken from kBars. Items that did not
    // exist and extra separators are therefore already gone from it. Its defaults are then set to
    // its own items.
    FDefaultBars = CurrentBars();
    for (TBarState &bar : FDefaultBars)
        bar.defaults = bar.items;
}

// ---------------------------------------------------------------------------
// the tool bars' items

QStringList MergeBarItems(const TBarState &saved, const QStringList &defaults)
{
    // A state saved without defaults, or one whose bar the user never changed, takes the current
    // defaults whole.
    if (!saved.defaults || saved.items == *saved.defaults)
        return defaults;
    // Otherwise the user's items are kept. Only default items that are new since the save and not
    // already shown are added. Items that were among the saved defaults but are absent now stay
    // removed.
    QStringList items = saved.items;
    for (qsizetype i = 0; i < defaults.size(); ++i) {
        const QString &item = defaults[i];
        if (item == kSeparator || saved.defaults->contains(item) || items.contains(item))
            continue;
        // After the nearest item before it in the defaults that the bar
        // shows, opening a group of its own where the defaults do.
        qsizetype at = 0;
        // A new item opens a group if it is first, or if a separator stands directly before it in
        // the defaults.
        bool groupStart = i == 0;
        // Walks back to the nearest earlier default item the bar shows. If none is shown, the item
        // goes to the front (at 0).
        for (qsizetype j = i - 1; j >= 0; --j) {
            if (defaults[j] == kSeparator) {
                groupStart = groupStart || j == i - 1;
                continue;
            }
            if (const qsizetype k = items.indexOf(defaults[j]); k >= 0) {
                at = k + 1;
                break;
            }
        }
        // For example, with defaults A - N B, saved defaults A B and saved items B A, N finds A at
        // index 1. A "-" goes in at 2 and N at 3, giving B A - N.
        if (groupStart && at > 0 && items[at - 1] != kSeparator)
            items.insert(at++, kSeparator);
        items.insert(at, item);
    }
    return items;
}

// Reads each bar as it stands. An action with no object name, other than a separator, cannot be
// named again and is left out.
TBarsState TfrmTarnwick::CurrentBars() const
{
    TBarsState bars;
    for (QToolBar *bar : Bars()) {
        // isHidden rather than isVisible, so a bar counts as shown even while the window itself is
        // hidden.
        TBarState state{bar->objectName(), !bar->isHidden(), {}, std::nullopt};
        for (const TBarState &original : FDefaultBars)
            if (original.name == state.name)
                state.defaults = original.items;
        for (QAction *action : bar->actions()) {
            if (action->isSeparator())
                state.items << kSeparator;
            else if (!action->objectName().isEmpty())
                state.items << action->objectName();
        }
        bars.push_back(state);
    }
    return bars;
}

TBarsState TfrmTarnwick::DefaultBars() const { return FDefaultBars; }

void TfrmTarnwick::ApplyBars(const TBarsState &bars)
{
    for (const TBarState &state : bars) {
        QToolBar *bar = Bar(state.name);
        if (!bar)
            continue;
        // clear() only takes the actions off the bar. The separators the bar made for itself are
        // deleted here so they do not pile up, while the items' actions stay with the window.
        const QList<QAction *> old = bar->actions();
        bar->clear();
        for (QAction *action : old)
            if (action->isSeparator() && action->parent() == bar)
                delete action;
        // No separator at either end or twice in a row.
        bool pendingSeparator = false;
        for (const QString &name : state.items) {
            if (name == kSeparator) {
                // A separator is only remembered once the bar holds something, and only added
                // before a following item. A leading, trailing or repeated separator therefore
                // never shows; - A - - X B - with X unknown gives A | B.
                pendingSeparator = !bar->actions().isEmpty();
                continue;
            }
            QAction *item = Item(name);
            // An unknown name is skipped, and a name listed twice keeps its first place.
            if (!item || bar->actions().contains(item))
                continue;
            if (pendingSeparator)
                bar->addSeparator();
            pendingSeparator = false;
            bar->addAction(item);
        }
        bar->setVisible(state.visible);
    }
}

// Compact JSON tagged with a format name and version 1, which BarsFromBytes checks. "defaults" is
// written only when present, and reads back as absent.
QByteArray TfrmTarnwick::BarsToBytes(const TBarsState &bars)
{
    QJsonArray list;
    for (const TBarState &bar : bars) {
        QJsonObject entry;
        entry["name"] = bar.name;
        entry["visible"] = bar.visible;
        entry["items"] = QJsonArray::fromStringList(bar.items);
        if (bar.defaults)
            entry["defaults"] = QJsonArray::fromStringList(*bar.defaults);
        list.append(entry);
    }
    QJsonObject root;
    root["format"] = QStringLiteral("Tarnwick bars");
    root["version"] = 1;
    root["bars"] = list;
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// All or nothing: any malformed part rejects the whole state. Bar names are not checked here;
// ApplyBars skips names it does not know.
std::optional<TBarsState> TfrmTarnwick::BarsFromBytes(const QByteArray &bytes)
{
    // Far more than the window has; anything larger is not ours.
    constexpr qsizetype kMaxBars = 64, kMaxItems = 1024;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    // A missing version reads as 0 and is rejected along with any other version.
    if (root.value("format").toString() != QLatin1String("Tarnwick bars") || root.value("version").toInt() != 1
        || !root.value("bars").isArray())
        return std::nullopt;
    const QJsonArray list = root.value("bars").toArray();
    if (list.size() > kMaxBars)
        return std::nullopt;
    TBarsState bars;
    for (const QJsonValue &value : list) {
        // A non-object entry becomes an empty object, which then fails the name check.
        const QJsonObject entry = value.toObject();
        if (!entry.value("name").isString() || !entry.value("visible").isBool() || !entry.value("items").isArray())
            return std::nullopt;
        // Rejects a non-array, an array over kMaxItems, or any element that is not a string.
        auto names = [](const QJsonValue &value) -> std::optional<QStringList> {
            const QJsonArray array = value.toArray();
            if (!value.isArray() || array.size() > kMaxItems)
                return std::nullopt;
            QStringList list;
            for (const QJsonValue &item : array) {
                if (!item.isString())
                    return std::nullopt;
                list << item.toString();
            }
            return list;
        };
        const std::optional<QStringList> items = names(entry.value("items"));
        if (!items)
            return std::nullopt;
        TBarState bar{entry.value("name").toString(), entry.value("visible").toBool(), *items, std::nullopt};
        // An absent "defaults" leaves nullopt, so MergeBarItems later takes the current defaults.
        // A present but malformed one rejects the state.
        if (entry.contains("defaults")) {
            bar.defaults = names(entry.value("defaults"));
            if (!bar.defaults)
                return std::nullopt;
        }
        bars.push_back(bar);
    }
    return bars;
}

// QMainWindow's menu lists the docks and tool bars and can be null when there are none. In that
// case a plain menu is made, so that Customize can still be reached.
QMenu *TfrmTarnwick::createPopupMenu()
{
    QMenu *menu = QMainWindow::createPopupMenu();
    if (!menu)
        menu = new QMenu(this);
    menu->addSeparator();
    menu->addAction(CustomizeBtn);
    return menu;
}

} // namespace tarnwick
