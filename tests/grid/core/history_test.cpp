// The undo history of the workbook: random sequences of changes of every
// kind taken back and repeated exactly, the budget, and the members.

#include "history_driver.h"

#include "grid/calc/workbook_calculator.h"
#include "grid/core/grid_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

using namespace grid;
using historytest::Bytes;
using historytest::dump;

// A workbook with a calculator and some content, history just started.
struct Book {
    Workbook wb;
    calc::WorkbookCalculator calc{wb};
    Book()
    {
        wb.setCalculator(&calc);
        wb.insertSheets(1, 2);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 4; ++c)
                wb.setValue(c % 2, c, r, CellValue::ofNumber(r * 10 + c));
        wb.setFormula(0, Rect::cell(5, 1), "=SUM(A1:D4)");
        wb.setFormula(1, Rect::cell(2, 7), "=Лист1!B2*2");
        wb.setName("Итог", "=Лист1!$A$1");
        wb.addMerge(0, {1, 8, 2, 9});
        wb.setCellSetting(0, Rect::columns(3, 3), member::BackColor, Variant(int64_t(255)));
        wb.setHistoryEnabled(true);
        wb.setModified(false);
    }
};

std::vector<uint8_t> randomBytes(uint32_t seed, size_t n)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t &b : out)
        b = uint8_t(gen());
    return out;
}

int undoAll(Workbook &wb)
{
    int n = 0;
    while (wb.undo())
        ++n;
    return n;
}

int redoAll(Workbook &wb)
{
    int n = 0;
    while (wb.redo())
        ++n;
    return n;
}

struct Sequence {
    uint32_t seed;
    int steps;
};

class RandomSequences : public ::testing::TestWithParam<Sequence> {};

TEST_P(RandomSequences, UndoAllRestoresTheStartAndRedoAllTheEnd)
{
    const Sequence seq = GetParam();
    Book book;
    Workbook &wb = book.wb;
    const std::string before = historytest::settled(wb);
    const std::vector<uint8_t> bytes = randomBytes(seq.seed, size_t(seq.steps) * 40);
    Bytes b(bytes.data(), bytes.size());
    for (int i = 0; i < seq.steps && !b.empty(); ++i)
        historytest::step(wb, b);
    ASSERT_EQ(wb.check(), "");
    const std::string after = historytest::settled(wb);
    const size_t steps = wb.undoCount();
    ASSERT_GT(steps, 0u);

    EXPECT_EQ(size_t(undoAll(wb)), steps);
    ASSERT_EQ(wb.check(), "");
    EXPECT_EQ(historytest::difference(historytest::settled(wb), before), "");
    EXPECT_FALSE(wb.modified());
    EXPECT_EQ(size_t(redoAll(wb)), steps);
    ASSERT_EQ(wb.check(), "");
    EXPECT_EQ(historytest::difference(historytest::settled(wb), after), "");
    EXPECT_TRUE(wb.modified());
    // The records that redo produced take it back again.
    undoAll(wb);
    EXPECT_EQ(historytest::difference(historytest::settled(wb), before), "");
}

TEST_P(RandomSequences, ANewChangeAfterUndoDropsWhatCouldBeRedone)
{
    const Sequence seq = GetParam();
    Book book;
    Workbook &wb = book.wb;
    const std::string before = historytest::settled(wb);
    const std::vector<uint8_t> bytes = randomBytes(seq.seed ^ 0x5a5a5a5a, size_t(seq.steps) * 40);
    Bytes b(bytes.data(), bytes.size());
    for (int i = 0; i < seq.steps && !b.empty(); ++i)
        historytest::step(wb, b);
    for (size_t i = 0, n = wb.undoCount() / 2; i < n; ++i)
        wb.undo();
    ASSERT_TRUE(wb.canRedo());
    wb.setValue(0, 0, 0, CellValue::ofText("новое"));
    EXPECT_FALSE(wb.canRedo());
    EXPECT_EQ(wb.value(0, 0, 0).text, "новое");
    undoAll(wb);
    EXPECT_EQ(historytest::difference(historytest::settled(wb), before), "");
}

