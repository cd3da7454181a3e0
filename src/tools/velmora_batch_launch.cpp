// velmora-batch: the front of the batch commands. A conversion between the
// Excel formats (`convert IN OUT`, each of them .xls or .xlsx) needs only the
// grid engine, and the front does it itself: without Qt and the forms
// libraries, whose loading and start would take longer than converting a
// small workbook. Every other command (and a conversion to or from another
// format, a bad command line included) is done by velmora-batch-forms beside
// this program, started in its place with the same arguments, so that its
// output, messages and exit codes are the program's.
//
// The conversion here is the one of the forms program: the import through
// the grid's Excel member (its message when the file cannot be read), a
// recalculation, the export through the Excel member.

#include "grid/calc/workbook_calculator.h"
#include "grid/core/grid_control.h"
#include "grid/core/member_ids.h"
#include "grid/io/office/office.h"
#include "objectmodel/ssConsts.h"
#include "tools/batch_args.h"
#include "tools/huge_pages.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

namespace m = grid::member;

bool isExcel(const std::string &path)
{
    const std::string ext = tools::lowerExtension(path);
    return ext == "xls" || ext == "xlsx";
}

int convertExcel(const tools::Args &a)
{
    tools::useHugePages();
    try {
        auto grid = std::make_unique<grid::GridControl>();
        // The formula engine, as the forms program's sheet has it: imported
        // formulas are entered through it and computed by the recalculation.
        const auto calculator = std::make_unique<grid::calc::InstalledCalculator>(grid->workbook());
        grid::office::installOfficeMembers(*grid);
        const std::string &in = a.positional[0], &out = a.positional[1];
        grid::Variant args[] = {in, std::string()};
        if (!grid->invoke(m::ImportExcel, args).toBool()) {
            // The import names what the file is (password-protected, of a
            // version we do not read, no workbook at all).
            const std::string message = args[1].toString();
            throw ss::ESpreadSheetError(message.empty() ? std::string(ss::SReadFileError) + in : message);
        }
        grid->call(m::Recalc, {});
        if (!grid->call(m::ExportExcel, {out, std::string()}).toBool())
            throw ss::ESpreadSheetError(std::string(ss::SWriteFileError) + out);
        // Done: the process ends here, and the system takes the workbook's
        // memory back whole instead of its cells being freed one by one.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(0);
    } catch (const std::exception &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

// Replaces this process by velmora-batch-forms from this program's folder.
// Only from there: when the folder cannot be told, a program of that name in
// the current folder is not run in its place.
int runForms(char **argv)
{
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0) {
        std::fprintf(stderr, "Не удалось найти папку программы: %s\n", std::strerror(errno));
        return 1;
    }
    self.resize(size_t(n));
    const std::string path = self.substr(0, self.rfind('/') + 1) + "velmora-batch-forms";
    ::execv(path.c_str(), argv);
    std::fprintf(stderr, "Не удалось запустить %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::string_view(argv[1]) == "convert") {
        std::optional<tools::Args> args;
        try {
            args = tools::parseArgs(argc, argv, 2);
        } catch (const tools::UsageError &) {
            // The forms program reports it with the usage.
        }
        if (args && args->positional.size() == 2 && isExcel(args->positional[0]) && isExcel(args->positional[1]))
            return convertExcel(*args);
    }
    return runForms(argv);
}
