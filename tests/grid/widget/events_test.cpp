// Events to the owner and the geometry members: clicks with 1-based cells
// and 0 for headers, right clicks, owner-drawn cells, sheet changes, hit
// test (238) and cell position (239) in twips, and the window handle.
#include "widget_fixture.h"

#include <QHelpEvent>
#include <QLabel>

#include <QSignalSpy>
#include <QTabBar>

using namespace grid;
using namespace grid::widget;
using namespace grid::test;

TEST_F(WidgetFixture, ClickAndRightClickReportOneBasedCellsAndHeaders)
{
    // Each spy records every emission with its arguments, indexed as [emission][argument].
    QSignalSpy clicks(grid.get(), &TGridControl::OnClick);
    QSignalSpy rights(grid.get(), &TGridControl::OnRightClick);
    click(2, 4);
    ASSERT_EQ(clicks.size(), 1);
    // The signal reports 1-based cells: the click on (2,4) arrives as column 3, row 5, while
    // active() stays 0-based.
    EXPECT_EQ(clicks[0][0].toInt(), 3);
    EXPECT_EQ(clicks[0][1].toInt(), 5);
    EXPECT_EQ(active(), QPoint(2, 4));

    const GridGeometry &g = grid->gridGeometry();
    // Column D's horizontal centre at half the header height falls on the column header.
    QPoint colHeader(g.cellRect(3, 0).center().x(), g.headerHeight() / 2);
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, colHeader);
    ASSERT_EQ(rights.size(), 1);
    EXPECT_EQ(rights[0][0].toInt(), 0);
    EXPECT_EQ(rights[0][1].toInt(), 4);
    EXPECT_EQ(rights[0][2].toInt(), 0) << "row 0: the column headers";
    // The last argument is the pointer's x in viewport pixels, the same as the click point.
    EXPECT_EQ(rights[0][3].toInt(), colHeader.x());
    EXPECT_EQ(active(), QPoint(2, 4)) << "a right click does not move the active cell";

    // This pixel lies in the corner where the headers meet, reported as column 0 and row 0.
    QPoint corner(2, 2);
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, corner);
    ASSERT_EQ(rights.size(), 2);
    EXPECT_EQ(rights[1][1].toInt(), 0);
    EXPECT_EQ(rights[1][2].toInt(), 0);
}

TEST_F(WidgetFixture, OwnerDrawnCellsAskTheOwnerWithATwipsRectangle)
{
    wb().setCellSetting(s(), Rect::cell(1, 1), member::CellType, Variant(celltype::OwnerDrawn));
    // The kind set here comes back as the handler's style argument.
    wb().setCellSetting(s(), Rect::cell(1, 1), member::OwnerDrawKind, Variant(1));
    struct Call {
        int col, row, l, t, r, b, style;
        bool painter;
    };
    std::vector<Call> calls;
    QObject::connect(grid.get(), &TGridControl::OnDrawItem,
                     [&](int c, int r, QPainter *dc, int l, int t, int ri, int bo, int st) {
                         // Each call is recorded so the test can check for exactly one call per
                         // render. The handler divides by 15 to turn the twips back into pixels
                         // before drawing.
                         calls.push_back({c, r, l, t, ri, bo, st, dc != nullptr});
                         // Draw the diagonal the way the designer does.
                         dc->drawLine(l / 15, t / 15, ri / 15, bo / 15);
                     });
    QImage img = render();
    ASSERT_EQ(calls.size(), 1u);
    const Call &c = calls[0];
    EXPECT_EQ(c.col, 2);
    EXPECT_EQ(c.row, 2);
    EXPECT_EQ(c.style, 1);
    EXPECT_TRUE(c.painter);
    QRect px = grid->gridGeometry().cellRect(1, 1);
    // Twips are pixels times 15, with right and bottom exclusive. A cell on pixels 100 to 163
    // reports left 1500 and right 2460.
    EXPECT_EQ(c.l, px.left() * 15);
    EXPECT_EQ(c.t, px.top() * 15);
    EXPECT_EQ(c.r, (px.right() + 1) * 15);
    EXPECT_EQ(c.b, (px.bottom() + 1) * 15);
}