// Taken back one at a time, every step gives the workbook as it was just
// before it, and repeated, as it was just after; the user also moves the
// selection and the active sheet between the steps, outside of any step.
TEST_P(RandomSequences, EachStepUndoneAndRedoneAlone)
{
    const Sequence seq = GetParam();
    Book book;
    Workbook &wb = book.wb;
    const std::vector<uint8_t> bytes = randomBytes(seq.seed ^ 0x1f2e3d4c, size_t(seq.steps) * 44);
    Bytes b(bytes.data(), bytes.size());
    std::vector<std::string> before, after;
    // A snapshot per step: shorter sequences keep the test quick.
    for (int i = 0; i < std::min(seq.steps, 25) && !b.empty(); ++i) {
        if (b.pick(3) == 0) {
            const int s = b.pick(wb.sheetCount());
            wb.select(s, historytest::area(b));
            if (b.pick(2))
                wb.setActiveSheet(s);
        }
        std::string prior = historytest::settled(wb);
        const size_t count = wb.undoCount();
        historytest::step(wb, b);
        if (wb.undoCount() > count) {
            before.push_back(std::move(prior));
            after.push_back(historytest::settled(wb));
        }
        // Large snapshots (a whole column filled) would only slow it down.
        size_t cells = 0;
        for (int s = 0; s < wb.sheetCount(); ++s)
            cells += wb.sheet(s).cellCount();
        if (cells > 2000)
            break;
    }
    ASSERT_EQ(wb.undoCount(), before.size());
    for (size_t i = before.size(); i-- > 0;) {
        ASSERT_TRUE(wb.undo());
        ASSERT_EQ(historytest::difference(historytest::settled(wb), before[i]), "") << "undo of step " << i;
    }
    for (size_t i = 0; i < after.size(); ++i) {
        ASSERT_TRUE(wb.redo());
        ASSERT_EQ(historytest::difference(historytest::settled(wb), after[i]), "") << "redo of step " << i;
    }
}

