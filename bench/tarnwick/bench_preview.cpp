// Opening the designer's print preview on a 100,000-row sheet: from creating
// the window to its first page painted on screen (pagination, the page box,
// whole-page mode, one page drawn). The goal is under 0.3 s.

#include "grid/core/workbook.h"
#include "objectmodel/ssComponents.h"
#include "tarnwick/panels/sdPreview.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// 100,000 rows x 10 columns: numbers and short texts, an outlined block.
ss::TSpreadSheet &bigSheet()
{
    static std::unique_ptr<ss::TSpreadSheet> sheet = [] {
        auto s = std::make_unique<ss::TSpreadSheet>();
        grid::Workbook &w = s->engine().workbook();
        w.setRowCount(0, 100000);
        grid::Workbook::Batch batch(w);
        for (int r = 0; r < 100000; ++r)
            for (int c = 0; c < 10; ++c) {
                if (c % 2)
                    w.setValue(0, c, r, grid::CellValue::ofNumber(r * 0.5 + c));
                else
                    w.setStoredText(0, grid::Rect::cell(c, r), "строка");
            }
        w.setBorder(0, grid::Rect{0, 0, 9, 99}, grid::border::Outline, grid::BorderLine{1, 0});
        s->setProperty(grid::member::AddressedSheet, 1);
        return s;
    }();
    return *sheet;
}

void BM_OpenPreview100kRowsToFirstPaintedPage(benchmark::State &state)
{
    ss::TSpreadSheet &sheet = bigSheet();
    int pages = 0;
    for (auto _ : state) {
        tarnwick::TfrmPreview preview;
        preview.SpreadSheet = &sheet;
        preview.resize(1280, 1000);
        preview.show();   // runs the opening steps
        // The first paint of the page, into the window's own backing format.
        QImage img(preview.PreviewControl->viewport()->size(), QImage::Format_RGB32);
        preview.PreviewControl->viewport()->render(&img);
        pages = preview.PageCount();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_OpenPreview100kRowsToFirstPaintedPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
