// Undo and redo of clearing 1,000,000 cells (100,000 rows x 10 columns, half
// numbers, half short Cyrillic texts), and the memory the history holds for
// that step: the journal's own count and the heap it takes (mallinfo2), per
// cleared cell.

#include "grid/core/grid_control.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 100000;
constexpr int kCols = 10;

void fill(grid::Workbook &wb)
{
    static const char *const words[] = {"Текст", "Итого", "Сумма", "Остаток", "Приход"};
    grid::Workbook::HistoryPause pause(wb);
    std::string buf;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            if (c % 2 == 0) {
                wb.setValue(0, c, r, grid::CellValue::ofNumber(r * 1.5 + c));
            } else {
                buf = std::string(words[(r + c) % 5]) + " " + std::to_string((r * 7 + c) % 10000);
                wb.setValue(0, c, r, grid::CellValue::ofText(buf));
            }
        }
}

size_t heapInUse()
{
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

constexpr double kCells = double(kRows) * kCols;

void BM_UndoClearMillionCells(benchmark::State &state)
{
    grid::Workbook wb;
    wb.setHistoryEnabled(true);
    const size_t heapEmpty = heapInUse();
    fill(wb);
    wb.clear(0, grid::Rect::wholeSheet(), false);
    // The cells are gone from the sheet: what the heap holds beyond the
    // empty workbook is the history's.
    const double heapPerCell = (double(heapInUse()) - double(heapEmpty)) / kCells;
    const double journalPerCell = double(wb.historyBytes()) / kCells;
    for (auto _ : state) {
        wb.undo();
        state.PauseTiming();
        wb.redo();
        state.ResumeTiming();
    }
    state.counters["journal_bytes_per_cell"] = journalPerCell;
    state.counters["heap_change_per_cell"] = heapPerCell;
}
BENCHMARK(BM_UndoClearMillionCells)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RedoClearMillionCells(benchmark::State &state)
{
    grid::Workbook wb;
    wb.setHistoryEnabled(true);
    fill(wb);
    wb.clear(0, grid::Rect::wholeSheet(), false);
    wb.undo();
    for (auto _ : state) {
        wb.redo();
        state.PauseTiming();
        wb.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RedoClearMillionCells)->Unit(benchmark::kMillisecond)->Iterations(5);

// Rows of ten cells written through the dispatch interface, half numbers and
// half short texts, into rows not yet in use. Apart so that an instruction
// count can be limited to the writes: valgrind --tool=callgrind
// --toggle-collect='*writeRowsThroughDispatch*' bench_history
// --benchmark_filter='BM_FillThroughDispatchHistory/./20000'
[[gnu::noinline]] void writeRowsThroughDispatch(grid::GridControl &g, int rows)
{
    static const char *const words[] = {"Текст", "Итого", "Сумма", "Остаток", "Приход"};
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= kCols; ++c) {
            g.setProperty(grid::member::Col, c);
            g.setProperty(grid::member::Row, r);
            if (c % 2)
                g.setProperty(grid::member::Value, r * 1.5 + c);
            else
                g.setProperty(grid::member::Value,
                              std::string(words[(r + c) % 5]) + " " + std::to_string((r * 7 + c) % 10000));
        }
}

// What recording costs a program filling cells through the dispatch
// interface, every write a step of its own: argument 0 without a history,
// 1 with one; then the number of rows of ten cells.
void BM_FillThroughDispatchHistory(benchmark::State &state)
{
    const int rows = int(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<grid::GridControl>();
        g->workbook().setHistoryEnabled(state.range(0) != 0);
        g->setProperty(grid::member::AddressedSheet, 1);
        g->setProperty(grid::member::MaxRow, rows);
        state.ResumeTiming();
        writeRowsThroughDispatch(*g, rows);
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillThroughDispatchHistory)
    ->Args({0, kRows})
    ->Args({1, kRows})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
// 200,000 writes once, for the instruction count.
BENCHMARK(BM_FillThroughDispatchHistory)
    ->Args({0, 20000})
    ->Args({1, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
