/*
 * Lets the user edit the window's tool bars on a copy: FBars is filled from the window's
 * CurrentBars() and every edit changes only FBars and the lists that show it. BarList rows follow
 * FBars order, and FBar is the index of the bar whose items fill ItemList. Each edit changes FBars
 * first and then rebuilds ItemList through showItems, passing the row to select. FFilling is set
 * while BarList is refilled, so the signals this causes are not taken as user choices. Bars()
 * gives the result to the caller.
 */
#include "tarnwick/sdCustomize.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

// Shown in place of the item name "-", which marks a separator in a bar's item list.
const QString kSeparatorCaption = QStringLiteral("——— Разделитель ———");

QPushButton *MakeButton(const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    // Without this, a focused button of the dialog would become its default and take Enter away
    // from OK.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TfrmCustomize::TfrmCustomize(TfrmTarnwick *window) : QDialog(window), FWindow(window), FBars(window->CurrentBars())
{
    setObjectName("frmCustomize");
    setWindowTitle(QStringLiteral("Настройка панелей инструментов"));

    auto *commands = new QGroupBox(QStringLiteral("Команды"), this);
    CategoryList = new QListWidget(commands);
    CategoryList->setObjectName("CategoryList");
    CategoryList->setAccessibleName(QStringLiteral("Категории"));
    // Row i holds Category(i); showCommands and SelectCategory depend on row and category value
    // being equal.
    for (int i = 0; i < kCategoryCount; ++i)
        CategoryList->addItem(CategoryCaption(Category(i)));
    CommandList = new QListWidget(commands);
    CommandList->setObjectName("CommandList");
    CommandList->setAccessibleName(QStringLiteral("Команды"));
    auto *addButton = MakeButton(QStringLiteral("Добавить на панель"), commands);
    auto *commandsLayout = new QGridLayout(commands);
    commandsLayout->addWidget(new QLabel(QStringLiteral("Категории:"), commands), 0, 0);
    commandsLayout->addWidget(new QLabel(QStringLiteral("Команды:"), commands), 0, 1);
    commandsLayout->addWidget(CategoryList, 1, 0);
    commandsLayout->addWidget(CommandList, 1, 1);
    commandsLayout->addWidget(addButton, 2, 1);

    auto *bars = new QGroupBox(QStringLiteral("Панели инструментов"), this);
    BarList = new QListWidget(bars);
    BarList->setObjectName("BarList");
    BarList->setAccessibleName(QStringLiteral("Панели"));
    ItemList = new QListWidget(bars);
    ItemList->setObjectName("ItemList");
    ItemList->setAccessibleName(QStringLiteral("Элементы панели"));
    auto *upButton = MakeButton(QStringLiteral("Выше"), bars);
    auto *downButton = MakeButton(QStringLiteral("Ниже"), bars);
    auto *removeButton = MakeButton(QStringLiteral("Убрать"), bars);
    auto *separatorButton = MakeButton(QStringLiteral("Разделитель"), bars);
    auto *resetButton = MakeButton(QStringLiteral("Как было"), bars);
    auto *itemButtons = new QVBoxLayout;
    for (QPushButton *b : {upButton, downButton, removeButton, separatorButton, resetButton})
        itemButtons->addWidget(b);
    itemButtons->addStretch();
    auto *barsLayout = new QGridLayout(bars);
    barsLayout->addWidget(new QLabel(QStringLiteral("Панели:"), bars), 0, 0);
    barsLayout->addWidget(new QLabel(QStringLiteral("Элементы панели:"), bars), 0, 1);
    barsLayout->addWidget(BarList, 1, 0);
    barsLayout->addWidget(ItemList, 1, 1);
    barsLayout->addLayout(itemButtons, 1, 2);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QGridLayout(this);
    layout->addWidget(commands, 0, 0);
    layout->addWidget(bars, 0, 1);
    layout->addWidget(buttons, 1, 0, 1, 2);
    resize(860, 480);

    connect(CategoryList, &QListWidget::currentRowChanged, this, [this] { showCommands(); });
    // Refilling BarList in showBars emits this signal; the guard keeps FBar from being reset and
    // lets showBars call showItems itself.
    connect(BarList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (FFilling || row < 0)
            return;
        FBar = row;
        showItems(-1);
    });
    // Both a click on a check box and SetBarVisible reach FBars only through this handler; it is
    // skipped while showBars sets the check states it read from FBars.
    connect(BarList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (FFilling)
            return;
        const int row = BarList->row(item);
        if (row >= 0 && row < int(FBars.size()))
            FBars[size_t(row)].visible = item->checkState() == Qt::Checked;
    });
    // The list shows captions, but the item name kept in Qt::UserRole is what goes into the bar.
    connect(addButton, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem *item = CommandList->currentItem())
            AddItem(item->data(Qt::UserRole).toString());
    });
    connect(CommandList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { AddItem(item->data(Qt::UserRole).toString()); });
    connect(upButton, &QPushButton::clicked, this, [this] { MoveItem(-1); });
    connect(downButton, &QPushButton::clicked, this, [this] { MoveItem(1); });
    connect(removeButton, &QPushButton::clicked, this, [this] { RemoveItem(); });
    connect(separatorButton, &QPushButton::clicked, this, [this] { AddSeparator(); });
    connect(resetButton, &QPushButton::clicked, this, [this] { ResetBar(); });

    // Selecting a category emits currentRowChanged, which fills CommandList through showCommands.
    showBars();
    CategoryList->setCurrentRow(int(Category::Main));
}

