// The property inspector on its own: rows from a table, editors of every
// kind committing with the keys a user presses, the edited notification,
// the accessible tree and the row geometry.

#include "tarnwick/panels/PropertyInspector.h"
#include "tarnwick/panels/inspector_editors.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace tarnwick;

const char *const kItems[] = {"Нет", "Один", "Два"};
// Each set of buttons reports the clicks by position, so the picture row's buttons report 0 to 2
// and the single ellipsis button reports 0.
const RowButton kEllipsis[] = {RowButton::Ellipsis};
const RowButton kPicture[] = {RowButton::Open, RowButton::Save, RowButton::Clear};

// A parent entry nests a row under that category, so catCols puts the spin row at depth 2. catMore
// starts collapsed, maxLength caps the text row at 5 characters, the spin row runs from 1 to 500
// with PageUp moving 20, and acceptsText lets the second list take text that is not one of its
// items.
const RowSpec kRows[] = {
    {.name = "catMain", .caption = "Общие", .kind = EditorKind::Category},
    {.name = "irowText", .parent = "catMain", .caption = "Имя", .kind = EditorKind::Text, .maxLength = 5},
    {.name = "irowCheck", .parent = "catMain", .caption = "Видимый", .kind = EditorKind::Check},
    {.name = "irowList", .parent = "catMain", .caption = "Режим", .kind = EditorKind::List, .items = kItems},
    {.name = "irowEditable", .parent = "catMain", .caption = "Порядок", .kind = EditorKind::List, .items = kItems,
     .acceptsText = true},
    {.name = "catCols", .parent = "catMain", .caption = "Столбцы", .kind = EditorKind::Category},
    {.name = "irowSpin", .parent = "catCols", .caption = "Количество столбцов", .kind = EditorKind::Spin,
     .minimum = 1, .maximum = 500, .step = 1, .largeStep = 20},
    {.name = "catMore", .caption = "Прочее", .kind = EditorKind::Category, .collapsed = true},
    {.name = "irowMemo", .parent = "catMore", .caption = "Примечание", .kind = EditorKind::Memo},
    {.name = "irowCalc", .parent = "catMore", .caption = "Максимум", .kind = EditorKind::Calc},
    {.name = "irowDate", .parent = "catMore", .caption = "Дата", .kind = EditorKind::Date},
    {.name = "irowTime", .parent = "catMore", .caption = "Время", .kind = EditorKind::Time},
    {.name = "irowColor", .parent = "catMore", .caption = "Цвет", .kind = EditorKind::Color},
    {.name = "irowPicture", .parent = "catMore", .caption = "Изображение", .kind = EditorKind::Buttons,
     .buttons = kPicture},
    {.name = "irowHeader", .parent = "catMore", .caption = "Колонтитул", .kind = EditorKind::Text,
     .buttons = kEllipsis},
};

// Types a text the way a keyboard does (QTest's key clicks take ASCII only).
void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        // Each character travels as the text of a press and a release with key code 0, so Cyrillic
        // letters reach the line edit as typed characters.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

class Inspector : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // The drag test finds the line between the columns at x 160, and the size hint checked
        // later is 300, the sum of these two numbers.
        insp.setMetrics(160, 140);
        insp.setRows(kRows);
        insp.resize(320, 600);
        insp.show();
        QApplication::setActiveWindow(&insp);
        // The tests wait until the window is active, because committing on Tab or on leaving an
        // editor depends on focus moving within it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&insp));
        // Each reported edit is logged as name=displayed text, so the tests check both which row
        // was reported and what it then shows.
        QObject::connect(&insp, &PropertyInspector::edited, [this](InspectorRow *r) {
            edits << r->name() + QLatin1Char('=') + insp.displayText(r);
        });
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    InspectorRow *row(const char *name) { return insp.row(QString::fromUtf8(name)); }
    // Opens a row's editor and returns it.
    template <typename E> E *open(const char *name)
    {
        InspectorRow *r = row(name);
        // Only the direct parent is expanded. The result is null if no editor opened or if the
        // editor is not of type E.
        if (r->parent())
            r->parent()->setExpanded(true);
        EXPECT_TRUE(insp.editRow(r)) << name;
        return qobject_cast<E *>(insp.rowEditor());
    }
    // The widget that takes the editor's keys.
    static QWidget *field(QWidget *editor) { return editor->focusProxy() ? editor->focusProxy() : editor; }

    PropertyInspector insp;
    QStringList edits;
};

