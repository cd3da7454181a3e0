// Painting cost of the on-screen grid: a 1920x1080 viewport of formatted
// cells painted into an image, on a small sheet and on a 1,000,000-row sheet
// scrolled to the middle. The goals are under 6 ms for a first paint and
// under 5 ms for a repaint.
#include "grid/widget/TGridControl.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace grid;
using namespace grid::widget;

// Every visible cell holds a value; fonts, colours, alignments, borders and
// a few merged areas vary across the sheet as on a report form.
void fill(Workbook &wb, int rows, int cols, int filledFrom, int filledTo)
{
    const int s = 0;
    wb.setRowCount(s, rows);
    wb.setColCount(s, std::max(cols, 256));
    Workbook::Batch batch(wb);
    for (int r = filledFrom; r < filledTo; ++r)
        for (int c = 0; c < cols; ++c) {
            if ((r + c) % 3 == 0)
                wb.setValue(s, c, r, CellValue::ofNumber(r * 1.5 + c));
            else
                wb.setValue(s, c, r, CellValue::ofText("Ячейка " + std::to_string(r) + ":" + std::to_string(c)));
        }
    // Formats over blocks, as a designer applies them.
    for (int r = filledFrom; r < filledTo; r += 7) {
        Rect band{0, r, cols - 1, r};
        wb.setCellSetting(s, band, member::FontBold, Variant(true));
        wb.setCellSetting(s, band, member::BackColor, Variant(int64_t(0x00F0E0D0)));
        wb.setBorder(s, band, border::Bottom, BorderLine{1, 0});
    }
    for (int c = 0; c < cols; c += 4) {
        wb.setCellSetting(s, Rect::columns(c, c), member::HAlign, Variant(1));
        wb.setCellSetting(s, Rect::columns(c, c), member::ForeColor, Variant(int64_t(0x00800000)));
    }
    for (int r = filledFrom; r + 2 < filledTo; r += 11)
        wb.addMerge(s, Rect{1, r, 2, r + 1});
    wb.setBorder(s, Rect{0, filledFrom, cols - 1, filledTo - 1}, border::Outline, BorderLine{7, 0});
}

// `cold`: every frame starts without cached looks and laid-out texts, as
// the first paint of a sheet does; otherwise repaints of the same cells.
// With BENCH_WIDGET_FRAMES=DIR the last frame of each case is written to
// DIR/<sheet>_<first|repaint>.png, to compare the look of two builds pixel
// by pixel.
void paintFrames(benchmark::State &state, TGridControl &grid, bool cold, const char *sheet)
{
    // The format of an opaque window's backing store.
    QImage img(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        if (cold)
            grid.clearPaintCaches();
        QPainter p(&img);
        grid.renderViewport(p, img.rect());
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    if (const char *dir = std::getenv("BENCH_WIDGET_FRAMES")) {
        const std::string name = std::string(sheet) + (cold ? "_first" : "_repaint");
        img.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    }
}

// The host's load makes single repetitions vary by a factor of two; with
// --benchmark_repetitions=N the least of them is reported beside the median,
// as the cost of a frame with nothing else running.
double least(const std::vector<double> &v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// Each case as a first paint (cold) and a repaint, in milliseconds.
void paintCases(benchmark::internal::Benchmark *b)
{
    b->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", least);
}

void BM_PaintFormattedViewport(benchmark::State &state)
{
    TGridControl grid;
    grid.resize(1920 + 20, 1080 + 20);
    fill(grid.workbook(), 1000, 40, 0, 200);
    grid.viewport()->resize(1920, 1080);
    paintFrames(state, grid, state.range(0) != 0, "small");
}
BENCHMARK(BM_PaintFormattedViewport)->Apply(paintCases);

void BM_PaintMillionRowSheetMiddle(benchmark::State &state)
{
    TGridControl grid;
    grid.resize(1920 + 20, 1080 + 20);
    // The whole million rows hold a value in the first column; the rows
    // around the middle are fully formatted.
    Workbook &wb = grid.workbook();
    wb.setRowCount(0, 1'000'000);
    {
        Workbook::Batch batch(wb);
        for (int r = 0; r < 1'000'000; ++r)
            wb.setValue(0, 0, r, CellValue::ofNumber(r));
    }
    fill(wb, 1'000'000, 40, 499'900, 500'100);
    // Shown (offscreen), so that the grid scrolls to the active cell.
    grid.show();
    QApplication::processEvents();
    grid.setActiveCell(0, 500'000);
    QApplication::processEvents();
    const auto &rows = grid.gridGeometry().rows();
    if (rows.empty() || rows.front().index < 499'900) {
        state.SkipWithError("the grid did not scroll to the middle");
        return;
    }
    paintFrames(state, grid, state.range(0) != 0, "million");
}
BENCHMARK(BM_PaintMillionRowSheetMiddle)->Apply(paintCases);

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
