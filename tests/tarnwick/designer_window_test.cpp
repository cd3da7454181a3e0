// The designer window built directly: its frame, creation and first show,
// the refresh chain, the idle cycle, the property panels' lifecycle (with
// stand-in panels) and the ways of leaving it.

#include "grid/core/member_enums.h"
#include "grid/core/member_ids.h"
#include "tarnwick/sdLayoutCombo.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace tarnwick_test {
namespace {

using namespace tarnwick;
namespace m = grid::member;

using Window = WindowTest;

QStringList Captions(const QList<QAction *> &actions)
{
    QStringList captions;
    for (QAction *a : actions)
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return captions;
}

TEST_F(Window, Frame)
{
    auto w = makeWindow(false);
    EXPECT_EQ(w->windowTitle(), "Дизайнер электронных таблиц");
    EXPECT_EQ(w->MainMenu->objectName(), "Main Menu");
    EXPECT_EQ(Captions(w->MainMenu->actions()),
              QStringList({"&Файл", "&Правка", "&Вид", "&Вставка", "Ф&орматирование", "&Сервис", "Сп&равка"}));

    struct Bar {
        QToolBar *bar;
        const char *name, *caption;
        Qt::ToolBarArea area;
        bool newRow;
    };
    const Bar bars[] = {
        {w->StandardBar, "Стандартная", "Стандартные", Qt::TopToolBarArea, false},
        {w->BordersBar, "Borders", "Границы ячеек", Qt::TopToolBarArea, false},
        {w->FormattingBar, "Форматирование", "Форматирование", Qt::TopToolBarArea, true},
        {w->FormulaBar, "Работа с формулами", "Содержимое ячейки", Qt::TopToolBarArea, true},
        {w->CellTypesBar, "Рисование", "Типы ячеек", Qt::LeftToolBarArea, false},
    };
    for (const Bar &b : bars) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(b.bar->objectName(), QString::fromUtf8(b.name));
        EXPECT_EQ(b.bar->windowTitle(), QString::fromUtf8(b.caption));
        EXPECT_EQ(w->toolBarArea(b.bar), b.area);
        EXPECT_EQ(w->toolBarBreak(b.bar), b.newRow);
        EXPECT_EQ(w->Bar(b.bar->objectName()), b.bar);
    }

    // The content bar at the top; the property panels on the right, hidden.
    EXPECT_EQ(w->dockWidgetArea(w->dpCellContent), Qt::TopDockWidgetArea);
    EXPECT_FALSE(w->dpCellContent->isHidden());
    for (QDockWidget *dock : {w->dpCellProps, w->dpSheetProps, w->dpBookProps}) {
        EXPECT_EQ(w->dockWidgetArea(dock), Qt::RightDockWidgetArea);
        EXPECT_TRUE(dock->isHidden());
    }
    EXPECT_EQ(w->dpCellProps->windowTitle(), "Свойства ячейки");
    EXPECT_EQ(w->dpSheetProps->windowTitle(), "Свойства листа");
    EXPECT_EQ(w->dpBookProps->windowTitle(), "Свойства книги");

    EXPECT_EQ(w->StatusPanels[0]->minimumWidth(), 150);
    EXPECT_EQ(w->StatusPanels[1]->minimumWidth(), 100);
    EXPECT_EQ(w->StatusPanels[2]->minimumWidth(), 50);

    struct Item {
        const char *name, *caption;
        const char *shortcut;
    };
    const Item items[] = {
        {"CloseBtn", "Выход", "Alt+X"},           {"ApplyChangesBtn", "Применить", ""},
        {"CancelChangesBtn", "Отменить", ""},     {"mnuViewCellProps", "Свойства ячейки", "Ctrl+1"},
        {"mnuViewSheetProps", "Свойства листа", "Ctrl+3"}, {"mnuViewBookProps", "Свойства книги", "Ctrl+4"},
        {"SaveLayoutBtn", "Сохранить", ""},       {"DeleteLayoutBtn", "Удалить..", ""},
    };
    for (const Item &item : items) {
        SCOPED_TRACE(item.name);
        QAction *a = w->Item(item.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(item.caption));
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromUtf8(item.shortcut)));
    }
    EXPECT_EQ(w->Item("cbLayout")->toolTip(), "Активизировать конфигурацию \nпанелей дизайнера");
    EXPECT_TRUE(w->Menu("mnuFile")->actions().contains(w->CloseBtn));
    EXPECT_TRUE(w->Menu("mnuView")->actions().contains(w->Menu("mnuViewLayouts")->menuAction()));

    // Apply and cancel belong to a window opened to edit a host's file.
    EXPECT_FALSE(w->ApplyChangesBtn->isVisible());
    EXPECT_FALSE(w->CancelChangesBtn->isVisible());
    w->ShowChangeButtons();
    EXPECT_TRUE(w->ApplyChangesBtn->isVisible());
    EXPECT_TRUE(w->CancelChangesBtn->isVisible());
}

