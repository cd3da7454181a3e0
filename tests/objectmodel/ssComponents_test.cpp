// The spreadsheet component, its content holder and the free routines.

#include "fake_grid.h"
#include "grid/core/member_ids.h"
#include "objectmodel/ssComponents.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace m = grid::member;
using grid::DispatchCall;
using grid::Variant;

namespace {

TEST(Holder, AssignCopiesOrEmpties)
{
    ss::TSpreadSheetData full, other, empty;
    full.ReadData({1, 2, 3});
    other.ReadData({9});
    other.Assign(&full);
    ASSERT_NE(other.Stream(), nullptr);
    EXPECT_EQ(*other.Stream(), (std::vector<uint8_t>{1, 2, 3}));
    // Emptiness comes from the source: `empty` never read any data, so Assign drops the {1,2,3}
    // that `other` held.
    other.Assign(&empty);
    EXPECT_TRUE(other.IsEmpty());

    // Any QObject that is not a TSpreadSheetData is refused, and the message is fixed text.
    QObject stranger;
    try {
        other.Assign(&stranger);
        FAIL();
    } catch (const ss::ESpreadSheetError &e) {
        EXPECT_STREQ(e.what(), "Параметр Source должен иметь тип TSpreadSheetData");
    }
}

// DataStored decides whether a holder's bytes are written. The expectations show three rules in
// the designer edition. With no ancestor, only non-empty content is stored. With an ancestor,
// content is stored only when its bytes differ from the ancestor's. The data editor edition stores
// even bytes that equal the ancestor's.
TEST(Holder, StoringRules)
{
    ss::TSpreadSheetData a, b, empty;
    a.ReadData({1, 2});
    b.ReadData({1, 2});
    ss::setEdition(ss::Edition::Designer);
    EXPECT_TRUE(a.DataStored(nullptr));
    EXPECT_FALSE(empty.DataStored(nullptr));
    // Both holders read {1,2}, so the bytes match and nothing is stored.
    EXPECT_FALSE(a.DataStored(&b));          // same bytes as the ancestor
    EXPECT_FALSE(empty.DataStored(&empty));
    // Empty content differs from the ancestor's {1,2}, so it is stored.
    EXPECT_TRUE(empty.DataStored(&a));
    ss::setEdition(ss::Edition::DataEditor);
    EXPECT_TRUE(a.DataStored(&b));
    // The edition is global state here, so Designer is restored and later tests do not run in the
    // data editor edition.
    ss::setEdition(ss::Edition::Designer);
}

// One spreadsheet component, plus its sheets collection taken from it when the fixture is built.
class Component : public ::testing::Test {
protected:
    ss::TSpreadSheet sheet;
    ss::ISheetsPtr sheets = sheet.GetSheets();
};

// A workbook is carried three ways: Assign between components, SaveToDataHolder into a holder, and
// SetData from a holder into another component.
TEST_F(Component, HolderCarriesTheWorkbookBetweenSpreadsheets)
{
    sheets->GetSheet(0)->GetCell(1, 2)->SetAsString("значение");
    // The copy is checked only for a non-empty formula, not for its exact text.
    sheets->GetSheet(0)->GetCell(1, 3)->SetFormula("B3");

    ss::TSpreadSheet copy;
    copy.Assign(&sheet);
    EXPECT_EQ(copy.GetSheets()->GetSheet(0)->GetCell(1, 2)->GetAsString(), "значение");
    EXPECT_FALSE(copy.GetSheets()->GetSheet(0)->GetCell(1, 3)->GetFormula().empty());

    ss::TSpreadSheetData holder;
    holder.SaveToDataHolder(&sheet);
    EXPECT_FALSE(holder.IsEmpty());
    ss::TSpreadSheet third;
    third.SetData(&holder);
    EXPECT_EQ(third.GetSheets()->GetSheet(0)->GetCell(1, 2)->GetAsString(), "значение");

    // detaching the holder empties the workbook even though it still holds content
    third.SetData(nullptr);
    EXPECT_EQ(third.GetSheets()->GetSheet(0)->GetCell(1, 2)->GetAsString(), "");
    EXPECT_FALSE(holder.IsEmpty());

    // A component refuses a holder as an Assign source, just as the holder refuses a non-holder.
    EXPECT_THROW(copy.Assign(&holder), ss::ESpreadSheetError);
}

// Deleting a holder that is attached to a component clears the component's Data() to null and
// empties its workbook.
TEST_F(Component, RemovedHolderEmptiesTheWorkbook)
{
    sheets->GetSheet(0)->GetCell(0, 0)->SetAsString("x");
    auto *holder = new ss::TSpreadSheetData;
    holder->SaveToDataHolder(&sheet);
    ss::TSpreadSheet target;
    target.SetData(holder);
    EXPECT_EQ(target.GetSheets()->GetSheet(0)->GetCell(0, 0)->GetAsString(), "x");
    delete holder;
    EXPECT_EQ(target.Data(), nullptr);
    EXPECT_EQ(target.GetSheets()->GetSheet(0)->GetCell(0, 0)->GetAsString(), "");
}

// While the component is loading, SetData does not fire OnLoadData. Loaded() then fires it exactly
// once and clears the modified flag that was set just before.
TEST_F(Component, HolderLoadedOnceAfterStreaming)
{
    sheets->GetSheet(0)->GetCell(0, 0)->SetAsString("y");
    ss::TSpreadSheetData holder;
    holder.SaveToDataHolder(&sheet);
    ss::TSpreadSheet target;
    int loads = 0;
    ss::setEdition(ss::Edition::Designer);
    holder.OnLoadData = [&](ss::TSpreadSheetData *, ss::TSpreadSheet *) { ++loads; };
    // With loading on, attaching the holder leaves the load pending, which is why `loads` is still
    // 0 afterwards.
    target.SetLoading(true);
    target.SetData(&holder);
    EXPECT_EQ(loads, 0);
    // Setting modified on purpose shows that Loaded() resets it.
    ss::SetModified(target, true);
    target.Loaded();
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(ss::GetModified(target));
    EXPECT_EQ(target.GetSheets()->GetSheet(0)->GetCell(0, 0)->GetAsString(), "y");
}

// Both file routines raise ESpreadSheetError, and the message ends with the full path they were
// given. A save followed by a load then carries cell text across components.
TEST_F(Component, FileRoutinesRaiseWithTheFileName)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("нет.ss7");
    try {
        ss::LoadWorkbookFile(sheet, missing);
        FAIL();
    } catch (const ss::ESpreadSheetError &e) {
        EXPECT_EQ(std::string(e.what()), "Ошибка чтения файла: " + missing.toStdString());
    }
    // The directories in this path do not exist, so the write fails.
    const QString badDir = dir.filePath("no/such/dir/a.ss7");
    try {
        ss::SaveWorkbookFile(sheet, badDir);
        FAIL();
    } catch (const ss::ESpreadSheetError &e) {
        EXPECT_EQ(std::string(e.what()), "Ошибка записи в файл: " + badDir.toStdString());
    }
    const QString good = dir.filePath("книга.ss7");
    sheets->GetSheet(0)->GetCell(2, 2)->SetAsString("сохранено");
    ss::SaveWorkbookFile(sheet, good);
    ss::TSpreadSheet loaded;
    ss::LoadWorkbookFile(loaded, good);
    EXPECT_EQ(loaded.GetSheets()->GetSheet(0)->GetCell(2, 2)->GetAsString(), "сохранено");
}

