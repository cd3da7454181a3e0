// What assistive technology reads from the grid through Qt's accessibility
// interfaces (no accessibility bus): the table's size, cells' text, headers,
// states and descriptions, and the events that let a screen reader follow
// the active cell, selection, edits and refusals.
#include "widget_fixture.h"

#include "grid/widget/TGridPreview.h"
#include "grid/widget/grid_accessible.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>

#include <functional>

using namespace grid;
using namespace grid::widget;
using namespace grid::test;

namespace {

// One accessibility event copied out as plain values; the role, name, column and row keep their
// defaults (NoRole, empty, -1) when the event carries no interface or the interface is not a table
// cell, so count() and lastFocus() can compare them without null checks.
struct Seen {
    QAccessible::Event type = QAccessible::Event(0);
    QAccessible::Role role = QAccessible::NoRole;
    int col = -1, row = -1;
    QString name;
    QObject *object = nullptr;
};

std::vector<Seen> &seen()
{
    // A function-local static, so that record, a plain function with no captures, can reach the
    // list; the fixture clears it around each test.
    static std::vector<Seen> events;
    return events;
}

// Receives each event passed to the observer, reads its interface while the event is alive, and
// appends the snapshot in arrival order.
void record(QAccessibleEvent *e)
{
    Seen s;
    s.type = e->type();
    s.object = e->object();
    if (QAccessibleInterface *iface = e->accessibleInterface()) {
        s.role = iface->role();
        s.name = iface->text(QAccessible::Name);
        if (QAccessibleTableCellInterface *cell = iface->tableCellInterface()) {
            s.col = cell->columnIndex();
            s.row = cell->rowIndex();
        }
    }
    seen().push_back(s);
}

class Accessibility : public WidgetFixture {
protected:
    void SetUp() override
    {
        // The observer is installed before WidgetFixture::SetUp, and the list is cleared after it,
        // so the events raised while the grid is built are not counted by the tests.
        setAccessibleEventObserver(record);
        WidgetFixture::SetUp();
        seen().clear();
    }
    void TearDown() override
    {
        WidgetFixture::TearDown();
        // The observer is removed only after the fixture's teardown, and the list is cleared last,
        // so nothing recorded during teardown carries into the next test.
        setAccessibleEventObserver(nullptr);
        seen().clear();
    }
    QAccessibleInterface *table() { return QAccessible::queryAccessibleInterface(grid.get()); }
    // QAccessibleTableInterface::cellAt takes the row first; this helper takes the column first,
    // like the rest of the tests.
    QAccessibleInterface *cell(int col, int row) { return table()->tableInterface()->cellAt(row, col); }
    // The last focus event, or a default Seen when there was none.
    Seen lastFocus()
    {
        // Searches from the end, so the most recent focus event wins.
        for (auto it = seen().rbegin(); it != seen().rend(); ++it)
            if (it->type == QAccessible::Focus)
                return *it;
        return Seen{};
    }
    // Counts recorded events of one type at one cell position; events that are not about a table
    // cell have position -1 and never match a real cell.
    int count(QAccessible::Event type, int col, int row)
    {
        return int(std::count_if(seen().begin(), seen().end(),
                                 [&](const Seen &s) { return s.type == type && s.col == col && s.row == row; }));
    }
};

} // namespace

