// Formula engine figures: the sheet of 100,000 rows where B = A*2 and
// C(n) = C(n-1) + B(n): one input change, full recalculation, loading; a
// column of 100,000 independent formulas; parsing a million formulas.

#include "grid/calc/engine.h"
#include "grid/calc/memory_context.h"
#include "grid/calc/parser.h"
#include "grid/calc/workbook_calculator.h"
#include "grid/core/workbook.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace grid::calc;

namespace {

// Row count for the chain sheet and the column sheet; each context's bounds leave ten rows beyond
// it.
constexpr int kRows = 100000;

EngineOptions options()
{
    EngineOptions o;
    // The engine's clock always returns the same number, so anything that reads it sees no change
    // between iterations.
    o.clock = [] { return 45366.5; };
    return o;
}

// A: numbers, B(n) = A(n)*2, C(1) = B(1), C(n) = C(n-1) + B(n).
std::unique_ptr<MemoryContext> chainSheet(int rows)
{
    auto ctx = std::make_unique<MemoryContext>();
    ctx->setBounds(0, 256, rows + 10);
    // Rows are zero-based and formula text is one-based: r = 0 gives A1 = 1, B1 "=A1*2" and C1
    // "=B1"; r = 1 gives n "2" and C2 "=C1+B2", since to_string(r) names the row above.
    for (int r = 0; r < rows; ++r) {
        const std::string n = std::to_string(r + 1);
        ctx->setValue(0, 0, r, Value::number(r + 1));
        ctx->setFormula(0, 1, r, "=A" + n + "*2");
        ctx->setFormula(0, 2, r, r == 0 ? "=B1" : "=C" + std::to_string(r) + "+B" + n);
    }
    return ctx;
}

// A1 feeds B1, B1 feeds C1, and each C(n) reads C(n-1), so a change to A1 reaches B1 and all
// 100,000 C cells; lastEvaluated reports the count from the final change.
void BM_ChainOneInputChange(benchmark::State &state)
{
    auto ctx = chainSheet(kRows);
    Engine engine(*ctx, options());
    // The first computation happens here, before the loop, so only the incremental updates are
    // timed.
    engine.reset();
    double v = 0;
    for (auto _ : state) {
        ctx->setValue(0, 0, 0, Value::number(++v));   // A1: every C below changes
        // The context holds the data and the engine only learns of a write through cellChanged, so
        // the call must follow setValue.
        engine.cellChanged(0, 0, 0);
    }
    state.counters["evaluated"] = double(engine.lastEvaluated());
}
BENCHMARK(BM_ChainOneInputChange)->Unit(benchmark::kMillisecond);

void BM_ChainFullRecalculation(benchmark::State &state)
{
    auto ctx = chainSheet(kRows);
    Engine engine(*ctx, options());
    engine.reset();
    // Every iteration evaluates all formulas, 100,000 in B and 100,000 in C, whatever changed.
    for (auto _ : state)
        engine.recalculateAll();
    state.counters["formulas"] = double(engine.formulaCount());
}
BENCHMARK(BM_ChainFullRecalculation)->Unit(benchmark::kMillisecond);

void BM_ChainLoad(benchmark::State &state)
{
    // The sheet is built once outside the loop; each iteration creates a fresh engine, so loading
    // is what is timed.
    auto ctx = chainSheet(kRows);
    for (auto _ : state) {
        Engine engine(*ctx, options());
        engine.reset();   // parse, index and compute every formula
        benchmark::DoNotOptimize(engine.formulaCount());
    }
}
BENCHMARK(BM_ChainLoad)->Unit(benchmark::kMillisecond);

// 100,000 independent formulas reading a column; one change touches one.
void BM_ColumnOfFormulasOneChange(benchmark::State &state)
{
    MemoryContext ctx;
    ctx.setBounds(0, 256, kRows + 10);
    for (int r = 0; r < kRows; ++r) {
        ctx.setValue(0, 0, r, Value::number(r));
        ctx.setFormula(0, 1, r, "=ROUND(A" + std::to_string(r + 1) + "*1.2,2)");
    }
    // C1 reads every B, so it depends on every row while each B reads only its own A.
    ctx.setFormula(0, 2, 0, "=SUM(B:B)");
    Engine engine(ctx, options());
    engine.reset();
    double v = 0;
    for (auto _ : state) {
        // Row index 50000 is one-based row 50001, so this change reaches B50001
        // ("=ROUND(A50001*1.2,2)") and C1, not the other 99,999 formulas.
        ctx.setValue(0, 0, 50000, Value::number(++v));
        engine.cellChanged(0, 0, 50000);
    }
    state.counters["evaluated"] = double(engine.lastEvaluated());
}
BENCHMARK(BM_ColumnOfFormulasOneChange)->Unit(benchmark::kMicrosecond);

// SUM over whole columns of a sheet of a million rows with few cells used.
void BM_WholeColumnSumSparse(benchmark::State &state)
{
    MemoryContext ctx;
    ctx.setBounds(0, 16384, 1048576);
    // Values go to rows 0, 100000, ..., 900000; row 500000 (i = 5) is one of them, so the timed
    // write below replaces an existing value and the filled count stays ten.
    for (int i = 0; i < 10; ++i)
        ctx.setValue(0, 0, i * 100000, Value::number(i));
    ctx.setFormula(0, 1, 0, "=SUM(A:A)+COUNTBLANK(A:A)");
    Engine engine(ctx, options());
    engine.reset();
    double v = 0;
    for (auto _ : state) {
        ctx.setValue(0, 0, 500000, Value::number(++v));
        engine.cellChanged(0, 0, 500000);
    }
}
BENCHMARK(BM_WholeColumnSumSparse)->Unit(benchmark::kMicrosecond);

void BM_ParseMillion(benchmark::State &state)
{
    MemoryContext ctx;
    std::vector<std::string> texts;
    texts.reserve(1000000);
    // The shape cycles with i % 4 and the row number with i % 100000 + 1: i = 5 gives "=A6*2", i =
    // 100002 gives "=SUM(A1:A3)".
    for (int i = 0; i < 1000000; ++i) {
        const std::string n = std::to_string(i % 100000 + 1);
        switch (i % 4) {
        case 0: texts.push_back("=C" + n + "+B" + n); break;
        case 1: texts.push_back("=A" + n + "*2"); break;
        case 2: texts.push_back("=SUM(A1:A" + n + ")"); break;
        default: texts.push_back("=IF(A" + n + ">0,ROUND(A" + n + "/3,2),\"нет\")"); break;
        }
    }
    for (auto _ : state) {
        // One Formula and one ParseError are reused for every text in an iteration; parse errors
        // are ignored, and the summed node counts keep the work from being optimized away.
        Formula f;
        ParseError e;
        size_t nodes = 0;
        for (const std::string &t : texts) {
            parseFormula(t, ctx, f, e);
            nodes += f.nodes.size();
        }
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["formulas"] = double(texts.size());
}
BENCHMARK(BM_ParseMillion)->Unit(benchmark::kMillisecond);

// The same chain in a grid::Workbook with the engine installed: what the grid
// costs on top of the engine (reading cells, writing results).
void BM_WorkbookChainOneInputChange(benchmark::State &state)
{
    grid::Workbook wb;
    grid::calc::WorkbookCalculator calc(wb, options());
    // The workbook is filled inside a Batch and before setCalculator, so each timed setValue goes
    // through the installed calculator.
    wb.setRowCount(0, kRows + 10);
    {
        grid::Workbook::Batch batch(wb);
        for (int r = 0; r < kRows; ++r) {
            const std::string n = std::to_string(r + 1);
            wb.setCellRaw(0, 0, r, grid::CellValue::ofNumber(r + 1), 0);
            wb.setFormula(0, grid::Rect::cell(1, r), "=A" + n + "*2");
            wb.setFormula(0, grid::Rect::cell(2, r), r == 0 ? "=B1" : "=C" + std::to_string(r) + "+B" + n);
        }
    }
    wb.setCalculator(&calc);
    double v = 0;
    for (auto _ : state)
        wb.setValue(0, 0, 0, grid::CellValue::ofNumber(++v));
    state.counters["evaluated"] = double(calc.engine().lastEvaluated());
    // calc is declared after wb and destroyed first, so it is detached here to keep the workbook
    // from holding a dangling pointer.
    wb.setCalculator(nullptr);
}
BENCHMARK(BM_WorkbookChainOneInputChange)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
