/*
 * Each test gets a fresh TGridControl, created and shown in SetUp and destroyed in TearDown. The
 * helpers read the workbook's active sheet through s(). Keys and clicks go to whichever widget has
 * the focus, or to the grid when none has it, and pending events run after each one so the test
 * sees its effect.
 */
#pragma once
// A shown grid widget of a fixed size on the offscreen platform, with
// helpers to type keys and to read pixels of what it paints.

#include "grid/widget/TGridControl.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace grid::test {

class WidgetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid = std::make_unique<widget::TGridControl>();
        grid->resize(800, 600);
        grid->show();
        grid->activateWindow();
        grid->setFocus();
        // Delivers the queued show, activation and focus events before the test body runs.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Runs pending events after the grid is gone, so nothing queued during this test is left
        // for the next one.
        grid.reset();
        QApplication::processEvents();
    }

    Workbook &wb() { return grid->workbook(); }
    int s() const { return grid->workbook().activeSheet(); }
    const Sheet &sheet() { return wb().sheet(s()); }
    // x is the active column and y the active row, the same order that centre() and click() take.
    QPoint active() { return {sheet().activeCol(), sheet().activeRow()}; }

    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : grid.get();
        QTest::keyClick(target, Qt::Key(k), mods);
        QApplication::processEvents();
    }
    void type(const QString &text)
    {
        // Character by character: the first one may move the focus into an editor.
        for (QChar ch : text) {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : grid.get();
            QTest::keyClicks(target, QString(ch));
            QApplication::processEvents();
        }
    }
    // Centre of a cell in viewport pixels.
    QPoint centre(int c, int r) { return grid->gridGeometry().cellRect(c, r).center(); }
    void click(int c, int r, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseClick(grid->viewport(), b, mods, centre(c, r));
        QApplication::processEvents();
    }
    QImage render()
    {
        QImage img(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        // Pixels the renderer leaves untouched stay magenta, so a test can tell them from painted
        // ones.
        img.fill(Qt::magenta);
        QPainter p(&img);
        grid->renderViewport(p, img.rect());
        return img;
    }
    void lockAllBut(std::initializer_list<QPoint> unlocked)
    {
        // The whole sheet is locked first and the listed cells are unlocked afterwards, so the
        // unlock is the last write for those cells. For each point, x is the column and y the row.
        // Protection is switched on after both.
        wb().setCellSetting(s(), Rect::wholeSheet(), member::Locked, Variant(true));
        for (QPoint p : unlocked)
            wb().setCellSetting(s(), Rect::cell(p.x(), p.y()), member::Locked, Variant(false));
        wb().setSetting(member::Protect, Variant(true));
    }
    std::string text(int c, int r) { return wb().displayText(s(), c, r); }

    std::unique_ptr<widget::TGridControl> grid;
};

} // namespace grid::test
