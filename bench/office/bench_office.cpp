// Export and import of 100,000 rows x 10 columns in .xls and .xlsx (two
// sheets of 50,000 rows, as one .xls sheet holds at most 65,536), and the
// conversion between the two, side by side with Gnumeric's ssconvert doing
// the same conversion in the same run (skipped when it is not installed;
// three runs, with its processor time as child_cpu_ms).
//
//   bench_office --benchmark_min_time=1
//   bench_office --convert in.xlsx out.xls   (one conversion, for the fresh-process figure)

#include "grid/core/workbook.h"
#include "grid/io/office/office.h"
#include "tools/huge_pages.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace grid;

namespace {

constexpr int kRows = 100000;   // in all
constexpr int kSheetRows = 50000;
constexpr int kCols = 10;

// Eight number columns (integers, fractions, large values) and two text
// columns (a few hundred distinct texts, as report forms repeat them).
void fill(Workbook &wb)
{
    Workbook::Batch batch(wb);
    wb.setSheetCount(kRows / kSheetRows);
    for (int i = 0; i < kRows; ++i) {
        const int s = i / kSheetRows, r = i % kSheetRows;
        wb.setRowCount(s, kSheetRows);
        for (int c = 0; c < 8; ++c)
            wb.setValue(s, c, r, CellValue::ofNumber(c % 2 ? i * 1.1 + c / 7.0 : double(i * 10 + c)));
        const std::string a = "Статья " + std::to_string(i % 500);
        const std::string b = "Примечание " + std::to_string(i % 97);
        wb.setValue(s, 8, r, CellValue::ofText(a));
        wb.setValue(s, 9, r, CellValue::ofText(b));
    }
}

const Workbook &sample()
{
    static Workbook *wb = [] {
        auto *w = new Workbook;
        fill(*w);
        return w;
    }();
    return *wb;
}

std::string tempFile(const std::string &name)
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "bench_office";
        fs::create_directories(d);
        return d;
    }();
    return (dir / name).string();
}

const std::string &sampleFile(const char *ext)
{
    static std::string xls, xlsx;
    std::string &path = std::string(ext) == "xls" ? xls : xlsx;
    if (path.empty()) {
        path = tempFile(std::string("sample.") + ext);
        office::exportExcel(sample(), path);
    }
    return path;
}

bool hasSsconvert() { return std::system("command -v ssconvert >/dev/null 2>&1") == 0; }

void setCounters(benchmark::State &state)
{
    state.counters["cells/s"] =
        benchmark::Counter(double(kRows) * kCols, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Export(benchmark::State &state, const char *ext)
{
    const Workbook &wb = sample();
    const std::string path = tempFile(std::string("out.") + ext);
    for (auto _ : state)
        if (!office::exportExcel(wb, path))
            state.SkipWithError("export failed");
    setCounters(state);
}

void BM_Import(benchmark::State &state, const char *ext)
{
    const std::string &path = sampleFile(ext);
    for (auto _ : state) {
        Workbook wb;
        if (!office::importExcel(wb, path))
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(wb.sheet(0).cellCount());
    }
    setCounters(state);
}

// The whole conversion from one format into the other: read, then write.
void BM_ConvertOurs(benchmark::State &state, const char *from, const char *to)
{
    const std::string &in = sampleFile(from);
    const std::string out = tempFile(std::string("converted_ours.") + to);
    for (auto _ : state) {
        Workbook wb;
        if (!office::importExcel(wb, in) || !office::exportExcel(wb, out))
            state.SkipWithError("conversion failed");
    }
    setCounters(state);
}

// Processor time of the finished children (user and system), in seconds.
double childCpu()
{
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The same conversion as a fresh process does it: this program started
// again with --convert (the loop above reuses memory that the allocator
// keeps from the previous round; a converting process, like ssconvert,
// touches all its memory for the first time).
void BM_ConvertOursProcess(benchmark::State &state, const char *from, const char *to)
{
    const std::string &in = sampleFile(from);
    const std::string out = tempFile(std::string("converted_process.") + to);
    const double before = childCpu();
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/proc/self/exe", "bench_office", "--convert", in.c_str(), out.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("conversion failed");
    }
    state.counters["child_cpu_ms"] =
        benchmark::Counter((childCpu() - before) * 1000 / double(state.iterations()));
    setCounters(state);
}

void BM_ConvertSsconvert(benchmark::State &state, const char *from, const char *to)
{
    if (!hasSsconvert()) {
        state.SkipWithError("ssconvert is not installed");
        return;
    }
    const std::string &in = sampleFile(from);
    const std::string out = tempFile(std::string("converted_ssconvert.") + to);
    const std::string cmd = "ssconvert '" + in + "' '" + out + "' >/dev/null 2>&1";
    // The child's processor time: comparable on a machine whose load
    // inflates wall-clock times.
    const double before = childCpu();
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("ssconvert failed");
    state.counters["child_cpu_ms"] =
        benchmark::Counter((childCpu() - before) * 1000 / double(state.iterations()));
    setCounters(state);
}

} // namespace

BENCHMARK_CAPTURE(BM_Export, xls, "xls")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Import, xls, "xls")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Export, xlsx, "xlsx")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Import, xlsx, "xlsx")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ConvertOurs, xls_to_xlsx, "xls", "xlsx")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ConvertOursProcess, xls_to_xlsx, "xls", "xlsx")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ConvertSsconvert, xls_to_xlsx, "xls", "xlsx")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ConvertOurs, xlsx_to_xls, "xlsx", "xls")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ConvertOursProcess, xlsx_to_xls, "xlsx", "xls")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ConvertSsconvert, xlsx_to_xls, "xlsx", "xls")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    // Memory as velmora-batch has it.
    tools::useHugePages();
    if (argc == 4 && std::string(argv[1]) == "--convert") {
        Workbook wb;
        return office::importExcel(wb, argv[2]) && office::exportExcel(wb, argv[3]) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
