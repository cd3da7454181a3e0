// Our formula results against those of the office programs. Workbooks are
// exported here to .xls and .xlsx; LibreOffice (headless, Russian locale,
// recalculating every file it opens) saves each as .xlsx (its .xls export
// drops the text results of formulas) and Gnumeric (ssconvert --recalc,
// Russian locale) as .xls; xlrd and openpyxl read every file, and every
// formula cell must hold in theirs what it holds in ours. The conversions
// run once for all tests: one LibreOffice call, one ssconvert call per
// file.

#include "grid/calc/workbook_calculator.h"
#include "grid/core/cell_format.h"
#include "grid/core/workbook.h"
#include "grid/io/office/office.h"
#include "grid/calc/invoice_sheet.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace grid;

namespace {

const char *kPython = "/usr/bin/python3";

bool run(const std::string &cmd, std::string &out)
{
    out.clear();
    FILE *p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p)
        return false;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    return pclose(p) == 0;
}

std::string quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A cell as a reader of the file sees it: kind letter (N T B E) and value.
struct Seen {
    char kind = 0;
    std::string value;
};
using Position = std::tuple<int, int, int>;   // sheet, row, column
struct FileFacts {
    std::map<Position, Seen> cells;
    std::set<Position> formulas;   // .xlsx files only: openpyxl gives formula texts
};

FileFacts readFacts(const std::string &path)
{
    const std::string kind = path.ends_with(".xlsx") ? "xlsx" : "xls";
    std::string out;
    EXPECT_TRUE(run(std::string(kPython) + " " + READ_OFFICE + " " + kind + " " + quote(path), out)) << out;
    FileFacts facts;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string part;
        while (std::getline(fields, part, '\t'))
            f.push_back(part);
        if (f.size() < 5 || (f[0] != "C" && f[0] != "F"))
            continue;
        const Position at{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3])};
        if (f[0] == "F")
            facts.formulas.insert(at);
        else
            facts.cells[at] = Seen{f[4][0], f.size() > 5 ? f[5] : std::string()};
    }
    return facts;
}

std::string describe(const Position &p)
{
    return "sheet " + std::to_string(std::get<0>(p)) + " " + columnName(std::get<2>(p) + 1) +
           std::to_string(std::get<1>(p) + 1);
}

// Same value; numbers (hexadecimal floats) may differ in the last bits
// (the order of a sum, 15 digits in LibreOffice's .xlsx). LibreOffice keeps
// booleans as the numbers 1 and 0 and saves some of them so
// (`boolAsNumber`).
bool same(Seen a, Seen b, bool boolAsNumber)
{
    if (boolAsNumber && (a.kind == 'B') != (b.kind == 'B')) {
        for (Seen *s : {&a, &b})
            if (s->kind == 'B') {
                s->kind = 'N';
                s->value = s->value == "1" ? "0x1p+0" : "0x0p+0";
            }
    }
    if (a.kind != b.kind)
        return false;
    if (a.kind != 'N')
        return a.value == b.value;
    const double x = std::strtod(a.value.c_str(), nullptr), y = std::strtod(b.value.c_str(), nullptr);
    return x == y || std::fabs(x - y) <= 1e-13 * std::max(std::fabs(x), std::fabs(y));
}

std::string show(const Seen &s)
{
    if (s.kind == 0)
        return "nothing";
    if (s.kind == 'N')
        return formatInvariant(std::strtod(s.value.c_str(), nullptr));
    return std::string(1, s.kind) + " " + s.value;
}

class OfficeRecalc : public ::testing::Test {
protected:
    static inline fs::path dir;
    static inline std::string setupError;

    // Our files are <stem>.xls and <stem>_x.xlsx; theirs lo/<name>.xlsx and
    // gn/<name>.xls.
    static std::vector<std::string> &stems()
    {
        static std::vector<std::string> s;
        return s;
    }

    static void SetUpTestSuite()
    {
        dir = fs::temp_directory_path() / ("office-recalc-" + std::to_string(::getpid()));
        fs::create_directories(dir / "lo");
        fs::create_directories(dir / "gn");
        setupError = prepare();
    }

    static void TearDownTestSuite() { if (!std::getenv("OFFICE_RECALC_KEEP")) fs::remove_all(dir); }