// Values are set as the texts "2" and "5" yet count as numbers in SUM: (2+5)*2 = 14. Changing A1
// to 10 gives (10+5)*2 = 30 with no explicit recalculation call.
TEST_F(Component, FormulasCalculate)
{
    auto s = sheets->GetSheet(0);
    s->GetCell(0, 0)->SetValue(std::string("2"));
    s->GetCell(0, 1)->SetValue(std::string("5"));
    s->GetCell(0, 2)->SetFormula("SUM(A1:A2)*2");
    EXPECT_EQ(s->GetCell(0, 2)->GetAsString(), "14");
    s->GetCell(0, 0)->SetValue(std::string("10"));
    EXPECT_EQ(s->GetCell(0, 2)->GetAsString(), "30");
    // Inserting one row at 0 moves the formula from row 2 to row 3 and shifts A1:A2 to A2:A3. The
    // formula reads back with a leading '='.
    s->InsertRows(0, 1);
    EXPECT_EQ(s->GetCell(0, 3)->GetAsString(), "30");
    EXPECT_EQ(s->GetCell(0, 3)->GetFormula(), "=SUM(A2:A3)*2");
}

// The expectations pin the effect of the arguments as given. The insert raises the column count
// from 5 to 7 and leaves rows at 10. The delete then leaves 6 of the 10 rows.
TEST_F(Component, InsertAndDeleteCells)
{
    auto s = sheets->GetSheet(0);
    s->SetRowCount(10);
    s->SetColCount(5);
    sheet.InsertCells(0, 1, 2, 0, 0);
    EXPECT_EQ(s->GetColCount(), 7);
    EXPECT_EQ(s->GetRowCount(), 10);
    sheet.DeleteCells(0, 0, 0, 3, 4);
    EXPECT_EQ(s->GetRowCount(), 6);
}

