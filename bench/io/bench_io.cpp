// Saving and loading the workbook file of 100,000 rows x 10 columns (half
// numbers, half short Cyrillic texts), to bytes and through a file.

#include "grid/io/ss7_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <filesystem>
#include <string>

namespace {

constexpr int kRows = 100000;
constexpr int kCols = 10;

const grid::Workbook &filled()
{
    static grid::Workbook *wb = [] {
        auto *w = new grid::Workbook;
        static const char *const words[] = {"Текст", "Итого", "Сумма", "Остаток", "Приход"};
        std::string buf;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                if (c % 2 == 0) {
                    w->setValue(0, c, r, grid::CellValue::ofNumber(r * 1.5 + c));
                } else {
                    buf = std::string(words[(r + c) % 5]) + " " + std::to_string((r * 7 + c) % 10000);
                    w->setValue(0, c, r, grid::CellValue::ofText(buf));
                }
            }
        w->setCellSetting(0, grid::Rect::columns(0, 0), grid::member::FontBold, true);
        return w;
    }();
    return *wb;
}

std::string tempPath()
{
    return (std::filesystem::temp_directory_path() / ("bench_io_" + std::to_string(::getpid()) + ".ss7")).string();
}

void BM_SaveToBytes(benchmark::State &state)
{
    const grid::Workbook &wb = filled();
    size_t size = 0;
    for (auto _ : state) {
        std::vector<uint8_t> bytes = grid::io::saveSs7(wb);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_bytes"] = double(size);
}
BENCHMARK(BM_SaveToBytes)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadFromBytes(benchmark::State &state)
{
    std::vector<uint8_t> bytes = grid::io::saveSs7(filled());
    for (auto _ : state) {
        state.PauseTiming();
        auto wb = std::make_unique<grid::Workbook>();
        state.ResumeTiming();
        if (!grid::io::loadSs7(bytes, *wb).ok)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(wb->sheet(0).cellCount());
        state.PauseTiming();
        wb.reset();   // freeing is not part of the load
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadFromBytes)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole road of the save and load members: file written atomically and read back.
void BM_SaveFile(benchmark::State &state)
{
    const grid::Workbook &wb = filled();
    std::string path = tempPath();
    for (auto _ : state)
        if (!grid::io::saveSs7File(wb, path))
            state.SkipWithError("save failed");
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadFile(benchmark::State &state)
{
    std::string path = tempPath();
    grid::io::saveSs7File(filled(), path);
    for (auto _ : state) {
        state.PauseTiming();
        auto wb = std::make_unique<grid::Workbook>();
        state.ResumeTiming();
        if (!grid::io::loadWorkbookFile(path, *wb).ok)
            state.SkipWithError("load failed");
        state.PauseTiming();
        wb.reset();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same two with the CPU time of every thread of the process: the save
// deflates and the load inflates on a thread beside the records.
BENCHMARK(BM_SaveFile)->Name("BM_SaveFile/all_threads")->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(BM_LoadFile)->Name("BM_LoadFile/all_threads")->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