TEST_F(Inspector, BuildsNestedCategoriesFromTheTable)
{
    InspectorRow *spin = row("irowSpin");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->depth(), 2);
    EXPECT_EQ(spin->parent()->caption(), "Столбцы");
    EXPECT_EQ(spin->parent()->parent()->caption(), "Общие");
    // Categories count as rows, so the row count equals the table's length. Finding by caption
    // matches the top-level category Общие although the spin row's direct parent is Столбцы.
    EXPECT_EQ(insp.rows().size(), std::size(kRows));
    EXPECT_EQ(insp.findRow("Количество столбцов", "Общие"), spin);
    EXPECT_EQ(insp.findRow("Количество столбцов", "Прочее"), nullptr);
    EXPECT_TRUE(row("catMain")->expanded());
    EXPECT_FALSE(row("catMore")->expanded());
}

TEST_F(Inspector, ScreenReadersReadCaptionsAndValuesAsATree)
{
    row("irowSpin")->setValue(20);
    row("irowCheck")->setValue(true);
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(&insp);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    QAccessibleTableInterface *table = tree->tableInterface();
    ASSERT_NE(table, nullptr);
    QMap<QString, QString> read;   // caption -> value, as read row by row
    // Column 0 holds the caption and column 1 the value. The rows of a collapsed category are not
    // exposed at all. A check row reads Да here, even though its display text is empty.
    for (int r = 0; r < table->rowCount(); ++r) {
        QAccessibleInterface *caption = table->cellAt(r, 0);
        QAccessibleInterface *value = table->cellAt(r, 1);
        ASSERT_TRUE(caption && value);
        read[caption->text(QAccessible::Name)] = value->text(QAccessible::Name);
    }
    EXPECT_EQ(read.value("Количество столбцов"), "20");
    EXPECT_EQ(read.value("Видимый"), "Да");
    EXPECT_TRUE(read.contains("Общие"));
    EXPECT_TRUE(read.contains("Прочее"));
    EXPECT_FALSE(read.contains("Примечание"));   // inside a collapsed category
}

TEST_F(Inspector, TextCommitsOnEnterOnceAndMovesToTheNextRow)
{
    row("irowText")->setValue(QString("abc"));
    auto *ed = open<TextRowEditor>("irowText");
    ASSERT_NE(ed, nullptr);
    QLineEdit *line = ed->lineEdit();
    EXPECT_EQ(line->maxLength(), 5);
    line->selectAll();
    // The five-character limit cuts the typed Лист1234 to Лист1, and Enter reports it once.
    typeText(line, "Лист1234");
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(edits, QStringList{"irowText=Лист1"});
    EXPECT_EQ(row("irowText")->value().toString(), "Лист1");
    // Enter went on to the next row: the check box, which has no editor.
    EXPECT_EQ(insp.currentRow(), row("irowCheck"));
    EXPECT_EQ(insp.rowEditor(), nullptr);
}

TEST_F(Inspector, UnchangedOrDroppedEditsReportNothing)
{
    row("irowText")->setValue(QString("abc"));
    auto *ed = open<TextRowEditor>("irowText");
    // Tab with the text unchanged, and Escape after typing, both close the editor without a
    // report, and the value stays abc.
    QTest::keyClick(ed->lineEdit(), Qt::Key_Tab);   // left unchanged
    ed = open<TextRowEditor>("irowText");
    QTest::keyClicks(ed->lineEdit(), "xyz");
    QTest::keyClick(ed->lineEdit(), Qt::Key_Escape);   // dropped
    EXPECT_TRUE(edits.isEmpty());
    EXPECT_EQ(row("irowText")->value().toString(), "abc");
    // A value set by code is shown, not reported.
    row("irowText")->setValue(QString("def"));
    EXPECT_TRUE(edits.isEmpty());
}