TEST_F(Accessibility, TableSizeCellTextAndHeaders)
{
    // With 500 rows, rowCount is 500, and row 500 used below is the first position past the end,
    // for which cellAt returns null.
    wb().setRowCount(s(), 500);
    wb().setDisplayText(s(), Rect::cell(2, 1), "Итого");
    wb().setDisplayText(s(), Rect::cell(0, 3), "слияние");
    wb().addMerge(s(), Rect{0, 3, 1, 4});

    QAccessibleInterface *t = table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->role(), QAccessible::Table);
    QAccessibleTableInterface *ti = t->tableInterface();
    ASSERT_NE(ti, nullptr);
    EXPECT_EQ(ti->rowCount(), 500);
    EXPECT_EQ(ti->columnCount(), sheet().colCount());

    QAccessibleInterface *c = cell(2, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->role(), QAccessible::Cell);
    EXPECT_EQ(c->text(QAccessible::Name), QStringLiteral("Итого"));
    EXPECT_EQ(c->parent(), t);
    EXPECT_EQ(c, cell(2, 1)) << "one object per position";
    QAccessibleTableCellInterface *ci = c->tableCellInterface();
    ASSERT_NE(ci, nullptr);
    EXPECT_EQ(ci->columnIndex(), 2);
    EXPECT_EQ(ci->rowIndex(), 1);
    ASSERT_EQ(ci->columnHeaderCells().size(), 1);
    // Column index 2 is headed "C" and row index 1 is headed "2": columns show letters, and rows
    // show one-based numbers.
    EXPECT_EQ(ci->columnHeaderCells()[0]->text(QAccessible::Name), QStringLiteral("C"));
    EXPECT_EQ(ci->columnHeaderCells()[0]->role(), QAccessible::ColumnHeader);
    ASSERT_EQ(ci->rowHeaderCells().size(), 1);
    EXPECT_EQ(ci->rowHeaderCells()[0]->text(QAccessible::Name), QStringLiteral("2"));
    // Column 27 comes after A to Z (0 to 25) and AA (26), hence "AB".
    EXPECT_EQ(ti->columnDescription(27), QStringLiteral("AB"));

    // Headers that show numbers for the columns are read as numbers.
    wb().setSheetSetting(s(), member::ColHeaderContent, Variant(1));
    EXPECT_EQ(ti->columnDescription(2), QStringLiteral("3"));

    // A merged area is one cell spanning its columns and rows.
    QAccessibleInterface *merged = cell(1, 4);
    // Position (1, 4) lies inside the merge from (0, 3) to (1, 4), so it resolves to the same
    // object as the merge's top-left cell, two columns by two rows.
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged, cell(0, 3));
    EXPECT_EQ(merged->text(QAccessible::Name), QStringLiteral("слияние"));
    EXPECT_EQ(merged->tableCellInterface()->columnExtent(), 2);
    EXPECT_EQ(merged->tableCellInterface()->rowExtent(), 2);

    // A password is never read out.
    wb().setDisplayText(s(), Rect::cell(4, 0), "секрет");
    wb().setCellSetting(s(), Rect::cell(4, 0), member::EditPassword, Variant(true));
    // Six bullets for the six letters of "секрет": the name keeps the length but not the text.
    EXPECT_EQ(cell(4, 0)->text(QAccessible::Name), QString(6, QChar(0x2022)));

    EXPECT_EQ(ti->cellAt(500, 0), nullptr);
    EXPECT_EQ(ti->cellAt(0, -1), nullptr);
}

