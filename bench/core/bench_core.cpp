// Filling a workbook: 100,000 rows x 10 columns, half numbers, half short
// Cyrillic texts. Reports the fill time and the memory the workbook holds
// per filled cell (heap in use after the fill, from mallinfo2) and the peak
// resident growth per cell.

#include "grid/core/grid_control.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 100000;
constexpr int kCols = 10;

std::string cyrillicText(int r, int c)
{
    static const char *const words[] = {"Текст", "Итого", "Сумма", "Остаток", "Приход"};
    return std::string(words[(r + c) % 5]) + " " + std::to_string((r * 7 + c) % 10000);
}

void fill(grid::Workbook &wb)
{
    std::string buf;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            if (c % 2 == 0) {
                wb.setValue(0, c, r, grid::CellValue::ofNumber(r * 1.5 + c));
            } else {
                buf = cyrillicText(r, c);
                wb.setValue(0, c, r, grid::CellValue::ofText(buf));
            }
        }
}

size_t heapInUse()
{
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

long statusKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return 0;
}

void BM_FillWorkbook(benchmark::State &state)
{
    double bytesPerCell = 0, peakPerCell = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        size_t before = heapInUse();
        long hwmBefore = statusKb("VmHWM:");
        auto wb = std::make_unique<grid::Workbook>();
        state.ResumeTiming();
        fill(*wb);
        state.PauseTiming();
        bytesPerCell = double(heapInUse() - before) / (kRows * kCols);
        long hwm = statusKb("VmHWM:");
        if (hwm > hwmBefore)
            peakPerCell = std::max(peakPerCell, double(hwm - hwmBefore) * 1024.0 / (kRows * kCols));
        benchmark::DoNotOptimize(wb->sheet(0).cellCount());
        wb.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_cell"] = bytesPerCell;
    state.counters["peak_rss_per_cell"] = peakPerCell;
    state.counters["cells"] = kRows * kCols;
}
BENCHMARK(BM_FillWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same fill through the dispatch interface as the object model does it:
// address the cell, write its stored value.
void BM_FillThroughDispatch(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<grid::GridControl>();
        g->setProperty(grid::member::AddressedSheet, 1);
        g->setProperty(grid::member::MaxRow, kRows);
        state.ResumeTiming();
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c) {
                g->setProperty(grid::member::Col, c);
                g->setProperty(grid::member::Row, r);
                if (c % 2)
                    g->setProperty(grid::member::Value, r * 1.5 + c);
                else
                    g->setProperty(grid::member::Value, cyrillicText(r, c));
            }
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillThroughDispatch)->Unit(benchmark::kMillisecond)->Iterations(2);

// Reading every cell back as displayed text.
void BM_ReadDisplayText(benchmark::State &state)
{
    grid::Workbook wb;
    fill(wb);
    for (auto _ : state) {
        size_t total = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                total += wb.displayText(0, c, r).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadDisplayText)->Unit(benchmark::kMillisecond)->Iterations(2);

// A sheet a million rows high with ten filled cells costs almost nothing.
void BM_SparseTallSheet(benchmark::State &state)
{
    for (auto _ : state) {
        malloc_trim(0);
        size_t before = heapInUse();
        grid::Workbook wb;
        wb.setRowCount(0, 1000000);
        for (int i = 0; i < 10; ++i)
            wb.setValue(0, i % 3, i * 99999, grid::CellValue::ofNumber(i));
        wb.setCellSetting(0, grid::Rect::columns(0, 9), grid::member::FontBold, true);
        state.counters["bytes_total"] = double(heapInUse() - before);
    }
}
BENCHMARK(BM_SparseTallSheet)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
