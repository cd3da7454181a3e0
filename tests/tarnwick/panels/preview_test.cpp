// The designer's print preview and its print settings panel, on the real
// grid: opening, paging, the view boxes, the settings panel coming and
// going, printing through the dialog without touching the sheet's printing
// mode, and the panel's rows with their conversions.

#include "grid/core/grid_control.h"
#include "grid/core/member_ids.h"
#include "grid/print/pagination.h"
#include "objectmodel/ssApplication.h"
#include "objectmodel/ssComponents.h"
#include "tarnwick/panels/sdPreview.h"
#include "tarnwick/panels/sdPrintProps.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace tarnwick;
using grid::widget::TGridPreview;
using grid::Variant;
using testing::HasSubstr;
namespace m = grid::member;

// Each test owns a grid sheet and, once open() is called, a preview window on it; error boxes go
// into errors and the Russian locale is the default, so decimals and captions read as the
// expectations spell them.
class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ss::ErrorBoxHandler() = [this](QWidget *, const QString &text) { errors << text; };
    }
    void TearDown() override
    {
        // The preview is destroyed here while the handler still collects, so errors raised during
        // its destruction are still recorded.
        preview.reset();
        ss::ErrorBoxHandler() = nullptr;
        QLocale::setDefault(QLocale::c());
    }

    // Thin wrappers over the grid's member interface; reads and writes go to whatever the
    // addressing members currently select.
    void set(grid::MemberId id, const Variant &v) { sheet.setProperty(id, v); }
    Variant get(grid::MemberId id) { return sheet.getProperty(id); }

    // Rows 1..rows of column A hold a text; a page break before every
    // `breakEvery` rows gives that many rows a page.
    void fill(int rows, int breakEvery = 0)
    {
        set(m::AddressedSheet, 1);
        for (int r = 1; r <= rows; ++r) {
            set(m::Col, 1);
            set(m::Row, r);
            set(m::Text, "Строка " + std::to_string(r));
        }
        // For rows = 50 and breakEvery = 10, breaks go before rows 11, 21, 31 and 41, giving the
        // five pages most tests expect.
        if (breakEvery > 0)
            for (int r = breakEvery + 1; r <= rows; r += breakEvery) {
                set(m::Col, -1);
                set(m::Row, r);
                set(m::RowPageBreak, true);
            }
    }

    // Opens the preview without a modal loop, as the user first sees it.
    TfrmPreview &open()
    {
        // A new preview replaces and destroys any earlier one.
        preview = std::make_unique<TfrmPreview>();
        preview->SpreadSheet = &sheet;
        preview->resize(900, 700);
        preview->show();
        // Events are processed once so the show completes before the caller reads any state.
        QApplication::processEvents();
        return *preview;
    }

    int zoomMode() { return int(preview->PreviewControl->getProperty(TGridPreview::ZoomMode).toInt()); }
    int pageShown() { return int(preview->PreviewControl->getProperty(TGridPreview::PageShown).toInt()); }

    // Commits a value into a row of the settings panel, as the inspector
    // does when the user leaves the row.
    void commit(const char *rowName, const QVariant &value)
    {
        // The panel is fetched from the preview on each call, so the preview must already have
        // created it.
        TfrmPrintProperties *panel = preview->PrintProperties();
        panel->InspectorGrid->postValue(panel->InspectorGrid->row(QString::fromUtf8(rowName)), value);
    }
    InspectorRow *row(const char *rowName)
    {
        return preview->PrintProperties()->InspectorGrid->row(QString::fromUtf8(rowName));
    }
    TfrmPrintProperties &openPanel()
    {
        if (!preview)
            open();
        // setChecked on the action does not trigger it, so the click handler is called directly,
        // as a click on the checked button would.
        preview->PrintPropertiesBtn->setChecked(true);
        preview->PrintPropertiesBtnClick();
        QApplication::processEvents();
        return *preview->PrintProperties();
    }

    ss::TSpreadSheet sheet;
    std::unique_ptr<TfrmPreview> preview;
    QStringList errors;
};

