/*
 * Builds a non-modal help window listing the designer's commands in a tree, grouped by where they
 * appear, with each command's shortcut and tooltip; it also supplies the about text.
 * CreateHelpWindow feeds THelpList the main menu's submenus, then the context menus, then each
 * toolbar, then every action that has keys. THelpList records each listed action so that the
 * toolbar and key groups skip anything already shown, which makes this order matter. The tree
 * reflects the actions as they are at the moment of the call.
 */
#include "tarnwick/sdHelp.h"

#include "tarnwick/sdDesigner.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

#ifndef TARNWICK_VERSION
// Fallback when the build does not define TARNWICK_VERSION.
#define TARNWICK_VERSION "0.0"
#endif

namespace tarnwick {

namespace {

// Strips mnemonic markers: "Save && E&xit" becomes "Save & Exit", because the doubled ampersand
// goes to a placeholder while single ones are removed.
QString Plain(QString caption)
{
    // "&&" stands for an ampersand of the text, a single "&" marks the key.
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return caption;
}

class THelpList {
public:
    explicit THelpList(QTreeWidget *tree) : FTree(tree) {}

    // The items of a menu in order; a submenu's items follow its caption.
    void AddMenu(const QString &group, QMenu *menu)
    {
        // Submenu items land flat under the same group, their captions prefixed with the submenu
        // path; unlike AddActions, this makes no check against FListed.
        QTreeWidgetItem *parent = Group(group);
        AddMenuItems(parent, menu, QString());
        Drop(parent);
    }
    void AddActions(const QString &group, const QList<QAction *> &actions)
    {
        QTreeWidgetItem *parent = Group(group);
        for (QAction *action : actions)
            if (!FListed.contains(action))
                AddItem(parent, action, QString());
        Drop(parent);
    }

private:
    QTreeWidgetItem *Group(const QString &caption)
    {
        // A top-level bold row spanning all columns marks the group.
        auto *item = new QTreeWidgetItem(FTree, {caption});
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
        item->setFirstColumnSpanned(true);
        return item;
    }
    // A group that lists nothing is left out.
    void Drop(QTreeWidgetItem *group)
    {
        // Deleting the item also takes it out of the tree.
        if (group->childCount() == 0)
            delete group;
        else
            group->setExpanded(true);
    }
    void AddMenuItems(QTreeWidgetItem *parent, QMenu *menu, const QString &path)
    {
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // Recurses with the submenu's plain caption and an arrow added to the path, so each
            // item of a submenu "Font" is captioned "Font → " plus its own text.
            if (QMenu *sub = action->menu())
                AddMenuItems(parent, sub, path + Plain(action->text()) + QStringLiteral(" → "));
            else
                AddItem(parent, action, path);
        }
    }
    void AddItem(QTreeWidgetItem *parent, QAction *action, const QString &path)
    {
        // Actions with empty text and hidden actions are skipped before being recorded in FListed.
        if (action->text().isEmpty() || !action->isVisible())
            return;
        FListed.insert(action);
        QString hint = action->toolTip();
        hint.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString caption = path + Plain(action->text());
        QString bare = Plain(action->text());
        // Trailing dots are trimmed from this comparison copy, so "Цвет фона..." with a hint "Цвет
        // фона" counts as equal and the hint is dropped.
        while (bare.endsWith(QLatin1Char('.')))
            bare.chop(1);
        if (hint == bare || hint == Plain(action->text()))
            hint.clear();   // the hint says nothing the caption does not
        auto *item = new QTreeWidgetItem(parent, {caption, action->shortcut().toString(QKeySequence::NativeText), hint});
        // The action's object name is stored with the row under Qt::UserRole.
        item->setData(0, Qt::UserRole, action->objectName());
    }

    QTreeWidget *FTree;
    // Actions already listed; consulted only by AddActions.
    QSet<QAction *> FListed;
};

} // namespace

QDialog *CreateHelpWindow(TfrmTarnwick *designer)
{
    // Parented to the designer, which owns and destroys it.
    auto *window = new QDialog(designer);
    window->setObjectName("HelpWindow");
    window->setWindowTitle(QStringLiteral("Помощь"));
    window->setModal(false);

    auto *caption = new QLabel(QStringLiteral("Команды дизайнера и их клавиши. Команды меню заголовков и ячеек "
                                              "открываются правой кнопкой мыши на таблице."),
                               window);
    caption->setWordWrap(true);

    auto *tree = new QTreeWidget(window);
    tree->setObjectName("Commands");
    tree->setAccessibleName(QStringLiteral("Команды"));
    tree->setHeaderLabels({QStringLiteral("Команда"), QStringLiteral("Клавиши"), QStringLiteral("Описание")});
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);

    THelpList list(tree);
    for (QAction *menu : designer->MainMenu->actions())
        if (menu->menu())
            list.AddMenu(QStringLiteral("Меню «%1»").arg(Plain(menu->text())), menu->menu());
    const std::pair<const char *, const char *> popups[] = {
        {"ColumnHeadersPopup", "Заголовок столбца (правая кнопка мыши)"},
        {"RowHeadersPopup", "Заголовок строки (правая кнопка мыши)"},
        {"CellsPopup", "Ячейка (правая кнопка мыши)"},
    };
    // Context menus are looked up by name; a name the designer does not resolve is skipped.
    for (const auto &[name, group] : popups)
        if (QMenu *menu = designer->Menu(QString::fromUtf8(name)))
            list.AddMenu(QString::fromUtf8(group), menu);
    for (QToolBar *bar : designer->Bars())
        list.AddActions(QStringLiteral("Панель «%1»").arg(bar->windowTitle()), bar->actions());
    // Commands that stand in no menu or bar but have keys.
    QList<QAction *> keyed;
    // Walks every category by index, casting each index to Category.
    for (int c = 0; c < kCategoryCount; ++c)
        for (const QString &name : designer->ItemNames(Category(c)))
            if (QAction *action = designer->Item(name); action && !action->shortcut().isEmpty())
                keyed << action;
    // Runs last, so only keyed actions missing from every menu and bar group reach this group.
    list.AddActions(QStringLiteral("Другие клавиши"), keyed);

    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->header()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    // Close hides the window rather than deleting it, so it can be shown again.
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::hide);

    auto *layout = new QVBoxLayout(window);
    layout->addWidget(caption);
    layout->addWidget(tree, 1);
    layout->addWidget(buttons);
    window->resize(720, 600);
    return window;
}

QString AboutText()
{
    // Three lines: the name, a subtitle and the version from TARNWICK_VERSION.
    return QStringLiteral("Tarnwick\nДизайнер электронных таблиц\nВерсия %1").arg(QStringLiteral(TARNWICK_VERSION));
}

} // namespace tarnwick