TEST_F(WidgetFixture, SheetChangesAreReportedWithOldAndNew)
{
    wb().setSheetCount(3);
    QSignalSpy spy(grid.get(), &TGridControl::OnSheetChanged);
    // ActiveSheet is 1-based, so 3 is the last of three sheets, reported as old 1 and new 3.
    grid->dispatch().setProperty(member::ActiveSheet, Variant(3));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 1);
    EXPECT_EQ(spy[0][1].toInt(), 3);
    // Ctrl+PageUp steps to the previous sheet, from 3 to 2.
    key(Qt::Key_PageUp, Qt::ControlModifier);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[1][0].toInt(), 3);
    EXPECT_EQ(spy[1][1].toInt(), 2);
}

TEST_F(WidgetFixture, SelectionChangesOfTheDisplayedSheetAreSignalled)
{
    wb().setSheetCount(2);
    QSignalSpy spy(grid.get(), &TGridControl::selectionChanged);
    key(Qt::Key_Right);
    // Moving the active cell signals once, and extending the selection with Shift signals again.
    EXPECT_EQ(spy.size(), 1);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(spy.size(), 2);
    // This index is 0-based, so sheet 1 is the second sheet, not on screen, and no signal fires.
    wb().select(1, Rect{2, 2, 3, 3});   // a sheet not on screen
    EXPECT_EQ(spy.size(), 2);
    // A value write leaves the selection alone and sends nothing.
    wb().setValue(s(), 0, 0, CellValue::ofText("x"));
    EXPECT_EQ(spy.size(), 2);
    wb().setActiveSheet(1);   // another sheet shows its own selection
    EXPECT_EQ(spy.size(), 3);
    {
        Workbook::Batch batch(wb());   // a replaced workbook comes out of a batch
        wb().select(1, Rect::cell(5, 5));
    }
    // Leaving the batch signals once for the selection changed inside it.
    EXPECT_EQ(spy.size(), 4);
}

TEST_F(WidgetFixture, HitTestAndCellPositionSpeakTwips)
{
    const GridGeometry &g = grid->gridGeometry();
    QRect r = g.cellRect(2, 3);
    // The first two entries pass in the 1-based column and row. The call fills the last four with
    // left, top, width and height in twips.
    VariantList pos{Variant(3), Variant(4), Variant(0), Variant(0), Variant(0), Variant(0)};
    EXPECT_TRUE(grid->dispatch().invoke(member::CellPosition, pos).toBool());
    EXPECT_EQ(pos[2].toInt(), r.left() * 15);
    EXPECT_EQ(pos[3].toInt(), r.top() * 15);
    EXPECT_EQ(pos[4].toInt(), r.width() * 15);
    EXPECT_EQ(pos[5].toInt(), r.height() * 15);

    // 30 twips are 2 pixels, so this point lies just inside the cell's top-left corner and
    // resolves to column 3, row 4.
    VariantList hit{Variant(0), Variant(0), Variant(pos[2].toInt() + 30), Variant(pos[3].toInt() + 30)};
    EXPECT_TRUE(grid->dispatch().invoke(member::HitTest, hit).toBool());
    EXPECT_EQ(hit[0].toInt(), 3);
    EXPECT_EQ(hit[1].toInt(), 4);
    // x = 15 twips is 1 pixel, inside the row header. The call returns false and reports column 0,
    // but still reports row 4.
    VariantList header{Variant(0), Variant(0), Variant(15), Variant(pos[3].toInt() + 30)};
    EXPECT_FALSE(grid->dispatch().invoke(member::HitTest, header).toBool());
    EXPECT_EQ(header[0].toInt(), 0);
    EXPECT_EQ(header[1].toInt(), 4);
}