// With room for a few steps only, the oldest go first whatever they hold,
// and their slots serve the steps after them: the bounded history ends where
// an unbounded twin given the same changes ends as many steps back. The two
// take turns, so each sees the other's view changes come and go.
TEST_P(RandomSequences, ABoundedHistoryKeepsTheNewestSteps)
{
    const Sequence seq = GetParam();
    constexpr size_t kKeep = 6;
    Book bounded, twin;
    bounded.wb.setHistoryLimits(kKeep, History::kDefaultMaxBytes);
    const std::vector<uint8_t> bytes = randomBytes(seq.seed ^ 0x600d600d, size_t(seq.steps) * 40);
    Bytes b1(bytes.data(), bytes.size()), b2(bytes.data(), bytes.size());
    for (int i = 0; i < seq.steps && !b1.empty(); ++i) {
        // A program's write to a fresh cell between the commands: a step
        // that frees nothing when it goes, whose slot a command then takes.
        if (i % 2) {
            bounded.wb.setValue(0, 30, 100 + i, CellValue::ofNumber(i));
            twin.wb.setValue(0, 30, 100 + i, CellValue::ofNumber(i));
        }
        const bool took = historytest::step(twin.wb, b2);
        historytest::step(bounded.wb, b1, took);
        ASSERT_EQ(bounded.wb.undoCount(), std::min(twin.wb.undoCount(), kKeep));
        // Large workbooks (a whole column filled) would only slow it down.
        size_t cells = 0;
        for (int s = 0; s < twin.wb.sheetCount(); ++s)
            cells += twin.wb.sheet(s).cellCount();
        if (cells > 2000)
            break;
    }
    const std::string after = historytest::settled(bounded.wb);
    const size_t kept = bounded.wb.undoCount();
    EXPECT_EQ(size_t(undoAll(bounded.wb)), kept);
    for (size_t i = 0; i < kept; ++i)
        twin.wb.undo();
    ASSERT_EQ(bounded.wb.check(), "");
    EXPECT_EQ(historytest::difference(historytest::settled(bounded.wb), historytest::settled(twin.wb)), "");
    EXPECT_EQ(bounded.wb.modified(), twin.wb.modified());
    EXPECT_EQ(size_t(redoAll(bounded.wb)), kept);
    EXPECT_EQ(historytest::difference(historytest::settled(bounded.wb), after), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSequences,
                         ::testing::Values(Sequence{1, 10}, Sequence{2, 25}, Sequence{3, 40}, Sequence{4, 60},
                                           Sequence{5, 40}, Sequence{6, 80}, Sequence{7, 40}, Sequence{8, 40},
                                           Sequence{9, 95}, Sequence{10, 30}, Sequence{11, 50}, Sequence{12, 70}));

TEST(History, StructureUndoGivesDeletedReferencesBack)
{
    Book book;
    Workbook &wb = book.wb;
    wb.setValue(0, 6, 2, CellValue::ofNumber(5));
    wb.setFormula(0, Rect::cell(7, 2), "=G3*2+SUM(G1:G3)");
    const std::string text(wb.formula(0, 7, 2));
    ASSERT_EQ(wb.value(0, 7, 2).number, 15);
    wb.deleteColumns(0, 6, 1);
    EXPECT_NE(std::string(wb.formula(0, 6, 2)).find("#REF!"), std::string::npos);
    ASSERT_TRUE(wb.undo());
    EXPECT_EQ(wb.formula(0, 7, 2), text);
    EXPECT_EQ(wb.value(0, 7, 2).number, 15);
    wb.setValue(0, 6, 2, CellValue::ofNumber(6));
    EXPECT_EQ(wb.value(0, 7, 2).number, 18);   // the calculator follows the restored text
}

// Moving lines near the end of the sheet leaves no room for the usual
// insertion where the span lands; the move and its undo must still keep
// every cell, and formulas must follow the moved cell.
TEST(History, MovingLinesNearTheEndAndBack)
{
    struct Case {
        bool columns;
        int from, count, to;
    };
    const Case cases[] = {
        {true, 0, 1, kMaxColumns - 1},     {true, 1, 2, kMaxColumns - 2},     {true, kMaxColumns - 3, 2, kMaxColumns - 2},
        {false, 0, 1, kMaxRows - 1},       {false, 2, 3, kMaxRows - 4},       {false, 2, 3, kMaxRows - 3},
        {false, kMaxRows - 3, 2, kMaxRows - 2}, {false, kMaxRows - 3, 2, 0}, {true, kMaxColumns - 4, 3, 4},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.columns) + " " + std::to_string(k.from) + " " + std::to_string(k.count) + " " +
                     std::to_string(k.to));
        Book book;
        Workbook &wb = book.wb;
        auto moved = [&](int x) {
            if (x >= k.from && x < k.from + k.count)
                return k.to + x - k.from;
            if (k.to > k.from && x >= k.from + k.count && x < k.to + k.count)
                return x - k.count;
            if (k.to < k.from && x >= k.to && x < k.from)
                return x + k.count;
            return x;
        };
        const int mc = k.columns ? k.from : 0, mr = k.columns ? 0 : k.from;   // the marker, in the span
        wb.setValue(1, mc, mr, CellValue::ofNumber(777));
        wb.setValue(1, 6, 30, CellValue::ofNumber(42));
        // Formulas reach fewer columns than the sheet has: a reference to a
        // column moved to the end turns into #REF!, and undo gives it back.
        if (!k.columns || k.from < 10)
            wb.setFormula(1, Rect::cell(7, 31), "=" + columnName(mc + 1) + std::to_string(mr + 1) + "+1");
        const std::string before = historytest::settled(wb);

        ASSERT_TRUE(k.columns ? wb.moveColumns(1, k.from, k.count, k.to) : wb.moveRows(1, k.from, k.count, k.to));
        EXPECT_EQ(wb.check(), "");
        EXPECT_EQ(wb.value(1, k.columns ? k.to : mc, k.columns ? mr : k.to).number, 777);
        EXPECT_EQ(wb.value(1, k.columns ? moved(6) : 6, k.columns ? 30 : moved(30)).number, 42);
        if (!k.columns) {
            EXPECT_EQ(wb.value(1, 7, moved(31)).number, 778);
        }
        const std::string after = historytest::settled(wb);

        ASSERT_TRUE(wb.undo());
        EXPECT_EQ(historytest::difference(historytest::settled(wb), before), "");
        ASSERT_TRUE(wb.redo());
        EXPECT_EQ(historytest::difference(historytest::settled(wb), after), "");
    }
}