TEST_F(Inspector, LeavingTheEditorCommitsItOnce)
{
    auto *ed = open<TextRowEditor>("irowText");
    QTest::keyClicks(ed->lineEdit(), "ab");
    insp.setFocus();   // as a click elsewhere does
    // The focus-out is handled only once events are processed; it commits the text once and closes
    // the editor.
    QApplication::processEvents();
    EXPECT_EQ(edits, QStringList{"irowText=ab"});
    EXPECT_EQ(insp.rowEditor(), nullptr);
}

TEST_F(Inspector, TabFromTheLastEditorRowOfACategoryGoesOnInTheNextOne)
{
    // catMore is expanded so that Tab from the spin row, the last row with an editor in catMain,
    // can reach the memo row in the next category, and Backtab returns to the spin row.
    row("catMore")->setExpanded(true);
    row("irowSpin")->setValue(3);
    auto *ed = open<SpinRowEditor>("irowSpin");
    QTest::keyClick(ed->spinBox(), Qt::Key_Tab);
    EXPECT_EQ(insp.currentRow(), row("irowMemo"));
    EXPECT_NE(insp.rowEditor(), nullptr);
    QTest::keyClick(field(insp.rowEditor()), Qt::Key_Backtab);
    EXPECT_EQ(insp.currentRow(), row("irowSpin"));
}

TEST_F(Inspector, SpinStepsAndLargeSteps)
{
    row("irowSpin")->setValue(20);
    auto *ed = open<SpinRowEditor>("irowSpin");
    QSpinBox *spin = ed->spinBox();
    // Up adds one step and PageUp one large step: 20 + 1 + 20 gives the 41 that Return commits.
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_PageUp);
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(edits, QStringList{"irowSpin=41"});
    EXPECT_EQ(row("irowSpin")->value().toInt(), 41);
}

TEST_F(Inspector, SpinShowsAValueOutsideItsRangeUnclamped)
{
    // 900 lies above the maximum of 500, yet the spin box shows it unclamped, and Return with it
    // unchanged reports nothing.
    row("irowSpin")->setValue(900);
    auto *ed = open<SpinRowEditor>("irowSpin");
    EXPECT_EQ(ed->spinBox()->value(), 900);
    QTest::keyClick(ed->spinBox(), Qt::Key_Return);
    EXPECT_TRUE(edits.isEmpty());
}

TEST_F(Inspector, CheckBoxesToggleWithSpaceAndClick)
{
    row("irowCheck")->setValue(false);
    insp.setCurrentRow(row("irowCheck"));
    insp.setFocus();
    // Space toggles the current check row, and a click at the centre of its value cell toggles it
    // back; the check row's display text is empty, so both reports read irowCheck=.
    QTest::keyClick(&insp, Qt::Key_Space);
    EXPECT_TRUE(row("irowCheck")->value().toBool());
    const QRect value = insp.visualRect(insp.indexOf(row("irowCheck"), 1));
    QTest::mouseClick(insp.viewport(), Qt::LeftButton, {}, value.center());
    EXPECT_FALSE(row("irowCheck")->value().toBool());
    EXPECT_EQ(edits, (QStringList{"irowCheck=", "irowCheck="}));
}

TEST_F(Inspector, ListChoiceIsPostedAtOnce)
{
    row("irowList")->setValue(QVariant());   // no item chosen
    auto *ed = open<ListRowEditor>("irowList");
    EXPECT_EQ(ed->comboBox()->currentIndex(), -1);
    ed->comboBox()->setCurrentIndex(2);
    // The signal is emitted by hand, as a pick by the user would emit it; the choice is posted at
    // once and the editor closes.
    emit ed->comboBox()->activated(2);
    EXPECT_EQ(row("irowList")->value().toString(), "Два");
    EXPECT_EQ(insp.rowEditor(), nullptr);
}

