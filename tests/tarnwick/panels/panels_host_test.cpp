// The real panels inside the designer window: created once when their dock
// is first shown, refreshed by the window's refresh chain, a committed cell
// row reaching every cell of the selection block, references cleared with
// the window.

#include "objectmodel/ssApplication.h"
#include "objectmodel/ssComponents.h"
#include "tarnwick/panels/sdBookProps.h"
#include "tarnwick/panels/sdCellProps.h"
#include "tarnwick/panels/sdSheetProps.h"
#include "tarnwick/sdDesigner.h"

#include <QApplication>
#include <QDockWidget>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace tarnwick;
namespace m = grid::member;

// Each test gets a freshly created and shown designer window, the Russian locale as default, user
// settings kept in a temporary directory, and error boxes collected into errors instead of shown
// as dialogs.
class PanelsInDesigner : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // Every error box text is collected here; tests that expect none assert that errors stays
        // empty and print what arrived.
        ss::ErrorBoxHandler() = [this](QWidget *, const QString &text) { errors << text; };
        w = TfrmTarnwick::Create();
        w->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window is destroyed first, while the handler still collects, so an error raised
        // during its destruction is still recorded.
        w.reset();
        ss::ErrorBoxHandler() = nullptr;
        QLocale::setDefault(QLocale::c());
    }
    // Cell indices here count from zero: cell(1, 1) is B2, the active cell of the block the
    // selection test builds.
    ss::ICellPtr cell(int col, int row) { return ss::GetActiveSheet(*w->SpreadSheet)->GetCell(col, row); }
    // Returns the captions of the visible top-level rows, which is how the cell panel's shown
    // categories are read.
    QStringList visibleCategories(TfrmBaseProperties *panel)
    {
        QStringList out;
        for (InspectorRow *r : panel->InspectorGrid->rows())
            if (r->depth() == 0 && r->visible())
                out << r->caption();
        return out;
    }

    QTemporaryDir dir;
    QStringList errors;
    std::unique_ptr<TfrmTarnwick> w;
};

TEST_F(PanelsInDesigner, EachPanelIsCreatedOnceAndGoesWithTheWindow)
{
    w->mnuViewCellPropsClick();
    w->mnuViewSheetPropsClick();
    w->mnuViewBookPropsClick();
    ASSERT_NE(frmCellProperties, nullptr);
    ASSERT_NE(frmSheetProperties, nullptr);
    ASSERT_NE(frmBookProperties, nullptr);
    EXPECT_EQ(w->dpCellProps->widget(), frmCellProperties);
    EXPECT_EQ(frmSheetProperties->SpreadSheet, w->SpreadSheet);
    // Hiding and showing the sheet dock again must reuse the panel built on first show, so the
    // pointer is compared with the one kept before.
    TfrmBaseProperties *first = frmSheetProperties;
    w->TogglePanel(w->dpSheetProps);
    w->TogglePanel(w->dpSheetProps);
    EXPECT_EQ(frmSheetProperties, first);

    // Destroying the window must set all three global panel references back to null.
    w.reset();
    EXPECT_EQ(frmCellProperties, nullptr);
    EXPECT_EQ(frmSheetProperties, nullptr);
    EXPECT_EQ(frmBookProperties, nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PanelsInDesigner, CommittedRowReachesEveryCellOfTheSelection)
{
    w->SpreadSheet->setActiveCell(1, 1);
    w->SpreadSheet->setActiveCell(3, 3, true);   // B2:D4, active cell B2
    cell(1, 1)->SetUserTag("активная");
    w->mnuViewCellPropsClick();
    w->ApplicationEventsIdle();   // follows the active cell: the panel reads B2
    w->ApplicationEventsIdle();   // the next idle moment leaves the block addressed
    TfrmCellProperties *panel = frmCellProperties;
    ASSERT_NE(panel, nullptr);
    PropertyInspector *grid = panel->InspectorGrid;
    EXPECT_EQ(grid->displayText(grid->row(u"irowUserTag")), "активная");

    // Two rows are committed: the user tag is checked through the object model and the edit
    // maximum length through the grid's members.
    grid->postValue(grid->row(u"irowUserTag"), QString("общая"));
    grid->postValue(grid->row(u"irowEditMaxLen"), 6);
    for (int c = 1; c <= 3; ++c) {
        for (int r = 1; r <= 3; ++r) {
            EXPECT_EQ(cell(c, r)->GetUserTag(), "общая") << c << "," << r;
            // The grid members count from one, so Col c + 1 and Row r + 1 address the same cell as
            // cell(c, r); with block mode off the read returns that single cell's value.
            w->SpreadSheet->setProperty(m::Col, c + 1);
            w->SpreadSheet->setProperty(m::Row, r + 1);
            w->SpreadSheet->setProperty(m::BlockMode, false);
            EXPECT_EQ(w->SpreadSheet->getProperty(m::EditMaxLength).toInt(), 6) << c << "," << r;
        }
    }
    // cell(4, 1) is E2, just right of the B2:D4 block, so the commit must not reach it.
    EXPECT_EQ(cell(4, 1)->GetUserTag(), "");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PanelsInDesigner, TheCategoryFollowsTheActiveCell)
{
    ss::ISheetPtr sheet = ss::GetActiveSheet(*w->SpreadSheet);
    // cell(2, 2) is C3 with a date type and cell(4, 2) is E3 with a number type; moving the active
    // cell between them must change the second visible category.
    sheet->GetCell(2, 2)->GetFormat()->SetCellType(ss::CellType::Date);
    sheet->GetCell(4, 2)->GetFormat()->SetCellType(ss::CellType::Number);
    w->mnuViewCellPropsClick();
    w->SpreadSheet->setActiveCell(2, 2);
    w->ApplicationEventsIdle();
    EXPECT_EQ(visibleCategories(frmCellProperties), (QStringList{"Общие", "Дата"}));
    w->SpreadSheet->setActiveCell(4, 2);
    w->ApplicationEventsIdle();
    EXPECT_EQ(visibleCategories(frmCellProperties), (QStringList{"Общие", "Числовое значение"}));
}

TEST_F(PanelsInDesigner, SheetPanelFollowsTheActiveSheet)
{
    w->SpreadSheet->setProperty(m::SheetCount, 2);
    w->SpreadSheet->setProperty(m::AddressedSheet, 2);
    w->SpreadSheet->setProperty(m::SheetName, "Второй");
    w->mnuViewSheetPropsClick();
    PropertyInspector *grid = frmSheetProperties->InspectorGrid;
    // The panel still shows the first sheet, which is the active one, so the name given to the
    // addressed second sheet must not appear yet.
    EXPECT_NE(grid->displayText(grid->row(u"irowName")), "Второй");
    // The active sheet index counts from zero, so 1 is the second sheet; RefreshSheetState then
    // makes the panel read it.
    ss::SetActiveSheetIndex(*w->SpreadSheet, 1);
    QCoreApplication::processEvents();
    w->RefreshSheetState();
    EXPECT_EQ(grid->displayText(grid->row(u"irowName")), "Второй");
    // A change in the panel reaches the sheet shown.
    grid->postValue(grid->row(u"irowName"), QString("Итоги"));
    EXPECT_EQ(ss::GetActiveSheet(*w->SpreadSheet)->GetName(), "Итоги");
}

} // namespace
