// The panel base: showing categories by tag mask, the list-row routines,
// the end of the update on a failed refresh, and a failed write showing the
// error and the grid's value again.

#include "objectmodel/ssApplication.h"
#include "objectmodel/ssComponents.h"
#include "tarnwick/panels/inspector_editors.h"
#include "tarnwick/panels/sdBaseProps.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace tarnwick;
namespace m = grid::member;

// The third, empty item lets an empty or null value find index 2; the second list has no empty
// item, so both of those values find nothing there.
const char *const kCharSet[] = {"Любые символы", "Цифры, точка, минус", ""};
const char *const kModes[] = {"Нормальный", "Только просмотр"};

// Top-level rows carry a tag that SetRowsVisibility tests against one bit of the mask; tags 32 and
// -1 lie outside bits 0 to 31, so no mask shows them. A parent entry nests a row under that
// category, and irowColumns binds the grid member MaxCol through the Int32 conversion.
const RowSpec kTable[] = {
    {.name = "cat0", .caption = "Общие", .kind = EditorKind::Category, .tag = 0},
    {.name = "irowTop", .caption = "Верхняя строка", .kind = EditorKind::Text, .tag = 0},
    {.name = "cat1", .caption = "Дата", .kind = EditorKind::Category, .tag = 1},
    {.name = "catNested", .parent = "cat1", .caption = "Вложенная", .kind = EditorKind::Category, .tag = 7},
    {.name = "irowNested", .parent = "catNested", .caption = "Вложенная строка", .kind = EditorKind::Text, .tag = 3},
    {.name = "cat5", .caption = "Маска", .kind = EditorKind::Category, .tag = 5},
    {.name = "cat31", .caption = "Последняя", .kind = EditorKind::Category, .tag = 31},
    {.name = "cat32", .caption = "За пределом", .kind = EditorKind::Category, .tag = 32},
    {.name = "catNeg", .caption = "Отрицательная", .kind = EditorKind::Category, .tag = -1},
    {.name = "catGrid", .caption = "Лист", .kind = EditorKind::Category, .tag = 0},
    {.name = "irowCharSet", .parent = "catGrid", .caption = "Допустимые символы", .kind = EditorKind::List,
     .items = kCharSet},
    {.name = "irowModes", .parent = "catGrid", .caption = "Режим работы", .kind = EditorKind::List, .items = kModes},
    {.name = "irowColumns", .parent = "catGrid", .caption = "Количество столбцов", .kind = EditorKind::Text,
     .member = m::MaxCol, .conv = &conv::Int32},
};

// Exposes the protected Row lookup and lets each test replace what a refresh and a write do; by
// default a write goes through the base class's WriteRow.
class TestPanel : public TfrmBaseProperties {
public:
    TestPanel() { SetRows(kTable, 150, 100); }
    std::function<void()> refresh = [] {};
    std::function<void(InspectorRow *)> apply = [this](InspectorRow *r) { WriteRow(r); };
    InspectorRow *row(const char *name) const { return Row(name); }

protected:
    void RefreshProperties() override { refresh(); }
    void ApplyProperty(InspectorRow *r) override { apply(r); }
};

class BaseProps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The default locale is process-wide, so each test sets it and TearDown puts back C; the
        // expected error texts below are the ones shown under this locale.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // Error boxes are collected into errors instead of being shown, and TearDown clears the
        // handler so that later tests are not affected.
        ss::ErrorBoxHandler() = [this](QWidget *, const QString &text) { errors << text; };
        panel.SpreadSheet = &sheet;
    }
    void TearDown() override
    {
        ss::ErrorBoxHandler() = nullptr;
        QLocale::setDefault(QLocale::c());
    }
    // Only depth-0 rows are listed, since those are the only rows the tag mask governs.
    QStringList visibleTopRows()
    {
        QStringList out;
        for (InspectorRow *r : panel.InspectorGrid->rows())
            if (r->depth() == 0 && r->visible())
                out << r->name();
        return out;
    }

    ss::TSpreadSheet sheet;
    TestPanel panel;
    QStringList errors;
};

TEST_F(BaseProps, TagMaskShowsTopLevelRowsByTag)
{
    struct Case {
        const char *name;
        uint32_t mask;
        QStringList visible;
    } cases[] = {
        {"bit 0 only", 1u << 0, {"cat0", "irowTop", "catGrid"}},
        {"bits 1 and 5", (1u << 1) | (1u << 5), {"cat1", "cat5"}},
        {"bit 31", 1u << 31, {"cat31"}},
        {"every bit: tags 32 and -1 stay hidden", 0xFFFFFFFFu, {"cat0", "irowTop", "cat1", "cat5", "cat31", "catGrid"}},
        {"no bit", 0, {}},
    };
    for (const Case &c : cases) {
        panel.SetRowsVisibility(c.mask);
        EXPECT_EQ(visibleTopRows(), c.visible) << c.name;
    }
}

