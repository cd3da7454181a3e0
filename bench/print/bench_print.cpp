// Pagination of a large sheet and painting of one page.

#include "grid/core/workbook.h"
#include "grid/print/page_painter.h"
#include "grid/print/pagination.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// 100,000 rows x 10 columns: numbers and short texts, a few formats.
const grid::Workbook &bigSheet()
{
    // Built on the first call and kept in a function-local static, so both benchmarks share it and
    // its construction falls outside their timed loops.
    static std::unique_ptr<grid::Workbook> wb = [] {
        auto w = std::make_unique<grid::Workbook>();
        w->setRowCount(0, 100000);
        for (int r = 0; r < 100000; ++r)
            for (int c = 0; c < 10; ++c) {
                // Odd columns get the number r * 0.5 + c; even columns get stored text.
                if (c % 2)
                    w->setValue(0, c, r, grid::CellValue::ofNumber(r * 0.5 + c));
                else
                    w->setStoredText(0, grid::Rect::cell(c, r), "строка");
            }
        w->setBorder(0, grid::Rect{0, 0, 9, 99}, grid::border::Outline, grid::BorderLine{1, 0});
        return w;
    }();
    return *wb;
}

void BM_Paginate100kRows(benchmark::State &state)
{
    const grid::Workbook &wb = bigSheet();
    int pages = 0;
    for (auto _ : state) {
        // The whole sheet is paginated in each iteration; pages keeps the count from the last run.
        auto layout = grid::print::paginate(wb, 0, wb.textMeasurer());
        pages = int(layout.pages.size());
        benchmark::DoNotOptimize(layout);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Paginate100kRows)->Unit(benchmark::kMillisecond);

void BM_PaintOnePage(benchmark::State &state)
{
    const grid::Workbook &wb = bigSheet();
    // Constructed once, outside the timed loop; the loop times painting only.
    grid::print::PagePainter pages(wb, 0);
    // A4 at 150 dpi, as a preview at a large zoom would draw it.
    QImage img(1240, 1754, QImage::Format_RGB32);
    // 5906 dots per metre times 0.0254 metres per inch is about 150 dpi.
    img.setDotsPerMeterX(5906);
    img.setDotsPerMeterY(5906);
    int page = 0;
    for (auto _ : state) {
        // The image is cleared each iteration so every page is drawn onto a blank image.
        img.fill(Qt::white);
        QPainter p(&img);
        grid::print::usePointUnits(p);
        pages.paintPage(p, page);
        p.end();
        // The pages are cycled in turn, so pageCount must be above zero; with 5 pages, page goes 0
        // to 4 and then back to 0.
        page = (page + 1) % pages.pageCount();
    }
}
BENCHMARK(BM_PaintOnePage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is used unless the environment already names one, so the program runs
    // without a display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