// The component installs what serves the routed members: each has a handler
// on its grid, except the sheet command, which the program hosting the
// component serves.
TEST_F(Component, EveryRoutedMemberHasItsHandler)
{
    // Each External member except SheetCommand is checked. The failure text names the member and
    // its owner, or "?" when there is no owner.
    for (const grid::MemberInfo &m : grid::memberTable()) {
        if (m.scope != grid::MemberScope::External || m.id == m::SheetCommand)
            continue;
        EXPECT_TRUE(sheet.engine().hasHandler(m.id)) << grid::memberLabel(m.id) << " needs " << (m.owner ? m.owner : "?");
    }
    EXPECT_FALSE(sheet.engine().hasHandler(m::SheetCommand));
}

// The index is 0-based while ActiveSheet is 1-based. With ActiveSheet at 2, index 1 is already
// active, so nothing is written. Index 0 writes 1, once.
TEST(FreeRoutines, ActiveSheetWrittenOnlyWhenItChanges)
{
    sstest::FakeGrid grid;
    grid.props[m::ActiveSheet] = 2;
    ss::SetActiveSheetIndex(grid, 1);
    EXPECT_TRUE(grid.callsOf(DispatchCall::Kind::Set, m::ActiveSheet).empty());
    ss::SetActiveSheetIndex(grid, 0);
    ASSERT_EQ(grid.callsOf(DispatchCall::Kind::Set, m::ActiveSheet).size(), 1u);
    EXPECT_EQ(grid.props[m::ActiveSheet].toInt(), 1);
}

// The 1-based sheet, column and row (3, 5, 9) become a cell at the 0-based (2, 4, 8). Reading them
// addresses sheet 3 in its 1-based form.
TEST(FreeRoutines, ActiveCellAddressesTheActiveSheet)
{
    sstest::FakeGrid grid;
    grid.props[m::ActiveSheet] = 3;
    grid.props[m::ActiveCol] = 5;
    grid.props[m::ActiveRow] = 9;
    auto cell = ss::GetActiveCell(grid);
    EXPECT_EQ(cell->GetSheetIndex(), 2);
    EXPECT_EQ(cell->GetCol(), 4);
    EXPECT_EQ(cell->GetRow(), 8);
    EXPECT_EQ(grid.callsOf(DispatchCall::Kind::Set, m::AddressedSheet)[0][0].toInt(), 3);
}

// Only the outermost pair writes Redraw. The first Begin writes false. The nested Begin and the
// first End write nothing. The last End writes true, for two writes in all.
TEST(FreeRoutines, PaintingSuspensionNests)
{
    sstest::FakeGrid grid;
    ss::BeginGridUpdate(grid);
    ss::BeginGridUpdate(grid);
    ss::EndGridUpdate(grid);
    auto writes = grid.callsOf(DispatchCall::Kind::Set, m::Redraw);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_FALSE(writes[0][0].toBool());
    ss::EndGridUpdate(grid);
    writes = grid.callsOf(DispatchCall::Kind::Set, m::Redraw);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_TRUE(writes[1][0].toBool());
}

// On the real component the names come back as a list, each definition is kept as its given text,
// and ClearCustomNames removes all of them.
TEST(FreeRoutines, CustomNamesOnTheEngine)
{
    ss::TSpreadSheet sheet;
    EXPECT_TRUE(ss::GetCustomNames(sheet).empty());
    ss::SetCustomName(sheet, "a", "2");
    ss::SetCustomName(sheet, "b", "a+1");
    auto names = ss::GetCustomNames(sheet);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ss::GetCustomName(sheet, "b"), "a+1");
    ss::ClearCustomNames(sheet);
    EXPECT_TRUE(ss::GetCustomNames(sheet).empty());
}

// The NextName handler answers "x" every time. Enumeration ends when a name repeats, so the list
// holds a single "x" rather than growing forever.
TEST(FreeRoutines, CustomNamesStopOnARepeatingControl)
{
    sstest::FakeGrid grid;
    grid.methods[m::NextName] = [](auto) { return Variant("x"); };
    EXPECT_EQ(ss::GetCustomNames(grid), (std::vector<std::string>{"x"}));
}

// The handler fills the out arguments in order: name, size -9, bold, italic, then two colours.
// GetTextTipFont stores the absolute size, 9. The fifth value goes to `back` and the sixth to
// font.Color.
TEST(FreeRoutines, TextTipFontTakesTheAbsoluteSize)
{
    sstest::FakeGrid grid;
    grid.methods[m::GetTextTip] = [](std::span<Variant> a) {
        a[0] = "Tahoma"; a[1] = -9; a[2] = true; a[3] = false; a[4] = 0xFFFFE1; a[5] = 0x000080;
        return Variant(true);
    };
    ss::TFont font;
    ss::TColor back = 0;
    ss::GetTextTipFont(grid, font, back);
    EXPECT_EQ(font.Name, "Tahoma");
    EXPECT_EQ(font.Size, 9);
    EXPECT_TRUE(font.Bold);
    EXPECT_EQ(back, 0xFFFFE1u);
    EXPECT_EQ(font.Color, 0x80u);
}

} // namespace