TEST_F(Window, DefaultViewAndControls)
{
    auto w = makeWindow(false);
    struct Setting {
        grid::MemberId id;
        grid::Variant value;
    };
    const Setting settings[] = {
        {m::ViewFlag6, false}, {m::ActiveSheet, 1},     {m::ViewFlag59, false},
        {m::EnterAction, 5},   {m::ViewFlag96, true},   {m::AllowDragDrop, true},
    };
    for (const Setting &s : settings) {
        SCOPED_TRACE(s.id);
        EXPECT_EQ(w->SpreadSheet->getProperty(s.id).toInt(), s.value.toInt());
    }
    for (const TCellTypeButton &button : kCellTypeButtons) {
        QAction *a = w->Item(button.name);
        ASSERT_NE(a, nullptr) << button.name;
        EXPECT_EQ(a->data().toInt(), button.code) << button.name;
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(button.hint)) << button.name;
        EXPECT_EQ(a->actionGroup(), w->CellTypeGroup);
    }
    EXPECT_TRUE(w->Item("ctEditBtn")->isChecked());
    const grid::enums::Enumeration &styles = grid::enums::BorderStyle;
    ASSERT_EQ(w->cbBorderStyle->count(), int(styles.captions.size()));
    for (int i = 0; i < w->cbBorderStyle->count(); ++i) {
        EXPECT_EQ(w->cbBorderStyle->itemText(i), QString::fromUtf8(styles.captions[i]));
        EXPECT_EQ(w->cbBorderStyle->itemData(i).toInt(), styles.valueAt(i));
    }
    EXPECT_EQ(w->cbBorderStyle->currentText(), "Сплошная");
}

// The first show binds the spreadsheet to the form's empty holder (unless
// the edit sequence loaded a workbook) and makes the start configuration
// pending; a minimise and restore does neither again.
TEST_F(Window, FirstShowOnly)
{
    for (bool loadDesignData : {true, false}) {
        SCOPED_TRACE(loadDesignData);
        auto w = makeWindow(false);
        w->LoadDesignData = loadDesignData;
        w->SpreadSheet->workbook().typeText(0, 1, 1, "образец");
        int shows = 0;
        QObject::connect(w.get(), &TfrmTarnwick::shownFirstTime, [&] { ++shows; });
        w->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(w->SpreadSheet->workbook().displayText(0, 1, 1), loadDesignData ? "" : "образец");
        EXPECT_EQ(w->PendingLayout, "Стартовая");
        w->PendingLayout = "Другая";
        w->showMinimized();
        QCoreApplication::processEvents();
        w->showNormal();
        QCoreApplication::processEvents();
        EXPECT_EQ(w->PendingLayout, "Другая");
        EXPECT_EQ(shows, 1);
    }
}

// Each refresh refreshes the panels that exist, outermost first, and none
// while a configuration is being applied.
TEST_F(Window, RefreshChain)
{
    auto w = makeWindow();
    w->RefreshBookState();
    EXPECT_TRUE(w->refreshed.empty());   // no panels yet
    for (PanelKind kind : {PanelKind::Cell, PanelKind::Sheet, PanelKind::Book})
        w->dpPropsVisibleChanging(kind);

    using K = PanelKind;
    struct Case {
        const char *name;
        std::function<void(TfrmTarnwick &)> refresh;
        std::vector<PanelKind> expected;
    };
    const Case cases[] = {
        {"book", [](TfrmTarnwick &t) { t.RefreshBookState(); }, {K::Book, K::Sheet, K::Cell}},
        {"sheet", [](TfrmTarnwick &t) { t.RefreshSheetState(); }, {K::Sheet, K::Cell}},
        {"selection", [](TfrmTarnwick &t) { t.RefreshSelection(); }, {K::Cell}},
        {"sheet changed", [](TfrmTarnwick &t) { t.SpreadSheetSheetChanged(1, 2); }, {K::Sheet, K::Cell}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool loading : {false, true}) {
            w->refreshed.clear();
            w->LayoutLoading = loading;
            c.refresh(*w);
            EXPECT_EQ(w->refreshed, loading ? std::vector<PanelKind>{} : c.expected);
            EXPECT_FALSE(w->Updating);
        }
    }
    w->LayoutLoading = false;

    // The sheet refresh leaves the grid addressing the active sheet.
    w->SpreadSheet->workbook().setSheetCount(3);
    w->SpreadSheet->setProperty(m::ActiveSheet, 3);
    w->SpreadSheet->setProperty(m::AddressedSheet, 1);
    w->RefreshSheetState();
    EXPECT_EQ(w->SpreadSheet->getProperty(m::AddressedSheet).toInt(), 3);
}