TEST_F(Inspector, ListFindsItsItemWithoutRegardToCaseAndAcceptsTypedTextWhenAllowed)
{
    // The lower-case один still selects item 1, Один. The second list accepts Пять, which is none
    // of its items.
    row("irowList")->setValue(QString("один"));
    auto *ed = open<ListRowEditor>("irowList");
    EXPECT_EQ(ed->comboBox()->currentIndex(), 1);
    QTest::keyClick(ed->comboBox(), Qt::Key_Escape);

    auto *typed = open<ListRowEditor>("irowEditable");
    typed->comboBox()->lineEdit()->setText("Пять");
    QTest::keyClick(typed->comboBox()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(row("irowEditable")->value().toString(), "Пять");
}

TEST_F(Inspector, MemoDropsDownAndKeepsLinesWithCrLf)
{
    auto *ed = open<MemoRowEditor>("irowMemo");
    ASSERT_NE(ed, nullptr);
    ed->dropDown();
    ed->textEdit()->setPlainText("a=1\nb=2");
    // Ctrl+Return commits the memo, its line breaks are stored as CRLF, and the commit is reported
    // once.
    QTest::keyClick(ed->textEdit(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(row("irowMemo")->value().toString(), "a=1\r\nb=2");
    EXPECT_EQ(edits.size(), 1);
}

TEST_F(Inspector, CalculatorTakesUpTo13SignificantDigits)
{
    auto *ed = open<TextRowEditor>("irowCalc");
    QLineEdit *line = ed->lineEdit();
    line->clear();
    // Of the 14 digits typed, only the first 13 are kept. The later value uses a decimal comma
    // under this locale and displays as -12,5.
    QTest::keyClicks(line, "98765432109876");
    EXPECT_EQ(line->text(), "9876543210987");
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(row("irowCalc")->value().toDouble(), 9876543210987.0);
    ed = open<TextRowEditor>("irowCalc");
    ed->lineEdit()->clear();
    QTest::keyClicks(ed->lineEdit(), "-12,5");
    QTest::keyClick(ed->lineEdit(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(row("irowCalc")->value().toDouble(), -12.5);
    EXPECT_EQ(insp.displayText(row("irowCalc")), "-12,5");
}

TEST_F(Inspector, DateTypedClearedOrTakenFromToday)
{
    auto *ed = open<DateRowEditor>("irowDate");
    QLineEdit *line = ed->lineEdit();
    line->setCursorPosition(0);
    // Digits typed from position 0 fill the day, month and year in turn, so 01032026 is 1 March
    // 2026. Clearing and taking today's date each commit at once, three reports in all.
    QTest::keyClicks(line, "01032026");
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(row("irowDate")->value().toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(insp.displayText(row("irowDate")), "01.03.2026");

    ed = open<DateRowEditor>("irowDate");
    ed->clearDate();
    EXPECT_TRUE(row("irowDate")->value().isNull());

    ed = open<DateRowEditor>("irowDate");
    ed->takeToday();
    EXPECT_EQ(row("irowDate")->value().toDate(), QDate::currentDate());
    EXPECT_EQ(edits.size(), 3);
}

TEST_F(Inspector, TimeRowsHoldHoursMinutesSeconds)
{
    row("irowTime")->setValue(QTime(9, 5, 7));
    // Hours, minutes and seconds display with leading zeros, and Tab commits the time that was set
    // in the editor.
    EXPECT_EQ(insp.displayText(row("irowTime")), "09:05:07");
    auto *ed = open<TimeRowEditor>("irowTime");
    ed->timeEdit()->setTime(QTime(23, 59, 0));
    QTest::keyClick(ed->timeEdit(), Qt::Key_Tab);
    EXPECT_EQ(row("irowTime")->value().toTime(), QTime(23, 59, 0));
}

TEST_F(Inspector, ColorFromTheListOrTheDialogIsPostedAtOnce)
{
    std::optional<QColor> answer = QColor(0x12, 0x34, 0x56);
    int asked = 0;
    // The colour dialog is replaced by this picker: it counts the calls and answers with the
    // optional, where an empty optional is a cancel.
    insp.setColorPicker([&](const QColor &, QWidget *) {
        ++asked;
        return answer;
    });
    EXPECT_EQ(insp.displayText(row("irowColor")), "Цвет не выбран");

    auto *ed = open<ColorRowEditor>("irowColor");
    ed->choose(9);   // red
    // Item 9 stores 0x0000FF, with red in the lowest byte; likewise the picked 0x12, 0x34, 0x56 is
    // stored as 0x563412 and displays as #123456.
    EXPECT_EQ(row("irowColor")->value().toLongLong(), 0x0000FF);
    EXPECT_EQ(insp.displayText(row("irowColor")), "Красный");

    ed = open<ColorRowEditor>("irowColor");
    ed->choose(ed->comboBox()->count() - 1);   // another colour
    EXPECT_EQ(row("irowColor")->value().toLongLong(), 0x563412);
    EXPECT_EQ(insp.displayText(row("irowColor")), "#123456");

    // Once the picker cancels, the last item keeps the value it had and adds no report: two edits
    // from three choices, and two calls to the picker.
    answer.reset();   // the dialog cancelled
    ed = open<ColorRowEditor>("irowColor");
    ed->choose(ed->comboBox()->count() - 1);
    EXPECT_EQ(row("irowColor")->value().toLongLong(), 0x563412);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(edits.size(), 2);
}

TEST_F(Inspector, RowButtonsReportTheirIndex)
{
    QSignalSpy clicks(&insp, &PropertyInspector::buttonClicked);
    auto *ed = open<ButtonsRowEditor>("irowPicture");
    ASSERT_NE(ed, nullptr);
    const QList<QToolButton *> buttons = ed->findChildren<QToolButton *>();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[1]->accessibleName(), "Сохранить");
    buttons[2]->click();
    ASSERT_EQ(clicks.size(), 1);
    // Each click reports the row and the button's position, and none counts as an edit; the
    // ellipsis button on a text row reports position 0.
    EXPECT_EQ(clicks[0][0].value<InspectorRow *>(), row("irowPicture"));
    EXPECT_EQ(clicks[0][1].toInt(), 2);
    EXPECT_TRUE(edits.isEmpty());

    auto *text = open<TextRowEditor>("irowHeader");
    text->findChild<QToolButton *>()->click();
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_EQ(clicks[1][1].toInt(), 0);
}

TEST_F(Inspector, RowsAre21HighAndValuesShowAtMostThreeLines)
{
    row("catMore")->setExpanded(true);
    const int single = insp.visualRect(insp.indexOf(row("irowText"), 1)).height();
    // A one-line row is 21 pixels high. Five lines are cut to three, 3 × lineSpacing + 6, and the
    // break at the end of a1=1\r\n opens no further line, so that row stays 21 high.
    EXPECT_EQ(single, 21);
    row("irowMemo")->setValue(QString("one\r\ntwo\r\nthree\r\nfour\r\nfive"));
    insp.doItemsLayout();
    const int tall = insp.visualRect(insp.indexOf(row("irowMemo"), 1)).height();
    const int line = QFontMetrics(insp.font()).lineSpacing();
    EXPECT_EQ(tall, 3 * line + 6);
    row("irowMemo")->setValue(QString("a=1\r\n"));   // the last line's break opens no line
    insp.doItemsLayout();
    EXPECT_EQ(insp.visualRect(insp.indexOf(row("irowMemo"), 1)).height(), 21);
    EXPECT_EQ(insp.sizeHint().width(), 300);
}

TEST_F(Inspector, TheLineBetweenCaptionsAndValuesDrags)
{
    const int y = insp.visualRect(insp.indexOf(row("irowText"), 0)).center().y();
    // Pressing at x 160, on the line between the columns, and dragging to 220 makes the caption
    // column 220 wide without opening an editor.
    QTest::mousePress(insp.viewport(), Qt::LeftButton, {}, QPoint(160, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(220, y), insp.viewport()->mapToGlobal(QPointF(220, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(insp.viewport(), &move);
    QTest::mouseRelease(insp.viewport(), Qt::LeftButton, {}, QPoint(220, y));
    EXPECT_EQ(insp.columnWidth(0), 220);
    EXPECT_EQ(insp.rowEditor(), nullptr);   // the drag opened no editor
}

} // namespace
