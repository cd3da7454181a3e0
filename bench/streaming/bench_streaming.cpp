// Reading and writing form definitions: a 5 MB definition whose bulk is the
// workbook in a binary property, and a text-heavy one with many fields.
#include "streaming/text_reader.h"
#include "streaming/text_writer.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace streaming;

namespace {

// The root has two integer properties, a binary property of dataBytes bytes and a Forms collection
// of forms, each holding fieldsPerForm fields.
ObjectNode definition(size_t dataBytes, int forms, int fieldsPerForm)
{
    ObjectNode root;
    root.name = "SpreadSheetForms1";
    root.className = "TSpreadSheetForms";
    root.add("Left", Value::integer(8));
    root.add("Width", Value::integer(640));
    std::vector<uint8_t> data(dataBytes);
    uint32_t x = 12345;
    for (uint8_t &b : data) {
        // A linear congruential step from a fixed seed; its top byte becomes each data byte, so
        // every run produces identical data.
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 24);
    }
    root.add("ControlData", Value::binary(std::move(data)));
    std::vector<CollectionItem> formItems;
    for (int f = 0; f < forms; ++f) {
        std::vector<CollectionItem> fieldItems;
        for (int i = 0; i < fieldsPerForm; ++i) {
            CollectionItem field;
            // Fields are laid out 20 per row: i = 45 gives Column 5 and Row 2, and ReadOnly is
            // false since 45 % 7 = 3; every seventh field from i = 0 is read-only.
            field.properties = {{"Name", Value::string("Поле " + std::to_string(i + 1)), 0},
                                {"Description.Strings", Value::list({Value::string("Сумма по строке, руб.")}), 0},
                                {"Column", Value::integer(i % 20), 0},
                                {"Row", Value::integer(i / 20), 0},
                                {"ReadOnly", Value::boolean(i % 7 == 0), 0}};
            fieldItems.push_back(std::move(field));
        }
        CollectionItem form;
        form.properties = {{"Name", Value::string("Форма " + std::to_string(f + 1)), 0},
                           {"SheetIndex", Value::integer(f), 0},
                           {"Fields", Value::collection(std::move(fieldItems)), 0}};
        formItems.push_back(std::move(form));
    }
    root.add("Forms", Value::collection(std::move(formItems)));
    return root;
}

void readText(benchmark::State &state, const std::string &text)
{
    for (auto _ : state) {
        ReadResult r = readComponentText(text);
        // A failed read skips the benchmark and reports the reader's own message.
        if (!r.ok())
            state.SkipWithError(r.message.c_str());
        benchmark::DoNotOptimize(r);
    }
    // Bytes processed is iterations times the text size, so the report shows throughput.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ReadLargeBinary(benchmark::State &state)
{
    // Written once on the first call and kept in a static; 3 forms of 50 fields each give 150
    // fields beside the binary bulk.
    static const std::string text = writeComponentText(definition(2500000, 3, 50)); // about 5 MB
    state.counters["text_MB"] = double(text.size()) / 1e6;
    readText(state, text);
}
BENCHMARK(BM_ReadLargeBinary)->Unit(benchmark::kMillisecond);

void BM_ReadManyFields(benchmark::State &state)
{
    // There is no binary data, and 20 forms of 1,000 fields each give 20,000 fields, so the text
    // is mostly property names and strings.
    static const std::string text = writeComponentText(definition(0, 20, 1000));
    state.counters["text_MB"] = double(text.size()) / 1e6;
    readText(state, text);
}
BENCHMARK(BM_ReadManyFields)->Unit(benchmark::kMillisecond);

void BM_WriteLargeBinary(benchmark::State &state)
{
    // The tree is built once; each iteration writes the whole tree to text, and bytes keeps the
    // size from the last write.
    static const ObjectNode tree = definition(2500000, 3, 50);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = writeComponentText(tree);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_WriteLargeBinary)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
