// Sequences of workbook changes of every kind chosen by the input, grouped
// into steps; then everything is taken back and repeated. Nothing may crash,
// the stores must stay sound, undoing all must give the workbook from before
// the sequence and redoing all the one from after it, exactly.

#include "../../tests/grid/core/history_driver.h"

#include "grid/calc/workbook_calculator.h"

#include <cstdio>
#include <cstdlib>

namespace {

void require(bool ok, const char *what, const std::string &detail = {})
{
    if (!ok) {
        std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 2048)
        return 0;
    using namespace grid;
    Workbook wb;
    calc::WorkbookCalculator calc(wb);
    wb.setCalculator(&calc);
    wb.insertSheets(1, 1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            wb.setValue(0, c, r, CellValue::ofNumber(r * 3 + c));
    wb.setFormula(1, Rect::cell(1, 1), "=Лист1!A1+SUM(Лист1!B1:B4)");
    wb.setHistoryEnabled(true);
    // Undoing everything must reach the start, so no step may be dropped
    // for the history's memory budget; the sequence stops first.
    wb.setHistoryLimits(100, size_t(1) << 30);
    wb.setModified(false);

    const std::string before = historytest::settled(wb);
    historytest::Bytes b(data, size);
    for (int i = 0; i < 90 && !b.empty(); ++i) {
        historytest::step(wb, b);
        // A value written over a whole sheet makes a quarter million cells;
        // more such steps only make the input slow.
        size_t cells = 0;
        for (int s = 0; s < wb.sheetCount(); ++s)
            cells += wb.sheet(s).cellCount();
        if (cells > 20000)
            break;
    }
    require(wb.check().empty(), "unsound after the changes", wb.check());
    const std::string after = historytest::settled(wb);
    const size_t steps = wb.undoCount();
    size_t n = 0;
    while (wb.undo())
        ++n;
    require(n == steps, "not every step could be undone");
    require(wb.check().empty(), "unsound after undo", wb.check());
    const std::string undone = historytest::settled(wb);
    require(undone == before, "undo did not restore the start", historytest::difference(undone, before));
    require(!wb.modified(), "modified after undoing to the saved state");
    while (wb.redo())
        --n;
    require(n == 0, "not every step could be redone");
    require(wb.check().empty(), "unsound after redo", wb.check());
    const std::string redone = historytest::settled(wb);
    require(redone == after, "redo did not repeat the changes", historytest::difference(redone, after));
    return 0;
}