QString TfrmCustomize::captionOf(const QString &itemName) const
{
    // A separator has no action to take a caption from.
    if (itemName == QLatin1String("-"))
        return kSeparatorCaption;
    if (QAction *item = FWindow->Item(itemName))
        return item->iconText();
    // A name with no item in the window is shown as it is.
    return itemName;
}

TBarState *TfrmCustomize::currentBar()
{
    // Null when FBar is out of range, for example when there are no bars; every editing method
    // then does nothing.
    return FBar >= 0 && FBar < int(FBars.size()) ? &FBars[size_t(FBar)] : nullptr;
}

void TfrmCustomize::showBars()
{
    FFilling = true;
    BarList->clear();
    for (const TBarState &bar : FBars) {
        QToolBar *toolBar = FWindow->Bar(bar.name);
        auto *item = new QListWidgetItem(toolBar ? toolBar->windowTitle() : bar.name, BarList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(bar.visible ? Qt::Checked : Qt::Unchecked);
    }
    BarList->setCurrentRow(FBar);
    FFilling = false;
    showItems(-1);
}

// With select at -1, no row is chosen, so the next added item goes to the end of the bar.
void TfrmCustomize::showItems(int select)
{
    ItemList->clear();
    if (TBarState *bar = currentBar())
        for (const QString &name : bar->items)
            ItemList->addItem(captionOf(name));
    if (select >= 0)
        ItemList->setCurrentRow(select);
}

void TfrmCustomize::showCommands()
{
    CommandList->clear();
    const int row = CategoryList->currentRow();
    if (row < 0)
        return;
    for (const QString &name : FWindow->ItemNames(Category(row))) {
        auto *item = new QListWidgetItem(captionOf(name), CommandList);
        item->setData(Qt::UserRole, name);
        if (QAction *action = FWindow->Item(name))
            item->setIcon(action->icon());
    }
}

void TfrmCustomize::SelectCategory(Category category) { CategoryList->setCurrentRow(int(category)); }

void TfrmCustomize::SelectBar(const QString &barName)
{
    // A name that matches no bar leaves the choice as it was; a match changes the row, and the
    // handler then updates FBar and ItemList.
    for (size_t i = 0; i < FBars.size(); ++i)
        if (FBars[i].name == barName)
            BarList->setCurrentRow(int(i));
}

void TfrmCustomize::SelectItem(int row) { ItemList->setCurrentRow(row); }

int TfrmCustomize::SelectedItem() const { return ItemList->currentRow(); }

void TfrmCustomize::insertItem(const QString &name)
{
    TBarState *bar = currentBar();
    if (!bar)
        return;
    // With items [a, b, c] and b chosen, at is 2, giving [a, b, X, c] with X chosen, so further
    // additions follow in order.
    const int at = SelectedItem() >= 0 ? SelectedItem() + 1 : int(bar->items.size());
    bar->items.insert(at, name);
    showItems(at);
}

void TfrmCustomize::AddItem(const QString &itemName)
{
    TBarState *bar = currentBar();
    // A bar shows each item once.
    if (!bar || itemName.isEmpty() || bar->items.contains(itemName))
        return;
    insertItem(itemName);
}

void TfrmCustomize::AddSeparator() { insertItem(QStringLiteral("-")); }

void TfrmCustomize::RemoveItem()
{
    TBarState *bar = currentBar();
    const int row = SelectedItem();
    if (!bar || row < 0 || row >= bar->items.size())
        return;
    bar->items.removeAt(row);
    // Removing the last of three rows (row 2) selects row 1; removing the only item gives -1, so
    // nothing is chosen.
    showItems(std::min(row, int(bar->items.size()) - 1));
}

void TfrmCustomize::MoveItem(int delta)
{
    TBarState *bar = currentBar();
    const int row = SelectedItem();
    const int to = row + delta;
    // Moving the first row up gives to = -1 and moving the last row down goes past the end; both
    // do nothing.
    if (!bar || row < 0 || row >= bar->items.size() || to < 0 || to >= bar->items.size())
        return;
    bar->items.move(row, to);
    showItems(to);
}

void TfrmCustomize::SetBarVisible(const QString &barName, bool visible)
{
    // BarList rows match FBars indices because showBars builds one row for each bar, in order.
    for (size_t i = 0; i < FBars.size(); ++i)
        if (FBars[i].name == barName)
            BarList->item(int(i))->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
}

void TfrmCustomize::ResetBar()
{
    TBarState *bar = currentBar();
    if (!bar)
        return;
    // If the window has no default bar of this name, the items stay as they are and only the
    // choice is cleared.
    for (const TBarState &original : FWindow->DefaultBars())
        if (original.name == bar->name)
            bar->items = original.items;
    showItems(-1);
}

} // namespace tarnwick