TEST_F(Accessibility, OnlyVisibleCellsAreChildrenOfAMillionRowSheet)
{
    wb().setRowCount(s(), 1'000'000);
    wb().setDisplayText(s(), Rect::cell(0, 999'999), "последняя");
    QAccessibleInterface *t = table();
    ASSERT_EQ(t->tableInterface()->rowCount(), 1'000'000);
    const int n = t->childCount();
    // The child list is bounded by what is on screen, not by the million rows.
    EXPECT_LT(n, 2000) << "children are the widgets and the cells on screen";
    int cells = 0;
    for (int i = 0; i < n; ++i) {
        QAccessibleInterface *ch = t->child(i);
        ASSERT_NE(ch, nullptr) << i;
        // Each child's index must come back unchanged through indexOfChild.
        EXPECT_EQ(t->indexOfChild(ch), i);
        if (ch->role() == QAccessible::Cell) {
            ++cells;
            EXPECT_FALSE(ch->state().offscreen) << i;
        }
    }
    EXPECT_GT(cells, 10);
    // Any cell is there when asked for by position, even far away.
    QAccessibleInterface *far = t->tableInterface()->cellAt(999'999, 0);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->text(QAccessible::Name), QStringLiteral("последняя"));
    EXPECT_TRUE(far->state().offscreen);
    // Walking many positions leaves the cells on screen working.
    for (int r = 0; r < 10'000; ++r)
        t->tableInterface()->cellAt(r * 97, 0);
    QAccessibleInterface *first = t->tableInterface()->cellAt(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isValid());
    EXPECT_GE(t->indexOfChild(first), 0);

    // The sheet tabs are in the tree as a page tab list.
    bool tabs = false;
    // The walk goes at most three levels deep, looks at no more than eight children of each node
    // and does not enter cells, so it stays small on a large sheet.
    std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *i, int depth) {
        if (i->role() == QAccessible::PageTabList)
            tabs = true;
        if (depth < 3 && i->role() != QAccessible::Cell)
            for (int k = 0; k < i->childCount() && k < 8; ++k)
                if (QAccessibleInterface *ch = i->child(k))
                    walk(ch, depth + 1);
    };
    wb().insertSheets(1, 1);
    // A second sheet is inserted and the tab bar is shown explicitly before the walk looks for the
    // tab list.
    grid->findChild<QTabBar *>()->show();
    walk(table(), 0);
    EXPECT_TRUE(tabs);
}

TEST_F(Accessibility, FocusFollowsTheActiveCell)
{
    ASSERT_TRUE(grid->hasFocus());
    wb().setDisplayText(s(), Rect::cell(1, 0), "второе");
    // From A1, Right makes B1 active, so the focus event names B1 and carries its text.
    key(Qt::Key_Right);
    Seen f = lastFocus();
    EXPECT_EQ(f.role, QAccessible::Cell);
    EXPECT_EQ(f.col, 1);
    EXPECT_EQ(f.row, 0);
    EXPECT_EQ(f.name, QStringLiteral("второе"));
    QAccessibleInterface *c = cell(1, 0);
    EXPECT_TRUE(c->state().focused);
    EXPECT_TRUE(c->state().selected);
    EXPECT_FALSE(cell(0, 0)->state().focused);
    EXPECT_EQ(table()->focusChild(), c);

    key(Qt::Key_Tab);
    f = lastFocus();
    EXPECT_EQ(f.col, 2);
    EXPECT_EQ(f.row, 0);

    // Taking the focus back ends on the active cell, after the grid itself.
    grid->clearFocus();
    QApplication::processEvents();
    // The list is cleared between losing and regaining the focus, so the check sees only the
    // events of regaining it; column 2 is where Tab moved the active cell.
    seen().clear();
    grid->setFocus();
    QApplication::processEvents();
    f = lastFocus();
    EXPECT_EQ(f.role, QAccessible::Cell);
    EXPECT_EQ(f.col, 2);

    // Without the focus a program moving the active cell does not pull a
    // screen reader along.
    grid->clearFocus();
    QApplication::processEvents();
    seen().clear();
    grid->setActiveCell(5, 5);
    // NoRole is lastFocus' default, so this means that no focus event at all was recorded after
    // setActiveCell.
    EXPECT_EQ(lastFocus().role, QAccessible::NoRole);
}

TEST_F(Accessibility, SelectionAndStates)
{
    // Only B2 is left unlocked.
    lockAllBut({QPoint(1, 1)});
    EXPECT_TRUE(cell(0, 0)->state().readOnly) << "locked on a protected sheet";
    EXPECT_FALSE(cell(1, 1)->state().readOnly);
    EXPECT_TRUE(cell(1, 1)->state().editable);
    wb().setSetting(member::Protect, Variant(false));
    EXPECT_FALSE(cell(0, 0)->state().readOnly) << "locked means nothing without protection";

    seen().clear();
    // The two Shift moves grow the selection to a block of two by two cells, which holds B2 but
    // not C3.
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(std::any_of(seen().begin(), seen().end(),
                            [](const Seen &e) { return e.type == QAccessible::SelectionWithin; }));
    QAccessibleTableInterface *ti = table()->tableInterface();
    EXPECT_EQ(ti->selectedCellCount(), 4);
    EXPECT_EQ(ti->selectedCells().size(), 4);
    EXPECT_TRUE(cell(1, 1)->state().selected);
    EXPECT_FALSE(cell(2, 2)->state().selected);

    // Whole rows and columns.
    EXPECT_TRUE(ti->selectRow(3));
    EXPECT_TRUE(ti->isRowSelected(3));
    EXPECT_EQ(ti->selectedRows(), QList<int>{3});
    EXPECT_FALSE(ti->isColumnSelected(0));

    // A check box tells whether it is checked, and toggles by its action.
    wb().setCellSetting(s(), Rect::cell(3, 0), member::CellType, Variant(celltype::CheckBox));
    wb().setCellSetting(s(), Rect::cell(3, 0), member::CheckBoxText, Variant("Согласен"));
    QAccessibleInterface *box = cell(3, 0);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Согласен"));
    EXPECT_TRUE(box->state().checkable);
    EXPECT_FALSE(box->state().checked);
    ASSERT_TRUE(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // The toggle action changes the stored value, which reads back as "1" once checked.
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(box->state().checked);
    EXPECT_EQ(text(3, 0), "1");
}

TEST_F(Accessibility, DescriptionNamesTheFieldAndAWrongValue)
{
    // The describer is asked by sheet, column and row; here only B3 on the first sheet has a field
    // name.
    grid->setCellDescriber([](int sheet, int col, int row) {
        return sheet == 0 && col == 1 && row == 2 ? QStringLiteral("ИНН") : QString();
    });
    EXPECT_EQ(cell(1, 2)->text(QAccessible::Description), QStringLiteral("ИНН"));
    EXPECT_EQ(cell(1, 3)->text(QAccessible::Description), QString());

    // A value a program wrote that the cell's type cannot hold.
    wb().setCellSetting(s(), Rect::cell(1, 2), member::CellType, Variant(celltype::Date));
    wb().setStoredText(s(), Rect::cell(1, 2), "не дата");
    const QString d = cell(1, 2)->text(QAccessible::Description);
    // The field name comes first, then ". " and the complaint about the value.
    EXPECT_TRUE(d.startsWith(QStringLiteral("ИНН. "))) << d.toStdString();
    EXPECT_TRUE(d.contains(QStringLiteral("не соответствует"))) << d.toStdString();
}

TEST_F(Accessibility, EditingNamesTheEditorAndAnnouncesValuesAndRefusals)
{
    // AutoEdit lets typing on the active cell open the editor.
    wb().setSetting(member::AutoEdit, Variant(true));
    grid->setCellDescriber([](int, int col, int row) { return col == 0 && row == 0 ? QStringLiteral("Сумма") : QString(); });
    // With an empty refusal handler, the refusal is observed here only through the editor's
    // description and the Alert event.
    grid->setRefusalHandler([](const QString &) {});
    // The interface is fetched before editing and read after it, so the same object must report
    // the committed value.
    QAccessibleInterface *c = cell(0, 0);   // a screen reader holds the active cell
    seen().clear();
    type("12");
    ASSERT_TRUE(grid->isEditing());
    // The editor's name joins the field name and the cell address with ", ".
    EXPECT_EQ(grid->editor()->widget()->accessibleName(), QStringLiteral("Сумма, A1"));
    key(Qt::Key_Return);
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(c->text(QAccessible::Name), QStringLiteral("12"));
    EXPECT_GE(count(QAccessible::NameChanged, 0, 0), 1) << "the new value is announced";

    // A number cell refuses letters: the editor stays with the reason as
    // its description, and an alert is raised.
    wb().setCellSetting(s(), Rect::cell(0, 0), member::CellType, Variant(celltype::Number));
    grid->setActiveCell(0, 0);
    ASSERT_TRUE(grid->startEditing());
    auto *line = qobject_cast<QLineEdit *>(grid->editor()->widget());
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("двенадцать"));
    seen().clear();
    // The commit fails and editing stays open; seen() was cleared just before, so an Alert found
    // below comes from this refusal and is raised on the line edit itself.
    EXPECT_FALSE(grid->commitEditing());
    ASSERT_TRUE(grid->isEditing());
    EXPECT_FALSE(line->accessibleDescription().isEmpty());
    EXPECT_TRUE(std::any_of(seen().begin(), seen().end(),
                            [&](const Seen &e) { return e.type == QAccessible::Alert && e.object == line; }));
    // Cancelling closes the editor that the refused commit left open.
    grid->cancelEditing();
}

// Every kind of editor takes the keyboard and carries the field's name and
// address; cells without an editor (button, check box) offer their action.
TEST_F(Accessibility, EveryEditorKindIsNamedAfterItsField)
{
    // Only B2 has a field name, so every editor below opens on B2 and must be named "Поле, B2".
    grid->setCellDescriber([](int, int col, int row) { return col == 1 && row == 1 ? QStringLiteral("Поле") : QString(); });
    const struct {
        int type;
        std::vector<std::pair<MemberId, Variant>> settings;
    } kinds[] = {
        {celltype::Edit, {}},
        {celltype::Number, {}},
        {celltype::Date, {}},
        {celltype::Time, {}},
        {celltype::Mask, {{member::Mask, Variant("##.##")}}},
        {celltype::ComboBox, {{member::ComboItems, Variant("а\tб")}}},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.type);
        wb().setCellSetting(s(), Rect::cell(1, 1), member::CellType, Variant(k.type));
        // Adds the extra settings a kind needs, such as a mask or combo items; settings from
        // earlier kinds stay on B2 as the loop goes on.
        for (const auto &[id, value] : k.settings)
            wb().setCellSetting(s(), Rect::cell(1, 1), id, value);
        grid->setActiveCell(1, 1);
        ASSERT_TRUE(grid->startEditing());
        QApplication::processEvents();
        QWidget *w = grid->editor()->widget();
        EXPECT_EQ(w->accessibleName(), QStringLiteral("Поле, B2"));
        // A compound editor can give the focus to a child widget, which isAncestorOf accepts.
        EXPECT_TRUE(w->hasFocus() || w->isAncestorOf(QApplication::focusWidget())) << "the editor takes the keys";
        // Each editor is cancelled, so the next kind starts with no editor open.
        grid->cancelEditing();
    }

    wb().setCellSetting(s(), Rect::cell(1, 1), member::CellType, Variant(celltype::Button));
    wb().setCellSetting(s(), Rect::cell(1, 1), member::ButtonText, Variant("Рассчитать"));
    QAccessibleInterface *button = cell(1, 1);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Рассчитать"));
    EXPECT_EQ(button->text(QAccessible::Description), QStringLiteral("Поле"));
    EXPECT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

TEST_F(Accessibility, AChangeRefusedWithoutAnEditorIsToldOnTheCell)
{
    wb().setSetting(member::AutoEdit, Variant(true));
    wb().setDisplayText(s(), Rect::cell(0, 0), "итог");
    wb().setCellSetting(s(), Rect::cell(2, 0), member::CellType, Variant(celltype::CheckBox));
    grid->setCellDescriber([](int, int col, int row) { return col == 0 && row == 0 ? QStringLiteral("Сумма") : QString(); });
    // Only B1 is unlocked, so A1 and the check box in C1 refuse changes.
    lockAllBut({QPoint(1, 0)});
    const QString why = QString::fromUtf8(kProtectedCellMessage);
    // Tells whether at least one event of the given type was recorded for that column in the first
    // row.
    auto told = [&](QAccessible::Event type, int col) { return count(type, col, 0) > 0; };

    struct Case {
        const char *name;
        int col;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"typing", 0, [&] { type("5"); }},
        {"F2", 0, [&] { key(Qt::Key_F2); }},
        {"Delete", 0, [&] { key(Qt::Key_Delete); }},
        {"Space on a check box", 2, [&] { key(Qt::Key_Space); }},
    };
    for (const Case &c : cases) {
        grid->setActiveCell(c.col, 0);
        // The active cell is set before the list is cleared, so only the action's own events are
        // counted.
        seen().clear();
        c.act();
        EXPECT_FALSE(grid->isEditing()) << c.name;
        EXPECT_TRUE(told(QAccessible::DescriptionChanged, c.col)) << c.name;
        EXPECT_TRUE(told(QAccessible::Alert, c.col)) << c.name;
        // The refusal reason is appended at the end of the cell's description.
        EXPECT_TRUE(cell(c.col, 0)->text(QAccessible::Description).endsWith(why)) << c.name;
    }
    // None of the refused actions changed A1's text or ticked the check box.
    EXPECT_EQ(text(0, 0), "итог");
    EXPECT_FALSE(cell(2, 0)->state().checked);

    // The field's name comes first; moving on drops the reason.
    grid->setActiveCell(0, 0);
    type("5");
    EXPECT_EQ(cell(0, 0)->text(QAccessible::Description), QStringLiteral("Сумма. ") + why);
    grid->setActiveCell(1, 0);
    EXPECT_EQ(cell(0, 0)->text(QAccessible::Description), QStringLiteral("Сумма"));

    // An unlocked cell takes the keys; in a selection list keys only move.
    seen().clear();
    // B1 is unlocked, so typing there opens the editor.
    type("7");
    EXPECT_TRUE(grid->isEditing());
    grid->cancelEditing();
    // In operation mode 3, keys only move, so neither typing nor Delete is refused, and no Alert
    // appears at A1 or B1.
    wb().setSheetSetting(s(), member::OperationMode, Variant(3));
    grid->setActiveCell(0, 0);
    type("5");
    key(Qt::Key_Delete);
    EXPECT_FALSE(told(QAccessible::Alert, 0));
    EXPECT_FALSE(told(QAccessible::Alert, 1));
}

TEST_F(Accessibility, PreviewTellsAndTurnsPagesByKeys)
{
    // 300 rows of text make at least three pages in the preview.
    for (int r = 0; r < 300; ++r)
        wb().setDisplayText(s(), Rect::cell(0, r), "строка " + std::to_string(r + 1));
    TGridPreview preview;
    preview.resize(400, 500);
    preview.setGrid(&grid->engine());
    preview.refresh();
    preview.show();
    QApplication::processEvents();
    const int pages = preview.pageCount();
    ASSERT_GE(pages, 3);
    EXPECT_FALSE(preview.accessibleName().isEmpty());
    // The description reports the shown page and the page count, with pages numbered from 1.
    EXPECT_EQ(preview.accessibleDescription(), QStringLiteral("Страница 1 из %1").arg(pages));
    QTest::keyClick(&preview, Qt::Key_PageDown);
    EXPECT_EQ(preview.pageShown(), 2);
    EXPECT_EQ(preview.accessibleDescription(), QStringLiteral("Страница 2 из %1").arg(pages));
    QTest::keyClick(&preview, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(preview.pageShown(), pages);
    // PageDown on the last page keeps the last page, while Ctrl+End and Ctrl+Home jump to the last
    // and the first page.
    QTest::keyClick(&preview, Qt::Key_PageDown);
    EXPECT_EQ(preview.pageShown(), pages) << "no page after the last";
    QTest::keyClick(&preview, Qt::Key_PageUp);
    EXPECT_EQ(preview.pageShown(), pages - 1);
    QTest::keyClick(&preview, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(preview.pageShown(), 1);
}

TEST_F(Accessibility, ContextMenuAndWholeColumnsAndRowsByKeys)
{
    // Records each OnRightClick emission; the checks read its first argument as 0, then a column,
    // a row and an x, y point.
    QSignalSpy rights(grid.get(), &TGridControl::OnRightClick);
    grid->setActiveCell(2, 3);
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        // The reported column and row are one more than the zero-based active position (2, 3), and
        // the x, y point lies inside that cell's rectangle.
        int col, row;   // what OnRightClick reports after selecting by keys
    };
    const Case cases[] = {
        {"menu key on a cell", Qt::Key_Menu, Qt::NoModifier, 3, 4},
        {"Shift+F10 on a cell", Qt::Key_F10, Qt::ShiftModifier, 3, 4},
    };
    for (const Case &c : cases) {
        rights.clear();
        key(c.key, c.mods);
        ASSERT_EQ(rights.size(), 1) << c.name;
        EXPECT_EQ(rights[0][0].toInt(), 0) << c.name;
        EXPECT_EQ(rights[0][1].toInt(), c.col) << c.name;
        EXPECT_EQ(rights[0][2].toInt(), c.row) << c.name;
        EXPECT_TRUE(grid->gridGeometry().cellRect(2, 3).contains(QPoint(rights[0][3].toInt(), rights[0][4].toInt())))
            << c.name;
    }

    // Ctrl+Space: whole columns, the menu of the column headers (row 0).
    key(Qt::Key_Right, Qt::ShiftModifier);
    // Shift+Right widened the selection to columns 2 and 3, and Ctrl+Space turns it into those
    // whole columns; the menu then reports column 3, one-based as above, and row 0 for the column
    // headers.
    key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(sheet().selection().back(), Rect::columns(2, 3));
    rights.clear();
    key(Qt::Key_Menu);
    ASSERT_EQ(rights.size(), 1);
    EXPECT_EQ(rights[0][1].toInt(), 3);
    EXPECT_EQ(rights[0][2].toInt(), 0);
    // Shift+Space from there: the whole sheet; from a cell: its row, the
    // menu of the row headers (column 0).
    grid->setActiveCell(1, 6);
    // From cell (1, 6), Shift+Space selects row 6 alone; the menu then reports column 0 for the
    // row headers and row 7, one-based.
    key(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(sheet().selection().back(), Rect::rows(6, 6));
    rights.clear();
    key(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(rights.size(), 1);
    EXPECT_EQ(rights[0][1].toInt(), 0);
    EXPECT_EQ(rights[0][2].toInt(), 7);
    EXPECT_FALSE(grid->isEditing()) << "Shift+Space selects, it does not start typing";
}
