// Formula texts from outside: parse, print, evaluate, store in a cell and
// recalculate, then move the cells about. The stored form must read back to
// itself; nothing may crash, hang or grow without bound.

#include "grid/calc/engine.h"
#include "grid/calc/memory_context.h"
#include "grid/calc/parser.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace grid::calc;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void fill(MemoryContext &ctx)
{
    ctx.addSheet("Лист 2");
    ctx.setBounds(0, 64, 1000);
    const char *texts[] = {"apple", "Банан", "", "x*y", "01.02.2024"};
    for (int r = 0; r < 5; ++r) {
        ctx.setValue(0, 0, r, Value::number(r * 1.5 - 2));
        ctx.setValue(0, 1, r, Value::text(texts[r]));
        ctx.setValue(1, 0, r, Value::number(r));
    }
    ctx.setValue(0, 4, 0, Value::boolean(true));
    ctx.setValue(0, 4, 1, Value::error(ErrorCode::NA));
    ctx.setName("a", "1");
    ctx.setName("b", "a+A1");
    ctx.setName("loop", "loop+1");
    ctx.setName("area", "'Лист 2'!A1:A5");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    MemoryContext ctx;
    fill(ctx);
    EngineOptions options;
    options.clock = [] { return 45366.5; };
    Engine engine(ctx, options);
    engine.reset();

    // Parse and print: the stored form is a fixed point.
    std::string stored, error;
    if (engine.normalize(0, input, stored, error)) {
        std::string again;
        check(engine.normalize(0, stored, again, error));
        check(again == stored);
        check(!stored.empty() && stored[0] == '=');
    } else {
        check(!error.empty());
    }
    // One-off evaluation.
    const Value v = engine.evaluate(0, 3, 3, input);
    (void)v;
    if (stored.empty())
        return 0;

    // In a cell, read by another cell and by itself through a range.
    ctx.setFormula(0, 2, 2, stored);
    engine.cellChanged(0, 2, 2);
    ctx.setFormula(0, 3, 2, "=C3+SUM(A1:C5)");
    engine.cellChanged(0, 3, 2);
    ctx.setFormula(1, 1, 1, "=Лист1!C3&b");
    engine.cellChanged(1, 1, 1);
    ctx.setValue(0, 0, 0, Value::number(7));
    engine.cellChanged(0, 0, 0);
    // Structure changes rewrite the stored texts; they must still read.
    ctx.insertRows(0, 1, 2);
    engine.inserted(0, Axis::Rows, 1, 2);
    ctx.deleteColumns(0, 0, 1);
    engine.deleted(0, Axis::Columns, 0, 1);
    ctx.moveBlock(0, 1, 3, 3, 5, 4, 8);
    engine.moved(0, 1, 3, 3, 5, 4, 8);
    ctx.renameSheet(1, "Другой лист");
    engine.sheetRenamed(1, "Лист 2");
    ctx.removeSheet(1);
    engine.sheetsChanged({0, -1});
    ctx.forEachFormula([&](int, int32_t, int32_t, std::string_view text) {
        std::string s2;
        check(engine.normalize(0, text, s2, error));
    });
    engine.recalculateAll();
    return 0;
}
