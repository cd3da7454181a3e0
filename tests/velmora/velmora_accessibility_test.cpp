// The data editor to assistive technology and the keyboard: every control
// of the main window and the preview has a name a screen reader can say,
// and every command can be reached without a mouse.

#include "objectmodel/ssApplication.h"
#include "velmora/Main.h"
#include "velmora/ssPreview.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// Controls a user operates; each must have a name.
bool operated(QAccessible::Role role)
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
QStringList unnamed(QAccessibleInterface *root)
{
    QStringList out;
    std::function<void(QAccessibleInterface *, const QString &)> walk = [&](QAccessibleInterface *i,
                                                                             const QString &path) {
        if (!i || i->state().invisible)
            return;
        if (operated(i->role()) && i->text(QAccessible::Name).trimmed().isEmpty())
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

class VelmoraAccessibility : public ::testing::Test {
protected:
    void SetUp() override
    {
        ss::setEdition(ss::Edition::DataEditor);
        ss::ErrorBoxHandler() = [this](QWidget *, const QString &text) { errors << text; };
    }
    void TearDown() override
    {
        ss::ErrorBoxHandler() = nullptr;
        ss::setEdition(ss::Edition::Designer);
    }
    QStringList errors;
};

} // namespace

TEST_F(VelmoraAccessibility, EveryControlHasAName)
{
    velmora::TfrmVelmora w(QStringLiteral(EXAMPLES_DIR "/report.txt"));
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(unnamed(QAccessible::queryAccessibleInterface(&w)).join('\n').toStdString(), "");

    velmora::TfrmPreview preview(&w);
    preview.SpreadSheet = w.SpreadSheetForms();
    preview.Execute(false);
    QApplication::processEvents();
    EXPECT_EQ(unnamed(QAccessible::queryAccessibleInterface(&preview)).join('\n').toStdString(), "");
    preview.close();
}

TEST_F(VelmoraAccessibility, EveryCommandHasAKeyboardPath)
{
    // Reachable through the menu bar (Alt, arrows) or a shortcut.
    auto check = [](QMenuBar *bar, const QList<QAction *> &actions) {
        std::set<QAction *> inMenus;
        std::function<void(QMenu *)> collect = [&](QMenu *menu) {
            for (QAction *a : menu->actions()) {
                inMenus.insert(a);
                if (a->menu())
                    collect(a->menu());
            }
        };
        for (QAction *a : bar->actions())
            if (a->menu())
                collect(a->menu());
        EXPECT_FALSE(actions.isEmpty());
        for (QAction *a : actions)
            EXPECT_TRUE(inMenus.count(a) || !a->shortcut().isEmpty()) << a->text().toStdString();
    };
    velmora::TfrmVelmora w(QStringLiteral(EXAMPLES_DIR "/report.txt"));
    check(w.menuBar(), w.actions());
    velmora::TfrmPreview preview(&w);
    check(preview.MainMenu, preview.actions());
}
