// The cell content bar (text and formula modes, the edited state, references
// by clicking cells) and the status bar, driven by keys and clicks.

#include "grid/core/member_ids.h"
#include "grid/core/workbook.h"
#include "window_fixture.h"

#include <QActionGroup>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

namespace tarnwick_test {
namespace {

using namespace tarnwick;

class Content : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        w = makeWindow();
        QApplication::setActiveWindow(w.get());
        QCoreApplication::processEvents();
        sheet = ss::GetActiveSheet(*w->SpreadSheet);
        memo = w->mmCellContent;
    }
    // A left click on a cell (0-based), then the idle cycle.
    void click(int c, int r)
    {
        const QRect rect = w->SpreadSheet->gridGeometry().cellRect(c, r);
        QTest::mouseClick(w->SpreadSheet->viewport(), Qt::LeftButton, {}, rect.center());
        w->ApplicationEventsIdle();
    }
    // Types a text into the memo, key by key (any letters).
    void type(const QString &text)
    {
        memo->setFocus();
        for (QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(memo, &press);
            QApplication::sendEvent(memo, &release);
        }
    }
    void key(int k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(memo, Qt::Key(k), mods); }
    QString value(int c, int r) { return QString::fromStdString(sheet->GetCell(c, r)->GetValue().toString()); }
    QString formula(int c, int r) { return QString::fromStdString(sheet->GetCell(c, r)->GetFormula()); }
    bool editing() const
    {
        return w->ContentEdited && w->Item("SaveFormulaTextBtn")->isEnabled()
               && w->Item("CancelFormulaTextBtn")->isEnabled();
    }
    void formulaMode() { w->Item("ShowCellFormulaBtn")->trigger(); }

    std::unique_ptr<TestWindow> w;
    ss::ISheetPtr sheet;
    QPlainTextEdit *memo = nullptr;
};

TEST_F(Content, BarAndItems)
{
    EXPECT_EQ(w->dpCellContent->widget(), memo);
    EXPECT_EQ(memo->toolTip(), "Поле содержимого ячейки");
    EXPECT_EQ(w->Menu("CellContentPopup")->actions().value(0), w->Item("MakeCellContentFloatingBtn"));
    EXPECT_EQ(w->Item("ClearFormulaTextBtn")->toolTip(), "Очистить поле содержимого ячейки ");
    EXPECT_EQ(w->Item("ShowCellTextBtn")->toolTip(), "В поле содержимого ячейки \nотображать её текст.");
    EXPECT_EQ(w->Item("SaveFormulaTextBtn")->shortcut(), QKeySequence("F2"));
    EXPECT_TRUE(w->Item("ShowCellTextBtn")->isChecked());
    EXPECT_FALSE(w->Item("SaveFormulaTextBtn")->isEnabled());
    EXPECT_FALSE(w->Item("CancelFormulaTextBtn")->isEnabled());
    EXPECT_EQ(w->ContentModeGroup->actions().size(), 2);
    EXPECT_TRUE(w->Menu("mnuView")->actions().contains(w->mnuViewCellContent));

    // Ctrl+2 hides and shows the bar; the item's check follows the panel.
    EXPECT_TRUE(w->mnuViewCellContent->isChecked());
    QTest::keyClick(w->SpreadSheet, Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(w->dpCellContent->isHidden());
    EXPECT_FALSE(w->mnuViewCellContent->isChecked());
    w->dpCellContent->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->mnuViewCellContent->isChecked());

    w->Item("MakeCellContentFloatingBtn")->trigger();
    EXPECT_TRUE(w->dpCellContent->isFloating());
}