// A step that clears whole rows or columns and types a formula outside the
// sheet's size: undo tells the calculator of what is restored as the part
// in use, which must take in the formula that goes, or the calculator would
// keep it and write its result into the emptied cell.
TEST(History, AFormulaTypedBeyondTheSheetsSizeGoesWithItsStep)
{
    struct Case {
        Rect cleared;
        int col, row;
    };
    const Case cases[] = {{Rect::wholeSheet(), 5, 2000},
                          {Rect::columns(0, 7), 5, kMaxRows - 3},
                          {Rect::rows(0, 10), 300, 2}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.col) + " " + std::to_string(k.row));
        Book book;
        Workbook &wb = book.wb;
        const std::string before = historytest::settled(wb);
        {
            Workbook::UndoStep step(wb);
            wb.clear(0, k.cleared, true);
            wb.typeText(0, k.col, k.row, "=A2+B3");
        }
        ASSERT_TRUE(wb.undo());
        EXPECT_EQ(wb.value(0, k.col, k.row).kind, ValueKind::Empty);
        EXPECT_EQ(historytest::difference(historytest::dump(wb), before), "");
        ASSERT_TRUE(wb.redo());
        EXPECT_EQ(std::string(wb.formula(0, k.col, k.row)), "=A2+B3");
    }
}

TEST(History, StepsGroupChangesAndRestoreTheSelection)
{
    Book book;
    Workbook &wb = book.wb;
    wb.select(0, {1, 1, 2, 2});
    const std::string before = dump(wb);
    {
        Workbook::UndoStep outer(wb);
        wb.setValue(0, 1, 1, CellValue::ofNumber(1));
        {
            Workbook::UndoStep inner(wb);   // joins the outer step
            wb.insertRows(0, 0, 2);
        }
        wb.setActiveCell(0, 5, 5);
        wb.setActiveSheet(2);
    }
    wb.setValue(0, 0, 0, CellValue::ofNumber(2));   // a step of its own
    EXPECT_EQ(wb.undoCount(), 2u);
    {
        Workbook::UndoStep empty(wb);   // changes nothing: no step
    }
    EXPECT_EQ(wb.undoCount(), 2u);
    ASSERT_TRUE(wb.undo());
    ASSERT_TRUE(wb.undo());
    EXPECT_EQ(historytest::difference(dump(wb), before), "");
    EXPECT_EQ(wb.activeSheet(), 0);
    EXPECT_EQ(wb.sheet(0).activeCol(), 1);
    ASSERT_TRUE(wb.redo());
    EXPECT_EQ(wb.activeSheet(), 2);   // as the step left it
    EXPECT_EQ(wb.sheet(0).activeCol(), 5);
}

// A step opened while nothing is recorded, which starts recording before its
// first change, starts from the view shown when recording started.
TEST(History, AStepThatStartsRecordingWhileOpen)
{
    Book book;
    Workbook &wb = book.wb;
    std::string resumed, done;
    {
        auto pause = std::make_unique<Workbook::HistoryPause>(wb);
        Workbook::UndoStep command(wb);
        wb.setValue(0, 3, 3, CellValue::ofNumber(1));   // not recorded
        wb.select(1, {2, 2, 4, 4});
        pause.reset();
        resumed = dump(wb);
        wb.setActiveSheet(1);
        wb.setValue(1, 2, 2, CellValue::ofText("записано"));
    }
    done = dump(wb);
    EXPECT_EQ(wb.undoCount(), 1u);
    ASSERT_TRUE(wb.undo());
    EXPECT_EQ(historytest::difference(dump(wb), resumed), "");
    ASSERT_TRUE(wb.redo());
    EXPECT_EQ(historytest::difference(dump(wb), done), "");
}

TEST(History, ModifiedFollowsTheSavedState)
{
    Book book;
    Workbook &wb = book.wb;
    wb.setValue(0, 0, 0, CellValue::ofNumber(1));
    wb.setValue(0, 0, 0, CellValue::ofNumber(2));
    wb.setModified(false);   // saved here
    wb.setValue(0, 0, 0, CellValue::ofNumber(3));
    EXPECT_TRUE(wb.modified());
    wb.undo();
    EXPECT_FALSE(wb.modified());
    wb.undo();
    EXPECT_TRUE(wb.modified());
    wb.redo();
    EXPECT_FALSE(wb.modified());
    // A new branch can never reach the saved state again.
    wb.undo();
    wb.setValue(0, 1, 1, CellValue::ofNumber(9));
    wb.undo();
    EXPECT_TRUE(wb.modified());
    // clearAll starts a new history at an unmodified state.
    wb.clearAll();
    EXPECT_FALSE(wb.canUndo());
    EXPECT_FALSE(wb.modified());
}

