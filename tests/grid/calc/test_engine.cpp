// Recalculation: what gets recalculated and in which order, circular
// references, named variables, manual recalculation, and references that
// follow inserted, deleted and moved cells and sheets.

#include "calc_fixture.h"

namespace grid::calc::testing {
namespace {

TEST(Recalculation, ChangingAnInputUpdatesTheTotal)
{
    Book book;
    book.set("A1", "2");
    book.set("A2", "3");
    book.set("A3", "=SUM(A1:A2)");
    EXPECT_EQ(book.get("A3"), N(5));
    book.set("A1", "10");
    EXPECT_EQ(book.get("A3"), N(13));
    book.set("A2", "");
    EXPECT_EQ(book.get("A3"), N(10));
}

// Each A cell holds its row number and each B cell doubles it, so C1 starts at 2 × (1 + … + 1000)
// = 1001000. Zeroing A500 takes 1000 off, giving 1000000.
TEST(Recalculation, OnlyDependentsAreEvaluated)
{
    Book book;
    for (int r = 1; r <= 1000; ++r) {
        book.set("A" + std::to_string(r), std::to_string(r));
        book.set("B" + std::to_string(r), "=A" + std::to_string(r) + "*2");
    }
    book.set("C1", "=SUM(B1:B1000)");
    EXPECT_EQ(book.get("C1"), N(1001000));
    book.set("A500", "0");
    // lastEvaluated counts the formulas recomputed by the most recent change, so this checks that
    // only the cells downstream of A500 ran, not all 1001 formulas.
    EXPECT_EQ(book.engine.lastEvaluated(), 2u);      // B500 and C1
    EXPECT_EQ(book.get("C1"), N(1000000));
    book.set("D1", "5");                             // nothing reads D1
    EXPECT_EQ(book.engine.lastEvaluated(), 0u);
    // B1001 is outside B1:B1000, so C1 does not depend on it and the change must not trigger any
    // evaluation.
    book.set("B1001", "7");                          // just below the summed range
    EXPECT_EQ(book.engine.lastEvaluated(), 0u);
}

// Typing the readers before their inputs checks that evaluation order comes from the dependency
// graph rather than from entry order. D1 = 2 + 3 = 5, then 20 + 30 = 50 after A1 becomes 10.
TEST(Recalculation, FollowsDependencyOrderWhateverTheTypingOrder)
{
    Book book;
    book.set("D1", "=B1+C1");   // diamond: D reads B and C, both read A
    book.set("C1", "=A1*3");
    book.set("B1", "=A1*2");
    book.set("A1", "1");
    EXPECT_EQ(book.get("D1"), N(5));
    book.set("A1", "10");
    EXPECT_EQ(book.engine.lastEvaluated(), 3u);      // each once
    EXPECT_EQ(book.get("D1"), N(50));
}

TEST(Recalculation, WholeColumnOnAMillionRowSheetCostsItsUsedCells)
{
    Book book;
    // Enlarges sheet 0 to 16384 columns by 1048576 rows; the later cases show a sheet without this
    // call reports 65536 rows for a whole column.
    book.ctx.setBounds(0, 16384, 1048576);
    for (int i = 0; i < 10; ++i)
        book.set("A" + std::to_string(1 + i * 100000), "1");
    book.set("B1", "=SUM(A:A)");
    book.set("B2", "=COUNTBLANK(A:A)");
    // Blanks are not equal to 1, so COUNTIF with "<>1" counts the same cells as COUNTBLANK here.
    book.set("B3", "=COUNTIF(A:A,\"<>1\")");
    EXPECT_EQ(book.get("B1"), N(10));
    EXPECT_EQ(book.get("B2"), N(1048576 - 10));
    EXPECT_EQ(book.get("B3"), N(1048576 - 10));
    // The last row of the sheet still falls inside A:A. All three B formulas read that column, so
    // all three are recomputed, and the sum becomes 10 + 5.
    book.set("A1048576", "5");
    EXPECT_EQ(book.get("B1"), N(15));
    EXPECT_EQ(book.engine.lastEvaluated(), 3u);
}

// Sanitizer builds run ten times slower; a fifth of the chain shows the same
// (there is no recursion to overflow either way).
#if defined(__SANITIZE_ADDRESS__)
#define CALC_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CALC_TEST_SANITIZED 1
#endif
#endif
#ifdef CALC_TEST_SANITIZED
// Length of the chain in the next test, reduced under AddressSanitizer as the comment above
// explains.
constexpr int kLongChain = 200000;
#else
constexpr int kLongChain = 1000000;
#endif

TEST(Recalculation, AChainOfAMillionCellsEvaluatesWithoutRecursion)
{
    Book book;
    const int n = kLongChain;
    // Writes go straight to the context at zero-based (sheet, column, row), bypassing the engine,
    // so reset must be called before any value is read.
    book.ctx.setBounds(0, 256, n + 10);
    book.ctx.setValue(0, 0, 0, N(1));
    for (int r = 1; r < n; ++r)
        book.ctx.setFormula(0, 0, r, "=A" + std::to_string(r) + "+1");
    book.engine.reset();
    EXPECT_EQ(book.ctx.shown(0, 0, n - 1), N(n));
    book.set("A1", "2");
    EXPECT_EQ(book.ctx.shown(0, 0, n - 1), N(n + 1));
    // Changing A1 re-evaluates every one of the n − 1 formulas in the chain exactly once.
    EXPECT_EQ(book.engine.lastEvaluated(), size_t(n - 1));
}

TEST(Recalculation, ReplacingAFormulaByAValueUpdatesReaders)
{
    Book book;
    book.set("A1", "=2+2");
    book.set("B1", "=A1*10");
    EXPECT_EQ(book.get("B1"), N(40));
    book.set("A1", "7");
    // Typing a plain value over a formula must drop the engine's formula record for that cell, not
    // just overwrite its cached result.
    EXPECT_FALSE(book.engine.hasFormula(0, 0, 0));
    EXPECT_EQ(book.get("B1"), N(70));
    book.set("A1", "=1");
    EXPECT_EQ(book.get("B1"), N(10));
}

// TODAY is volatile: a change to B1, which nothing reads, still recomputes A1, and A1 is the only
// formula in the workbook.
TEST(Recalculation, TodayIsRecalculatedWithEveryChange)
{
    Book book;
    book.set("A1", "=TODAY()");
    EXPECT_EQ(book.get("A1"), N(45366));
    book.set("B1", "1");
    EXPECT_EQ(book.engine.lastEvaluated(), 1u);
}

TEST(Recalculation, BlockChangesPickUpPastedFormulas)
{
    Book book;
    book.set("A1", "1");
    book.set("C1", "=SUM(B1:B3)");
    // Direct context writes put a value in B1 and a pasted formula in B2 without telling the
    // engine. blockChanged then announces the block, here B1:B3 on sheet 0.
    book.ctx.setValue(0, 1, 0, N(5));
    book.ctx.setFormula(0, 1, 1, "=A1*100");
    book.engine.blockChanged(0, 1, 0, 1, 2);
    EXPECT_EQ(book.get("B2"), N(100));
    EXPECT_EQ(book.get("C1"), N(105));
    book.ctx.clearCell(0, 1, 0);
    book.ctx.clearCell(0, 1, 1);
    // The announced block (A1:B6) is wider than the cleared cells. The engine must notice that B2
    // no longer holds a formula, after which the sum of empty cells is 0.
    book.engine.blockChanged(0, 0, 0, 1, 5);
    EXPECT_FALSE(book.engine.hasFormula(0, 1, 1));
    EXPECT_EQ(book.get("C1"), N(0));
}

// Every member of a cycle shows #REF!. A cell that only reads a cycle shows the error too, but
// inCycle stays false for it. Breaking the cycle restores real values: A1 = 5 + 1 and C1 = 6 × 2.
TEST(Cycles, CellsOfACycleShowAnErrorAndRecover)
{
    Book book;
    book.set("A1", "=B1+1");
    book.set("B1", "=A1+1");
    book.set("C1", "=A1*2");
    EXPECT_EQ(book.get("A1"), E(ErrorCode::Ref));
    EXPECT_EQ(book.get("B1"), E(ErrorCode::Ref));
    EXPECT_TRUE(book.engine.inCycle(0, 0, 0));
    EXPECT_EQ(book.get("C1"), E(ErrorCode::Ref));  // reads the cycle
    EXPECT_FALSE(book.engine.inCycle(0, 2, 0));
    book.set("B1", "5");
    EXPECT_EQ(book.get("A1"), N(6));
    EXPECT_EQ(book.get("C1"), N(12));
    EXPECT_FALSE(book.engine.inCycle(0, 0, 0));
}

TEST(Cycles, SelfReferenceAndRangeOverItself)
{
    Book book;
    book.set("A1", "=A1+1");
    EXPECT_EQ(book.get("A1"), E(ErrorCode::Ref));
    book.set("B1", "1");
    // A range that contains the formula's own cell counts as a cycle; shrinking the range to B1:B4
    // removes it.
    book.set("B5", "=SUM(B1:B10)");
    EXPECT_EQ(book.get("B5"), E(ErrorCode::Ref));
    book.set("B5", "=SUM(B1:B4)");
    EXPECT_EQ(book.get("B5"), N(1));
}

TEST(Cycles, ALongCycleIsFoundWithoutRecursion)
{
    Book book;
    const int n = 200000;
    book.ctx.setBounds(0, 256, n + 10);
    for (int r = 0; r < n; ++r)
        book.ctx.setFormula(0, 0, r, "=A" + std::to_string((r + 1) % n + 1) + "+1");
    // B1 lies outside the ring but reads it, so it must receive the error as well.
    book.ctx.setFormula(0, 1, 0, "=A1");
    book.engine.reset();
    EXPECT_EQ(book.ctx.shown(0, 0, n / 2), E(ErrorCode::Ref));
    EXPECT_EQ(book.get("B1"), E(ErrorCode::Ref));
}

TEST(ManualRecalculation, WaitsForTheRecalculateCall)
{
    Book book;
    book.set("A1", "1");
    book.set("B1", "=A1*2");
    book.set("C1", "=B1+1");
    book.set("E1", "=A1+100");
    // With automatic recalculation off, existing formulas keep their stale results after an input
    // changes.
    book.ctx.setAutoRecalc(false);
    book.set("A1", "5");
    EXPECT_EQ(book.get("B1"), N(2));
    book.set("D1", "=A1");                 // a formula typed now shows its value
    EXPECT_EQ(book.get("D1"), N(5));
    // recalculateCell refreshes B1 and its reader C1 only. E1 also reads A1 but is not downstream
    // of B1, so it keeps 101 until recalculateAll.
    book.engine.recalculateCell(0, 1, 0);  // B1 and what reads it
    EXPECT_EQ(book.get("B1"), N(10));
    EXPECT_EQ(book.get("C1"), N(11));
    EXPECT_EQ(book.get("E1"), N(101));
    book.engine.recalculateAll();
    EXPECT_EQ(book.get("E1"), N(105));
    // This change happens while recalculation is still off. The first change after switching it
    // back on must also pick up the pending A1 edit, giving C1 = 6 × 2 + 1.
    book.set("A1", "6");
    book.ctx.setAutoRecalc(true);
    book.set("Z9", "0");                   // the next change catches up
    EXPECT_EQ(book.get("C1"), N(13));
}

TEST(Names, AreUsableAndMayBeFormulas)
{
    Book book;
    // Name lookup ignores case, including Cyrillic: "B" finds b = a + 1 = 2, and "итог" finds Итог
    // = 10, halved to 5.
    book.ctx.setName("a", "1");
    book.ctx.setName("b", "a+1");
    book.ctx.setName("Итог", "SUM(A1:A3)");
    book.ctx.setName("Фамилия", "Иванов И.И.");
    book.set("A1", "10");
    book.set("C1", "=B*10");
    book.set("C2", "=итог/2");
    book.set("C3", "=Фамилия");
    EXPECT_EQ(book.get("C1"), N(20));
    EXPECT_EQ(book.get("C2"), N(5));
    EXPECT_EQ(book.get("C3"), T("Иванов И.И."));
    // A cell read through a name.
    book.set("A2", "30");
    EXPECT_EQ(book.get("C2"), N(20));
    // A changed name, and a name used before it exists.
    book.ctx.setName("a", "5");
    // nameChanged is looked up without regard to case. Readers of a, and of b (which is built from
    // a), are redone, giving (5 + 1) × 10.
    book.engine.nameChanged("A");
    EXPECT_EQ(book.get("C1"), N(60));
    book.set("C4", "=later*2");
    EXPECT_EQ(book.get("C4"), E(ErrorCode::Name));
    // A name definition may start with "=". Defining a name that a formula already used clears its
    // #NAME? error once nameChanged is called.
    book.ctx.setName("later", "=21");
    book.engine.nameChanged("later");
    EXPECT_EQ(book.get("C4"), N(42));
    // Names that refer to each other.
    book.ctx.setName("x", "y+1");
    book.ctx.setName("y", "x+1");
    book.set("C5", "=x");
    EXPECT_EQ(book.get("C5"), E(ErrorCode::Ref));
}

TEST(Names, UnqualifiedReferencesReadTheUsersSheet)
{
    Book book;
    book.ctx.addSheet("Лист2");
    // An unqualified name like first reads A1 of the sheet holding the formula, while fixed always
    // reads B1 on sheet 1. That gives 1 + 7 on sheet 0 and 2 + 7 on sheet 1.
    book.ctx.setName("first", "A1");
    book.ctx.setName("fixed", "Лист2!$B$1");
    book.set("A1", "1");
    book.set("A1", "2", 1);
    book.set("B1", "7", 1);
    book.set("C1", "=first+fixed");
    book.set("C1", "=first+fixed", 1);
    EXPECT_EQ(book.get("C1"), N(8));
    EXPECT_EQ(book.get("C1", 1), N(9));
    book.set("B1", "100", 1);
    EXPECT_EQ(book.get("C1"), N(101));
}

TEST(Structure, InsertingRowsAboveMovesReferences)
{
    Book book;
    book.set("A1", "1");
    book.set("A2", "2");
    book.set("A3", "3");
    book.set("A5", "=SUM(A1:A3)+A1");
    // Structural edits come in pairs: the context changes its cells first, then the engine is
    // told, so it can rewrite references and move its own records. Inserting one row at index 0
    // shifts everything down: 1 + 2 + 3 + 1 = 7.
    book.ctx.insertRows(0, 0, 1);
    book.engine.inserted(0, Axis::Rows, 0, 1);
    EXPECT_EQ(book.formula("A6"), "=SUM(A2:A4)+A2");
    EXPECT_EQ(book.get("A6"), N(7));
    // Inside the range: it grows.
    book.ctx.insertRows(0, 2, 2);
    book.engine.inserted(0, Axis::Rows, 2, 2);
    EXPECT_EQ(book.formula("A8"), "=SUM(A2:A6)+A2");
    book.set("A3", "100");
    EXPECT_EQ(book.get("A8"), N(107));
    // Below it: nothing moves.
    book.ctx.insertRows(0, 7, 1);
    book.engine.inserted(0, Axis::Rows, 7, 1);
    EXPECT_EQ(book.formula("A9"), "=SUM(A2:A6)+A2");
}

TEST(Structure, DeletingReferencedRowsGivesRefErrors)
{
    Book book;
    book.set("A1", "1");
    book.set("A2", "2");
    book.set("A3", "3");
    book.set("B1", "=SUM(A1:A3)");
    book.set("B2", "=A2*10");
    book.set("B5", "=A3+B1");
    // Deleting row 2 shrinks SUM(A1:A3) to the remaining 1 + 3 = 4. B5 moves up to B4 and reads 3
    // + 4 = 7.
    book.ctx.deleteRows(0, 1, 1);               // row 2
    book.engine.deleted(0, Axis::Rows, 1, 1);
    EXPECT_EQ(book.formula("B1"), "=SUM(A1:A2)");
    EXPECT_EQ(book.get("B1"), N(4));
    EXPECT_EQ(book.formula("B4"), "=A2+B1");
    EXPECT_EQ(book.get("B4"), N(7));
    book.set("C1", "=A2");
    // Rows 1 and 2 go: C1 is deleted with its row. B4 moves to B2, and both cells it read (old A2
    // and B1) are gone, so each reference turns into #REF!.
    book.ctx.deleteRows(0, 0, 2);
    book.engine.deleted(0, Axis::Rows, 0, 2);
    EXPECT_EQ(book.formula("C1"), "");            // C1 went with row 1
    EXPECT_EQ(book.formula("B2"), "=#REF!+#REF!");
    EXPECT_EQ(book.get("B2"), E(ErrorCode::Ref));
}

TEST(Structure, ColumnsAndWholeColumnReferences)
{
    Book book;
    book.set("A1", "1");
    book.set("B1", "2");
    book.set("C1", "3");
    book.set("E1", "=SUM(A1:C1)+SUM(B:B)+SUM(1:1)");
    // Inserting at column index 1 widens A1:C1, shifts B:B to C:C, and leaves the whole-row
    // reference 1:1 unchanged. The formula itself moves from E1 to F1.
    book.ctx.insertColumns(0, 1, 1);
    book.engine.inserted(0, Axis::Columns, 1, 1);
    EXPECT_EQ(book.formula("F1"), "=SUM(A1:D1)+SUM(C:C)+SUM(1:1)");
    // Deleting column index 2 removes all of C:C, so that reference becomes #REF! while A1:D1 just
    // shrinks back.
    book.ctx.deleteColumns(0, 2, 1);
    book.engine.deleted(0, Axis::Columns, 2, 1);
    EXPECT_EQ(book.formula("E1"), "=SUM(A1:C1)+SUM(#REF!)+SUM(1:1)");
    EXPECT_EQ(book.get("E1"), E(ErrorCode::Ref));
}

TEST(Structure, OtherSheetsFollowToo)
{
    Book book;
    book.ctx.addSheet("Лист 2");
    book.set("A3", "5");
    book.set("A1", "=Лист1!A3*2", 1);
    book.ctx.setName("cell", "Лист1!$A$3");
    book.set("B1", "=cell", 1);
    // Rows inserted on sheet 0 also rewrite references held on other sheets and inside name
    // definitions, so A3 becomes A5 in both.
    book.ctx.insertRows(0, 0, 2);
    book.engine.inserted(0, Axis::Rows, 0, 2);
    EXPECT_EQ(book.formula("A1", 1), "=Лист1!A5*2");
    EXPECT_EQ(book.get("A1", 1), N(10));
    std::string name;
    ASSERT_TRUE(book.ctx.nameValue("cell", name));
    EXPECT_EQ(name, "Лист1!$A$5");
    EXPECT_EQ(book.get("B1", 1), N(5));
}

TEST(Structure, MovedCellsKeepTheirReaders)
{
    Book book;
    book.set("A1", "4");
    book.set("B1", "=A1*2");
    book.set("D4", "1");
    book.set("E4", "=D4");
    // Cut A1, paste at C5.
    book.ctx.moveBlock(0, 0, 0, 0, 0, 2, 4);
    book.engine.moved(0, 0, 0, 0, 0, 2, 4);
    EXPECT_EQ(book.formula("B1"), "=C5*2");
    EXPECT_EQ(book.get("B1"), N(8));
    // Moving the formula itself keeps it on the same data.
    book.ctx.moveBlock(0, 1, 0, 1, 0, 5, 9);
    book.engine.moved(0, 1, 0, 1, 0, 5, 9);
    EXPECT_EQ(book.formula("F10"), "=C5*2");
    book.set("C5", "5");
    EXPECT_EQ(book.get("F10"), N(10));
    // Pasting over a referenced cell: the reference is lost.
    book.ctx.moveBlock(0, 2, 4, 2, 4, 3, 3);
    book.engine.moved(0, 2, 4, 2, 4, 3, 3);
    EXPECT_EQ(book.formula("E4"), "=#REF!");
    EXPECT_EQ(book.formula("F10"), "=D4*2");
    EXPECT_EQ(book.get("F10"), N(10));
}

TEST(Structure, SheetsRenamedMovedAndDeleted)
{
    Book book;
    book.ctx.addSheet("Данные");
    book.ctx.addSheet("Третий");
    book.set("A1", "7", 1);
    book.set("A1", "=Данные!A1+1");
    book.set("A2", "=Третий!A1");
    book.ctx.setName("d", "Данные!A1");
    book.set("A3", "=d");
    book.ctx.renameSheet(1, "Исходные данные");
    // sheetRenamed receives the old name. References and name definitions are rewritten to the new
    // name, quoted because it contains a space.
    book.engine.sheetRenamed(1, "Данные");
    EXPECT_EQ(book.formula("A1"), "='Исходные данные'!A1+1");
    std::string name;
    ASSERT_TRUE(book.ctx.nameValue("d", name));
    EXPECT_EQ(name, "'Исходные данные'!A1");
    EXPECT_EQ(book.get("A3"), N(7));
    // Move "Исходные данные" to the front: references still reach it.
    book.ctx.moveSheet(1, 0);
    // sheetsChanged gets, for each old sheet index, its new index. Here sheets 0 and 1 trade
    // places, so the formulas of the original first sheet are now read at index 1.
    book.engine.sheetsChanged({1, 0, 2});
    EXPECT_EQ(book.get("A1", 1), N(8));
    book.set("A1", "9", 0);
    EXPECT_EQ(book.get("A1", 1), N(10));
    EXPECT_EQ(book.get("A3", 1), N(9));
    // Delete "Третий".
    book.ctx.removeSheet(2);
    // −1 marks a removed sheet: references into it turn into #REF!.
    book.engine.sheetsChanged({0, 1, -1});
    EXPECT_EQ(book.formula("A2", 1), "=#REF!");
    EXPECT_EQ(book.get("A2", 1), E(ErrorCode::Ref));
}

TEST(Reset, ReadsTheWholeWorkbook)
{
    Book book;
    book.ctx.setValue(0, 0, 0, N(2));
    book.ctx.setFormula(0, 1, 0, "=A1*3");
    // This stored text does not parse. reset still counts it as a formula, giving formulaCount 2,
    // and the cell shows #NAME?.
    book.ctx.setFormula(0, 2, 0, "=B1+");     // stored text that no longer parses
    book.engine.reset();
    EXPECT_EQ(book.get("B1"), N(6));
    EXPECT_EQ(book.get("C1"), E(ErrorCode::Name));
    EXPECT_EQ(book.engine.formulaCount(), 2u);
}

} // namespace
} // namespace grid::calc::testing