// A property panel is made the first time its dock panel shows, filled by
// its refresh, reused afterwards, owned by the window; its reference clears
// when the window goes, and the next window makes a new one.
TEST_F(Window, PanelLifecycle)
{
    auto w = makeWindow();
    EXPECT_EQ(StandInPanel::instance(PanelKind::Cell), nullptr);
    w->mnuViewCellPropsClick();
    QWidget *panel = StandInPanel::instance(PanelKind::Cell);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(w->created[int(PanelKind::Cell)], 1);
    EXPECT_EQ(w->dpCellProps->widget(), panel);
    EXPECT_TRUE(w->isAncestorOf(panel));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(w->refreshed, std::vector<PanelKind>{PanelKind::Cell});

    w->mnuViewCellPropsClick();   // active: hides
    EXPECT_FALSE(w->dpCellProps->isVisible());
    w->mnuViewCellPropsClick();
    EXPECT_TRUE(w->dpCellProps->isVisible());
    EXPECT_EQ(StandInPanel::instance(PanelKind::Cell), panel);
    EXPECT_EQ(w->created[int(PanelKind::Cell)], 1);

    // Each kind is filled through its own refresh.
    w->refreshed.clear();
    w->mnuViewSheetPropsClick();
    EXPECT_EQ(w->refreshed, (std::vector<PanelKind>{PanelKind::Sheet, PanelKind::Cell}));
    w->refreshed.clear();
    w->mnuViewBookPropsClick();
    EXPECT_EQ(w->refreshed, (std::vector<PanelKind>{PanelKind::Book, PanelKind::Sheet, PanelKind::Cell}));

    w.reset();
    for (PanelKind kind : {PanelKind::Cell, PanelKind::Sheet, PanelKind::Book})
        EXPECT_EQ(StandInPanel::instance(kind), nullptr);

    auto next = makeWindow();
    next->mnuViewCellPropsClick();
    EXPECT_NE(StandInPanel::instance(PanelKind::Cell), nullptr);
    EXPECT_EQ(next->created[int(PanelKind::Cell)], 1);
}

// A panel's command shows and activates it; pressed again on the active
// panel it hides it; on a shown panel that lost the focus it activates it.
TEST_F(Window, TogglePanel)
{
    auto w = makeWindow();
    QApplication::setActiveWindow(w.get());
    w->TogglePanel(w->dpSheetProps);
    EXPECT_TRUE(w->dpSheetProps->isVisible());
    EXPECT_EQ(w->ActiveDock(), w->dpSheetProps);

    w->SpreadSheet->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->SpreadSheet->hasFocus());
    EXPECT_EQ(w->ActiveDock(), nullptr);
    w->TogglePanel(w->dpSheetProps);
    EXPECT_TRUE(w->dpSheetProps->isVisible());
    EXPECT_EQ(w->ActiveDock(), w->dpSheetProps);

    w->TogglePanel(w->dpSheetProps);
    EXPECT_FALSE(w->dpSheetProps->isVisible());
    EXPECT_EQ(w->ActiveDock(), nullptr);

    // Two panels on the right share the place as tabs.
    w->TogglePanel(w->dpCellProps);
    w->TogglePanel(w->dpBookProps);
    EXPECT_TRUE(w->dpBookProps->isVisible());
    EXPECT_FALSE(w->tabifiedDockWidgets(w->dpBookProps).isEmpty());
}

// The idle cycle refreshes the selection when the active cell has moved,
// and only then; it runs whenever the event loop is about to wait.
TEST_F(Window, IdleFollowsTheActiveCell)
{
    auto w = makeWindow();
    w->dpPropsVisibleChanging(PanelKind::Cell);
    w->ApplicationEventsIdle();
    w->refreshed.clear();
    w->ApplicationEventsIdle();
    EXPECT_TRUE(w->refreshed.empty());

    w->SpreadSheet->setActiveCell(3, 4);
    w->ApplicationEventsIdle();
    EXPECT_EQ(w->refreshed, std::vector<PanelKind>{PanelKind::Cell});
    EXPECT_EQ(w->LastCol, 3);
    EXPECT_EQ(w->LastRow, 4);

    w->refreshed.clear();
    w->SpreadSheet->setActiveCell(5, 4);
    QEventLoop loop;   // waits in the event loop, as a user's session does
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(w->refreshed, std::vector<PanelKind>{PanelKind::Cell});
}