TEST_F(WidgetFixture, WindowHandleResolvesBackToTheGrid)
{
    int64_t h = grid->dispatch().getProperty(member::WindowHandle).toInt();
    // The handle is nonzero and maps back to this grid.
    EXPECT_NE(h, 0);
    EXPECT_EQ(TGridControl::fromWindowHandle(h), grid.get());
    // A second grid gets its own handle, and each handle resolves to its own grid.
    TGridControl other;
    EXPECT_NE(other.gridHandle(), h);
    EXPECT_EQ(TGridControl::fromWindowHandle(other.gridHandle()), &other);
    // Through dispatch this property can only be read: writing it throws.
    EXPECT_THROW(grid->dispatch().setProperty(member::WindowHandle, Variant(5)), DispatchError);
}

TEST_F(WidgetFixture, SheetTabsFollowTheTabSetting)
{
    auto *tabs = grid->findChild<QTabBar *>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->isHidden()) << "one sheet: tabs as needed stay hidden";
    wb().setSheetCount(2);
    EXPECT_FALSE(tabs->isHidden());
    EXPECT_EQ(tabs->count(), 2);
    // The tab index matches the 0-based activeSheet.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(wb().activeSheet(), 1);
    // Setting 2 hides the bar even with two sheets.
    wb().setSetting(member::SheetTabs, Variant(2));
    EXPECT_TRUE(tabs->isHidden());
}

TEST_F(WidgetFixture, TextTipsShowCutTextsAsConfigured)
{
    const QString longText = "Сумма налога, подлежащая уплате в бюджет";
    wb().setValue(s(), 1, 1, CellValue::ofText(longText.toStdString()));
    wb().setValue(s(), 1, 2, CellValue::ofText("ok"));
    // Sends the viewport a tool-tip help event at the cell's centre, the same event a resting
    // pointer produces.
    auto hover = [&](int c, int r) {
        QPoint pos = centre(c, r);
        QHelpEvent help(QEvent::ToolTip, pos, grid->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(grid->viewport(), &help);
    };
    // textTip() can be null, so both its presence and its visibility are checked.
    auto shown = [&] { return grid->textTip() && grid->textTip()->isVisible(); };

    hover(1, 1);
    EXPECT_FALSE(shown()) << "277 = 0 shows no tips";

    // Over the cell, in the appearance set through 302.
    wb().setSetting(member::TextTips, Variant(int64_t(2)));
    // The arguments are family, size, bold, italic, text colour and back colour. The size -12
    // comes out as 12 points, and the colours read as 0xRRGGBB: blue text on a red background.
    grid->dispatch().call(member::SetTextTip, {Variant("DejaVu Serif"), Variant(int64_t(-12)), Variant(true), Variant(true),
                                               Variant(int64_t(0x0000FF)), Variant(int64_t(0xFF0000))});
    hover(1, 1);
    ASSERT_TRUE(shown());
    QLabel *tip = grid->textTip();
    EXPECT_EQ(tip->text(), longText);
    EXPECT_EQ(tip->font().family(), "DejaVu Serif");
    EXPECT_EQ(tip->font().pointSize(), 12);
    EXPECT_TRUE(tip->font().bold() && tip->font().italic());
    EXPECT_EQ(tip->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(tip->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // In this mode the tip sits on the cell's top-left corner, in screen coordinates.
    EXPECT_EQ(tip->pos(), grid->viewport()->mapToGlobal(grid->gridGeometry().cellRect(1, 1).topLeft()));

    hover(1, 2);
    EXPECT_FALSE(shown()) << "a text that fits needs no tip";

    // Beside the pointer.
    wb().setSetting(member::TextTips, Variant(int64_t(1)));
    hover(1, 1);
    ASSERT_TRUE(shown());
    // In this mode the tip sits 12 pixels right of and 16 pixels below the pointer.
    EXPECT_EQ(tip->pos(), grid->viewport()->mapToGlobal(centre(1, 1)) + QPoint(12, 16));
    QTest::keyClick(grid.get(), Qt::Key_Shift);
    EXPECT_FALSE(shown()) << "a key hides it";

    // Modes 3 and 4 only while the grid has the focus.
    wb().setSetting(member::TextTips, Variant(int64_t(4)));
    // Without focus the tip stays hidden in this mode.
    grid->clearFocus();
    hover(1, 1);
    EXPECT_FALSE(shown());
}
