// Named configurations in the user's settings: save, list, apply at the idle
// moment, delete, the start configuration across windows, values that are
// not ours, and the customisation dialog of the tool bars.

#include "tarnwick/sdCustomize.h"
#include "tarnwick/sdLayoutCombo.h"
#include "window_fixture.h"

#include <QListWidget>
#include <QToolBar>

namespace tarnwick_test {
namespace {

using namespace tarnwick;

using Layouts = WindowTest;

TEST_F(Layouts, FirstUse)
{
    {
        // A window that never showed leaves the settings alone.
        auto hidden = makeWindow(false);
    }
    EXPECT_TRUE(settings().allKeys().isEmpty());
    {
        auto w = makeWindow();
        EXPECT_TRUE(w->ListLayouts().isEmpty());
        EXPECT_TRUE(w->cbLayout->items().isEmpty());
        w->ApplicationEventsIdle();   // "Стартовая" is not there: it stays pending
        EXPECT_EQ(w->PendingLayout, "Стартовая");
    }
    EXPECT_TRUE(settings().contains("Layouts/Стартовая/Docking"));
    EXPECT_TRUE(settings().contains("Layouts/Стартовая/Bars"));
}

TEST_F(Layouts, SaveListDelete)
{
    auto w = makeWindow();
    w->cbLayout->setEditText("Моя");
    EXPECT_EQ(w->PendingLayout, "Моя");
    w->SaveLayoutBtnClick();
    EXPECT_EQ(w->cbLayout->items(), QStringList{"Моя"});
    EXPECT_EQ(w->cbLayout->editText(), "Моя");

    // Any name comes back as it was, in a sorted list.
    const QString odd = "a/b%2Fc\\d";
    for (const QString &name : {QStringLiteral("Альфа"), odd}) {
        w->cbLayout->setEditText(name);
        w->SaveLayoutBtnClick();
    }
    EXPECT_EQ(w->cbLayout->items(), QStringList({odd, "Альфа", "Моя"}));
    EXPECT_EQ(w->ListLayouts().size(), 3);

    w->cbLayout->setEditText("Альфа");
    w->answer = false;
    w->DeleteLayoutBtnClick();
    EXPECT_EQ(w->questions, QStringList{"Удалить текущую конфигурацию \"Альфа\" ?"});
    EXPECT_EQ(w->cbLayout->items().size(), 3);
    w->answer = true;
    w->DeleteLayoutBtnClick();
    EXPECT_EQ(w->cbLayout->items(), QStringList({odd, "Моя"}));
    EXPECT_EQ(w->cbLayout->editText(), "Альфа");   // saving again re-creates it
    w->DeleteLayoutBtnClick();                      // no such key: nothing happens
    EXPECT_EQ(w->cbLayout->items(), QStringList({odd, "Моя"}));

    // The commands need a name.
    w->UpdateCommandStates();
    EXPECT_TRUE(w->SaveLayoutBtn->isEnabled());
    w->cbLayout->setEditText("");
    w->UpdateCommandStates();
    EXPECT_FALSE(w->SaveLayoutBtn->isEnabled());
    EXPECT_FALSE(w->DeleteLayoutBtn->isEnabled());
}

// A chosen configuration comes back whole at the next idle moment: the
// tool bars and the dock panels. A name that is not in the list stays
// pending until a configuration of that name exists.
TEST_F(Layouts, AppliedAtIdle)
{
    auto w = makeWindow();
    w->ApplicationEventsIdle();
    w->BordersBar->hide();
    w->TogglePanel(w->dpSheetProps);
    w->cbLayout->setEditText("Узкая");
    w->SaveLayoutBtnClick();
    w->ApplicationEventsIdle();   // applies what was just saved

    w->BordersBar->show();
    w->dpSheetProps->hide();
    w->refreshed.clear();
    w->cbLayoutCurChange();   // the same entry chosen again from the list
    EXPECT_EQ(w->PendingLayout, "Узкая");
    EXPECT_FALSE(w->BordersBar->isHidden());
    w->ApplicationEventsIdle();
    EXPECT_TRUE(w->BordersBar->isHidden());
    EXPECT_TRUE(w->dpSheetProps->isVisible());
    EXPECT_TRUE(w->PendingLayout.isEmpty());
    EXPECT_FALSE(w->LayoutLoading);
    // Panels are refreshed once, after the load.
    EXPECT_EQ(w->refreshed, (std::vector<PanelKind>{PanelKind::Sheet}));

    w->cbLayout->setEditText("Будущая");
    w->ApplicationEventsIdle();
    EXPECT_EQ(w->PendingLayout, "Будущая");
    w->BordersBar->show();
    w->SaveLayoutBtnClick();
    w->ApplicationEventsIdle();
    EXPECT_TRUE(w->PendingLayout.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

// "Стартовая" is written when a window goes and applied at the first idle
// moment of the next one.
TEST_F(Layouts, StartConfigurationRoundTrip)
{
    {
        auto w = makeWindow();
        w->FormattingBar->hide();
        w->TogglePanel(w->dpBookProps);
    }
    auto w = makeWindow();
    EXPECT_FALSE(w->FormattingBar->isHidden());
    EXPECT_FALSE(w->dpBookProps->isVisible());
    w->ApplicationEventsIdle();
    EXPECT_TRUE(w->FormattingBar->isHidden());
    EXPECT_TRUE(w->dpBookProps->isVisible());
    EXPECT_NE(StandInPanel::instance(PanelKind::Book), nullptr);
}

// A configuration whose values are not ours is tried once and changes
// nothing.
TEST_F(Layouts, ForeignValuesAreIgnored)
{
    settings().setValue("Layouts/Чужая/Bars", QByteArray("<bars>not ours</bars>"));
    settings().setValue("Layouts/Чужая/Docking", QByteArray("garbage"));
    auto w = makeWindow();
    const TBarsState before = w->CurrentBars();
    EXPECT_EQ(w->cbLayout->items(), QStringList{"Чужая"});
    w->cbLayout->setEditText("Чужая");
    w->ApplicationEventsIdle();
    EXPECT_TRUE(w->PendingLayout.isEmpty());
    EXPECT_EQ(w->CurrentBars(), before);
    EXPECT_TRUE(errors.isEmpty());
}

TEST(BarsValue, ReadsOnlyOurs)
{
    const TBarsState bars{{"Стандартная", true, {"CloseBtn", "-", "cbLayout"}, QStringList{"CloseBtn"}},
                          {"Borders", false, {}, std::nullopt}};
    EXPECT_EQ(TfrmTarnwick::BarsFromBytes(TfrmTarnwick::BarsToBytes(bars)), bars);
    const char *foreign[] = {
        "",
        "garbage",
        "[]",
        R"({"format":"other","version":1,"bars":[]})",
        R"({"format":"Tarnwick bars","version":2,"bars":[]})",
        R"({"format":"Tarnwick bars","version":1,"bars":{}})",
        R"({"format":"Tarnwick bars","version":1,"bars":[{"name":"x","visible":true,"items":[1]}]})",
        R"({"format":"Tarnwick bars","version":1,"bars":[{"name":"x","items":[]}]})",
        R"({"format":"Tarnwick bars","version":1,"bars":[{"name":"x","visible":true,"items":[],"defaults":"a"}]})",
    };
    for (const char *text : foreign)
        EXPECT_FALSE(TfrmTarnwick::BarsFromBytes(QByteArray(text))) << text;
}

// A bar saved by an earlier program: unchanged by the user it takes the
// program's items as they are now; changed, it keeps the user's items and
// gains the new ones beside their neighbours.
TEST(BarsValue, NewItemsOfALaterProgram)
{
    const QStringList now{"New", "Open", "-", "Print", "Preview", "-", "Combo", "Save"};
    struct Case {
        const char *name;
        QStringList items;
        std::optional<QStringList> defaults;
        QStringList expected;
    };
    const Case cases[] = {
        {"unchanged bar", {"Combo", "Save"}, QStringList{"Combo", "Save"}, now},
        {"saved before defaults were kept", {"Combo"}, std::nullopt, now},
        {"changed bar gains the new items",
         {"Save", "-", "Mine"},
         QStringList{"Combo", "Save"},
         {"New", "Open", "-", "Print", "Preview", "Save", "-", "Mine"}},
        {"an item the user removed stays removed",
         {"Open", "Combo"},
         QStringList{"New", "Open", "-", "Print", "Preview", "-", "Combo", "Save"},
         {"Open", "Combo"}},
        {"a new group after a kept item",
         {"New", "Mine"},
         QStringList{"New", "Combo"},
         {"New", "Open", "-", "Print", "Preview", "Save", "Mine"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MergeBarItems({"Стандартная", true, c.items, c.defaults}, now), c.expected) << c.name;
}

// Unknown items are left out; a bar has no separator at either end or two
// in a row, and shows each item once.
TEST_F(Layouts, ApplyBarsKeepsTheBarsTidy)
{
    auto w = makeWindow(false);
    w->ApplyBars({{"Borders", false, {"-", "CloseBtn", "-", "-", "noSuchItem", "SaveLayoutBtn", "CloseBtn", "-"},
                   std::nullopt}});
    const TBarsState bars = w->CurrentBars();
    EXPECT_EQ(bars[1].items, QStringList({"CloseBtn", "-", "SaveLayoutBtn"}));
    EXPECT_FALSE(bars[1].visible);
}

// The dialog changes the bars only when accepted; what it set travels in
// the start configuration to the next window.
TEST_F(Layouts, CustomisationDialog)
{
    {
        auto w = makeWindow();
        TfrmCustomize dialog(w.get());
        EXPECT_EQ(dialog.CategoryList->count(), kCategoryCount);
        EXPECT_EQ(dialog.CategoryList->item(0)->text(), "Границы");
        EXPECT_EQ(dialog.CategoryList->item(10)->text(), "Конфигурации");
        dialog.SelectCategory(Category::Layouts);
        EXPECT_EQ(dialog.CommandList->count(), 3);

        dialog.SelectBar("Рисование");
        const QStringList original = dialog.Bars()[4].items;
        dialog.SelectItem(0);
        dialog.RemoveItem();                       // ctEditBtn off the bar
        dialog.SelectItem(0);
        dialog.MoveItem(1);                        // ctNumberBtn before ctMaskBtn
        dialog.SelectItem(-1);
        dialog.AddSeparator();
        dialog.AddItem("CloseBtn");
        dialog.AddItem("CloseBtn");                // once only
        dialog.SetBarVisible("Borders", false);
        QStringList expected = original.mid(1);
        expected.move(0, 1);
        expected << "-" << "CloseBtn";
        EXPECT_EQ(dialog.Bars()[4].items, expected);
        EXPECT_EQ(w->CurrentBars()[4].items, original);   // nothing changes before OK

        w->ApplyBars(dialog.Bars());
        EXPECT_EQ(w->CurrentBars()[4].items, expected);
        EXPECT_TRUE(w->BordersBar->isHidden());

        dialog.SelectBar("Рисование");
        dialog.ResetBar();
        EXPECT_EQ(dialog.Bars()[4].items, original);
    }
    auto w = makeWindow();
    w->ApplicationEventsIdle();
    EXPECT_EQ(w->CellTypesBar->actions().last(), w->CloseBtn);
    EXPECT_TRUE(w->BordersBar->isHidden());
}

} // namespace
} // namespace tarnwick_test