// A failure in the idle cycle is shown once while it repeats, not again
// after every box.
TEST_F(Window, IdleFailureShownOnce)
{
    struct FailingWindow : TestWindow {
        using TestWindow::TestWindow;
        bool fail = false;
        void RefreshSelection() override
        {
            if (fail)
                throw ss::ESpreadSheetError("Сбой обновления");
            TestWindow::RefreshSelection();
        }
    };
    auto w = TfrmTarnwick::Create<FailingWindow>();
    w->show();
    w->ApplicationEventsIdle();
    w->fail = true;
    for (int col : {2, 3}) {
        w->SpreadSheet->setActiveCell(col, 1);
        w->ApplicationEventsIdle();
    }
    EXPECT_EQ(errors, QStringList{"Сбой обновления."});
    w->fail = false;
    w->SpreadSheet->setActiveCell(4, 1);
    w->ApplicationEventsIdle();
    w->fail = true;
    w->SpreadSheet->setActiveCell(5, 1);
    w->ApplicationEventsIdle();
    EXPECT_EQ(errors.size(), 2);
}

// Apply gives 1; everything else 2. "Выход" and the close button ask first
// when anything changed since the window opened, also after the designer's
// own save cleared the modified flag; cancel never asks.
TEST_F(Window, Leaving)
{
    const QString kQuestion = "Закрыть дизайнер без сохранения изменений?";
    using Act = std::function<void(TestWindow &)>;
    const Act none = [](TestWindow &) {};
    const Act typed = [](TestWindow &t) { t.SpreadSheet->userWriteText(1, 1, "5"); };
    const Act savedElsewhere = [](TestWindow &t) {
        t.SpreadSheet->userWriteText(1, 1, "5");
        ss::SetModified(*t.SpreadSheet, false);
    };
    const Act named = [](TestWindow &t) { t.SpreadSheet->workbook().setName("Итог", "=1"); };
    const Act apply = [](TestWindow &t) { t.ApplyChangesBtn->trigger(); };
    const Act cancel = [](TestWindow &t) { t.CancelChangesBtn->trigger(); };
    const Act exit = [](TestWindow &t) { t.CloseBtn->trigger(); };
    const Act close = [](TestWindow &t) { t.close(); };
    struct Case {
        const char *name;
        Act change, leave;
        int result;
        int questions;
    };
    const Case cases[] = {
        {"apply", none, apply, 1, 0},
        {"apply after a change", typed, apply, 1, 0},
        {"cancel", none, cancel, 2, 0},
        {"cancel after a change", typed, cancel, 2, 0},
        {"exit", none, exit, 2, 0},
        {"close", none, close, 2, 0},
        {"exit after typing", typed, exit, 2, 1},
        {"close after typing", typed, close, 2, 1},
        {"close after the designer's own save", savedElsewhere, close, 2, 1},
        {"close after a named variable", named, close, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto w = makeWindow(false);
        w->ShowChangeButtons();
        TestWindow *t = w.get();
        QObject::connect(w.get(), &TfrmTarnwick::shownFirstTime, [&] {
            QTimer::singleShot(0, t, [&] {
                c.change(*t);
                QTimer::singleShot(0, t, [&] { c.leave(*t); });
            });
        });
        EXPECT_EQ(w->ShowModal(), c.result);
        EXPECT_EQ(w->questions.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(w->questions.front(), kQuestion);
        }
        EXPECT_FALSE(w->isVisible());
    }

    // "No" keeps the window open.
    auto w = makeWindow(false);
    w->ShowChangeButtons();
    TestWindow *t = w.get();
    bool stayed = false;
    QObject::connect(t, &TfrmTarnwick::shownFirstTime, [&] {
        QTimer::singleShot(0, t, [&] {
            typed(*t);
            t->answer = false;
            t->close();
            stayed = t->isVisible();
            t->CancelChangesBtn->trigger();
        });
    });
    EXPECT_EQ(w->ShowModal(), 2);
    EXPECT_TRUE(stayed);
}

// A command that fails shows its message in the error box; the window goes on.
TEST_F(Window, CommandFailureIsShown)
{
    auto w = makeWindow();
    QAction *item = w->AddAction("TestBtn", "Проба", "Проба", QKeySequence(), Category::Tools);
    w->OnTriggered(item, [] { throw ss::ESpreadSheetError("Ошибка записи в файл: x"); });
    item->trigger();
    EXPECT_EQ(errors, QStringList{"Ошибка записи в файл: x."});
    EXPECT_TRUE(w->isVisible());
}

} // namespace
} // namespace tarnwick_test