TEST(History, KeepsTheNewest100Steps)
{
    Book book;
    Workbook &wb = book.wb;
    std::string after50;
    // Cells written over and over and fresh cells, numbers, texts and notes:
    // the records of dropped steps are reused for new ones and must carry
    // nothing over.
    for (int i = 0; i < 150; ++i) {
        if (i % 10 == 9)
            wb.setCellExtra(0, Rect::cell(i % 7, i % 5), member::Note, Variant("заметка " + std::to_string(i)));
        else if (i % 3 == 0)
            wb.setValue(0, 10, i, CellValue::ofNumber(i));
        else if (i % 2)
            wb.setValue(0, i % 7, i % 5, CellValue::ofText("текст " + std::to_string(i)));
        else
            wb.setValue(0, i % 7, i % 5, CellValue::ofNumber(i));
        if (i == 49)
            after50 = dump(wb);
    }
    const std::string after150 = dump(wb);
    EXPECT_EQ(wb.undoCount(), 100u);
    EXPECT_EQ(undoAll(wb), 100);
    EXPECT_EQ(historytest::difference(dump(wb), after50), "");
    EXPECT_TRUE(wb.modified());   // the saved state was dropped
    EXPECT_EQ(redoAll(wb), 100);
    EXPECT_EQ(historytest::difference(dump(wb), after150), "");
}

TEST(History, AStepLargerThanTheBudgetStaysUndoableWhileNewest)
{
    Workbook wb;
    wb.setHistoryEnabled(true);
    wb.setHistoryLimits(100, size_t(1) << 20);
    {
        Workbook::HistoryPause pause(wb);
        for (int r = 0; r < 20000; ++r)
            for (int c = 0; c < 10; ++c)
                wb.setValue(0, c, r, c % 2 ? CellValue::ofNumber(r) : CellValue::ofText("строка"));
    }
    EXPECT_FALSE(wb.canUndo());
    wb.setValue(0, 20, 0, CellValue::ofNumber(1));
    const std::string before = dump(wb);
    wb.clear(0, Rect::wholeSheet(), false);
    EXPECT_EQ(wb.sheet(0).cellCount(), 0u);
    EXPECT_EQ(wb.undoCount(), 1u);   // the older step went to make room
    EXPECT_GT(wb.historyBytes(), size_t(1) << 20);
    ASSERT_TRUE(wb.undo());
    EXPECT_EQ(historytest::difference(dump(wb), before), "");
    EXPECT_FALSE(wb.canUndo());
    // Once it is no longer the newest, it goes to make room for small steps.
    ASSERT_TRUE(wb.redo());
    for (int i = 0; i < 3; ++i)
        wb.setValue(0, 0, i, CellValue::ofNumber(i));
    EXPECT_EQ(wb.undoCount(), 3u);
    EXPECT_LT(wb.historyBytes(), size_t(1) << 20);
}

TEST(History, DispatchMembers)
{
    GridControl g;
    g.setProperty(member::AddressedSheet, 1);
    g.setProperty(member::Col, 2);
    g.setProperty(member::Row, 3);
    EXPECT_FALSE(g.getProperty(member::CanUndo).toBool());
    g.setProperty(member::Text, std::string("12"));
    EXPECT_TRUE(g.getProperty(member::CanUndo).toBool());
    EXPECT_TRUE(g.getProperty(member::Modified).toBool());
    EXPECT_TRUE(g.call(member::Undo, {}).toBool());
    EXPECT_EQ(g.getProperty(member::Text).toString(), "");
    EXPECT_FALSE(g.getProperty(member::Modified).toBool());
    EXPECT_TRUE(g.getProperty(member::CanRedo).toBool());
    EXPECT_TRUE(g.call(member::Redo, {}).toBool());
    EXPECT_EQ(g.getProperty(member::Text).toString(), "12");
    EXPECT_FALSE(g.call(member::Redo, {}).toBool());
    EXPECT_THROW(g.setProperty(member::CanUndo, true), DispatchError);
}

} // namespace
