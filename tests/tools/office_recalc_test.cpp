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
#include "grid/calc/function_cases.h"
#include "grid/calc/invoice_sheet.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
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
bool same(Seen a, Seen b, bool boolAsNumber, double tolerance)
{
    if (boolAsNumber && (a.kind == 'B') != (b.kind == 'B')) {
        for (Seen *s : {&a, &b})
            if (s->kind == 'B') {
                s->kind = 'N';
                s->value = s->value == "1" ? "0x1p+0" : "0x0p+0";
            }
    }
    // An empty text result is saved by some writers as no value at all.
    auto emptyText = [](const Seen &s) { return s.kind == 0 || (s.kind == 'T' && s.value.empty()); };
    if (emptyText(a) && emptyText(b))
        return true;
    if (a.kind != b.kind)
        return false;
    if (a.kind != 'N')
        return a.value == b.value;
    const double x = std::strtod(a.value.c_str(), nullptr), y = std::strtod(b.value.c_str(), nullptr);
    return x == y || std::fabs(x - y) <= tolerance * std::max(std::fabs(x), std::fabs(y));
}

std::string show(const Seen &s)
{
    if (s.kind == 0)
        return "nothing";
    if (s.kind == 'N')
        return formatInvariant(std::strtod(s.value.c_str(), nullptr));
    return std::string(1, s.kind) + " " + s.value;
}

// Which office programs a cell's result is compared with, and how closely.
struct CellRule {
    uint8_t offices = calc::testing::kBoth;
    double tolerance = 1e-13;
};

std::pair<int, int> cellAt(std::string_view a)
{
    size_t i = 0;
    while (i < a.size() && a[i] >= 'A' && a[i] <= 'Z')
        ++i;
    return {columnNumber(a.substr(0, i)) - 1, std::stoi(std::string(a.substr(i))) - 1};
}

// Values as the formula tests' Book reads them: "=..." a formula, a number,
// TRUE/FALSE, anything else a text.
void setLikeTheFormulaTests(Workbook &wb, int sheet, std::string_view at, const std::string &content)
{
    const auto [col, row] = cellAt(at);
    if (content.size() > 1 && content[0] == '=') {
        wb.setFormula(sheet, Rect::cell(col, row), content);
        return;
    }
    char *end = nullptr;
    const double v = std::strtod(content.c_str(), &end);
    if (!content.empty() && end && *end == 0)
        wb.setValue(sheet, col, row, CellValue::ofNumber(v));
    else if (content == "TRUE" || content == "FALSE")
        wb.setValue(sheet, col, row, CellValue::ofBool(content == "TRUE"));
    else
        wb.setValue(sheet, col, row, CellValue::ofText(content));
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
        // The functions shared with the office programs: the data of the
        // formula tests and every case in column AD.
        {
            Workbook wb;
            calc::InstalledCalculator calc(wb);
            wb.renameSheet(0, "Данные");
            for (const calc::testing::FixtureCell &c : calc::testing::functionDataSheet())
                setLikeTheFormulaTests(wb, 0, c.at, c.content);
            const auto &cases = calc::testing::functionCases();
            for (size_t i = 0; i < cases.size(); ++i) {
                std::string error;
                if (!wb.setFormula(0, Rect::cell(29, int(i)), cases[i].formula, &error))
                    return std::string(cases[i].name) + ": " + error;
            }
            if (!office::exportXls(wb, (dir / "functions.xls").string()) ||
                !office::exportXlsx(wb, (dir / "functions_x.xlsx").string()))
                return "functions export failed";
            stems().push_back("functions");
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
    // programs; `rules` (by describe()) leave a program out where it differs
    // for a known reason, or allow for more than the last bits.
    void compare(const std::string &stem, const std::map<std::string, CellRule> &rules = {})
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
                    const auto rule = rules.find(describe(p));
                    const CellRule r = rule == rules.end() ? CellRule{} : rule->second;
                    if (!(r.offices & (lo ? calc::testing::kLibre : calc::testing::kGnumeric)))
                        continue;
                    const auto mine = ours.cells.find(p);
                    const auto other = theirs.cells.find(p);
                    const Seen a = mine == ours.cells.end() ? Seen{} : mine->second;
                    const Seen b = other == theirs.cells.end() ? Seen{} : other->second;
                    EXPECT_TRUE(same(a, b, lo, r.tolerance)) << program << "/" << name << " " << describe(p) << ": ours " << show(a)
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
    const CellRule libreOnly{calc::testing::kLibre};
    compare("invoice", {{"sheet 0 D10", libreOnly}, {"sheet 0 H6", libreOnly}});
}

TEST_F(OfficeRecalc, ExampleFormWithData)
{
    compare("example");
}

// Each function case where the programs agree with us (function_cases.h
// says where one of them differs by design, and why).
TEST_F(OfficeRecalc, FunctionTable)
{
    std::map<std::string, CellRule> rules;
    const auto &cases = calc::testing::functionCases();
    for (size_t i = 0; i < cases.size(); ++i)
        rules["sheet 0 AD" + std::to_string(i + 1)] = CellRule{cases[i].offices, cases[i].tolerance};
    compare("functions", rules);
}

// Their files call the functions the way they write them (by number, by a
// function name, by an add-in's external name): we read every formula back.
TEST_F(OfficeRecalc, TheirFilesCallTheSameFunctions)
{
    ASSERT_EQ(setupError, "");
    const auto &cases = calc::testing::functionCases();
    for (const char *file : {"gn/functions.xls", "gn/functions_x.xls", "lo/functions.xlsx", "lo/functions_x.xlsx"}) {
        Workbook wb;
        calc::InstalledCalculator calc(wb);
        std::string error;
        ASSERT_TRUE(office::importExcel(wb, (dir / file).string(), &error)) << file << ": " << error;
        const bool gnumeric = std::string_view(file).starts_with("gn/");
        for (size_t i = 0; i < cases.size(); ++i) {
            // Gnumeric writes calls of the newer functions to .xls without
            // their arguments (and warns that it does): those cells come
            // back as values.
            const std::string_view formula = cases[i].formula;
            if (gnumeric && (formula.starts_with("=SUMIFS") || formula.starts_with("=COUNTIFS") ||
                             formula.starts_with("=AVERAGEIFS")))
                continue;
            std::string stored, message;
            ASSERT_TRUE(calc.calculator().normalize(0, cases[i].formula, stored, message)) << cases[i].formula;
            // LibreOffice writes the constants TRUE and FALSE as calls.
            std::string read(wb.formula(0, 29, int(i)));
            for (const char *call : {"TRUE()", "FALSE()"})
                for (size_t at; (at = read.find(call)) != std::string::npos;)
                    read.erase(at + std::strlen(call) - 2, 2);
            EXPECT_EQ(read, stored) << file << " " << cases[i].name;
        }
    }
}

} // namespace