// ---------------------------------------------------------------------------
// opening and paging

TEST_F(Preview, OpensOnTheFirstPageInWholePageMode)
{
    fill(50, 10);
    TfrmPreview &p = open();
    // CurrentPage counts from zero, while the preview's PageShown, the page box and its suffix
    // count from one.
    EXPECT_EQ(p.PageCount(), 5);
    EXPECT_EQ(p.CurrentPage, 0);
    EXPECT_EQ(pageShown(), 1);
    EXPECT_EQ(p.edCurrentPage->value(), 1);
    EXPECT_EQ(p.edCurrentPage->suffix(), " из 5");
    EXPECT_EQ(p.edCurrentPage->maximum(), 5);
    EXPECT_EQ(p.edCurrentPage->text(), "1 из 5");
    EXPECT_EQ(zoomMode(), TGridPreview::WholePage);
    EXPECT_EQ(p.cbViewMode->currentText(), "Страница целиком");
    EXPECT_EQ(p.cbViewPercent->currentText(), "");
    EXPECT_EQ(p.cbMultiPageView->currentText(), "Одна");
    EXPECT_EQ(p.windowTitle(), "Просмотр перед печатью");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Preview, PagingStaysInsideThePrintout)
{
    fill(50, 10);
    TfrmPreview &p = open();
    // Steps run in order, and each starts from the page the previous one left; for example,
    // SetCurrentPage(5) after the last page asks for index 5, past the last index 4, so page 5
    // stays shown.
    struct Step {
        const char *name;
        std::function<void()> act;
        int page;   // 1-based, as the box and the preview show it
    } steps[] = {
        {"previous on the first page", [&] { p.PriorPageBtn->trigger(); }, 1},
        {"next", [&] { p.NextPageBtn->trigger(); }, 2},
        {"last", [&] { p.LastPageBtn->trigger(); }, 5},
        {"next on the last page", [&] { p.NextPageBtn->trigger(); }, 5},
        {"index past the end", [&] { p.SetCurrentPage(5); }, 5},
        {"negative index", [&] { p.SetCurrentPage(-1); }, 5},
        {"first", [&] { p.FirstPageBtn->trigger(); }, 1},
        {"typed into the page box", [&] { p.edCurrentPage->setValue(3); }, 3},
        {"typed past the end is held at the end", [&] { p.edCurrentPage->setValue(9); }, 5},
        {"previous", [&] { p.PriorPageBtn->trigger(); }, 4},
    };
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(p.CurrentPage, s.page - 1) << s.name;
        EXPECT_EQ(pageShown(), s.page) << s.name;
        EXPECT_EQ(p.edCurrentPage->value(), s.page) << s.name;
    }
}

// With nothing filled, the printout has no pages: the paging buttons and SetCurrentPage(0) leave
// the index at -1, the box reads zero of zero, and no error is raised.
TEST_F(Preview, APrintoutOfNoPagesChoosesNoPage)
{
    TfrmPreview &p = open();
    EXPECT_EQ(p.PageCount(), 0);
    for (QAction *a : {p.FirstPageBtn, p.NextPageBtn, p.LastPageBtn, p.PriorPageBtn})
        a->trigger();
    p.SetCurrentPage(0);
    EXPECT_EQ(p.CurrentPage, -1);
    EXPECT_EQ(p.edCurrentPage->text(), "0 из 0");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Preview, ShowingAgainKeepsPageAndZoom)
{
    fill(50, 10);
    TfrmPreview &p = open();
    // Index 2 is the third page; both it and the 150 percent zoom must survive minimizing, hiding
    // and showing again.
    p.SetCurrentPage(2);
    p.cbViewPercent->setEditText("150");
    QTest::keyClick(p.cbViewPercent->lineEdit(), Qt::Key_Return);
    p.showMinimized();
    QApplication::processEvents();
    p.hide();
    p.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(p.CurrentPage, 2);
    EXPECT_EQ(pageShown(), 3);
    EXPECT_EQ(zoomMode(), TGridPreview::Percentage);
    EXPECT_EQ(p.PreviewControl->zoomPercent(), 150);
}

