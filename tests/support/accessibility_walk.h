#pragma once
// Walks a window as assistive technology and a keyboard user meet it: the
// controls a user operates that have no name a screen reader can say, and
// the commands that cannot be reached without a mouse.

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

#include <functional>
#include <set>

namespace test_support {

// Controls a user operates; each must have a name.
inline bool operatedRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Table: return true;
    default: return false;
    }
}

// The operated controls without a name under `root`, as "role at path";
// the cells of tables are left to the table's own tests.
inline QStringList unnamedControls(QAccessibleInterface *root)
{
    QStringList out;
    std::function<void(QAccessibleInterface *, const QString &)> walk = [&](QAccessibleInterface *i,
                                                                             const QString &path) {
        if (!i || i->state().invisible)
            return;
        if (operatedRole(i->role()) && i->text(QAccessible::Name).trimmed().isEmpty())
            out << QStringLiteral("role %1 at %2 (%3)")
                       .arg(int(i->role()))
                       .arg(path, i->object() ? i->object()->metaObject()->className() : "");
        if (i->role() == QAccessible::Table)
            return;
        for (int k = 0; k < i->childCount(); ++k)
            walk(i->child(k), path + "/" + QString::number(k));
    };
    walk(root, QString());
    return out;
}

// Every action placed in `menus` and their submenus.
inline std::set<QAction *> actionsInMenus(const QList<QMenu *> &menus)
{
    std::set<QAction *> in;
    std::function<void(QMenu *)> collect = [&](QMenu *menu) {
        for (QAction *a : menu->actions()) {
            in.insert(a);
            if (a->menu())
                collect(a->menu());
        }
    };
    for (QMenu *menu : menus)
        if (menu)
            collect(menu);
    return in;
}

inline QList<QMenu *> menusOf(QMenuBar *bar)
{
    QList<QMenu *> menus;
    for (QAction *a : bar->actions())
        if (a->menu())
            menus << a->menu();
    return menus;
}

// The commands among `actions` that are in none of `menus` (the menu bar's
// menus, reached with Alt and the arrows; context menus the menu key opens)
// and have no shortcut, by their text. The entries of `menus` themselves
// are where the keyboard comes in.
inline QStringList commandsWithoutKeyboardPath(const QList<QMenu *> &menus, const QList<QAction *> &actions)
{
    const std::set<QAction *> in = actionsInMenus(menus);
    QStringList out;
    for (QAction *a : actions)
        if (!a->isSeparator() && !in.count(a) && a->shortcut().isEmpty() && !(a->menu() && menus.contains(a->menu())))
            out << (a->objectName().isEmpty() ? a->text() : a->objectName() + " " + a->text());
    return out;
}

} // namespace test_support