    static std::string prepare()
    {
        std::string out;
        if (!run("command -v soffice", out) || !run("command -v ssconvert", out))
            return "LibreOffice (soffice) or Gnumeric (ssconvert) is not installed: run scripts/install-deps.sh";
        if (!run(std::string(kPython) + " -c 'import xlrd, openpyxl'", out))
            return "python3-xlrd or python3-openpyxl is missing";

        // The invoice as a person types it into edit cells: numbers stay texts.
        {
            Workbook wb;
            calc::InstalledCalculator calc(wb);
            wb.renameSheet(0, "Счёт");
            for (const calc::testing::FixtureCell &c : calc::testing::invoiceSheet()) {
                std::string_view a = c.at;
                size_t i = 0;
                while (i < a.size() && a[i] >= 'A' && a[i] <= 'Z')
                    ++i;
                const int col = columnNumber(a.substr(0, i)) - 1, row = std::stoi(std::string(a.substr(i))) - 1;
                std::string error;
                if (!wb.typeText(0, col, row, c.content, &error))
                    return std::string("invoice ") + c.at + ": " + error;
            }
            for (int r = calc::testing::kInvoiceFirstCheckRow; r <= calc::testing::kInvoiceLastCheckRow; ++r)
                if (wb.value(0, 7, r - 1) != CellValue::ofBool(true))
                    return "invoice check H" + std::to_string(r) + " fails here already";
            if (!office::exportXls(wb, (dir / "invoice.xls").string()) ||
                !office::exportXlsx(wb, (dir / "invoice_x.xlsx").string()))
                return "invoice export failed";
            stems().push_back("invoice");
        }
        // The example report form with its data file.
        for (const char *file : {"example.xls", "example_x.xlsx"}) {
            const std::string cmd = "QT_QPA_PLATFORM=offscreen " + quote(VELMORA_BATCH) + " export " +
                                    quote(std::string(EXAMPLES_DIR) + "/report.txt") + " --data " +
                                    quote(std::string(EXAMPLES_DIR) + "/report.ssd") + " -o " +
                                    quote((dir / file).string());
            if (!run(cmd, out))
                return "velmora-batch export: " + out;
        }
        stems().push_back("example");

        // LibreOffice: one call for every file, a private profile that
        // recalculates .xlsx files on loading (it always does .xls) and
        // works in the Russian locale.
        fs::create_directories(dir / "profile" / "user");
        {
            std::ofstream xcu(dir / "profile" / "user" / "registrymodifications.xcu");
            xcu << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                   "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
            auto item = [&](const char *path, const char *prop, const char *value) {
                xcu << "<item oor:path=\"" << path << "\"><prop oor:name=\"" << prop
                    << "\" oor:op=\"fuse\"><value>" << value << "</value></prop></item>\n";
            };
            item("/org.openoffice.Office.Calc/Formula/Load", "OOXMLRecalcMode", "0");
            item("/org.openoffice.Setup/L10N", "ooSetupSystemLocale", "ru-RU");
            item("/org.openoffice.Setup/L10N", "ooLocale", "ru-RU");
            item("/org.openoffice.Office.Linguistic/General", "DefaultLocale", "ru-RU");
            xcu << "</oor:items>\n";
        }
        std::string inputs;
        for (const std::string &s : stems())
            inputs += " " + s + ".xls " + s + "_x.xlsx";
        const std::string lo = "cd " + quote(dir.string()) +
                               " && timeout 120 soffice --headless --norestore -env:UserInstallation=file://" +
                               (dir / "profile").string() + " --convert-to xlsx --outdir lo" + inputs;
        if (!run(lo, out))
            return "LibreOffice: " + out;

        // Gnumeric takes the locale of the process: Russian, made here when
        // the system has none.
        std::string env = "LC_ALL=ru_RU.UTF-8";
        if (!run("locale -a | grep -qix 'ru_RU.utf8'", out)) {
            fs::create_directories(dir / "locale");
            run("localedef -i ru_RU -f UTF-8 " + quote((dir / "locale" / "ru_RU.UTF-8").string()), out);
            if (!fs::exists(dir / "locale" / "ru_RU.UTF-8"))
                return "cannot make the Russian locale for Gnumeric (package locales): " + out;
            env = "LOCPATH=" + quote((dir / "locale").string()) + " " + env;
        }
        std::string gn = "cd " + quote(dir.string());
        for (const std::string &s : stems())
            for (const std::string &f : {s + ".xls", s + "_x.xlsx"})
                gn += " && " + env + " timeout 60 ssconvert --recalc " + f + " gn/" + fs::path(f).stem().string() +
                      ".xls >/dev/null";
        if (!run(gn, out))
            return "ssconvert: " + out;
        return {};
    }

    // Every formula cell of our files against the four files of the office
    // programs; `gnumericSkips` are cells whose Gnumeric result differs for
    // a known reason.
    void compare(const std::string &stem, const std::set<std::string> &gnumericSkips = {})
    {
        ASSERT_EQ(setupError, "");
        const FileFacts ours = readFacts((dir / (stem + ".xls")).string());
        const FileFacts oursX = readFacts((dir / (stem + "_x.xlsx")).string());
        ASSERT_FALSE(oursX.formulas.empty()) << stem;
        for (const char *program : {"lo", "gn"}) {
            for (const std::string &name : {stem, stem + "_x"}) {
                const bool lo = std::string(program) == "lo";
                const std::string path = (dir / program / (name + (lo ? ".xlsx" : ".xls"))).string();
                ASSERT_TRUE(fs::exists(path)) << path;
                const FileFacts theirs = readFacts(path);
                for (const Position &p : oursX.formulas) {
                    if (!lo && gnumericSkips.count(describe(p)))
                        continue;
                    const auto mine = ours.cells.find(p);
                    const auto other = theirs.cells.find(p);
                    const Seen a = mine == ours.cells.end() ? Seen{} : mine->second;
                    const Seen b = other == theirs.cells.end() ? Seen{} : other->second;
                    EXPECT_TRUE(same(a, b, lo)) << program << "/" << name << " " << describe(p) << ": ours " << show(a)
                                            << ", theirs " << show(b);
                }
            }
        }
    }
};

TEST_F(OfficeRecalc, InvoiceFixture)
{
    // Gnumeric reads the pattern "0.00" of TEXT by the locale's marks, and
    // compares numbers exactly where the others allow for the last bits
    // (3684 = 3070 * 1.2).
    compare("invoice", {"sheet 0 D10", "sheet 0 H6"});
}

TEST_F(OfficeRecalc, ExampleFormWithData)
{
    compare("example");
}

} // namespace