// ---------------------------------------------------------------------------
// the view boxes

TEST_F(Preview, ViewModeItemsWriteTheirZoomModeAndEmptyThePercentage)
{
    fill(50, 10);
    TfrmPreview &p = open();
    const struct {
        const char *item;
        int mode;
    } cases[] = {
        {"Нормальный размер", TGridPreview::NormalSize},   {"По ширине странице", TGridPreview::PageWidth},
        {"По высоте страницы", TGridPreview::PageHeight},  {"Несколько страниц", TGridPreview::MultiplePages},
        {"Страница целиком", TGridPreview::WholePage},
    };
    // Each case first types 75 % so that choosing the item is seen to empty the percentage box.
    for (const auto &c : cases) {
        p.cbViewPercent->setEditText("75 %");
        p.cbViewMode->setCurrentIndex(p.cbViewMode->findText(c.item));
        EXPECT_EQ(zoomMode(), c.mode) << c.item;
        EXPECT_EQ(p.cbViewPercent->currentText(), "") << c.item;
    }
}

TEST_F(Preview, ATypedPercentageZoomsAndLeavesNoViewModeChosen)
{
    fill(50, 10);
    TfrmPreview &p = open();
    const struct {
        const char *text;
        int percent;
    } cases[] = {{"120", 120}, {"150 %", 150}, {" 80% ", 80}};
    // Each case starts from a chosen view mode; the typed text, with spaces and a percent sign
    // allowed, must set Percentage mode, clear the view-mode choice to -1 and stay as typed.
    for (const auto &c : cases) {
        p.cbViewMode->setCurrentIndex(3);   // page height
        p.cbViewPercent->setEditText(c.text);
        QTest::keyClick(p.cbViewPercent->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(zoomMode(), TGridPreview::Percentage) << c.text;
        EXPECT_EQ(p.PreviewControl->zoomPercent(), c.percent) << c.text;
        EXPECT_EQ(p.cbViewMode->currentIndex(), -1) << c.text;
        EXPECT_EQ(p.cbViewPercent->currentText(), c.text) << c.text;   // not emptied by the view-mode box
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

    // Picked from the list.
    p.cbViewMode->setCurrentIndex(0);
    p.cbViewPercent->setCurrentIndex(p.cbViewPercent->findText("50 %"));
    // setCurrentIndex does not emit activated, so the signal is sent by hand, as a pick from the
    // list would send it.
    emit p.cbViewPercent->activated(p.cbViewPercent->currentIndex());
    EXPECT_EQ(zoomMode(), TGridPreview::Percentage);
    EXPECT_EQ(p.PreviewControl->zoomPercent(), 50);

    // Not a whole number: the error is shown, nothing changes.
    p.cbViewMode->setCurrentIndex(1);
    // Words, an empty box and a decimal with a comma must each be refused with exactly one error.
    for (const char *bad : {"много", "", "12,5 %"}) {
        errors.clear();
        p.cbViewPercent->setEditText(bad);
        QTest::keyClick(p.cbViewPercent->lineEdit(), Qt::Key_Return);
        ASSERT_EQ(errors.size(), 1) << bad;
        EXPECT_THAT(errors[0].toStdString(), HasSubstr("не является правильным целым числом")) << bad;
        EXPECT_EQ(zoomMode(), TGridPreview::NormalSize) << bad;
        EXPECT_EQ(p.cbViewMode->currentIndex(), 1) << bad;
    }
    EXPECT_TRUE(p.isVisible());   // Enter did not close the window
}

TEST_F(Preview, SeveralPagesWritesModeFiveWithPagesAcrossAndDown)
{
    fill(50, 10);
    TfrmPreview &p = open();
    const struct {
        const char *item;
        int across, down;
    } cases[] = {{"2x1", 2, 1}, {"3x3", 3, 3}, {"2x2", 2, 2}, {"Одна", 1, 1}};
    for (const auto &c : cases) {
        // Each case first resets the view mode and types a percentage, so picking a page layout is
        // seen to switch both.
        p.cbViewMode->setCurrentIndex(0);
        p.cbViewPercent->setEditText("75 %");
        p.cbMultiPageView->setCurrentIndex(p.cbMultiPageView->findText(c.item));
        // activated is emitted by hand because setCurrentIndex alone does not emit it.
        emit p.cbMultiPageView->activated(p.cbMultiPageView->currentIndex());
        EXPECT_EQ(zoomMode(), TGridPreview::MultiplePages) << c.item;
        EXPECT_EQ(p.PreviewControl->getProperty(TGridPreview::PagesAcross).toInt(), c.across) << c.item;
        EXPECT_EQ(p.PreviewControl->getProperty(TGridPreview::PagesDown).toInt(), c.down) << c.item;
        EXPECT_EQ(p.cbViewMode->currentText(), "Несколько страниц") << c.item;
        EXPECT_EQ(p.cbViewPercent->currentText(), "") << c.item;
    }
}

// ---------------------------------------------------------------------------
// keys, the settings panel

TEST_F(Preview, KeysOfTheBar)
{
    fill(50, 10);
    TfrmPreview &p = open();
    EXPECT_EQ(p.PrintPropertiesBtn->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(p.PrintBtn->shortcut(), QKeySequence(Qt::Key_F3));
    p.activateWindow();
    QApplication::setActiveWindow(&p);
    p.PreviewControl->setFocus();

    // The first F2 creates the panel, sets the global reference, docks it visible and fills its
    // rows, so the top margin already reads 2,00.
    QTest::keyClick(p.PreviewControl, Qt::Key_F2);
    TfrmPrintProperties *panel = p.PrintProperties();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(frmPrintProperties, panel);
    EXPECT_TRUE(p.dpPrintProperties->isVisible());
    EXPECT_EQ(p.dpPrintProperties->widget(), panel);
    EXPECT_EQ(row("irowMarginTop")->value(), "2,00");   // filled when created

    // Later F2 presses only hide and show the dock; the same panel object is kept.
    QTest::keyClick(p.PreviewControl, Qt::Key_F2);
    EXPECT_FALSE(p.dpPrintProperties->isVisible());
    EXPECT_EQ(p.PrintProperties(), panel);   // hidden, kept
    QTest::keyClick(p.PreviewControl, Qt::Key_F2);
    EXPECT_TRUE(p.dpPrintProperties->isVisible());
    EXPECT_EQ(p.PrintProperties(), panel);   // not created again

    // Closed by its caption button: the bar button follows at the next idle.
    p.dpPrintProperties->close();
    // Closing the dock leaves the button checked until ApplicationEventsIdle brings it in line.
    EXPECT_TRUE(p.PrintPropertiesBtn->isChecked());
    p.ApplicationEventsIdle();
    EXPECT_FALSE(p.PrintPropertiesBtn->isChecked());

    // Escape closes the window, also from the page box.
    p.edCurrentPage->setFocus();
    QTest::keyClick(p.edCurrentPage, Qt::Key_Escape);
    EXPECT_FALSE(p.isVisible());

    // The panel goes with its window and clears the reference.
    QPointer<TfrmPrintProperties> alive(panel);
    preview.reset();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(frmPrintProperties, nullptr);
}

TEST_F(Preview, ShowPrintPreviewRunsModallyOnTheActiveSheetAndFreesTheWindow)
{
    fill(50, 10);
    set(m::SheetCount, 2);
    set(m::AddressedSheet, 2);   // the grid addresses another sheet than the one shown
    // Collected from inside the modal loop: whether the callback found the preview, its page
    // count, whether the panel was shown, and a guard on the window.
    struct Seen {
        bool ran = false;
        int pages = -1;
        bool panelShown = false;
        QPointer<QWidget> window;
    } seen;
    // The check runs once without and once with the settings panel requested.
    for (bool withPanel : {false, true}) {
        seen = {};
        // A zero-delay timer fires inside the event loop that ShowPrintPreview runs; it reads the
        // modal preview and closes it, which ends that loop.
        QTimer::singleShot(0, [&] {
            auto *p = qobject_cast<TfrmPreview *>(QApplication::activeModalWidget());
            if (!p)
                return;
            seen.ran = true;
            seen.pages = p->PageCount();
            seen.panelShown = p->PrintProperties() && p->dpPrintProperties->isVisible();
            seen.window = p;
            p->CloseBtn->trigger();
        });
        ShowPrintPreview(&sheet, withPanel);
        EXPECT_TRUE(seen.ran) << withPanel;
        // Five pages means the active first sheet was previewed, not the second sheet the grid
        // addresses.
        EXPECT_EQ(seen.pages, 5) << withPanel;
        EXPECT_EQ(seen.panelShown, withPanel);
        EXPECT_TRUE(seen.window.isNull()) << withPanel;   // freed
        EXPECT_EQ(frmPrintProperties, nullptr);
    }
}

// ---------------------------------------------------------------------------
// printing

TEST_F(Preview, PrintAsksForTheDialogAndLeavesThePrintingModeAsItWas)
{
    fill(50, 10);
    TfrmPreview &p = open();
    struct Call {
        int64_t argument = -1;
        int64_t modeDuringPrint = -1;
    } call;
    // The grid's Print handler is replaced so that it records its first argument and the sheet's
    // PrintType setting at the moment of printing, then reports success.
    sheet.engine().setHandler(m::Print, [&](grid::GridControl &g, grid::DispatchCall::Kind, std::span<Variant> args) {
        call.argument = args.empty() ? -1 : args[0].toInt();
        call.modeDuringPrint = g.workbook().sheetSetting(g.addressedSheet(), m::PrintType).toInt();
        return Variant(true);
    });
    // How each stored printing mode prints from the preview: the dialog is
    // asked for, and a sheet set to print at once reads "as the call says"
    // for this printout only.
    const struct {
        int stored, during;
    } cases[] = {{0, 0}, {1, 0}, {2, 2}};
    // Stored mode 1 is printed with mode 0 during the call, while the other modes stay unchanged;
    // after each print the stored mode, the modified flag and the undo count must be as they were
    // before.
    for (const auto &c : cases) {
        set(m::PrintType, c.stored);
        // The modified flag is cleared and the undo count is taken, so a print that left a trace
        // on the sheet would show up.
        ss::SetModified(sheet, false);
        const size_t steps = sheet.workbook().undoCount();
        call = {};
        p.PrintBtn->trigger();
        // Every print from the preview passes 1 as the first argument, asking for the dialog.
        EXPECT_EQ(call.argument, 1) << c.stored;
        EXPECT_EQ(call.modeDuringPrint, c.during) << c.stored;
        EXPECT_EQ(get(m::PrintType).toInt(), c.stored) << c.stored;
        EXPECT_FALSE(ss::GetModified(sheet)) << c.stored;
        EXPECT_EQ(sheet.workbook().undoCount(), steps) << c.stored;   // printing is no step
    }
    // A failing printout still puts the mode back.
    set(m::PrintType, 1);
    // A handler that throws stands for a failed printout: one error must be shown and the stored
    // mode 1 must be restored.
    sheet.engine().setHandler(m::Print, [](grid::GridControl &, grid::DispatchCall::Kind, std::span<Variant>) -> Variant {
        throw grid::DispatchError("принтер недоступен");
    });
    p.PrintBtn->trigger();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(get(m::PrintType).toInt(), 1);
}

// ---------------------------------------------------------------------------
// the print settings panel

TEST_F(Preview, PanelShowsTheGridsPrintSettings)
{
    // Settings are written before the panel exists, so the expectations check what the panel reads
    // when it is created; rows not set here show the grid's defaults, such as no border, colour
    // printing and a 2,00 left margin.
    fill(50, 10);
    set(m::PrintGrid, true);
    set(m::PrintRowHeaders, true);
    set(m::PrintHeader, "&LОтчёт&RСтр. &P");
    set(m::PrintOrientation, 2);
    set(m::PrintPageOrder, 1);
    set(m::PrintScaleMode, 3);
    set(m::PrintPagesWide, 2);
    set(m::PrintPagesTall, 3);
    set(m::PrintCenterVert, true);
    openPanel();
    const struct {
        const char *row;
        QVariant value;
    } cases[] = {
        {"irowPrintGrid", true},
        {"irowPrintBorder", false},
        {"irowRowHeaders", true},
        {"irowColumnHeaders", false},
        {"irowHeaderText", "&LОтчёт&RСтр. &P"},
        {"irowFooterText", ""},
        {"irowOrientation", "Альбомная"},
        {"irowPageOrder", "Вниз и вправо"},
        {"irowScaleMode", "Подобрать"},
        {"irowPagesWide", 2},
        {"irowPagesTall", 3},
        {"irowVertCenter", true},
        {"irowHorizCenter", false},
        {"irowColorPrint", true},
        {"irowPrintShadow", false},
        {"irowMarginLeft", "2,00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(row(c.row)->value(), c.value) << c.row;
}

// Scale is shown as a percentage rounded half to even, so 0.125 gives 12 and 0.375 gives 38;
// margins use 1440 grid units per 2.54 cm with two decimals and a comma, so 1000 gives 1,76389,
// shown as 1,76.
TEST_F(Preview, ScaleAndMarginConversions)
{
    fill(50, 10);
    openPanel();
    TfrmPrintProperties *panel = preview->PrintProperties();
    // Grid -> row.
    const struct {
        grid::MemberId member;
        Variant grid;
        const char *row;
        QVariant shown;
    } shown[] = {
        {m::PrintScale, 0.75, "irowPrintScale", 75},
        {m::PrintScale, 1.0, "irowPrintScale", 100},
        {m::PrintScale, 0.125, "irowPrintScale", 12},   // a half goes to the even neighbour
        {m::PrintScale, 0.375, "irowPrintScale", 38},
        {m::PrintMarginTop, 1440, "irowMarginTop", "2,54"},
        {m::PrintMarginTop, 567, "irowMarginTop", "1,00"},
        {m::PrintMarginTop, 1000, "irowMarginTop", "1,76"},
        {m::PrintMarginBottom, 0, "irowMarginBottom", "0,00"},
    };
    for (const auto &c : shown) {
        set(c.member, c.grid);
        // UpdateProperties rereads the rows after each write to the grid.
        panel->UpdateProperties();
        EXPECT_EQ(row(c.row)->value(), c.shown) << c.row << " " << c.grid.toDouble();
    }
    // Row -> grid.
    const struct {
        const char *row;
        QVariant typed;
        grid::MemberId member;
        Variant written;
    } written[] = {
        {"irowPrintScale", 150, m::PrintScale, 1.5},
        {"irowPrintScale", "80", m::PrintScale, 0.8},
        {"irowMarginTop", "2", m::PrintMarginTop, 1134},
        {"irowMarginTop", "1,76", m::PrintMarginTop, 998},   // 997.795... rounds up
        {"irowMarginLeft", "1.5", m::PrintMarginLeft, 850},   // either decimal mark
        {"irowMarginRight", " 0 ", m::PrintMarginRight, 0},
        {"irowPagesWide", 4, m::PrintPagesWide, 4},
    };
    for (const auto &c : written) {
        commit(c.row, c.typed);
        EXPECT_EQ(get(c.member), c.written) << c.row << " " << c.typed.toString().toStdString();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

    // Text that is no number: an error, the grid and the row keep their value.
    for (const char *row : {"irowMarginTop", "irowPrintScale"}) {
        errors.clear();
        const grid::MemberId member = this->row(row)->spec().member;
        const Variant before = get(member);
        const QString shownBefore = this->row(row)->value().toString();
        commit(row, "два");
        EXPECT_EQ(errors.size(), 1) << row;
        EXPECT_EQ(get(member), before) << row;
        EXPECT_EQ(this->row(row)->value().toString(), shownBefore) << row;
    }
}

// Before the change the last page is shown; the landscape commit must write the new page count
// into the box suffix, its maximum and the preview control.
TEST_F(Preview, EveryChangeRedrawsThePreviewWithItsPageCount)
{
    // 200 rows in one column: fewer rows fit a landscape page.
    fill(200);
    TfrmPreview &p = open();
    openPanel();
    const int portrait = p.PageCount();
    p.LastPageBtn->trigger();
    commit("irowOrientation", "Альбомная");
    EXPECT_EQ(get(m::PrintOrientation).toInt(), 2);
    const int landscape = p.PageCount();
    EXPECT_GT(landscape, portrait);
    EXPECT_EQ(p.edCurrentPage->suffix(), " из " + QString::number(landscape));
    EXPECT_EQ(p.edCurrentPage->maximum(), landscape);
    EXPECT_EQ(p.PreviewControl->pageCount(), landscape);

    // Fewer pages than the page shown: the last page is shown.
    commit("irowScaleMode", "Подобрать");   // one page wide, one tall
    // The fit gives one page, so the shown index drops from the old last page to 0.
    EXPECT_EQ(p.PageCount(), 1);
    EXPECT_EQ(p.CurrentPage, 0);
    EXPECT_EQ(p.edCurrentPage->text(), "1 из 1");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(Preview, TypedPageOrderThatIsNoItemIsRefusedByTheGrid)
{
    fill(50, 10);
    set(m::PrintPageOrder, 1);
    openPanel();
    commit("irowPageOrder", "вправо И вниз");   // an item in other letter case
    EXPECT_EQ(get(m::PrintPageOrder).toInt(), 2);
    // Mixed-case text matches an item and writes 2; "Змейкой" matches none, so the grid refuses
    // the value with a message containing -1, and both the grid and the row keep the earlier item.
    commit("irowPageOrder", "Змейкой");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_THAT(errors[0].toStdString(), HasSubstr("-1"));
    EXPECT_EQ(get(m::PrintPageOrder).toInt(), 2);
    EXPECT_EQ(row("irowPageOrder")->value(), "Вправо и вниз");
}

TEST_F(Preview, EllipsisButtonsListTheHeaderAndFooterSequences)
{
    fill(50, 10);
    set(m::PrintHeader, "&CИтоги");
    set(m::PrintFooter, "&RСтр. &P из &N");
    openPanel();
    // The help text is a heading followed by one line per kHeaderSequences entry, in the form &X —
    // meaning.
    const QString text = TfrmPrintProperties::HeaderFooterHelpText();
    const QStringList lines = text.split('\n');
    ASSERT_EQ(lines.size(), qsizetype(std::size(grid::print::kHeaderSequences)) + 1);
    EXPECT_EQ(lines[0], "Управляющие символы колонтитулов:");
    for (const grid::print::HeaderSequence &s : grid::print::kHeaderSequences)
        EXPECT_TRUE(lines.contains(QStringLiteral("&") + QChar(s.ch) + QStringLiteral(" — ") +
                                   QString::fromUtf8(s.meaning)))
            << s.ch;
    EXPECT_TRUE(text.contains("&P — номер страницы"));

    for (const char *r : {"irowHeaderText", "irowFooterText"}) {
        QString shownText;
        // A zero-delay timer runs inside the modal message box that the button opens, records its
        // text and accepts it, so pressButton returns.
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shownText = box->text();
                box->accept();
            }
        });
        preview->PrintProperties()->InspectorGrid->pressButton(row(r), 0);
        EXPECT_EQ(shownText, text) << r;
    }
    // Showing the help must leave both texts unchanged, in the grid and in the row.
    EXPECT_EQ(get(m::PrintHeader).toString(), "&CИтоги");
    EXPECT_EQ(get(m::PrintFooter).toString(), "&RСтр. &P из &N");
    EXPECT_EQ(row("irowHeaderText")->value(), "&CИтоги");
}

} // namespace
