// The designer to assistive technology and the keyboard: every control of
// the window has a name a screen reader can say, and every command and
// tool-bar control can be reached without a mouse.

#include "support/accessibility_walk.h"
#include "window_fixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QWidgetAction>

using namespace tarnwick_test;
using tarnwick::TBarsState;
using tarnwick::TBarState;
using test_support::actionsInMenus;
using test_support::commandsWithoutKeyboardPath;
using test_support::menusOf;
using test_support::unnamedControls;

namespace {

// A caption as a user reads it: no accelerator mark, no ellipsis.
QString plainCaption(QString text)
{
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QLatin1String("...")))
        text.chop(3);
    return text.trimmed();
}

class DesignerAccessibility : public WindowTest {};

} // namespace

TEST_F(DesignerAccessibility, EveryControlHasAName)
{
    auto w = makeWindow();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(unnamedControls(QAccessible::queryAccessibleInterface(w.get())).join('\n').toStdString(), "");
}

TEST_F(DesignerAccessibility, EveryCommandHasAKeyboardPath)
{
    auto w = makeWindow();
    w->activateWindow();
    QApplication::processEvents();
    // The menu bar's menus (Alt, arrows), and the context menus the menu key
    // opens on the grid and in the cell content field.
    QList<QMenu *> menus = menusOf(w->MainMenu);
    for (const char *popup : {"ColumnHeadersPopup", "RowHeadersPopup", "CellsPopup", "CellContentPopup"}) {
        ASSERT_NE(w->Menu(popup), nullptr) << popup;
        menus << w->Menu(popup);
    }
    const std::set<QAction *> inMenus = actionsInMenus(menus);

    QList<QAction *> commands;
    for (QAction *a : w->actions()) {
        auto *control = qobject_cast<QWidgetAction *>(a);
        if (!control || inMenus.count(a)) {
            commands << a;
            continue;
        }
        // A tool bar's combo: a menu item of its name takes the keyboard there.
        QAction *item = nullptr;
        for (QAction *m : inMenus)
            if (!qobject_cast<QWidgetAction *>(m) && !m->menu() && plainCaption(m->text()) == plainCaption(a->text()))
                item = m;
        ASSERT_NE(item, nullptr) << a->objectName().toStdString() << " " << a->text().toStdString();
        w->SpreadSheet->setFocus();
        QApplication::processEvents();
        item->trigger();
        QApplication::processEvents();
        QWidget *widget = control->defaultWidget();
        QWidget *focus = QApplication::focusWidget();
        auto *combo = qobject_cast<QComboBox *>(widget);
        EXPECT_TRUE(focus == widget || widget->isAncestorOf(focus) || (combo && combo->view()->isVisible()))
            << a->text().toStdString();
        if (combo)
            combo->hidePopup();
    }
    EXPECT_EQ(commandsWithoutKeyboardPath(menus, commands).join('\n').toStdString(), "");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(DesignerAccessibility, AComboItemShowsItsBarOrIsDisabledWithoutOne)
{
    auto w = makeWindow();
    w->activateWindow();
    QApplication::processEvents();
    QAction *size = w->Item("mnuFormatFontSize");
    QAction *name = w->Item("mnuFormatFontName");
    ASSERT_TRUE(size && name);

    // A hidden bar is shown for the combo the user asked for.
    w->FormattingBar->hide();
    w->SpreadSheet->setFocus();
    size->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(w->FormattingBar->isVisible());
    QWidget *focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == w->cbFontSize || w->cbFontSize->isAncestorOf(focus));
    EXPECT_EQ(w->cbFontSize->lineEdit()->selectedText(), w->cbFontSize->currentText());

    // Taken off every bar, the font name's item is disabled when the menu opens.
    TBarsState bars = w->CurrentBars();
    for (TBarState &bar : bars)
        bar.items.removeAll(QStringLiteral("cbFontName"));
    w->ApplyBars(bars);
    QMenu *font = w->Menu("mnuFormatFont");
    ASSERT_NE(font, nullptr);
    emit font->aboutToShow();
    EXPECT_FALSE(name->isEnabled());
    EXPECT_TRUE(size->isEnabled());
    w->ApplyBars(w->DefaultBars());
    emit font->aboutToShow();
    EXPECT_TRUE(name->isEnabled());
}
