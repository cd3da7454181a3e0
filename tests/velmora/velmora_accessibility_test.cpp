// The data editor to assistive technology and the keyboard: every control
// of the main window and the preview has a name a screen reader can say,
// and every command can be reached without a mouse.

#include "objectmodel/ssApplication.h"
#include "support/accessibility_walk.h"
#include "velmora/Main.h"
#include "velmora/ssPreview.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

using test_support::commandsWithoutKeyboardPath;
using test_support::menusOf;
using test_support::unnamedControls;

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
    EXPECT_EQ(unnamedControls(QAccessible::queryAccessibleInterface(&w)).join('\n').toStdString(), "");

    velmora::TfrmPreview preview(&w);
    preview.SpreadSheet = w.SpreadSheetForms();
    preview.Execute(false);
    QApplication::processEvents();
    EXPECT_EQ(unnamedControls(QAccessible::queryAccessibleInterface(&preview)).join('\n').toStdString(), "");
    preview.close();
}

TEST_F(VelmoraAccessibility, EveryCommandHasAKeyboardPath)
{
    // Reachable through the menu bar (Alt, arrows) or a shortcut.
    auto check = [](QMenuBar *bar, const QList<QAction *> &actions) {
        EXPECT_FALSE(actions.isEmpty());
        EXPECT_EQ(commandsWithoutKeyboardPath(menusOf(bar), actions).join('\n').toStdString(), "");
    };
    velmora::TfrmVelmora w(QStringLiteral(EXAMPLES_DIR "/report.txt"));
    check(w.menuBar(), w.actions());
    velmora::TfrmPreview preview(&w);
    check(preview.MainMenu, preview.actions());
}