TEST_F(BaseProps, TagMaskLeavesNestedRowsAlone)
{
    // Nested rows keep whatever visibility they had, whatever the mask: a hidden nested row stays
    // hidden under a full mask, and a nested category stays shown under an empty one.
    InspectorRow *nestedCat = panel.row("catNested");
    InspectorRow *nestedRow = panel.row("irowNested");
    nestedRow->setVisible(false);
    panel.SetRowsVisibility(0xFFFFFFFFu);
    EXPECT_TRUE(nestedCat->visible());    // tag 7, but nested: not touched
    EXPECT_FALSE(nestedRow->visible());   // tag 3 and the bit set, still hidden
    panel.SetRowsVisibility(0);
    EXPECT_TRUE(nestedCat->visible());
    EXPECT_FALSE(panel.row("cat1")->visible());
}

TEST_F(BaseProps, ComboLookups)
{
    InspectorRow *charSet = panel.row("irowCharSet");
    InspectorRow *modes = panel.row("irowModes");
    struct Case {
        const char *name;
        InspectorRow *row;
        QVariant value;
        int index;
    } cases[] = {
        {"exact item", charSet, QString("Любые символы"), 0},
        {"other letter case", charSet, QString("цифры, ТОЧКА, минус"), 1},
        {"empty text finds the empty item", charSet, QString(""), 2},
        {"null finds the empty item", charSet, QVariant(), 2},
        {"no match", charSet, QString("Цифры"), -1},
        {"null without an empty item", modes, QVariant(), -1},
        {"empty text without an empty item", modes, QString(""), -1},
    };
    for (const Case &c : cases) {
        // GetComboRowIndex compares the row's text with the items without regard to letter case;
        // null and empty text both find the empty item when the list has one, and otherwise the
        // result is -1.
        c.row->setValue(c.value);
        EXPECT_EQ(GetComboRowIndex(*c.row), c.index) << c.name;
    }

    // SetComboRowIndex writes the item's text; an index past the end writes null, while the empty
    // item writes an empty string that is not null.
    SetComboRowIndex(*modes, 1);
    EXPECT_EQ(modes->value().toString(), "Только просмотр");
    SetComboRowIndex(*modes, 2);   // beyond the items: no item chosen
    EXPECT_TRUE(modes->value().isNull());
    SetComboRowIndex(*charSet, 2);
    EXPECT_EQ(charSet->value().toString(), "");
    EXPECT_FALSE(charSet->value().isNull());
}

TEST_F(BaseProps, FailedRefreshEndsTheUpdateAndGoesOnToTheCaller)
{
    // The refresh runs while the grid is updating; throwing from it checks that UpdateProperties
    // still ends the update before passing the exception on, and that values set before the throw
    // remain.
    panel.refresh = [this] {
        EXPECT_TRUE(panel.InspectorGrid->isUpdating());
        panel.row("irowTop")->setValue(QString("заполнено"));
        throw ss::ESpreadSheetError("сбой");
    };
    EXPECT_THROW(panel.UpdateProperties(), ss::ESpreadSheetError);
    EXPECT_FALSE(panel.InspectorGrid->isUpdating());
    EXPECT_TRUE(panel.InspectorGrid->updatesEnabled());
    EXPECT_EQ(panel.row("irowTop")->value().toString(), "заполнено");
}

TEST_F(BaseProps, FailedWriteShowsTheErrorAndTheGridsValueAgain)
{
    // The panel must be shown before a row editor can open.
    panel.show();
    InspectorRow *columns = panel.row("irowColumns");
    sheet.setProperty(m::MaxCol, 40);
    // Because the refresh reads MaxCol back, the failed write below leads to the grid's 40 being
    // displayed again.
    panel.refresh = [&] { panel.row("irowColumns")->setValue(int(sheet.getProperty(m::MaxCol).toInt())); };
    panel.UpdateProperties();

    ASSERT_TRUE(panel.InspectorGrid->editRow(columns));
    auto *ed = qobject_cast<TextRowEditor *>(panel.InspectorGrid->rowEditor());
    ASSERT_NE(ed, nullptr);
    // This text fails the Int32 conversion, so the error goes through the handler, MaxCol keeps
    // 40, and the row displays 40 again.
    ed->lineEdit()->setText("двадцать");
    QTest::keyClick(ed->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(errors, QStringList{"'двадцать' не является правильным целым числом."});
    EXPECT_EQ(sheet.getProperty(m::MaxCol).toInt(), 40);
    EXPECT_EQ(panel.InspectorGrid->displayText(columns), "40");

    // The inspector goes on working.
    ASSERT_TRUE(panel.InspectorGrid->editRow(columns));
    // A second edit after the failure writes 20 and adds no error, showing that the failure left
    // the inspector usable.
    ed = qobject_cast<TextRowEditor *>(panel.InspectorGrid->rowEditor());
    ed->lineEdit()->setText("20");
    QTest::keyClick(ed->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(sheet.getProperty(m::MaxCol).toInt(), 20);
    EXPECT_EQ(errors.size(), 1);
}

} // namespace