// Text mode: typing enters the edited state and keeps the typed text while
// the mouse moves the active cell; F2 writes it into the cell active then.
TEST_F(Content, TextGoesToTheCellActiveWhenSaved)
{
    sheet->GetCell(1, 1)->SetValue(grid::Variant(std::string("старое")));
    click(1, 1);
    EXPECT_EQ(memo->toPlainText(), "старое");
    EXPECT_FALSE(editing());

    type(" и новое");
    EXPECT_TRUE(editing());
    EXPECT_EQ(w->EditCol, 1);
    EXPECT_EQ(w->EditRow, 1);
    click(3, 2);
    EXPECT_EQ(memo->toPlainText(), "старое и новое");   // not reloaded
    key(Qt::Key_F2);
    EXPECT_EQ(value(3, 2), "старое и новое");
    EXPECT_EQ(value(1, 1), "старое");
    EXPECT_FALSE(editing());
    EXPECT_EQ(w->EditCol, -1);

    // A two-line text switches word wrap on; a one-line text leaves it.
    click(4, 4);
    type("первая");
    key(Qt::Key_Return);
    type("вторая");
    key(Qt::Key_F2);
    EXPECT_EQ(value(4, 4), "первая\nвторая");
    EXPECT_TRUE(sheet->GetCell(4, 4)->GetFormat()->GetWordWrap());
    // The row grows to show both lines.
    EXPECT_GT(w->SpreadSheet->workbook().rowHeight(0, 4), 1.5 * w->SpreadSheet->workbook().rowHeight(0, 3));
    click(5, 4);
    type("одна");
    key(Qt::Key_F2);
    EXPECT_FALSE(sheet->GetCell(5, 4)->GetFormat()->GetWordWrap());

    // Esc and the cancel button bring back the cell's content.
    type("лишнее");
    key(Qt::Key_Escape);
    EXPECT_EQ(memo->toPlainText(), "одна");
    EXPECT_FALSE(editing());
    EXPECT_TRUE(w->isVisible());   // Esc did not reach the window
    type("ещё");
    w->Item("CancelFormulaTextBtn")->trigger();
    EXPECT_EQ(memo->toPlainText(), "одна");
    EXPECT_FALSE(editing());

    // Clearing empties the memo and counts as an edit.
    w->Item("ClearFormulaTextBtn")->trigger();
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    EXPECT_TRUE(editing());
}

// Formula mode: "=", a click on the cell in the second column and fourth
// row, "+1", F2: the formula goes into the cell where typing began.
TEST_F(Content, FormulaBuiltByClicking)
{
    sheet->GetCell(1, 3)->SetValue(grid::Variant(std::string("5")));
    click(0, 0);
    formulaMode();
    type("=");
    click(1, 3);
    EXPECT_EQ(memo->toPlainText(), "=B4");
    EXPECT_TRUE(memo->hasFocus());
    type("*2+");
    click(1, 3);
    key(Qt::Key_F2);
    EXPECT_EQ(formula(0, 0), "=B4*2+B4");
    EXPECT_EQ(formula(1, 3), "");
    EXPECT_EQ(value(0, 0), "15");
    EXPECT_FALSE(editing());

    // A selected part of the text is replaced by the reference.
    click(2, 0);
    type("=A1+A1");
    memo->moveCursor(QTextCursor::End);
    memo->moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
    memo->moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
    click(1, 3);
    EXPECT_EQ(memo->toPlainText(), "=A1+B4");

    // A click without edits only moves: the memo shows that cell's formula.
    key(Qt::Key_Escape);
    click(0, 0);
    EXPECT_EQ(memo->toPlainText(), "=B4*2+B4");
    EXPECT_FALSE(editing());
    // A click in text mode inserts nothing.
    w->Item("ShowCellTextBtn")->trigger();
    type("x");
    click(1, 3);
    EXPECT_EQ(memo->toPlainText(), "15x");
}

// A formula that does not read is refused with the place of the fault; the
// cell keeps what it had and the memo its text and edited state.
TEST_F(Content, BadFormulaIsRefused)
{
    sheet->GetCell(0, 0)->SetFormula("=1+2");
    click(0, 0);
    formulaMode();
    memo->selectAll();
    type("=1+*2");
    key(Qt::Key_F2);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("позиция")) << errors[0].toStdString();
    EXPECT_EQ(formula(0, 0), "=1+2");
    EXPECT_EQ(memo->toPlainText(), "=1+*2");
    EXPECT_TRUE(editing());
    memo->selectAll();
    type("=1+3");
    key(Qt::Key_F2);
    EXPECT_EQ(formula(0, 0), "=1+3");
}

TEST_F(Content, StatusBar)
{
    sheet->GetCell(1, 3)->SetValue(grid::Variant(std::string("7")));
    sheet->GetCell(2, 3)->SetFormula("=B4+1");
    ss::SetModified(*w->SpreadSheet, false);
    struct Case {
        int col, row;
        bool modified;
        const char *position, *changed, *formula;
    };
    const Case cases[] = {
        {1, 3, false, "Столбец: 2  Строка: 4", "", ""},
        {2, 3, true, "Столбец: 3  Строка: 4", " Изменено", " Формула: =B4+1"},
        {0, 0, false, "Столбец: 1  Строка: 1", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        click(c.col, c.row);
        ss::SetModified(*w->SpreadSheet, c.modified);
        w->ApplicationEventsIdle();
        EXPECT_EQ(w->StatusPanels[0]->text(), QString::fromUtf8(c.position));
        EXPECT_EQ(w->StatusPanels[1]->text(), QString::fromUtf8(c.changed));
        EXPECT_EQ(w->StatusPanels[2]->text(), QString::fromUtf8(c.formula));
    }
}

} // namespace
} // namespace tarnwick_test
