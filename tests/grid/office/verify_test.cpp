// Verification against the office programs of the distribution: files we
// write are read by them with the same sheet names, values (to the bit),
// formulas and merged areas, and files they write are read by us with the
// same. A reader that is not installed skips its test.

#include "office_fixture.h"

#include "grid/io/office/office.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

using namespace grid;
using namespace office_test;
namespace fs = std::filesystem;

namespace {

const char *kPython = "/usr/bin/python3";

bool run(const std::string &cmd, std::string &out)
{
    out.clear();
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return false;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    return pclose(p) == 0;
}

bool hasPythonModule(const char *module)
{
    std::string out;
    return fs::exists(kPython) &&
           run(std::string(kPython) + " -c 'import " + module + "' 2>/dev/null", out);
}

bool hasSsconvert()
{
    std::string out;
    return run("command -v ssconvert >/dev/null 2>&1", out);
}

std::string esc(const std::string &s)
{
    std::string o;
    for (char c : s) {
        if (c == '\\')
            o += "\\\\";
        else if (c == '\n')
            o += "\\n";
        else if (c == '\t')
            o += "\\t";
        else
            o += c;
    }
    return o;
}

// Python's float.hex(): "0x1.8000000000000p+0", "-0x0.0p+0", subnormals as
// "0x0.<13 digits>p-1022".
std::string hexFloat(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    const bool neg = bits >> 63;
    const int exp = int((bits >> 52) & 0x7FF);
    const uint64_t mant = bits & ((uint64_t(1) << 52) - 1);
    char buf[64];
    if (exp == 0 && mant == 0)
        std::snprintf(buf, sizeof buf, "%s0x0.0p+0", neg ? "-" : "");
    else if (exp == 0)
        std::snprintf(buf, sizeof buf, "%s0x0.%013llxp-1022", neg ? "-" : "", (unsigned long long)mant);
    else
        std::snprintf(buf, sizeof buf, "%s0x1.%013llxp%+d", neg ? "-" : "", (unsigned long long)mant, exp - 1023);
    return buf;
}

// What the workbook should look like to an outside reader.
std::set<std::string> expectedFacts(const Workbook &wb, bool withFormulas, bool formulaValues = true)
{
    std::set<std::string> facts;
    const office::Book book = office::bookFromWorkbook(wb);
    for (size_t s = 0; s < book.sheets.size(); ++s) {
        const auto &bs = book.sheets[s];
        facts.insert("S\t" + std::to_string(s) + "\t" + esc(bs.name));
        for (const auto &c : bs.cells) {
            if (!formulaValues && !c.formula.empty())
                continue;
            const std::string at = "C\t" + std::to_string(s) + "\t" + std::to_string(c.row) + "\t" +
                                   std::to_string(c.col) + "\t";
            switch (c.kind) {
            case ValueKind::Number: facts.insert(at + "N\t" + hexFloat(c.number)); break;
            case ValueKind::Text: facts.insert(at + "T\t" + esc(c.text.str())); break;
            case ValueKind::Bool: facts.insert(at + "B\t" + (c.number ? "1" : "0")); break;
            case ValueKind::Error: facts.insert(at + "E\t" + c.text.str()); break;
            default: break;
            }
            if (withFormulas && !c.formula.empty())
                facts.insert("F\t" + std::to_string(s) + "\t" + std::to_string(c.row) + "\t" +
                             std::to_string(c.col) + "\t" + esc(c.formula.str()));
        }
        for (const Rect &m : bs.merges)
            facts.insert("M\t" + std::to_string(s) + "\t" + std::to_string(m.row1) + "\t" + std::to_string(m.row2) +
                         "\t" + std::to_string(m.col1) + "\t" + std::to_string(m.col2));
    }
    return facts;
}

std::set<std::string> readFacts(const std::string &kind, const std::string &path)
{
    std::string out;
    EXPECT_TRUE(run(std::string(kPython) + " " + OFFICE_TEST_DIR + "/read_office.py " + kind + " '" + path + "'", out));
    std::set<std::string> facts;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            facts.insert(line);
    return facts;
}

std::string firstDifference(const std::set<std::string> &want, const std::set<std::string> &got)
{
    for (const auto &f : want)
        if (!got.count(f))
            return "missing: " + f;
    for (const auto &f : got)
        if (!want.count(f))
            return "unexpected: " + f;
    return {};
}

void verificationBook(Workbook &wb)
{
    fillSample(wb);
    // Outside readers keep no empty texts as cells.
    wb.setValue(0, 6, 1, CellValue{});
    wb.setCellExtrasRaw(0, 7, 0, CellExtras{"=SUM(B1:C1)*2", {}, {}, {}, -1});
    wb.setFormulaResult(0, 7, 0, CellValue::ofNumber((0.1 + 1.0 / 3) * 2));
    wb.setCellExtrasRaw(0, 8, 0, CellExtras{"=A1&\"!\"", {}, {}, {}, -1});
    wb.setFormulaResult(0, 8, 0, CellValue::ofText("Заголовок отчёта!"));
    // A column of like formulas (other programs keep them as one shared
    // formula) and a defined name used by a formula.
    for (int r = 0; r < 10; ++r) {
        wb.setCellExtrasRaw(1, 3, r, CellExtras{"=A" + std::to_string(r + 1) + "*2", {}, {}, {}, -1});
        wb.setFormulaResult(1, 3, r, CellValue::ofNumber(r * 1.5 * 2));
    }
    wb.setName("Ставка", "='Data & <more>'!$A$2");
    wb.setCellExtrasRaw(0, 9, 0, CellExtras{"=Ставка*2", {}, {}, {}, -1});
    wb.setFormulaResult(0, 9, 0, CellValue::ofNumber(3));
}

class TempDir {
public:
    TempDir() : path_(fs::temp_directory_path() / ("office_verify_" + std::to_string(::getpid())))
    {
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string file(const std::string &n) const { return (path_ / n).string(); }

private:
    fs::path path_;
};

} // namespace

TEST(OfficeVerify, XlrdReadsOurXls)
{
    if (!hasPythonModule("xlrd"))
        GTEST_SKIP() << "python3-xlrd is not installed";
    TempDir dir;
    Workbook wb;
    verificationBook(wb);
    ASSERT_TRUE(office::exportXls(wb, dir.file("ours.xls")));
    EXPECT_EQ(firstDifference(expectedFacts(wb, false), readFacts("xls", dir.file("ours.xls"))), "");
}

TEST(OfficeVerify, OpenpyxlReadsOurXlsx)
{
    if (!hasPythonModule("openpyxl"))
        GTEST_SKIP() << "python3-openpyxl is not installed";
    TempDir dir;
    Workbook wb;
    verificationBook(wb);
    ASSERT_TRUE(office::exportXlsx(wb, dir.file("ours.xlsx")));
    EXPECT_EQ(firstDifference(expectedFacts(wb, true), readFacts("xlsx", dir.file("ours.xlsx"))), "");
}

// Gnumeric reads our files and writes them in the other format; we read its
// files back with the same values (numbers to the bit), texts, sheet names
// and merged areas.
TEST(OfficeVerify, SsconvertReadsOursAndWeReadItsFiles)
{
    if (!hasSsconvert())
        GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
    TempDir dir;
    Workbook wb;
    verificationBook(wb);
    // Gnumeric keeps the escape of a literal "_x0041_" in .xlsx texts as it
    // stands instead of decoding it (the other readers decode it).
    wb.setValue(0, 5, 1, CellValue::ofText("line one\nline two\ttab"));
    const std::pair<const char *, const char *> routes[] = {{"ours.xls", "theirs.xlsx"},
                                                            {"ours.xlsx", "theirs.xls"},
                                                            {"ours.xls", "theirs.xls"}};
    for (const auto &[from, to] : routes) {
        ASSERT_TRUE(office::exportExcel(wb, dir.file(from)));
        std::string out;
        ASSERT_TRUE(run("ssconvert '" + dir.file(from) + "' '" + dir.file(to) + "' 2>&1", out)) << out;
        Workbook back;
        std::string error;
        ASSERT_TRUE(office::importExcel(back, dir.file(to), &error)) << error;
        // Gnumeric recalculates formulas on reading (its sums carry extra
        // precision), so formula results are left out of this comparison.
        EXPECT_EQ(firstDifference(expectedFacts(wb, false, false), expectedFacts(back, false, false)), "")
            << from << " -> " << to;
    }
}

// Facts of the kinds given by their first letters ("CM" cells and merged
// areas), leaving out those at the positions in `skip` ("sheet\trow\tcol\t").
std::set<std::string> only(const std::set<std::string> &facts, const std::string &kinds,
                           const std::set<std::string> &skip = {})
{
    std::set<std::string> out;
    for (const std::string &f : facts) {
        if (kinds.find(f[0]) == std::string::npos)
            continue;
        if (f[0] == 'C' || f[0] == 'F') {
            size_t end = 2;
            for (int k = 0; k < 3; ++k)
                end = f.find('\t', end) + 1;
            if (skip.count(f.substr(2, end - 2)))
                continue;
        }
        out.insert(f);
    }
    return out;
}

// LibreOffice Calc opens our .xls and .xlsx and saves each in both formats
// (two batched headless conversions with a private profile). What it saved
// shows what it read: xlrd reads its .xls (numbers as stored, to the bit),
// openpyxl its .xlsx (formula texts). We then read every file it saved and
// must see what those readers see.
TEST(OfficeVerify, LibreOfficeReadsOursAndWeReadItsFiles)
{
    std::string out;
    // CI installs it (scripts/install-deps.sh): a missing program is a failure.
    ASSERT_TRUE(run("command -v soffice >/dev/null 2>&1", out))
        << "LibreOffice (soffice) is not installed: run scripts/install-deps.sh";
    ASSERT_TRUE(hasPythonModule("openpyxl") && hasPythonModule("xlrd")) << "python3-openpyxl or python3-xlrd missing";
    TempDir dir;
    Workbook wb;
    verificationBook(wb);
    ASSERT_TRUE(office::exportXls(wb, dir.file("ours_b.xls")));
    ASSERT_TRUE(office::exportXlsx(wb, dir.file("ours_x.xlsx")));
    const std::string profile = "-env:UserInstallation=file://" + dir.file("lo_profile");
    for (const char *to : {"xlsx", "xls"}) {
        const std::string cmd = "cd '" + dir.file("") + "' && timeout 90 soffice --headless --norestore " + profile +
                                " --convert-to " + to + " --outdir '" + dir.file(std::string("lo_") + to) +
                                "' ours_b.xls ours_x.xlsx 2>&1";
        ASSERT_TRUE(run(cmd, out)) << out;
    }
    // LibreOffice recalculates formulas and keeps booleans and error values
    // as formulas (TRUE(), NA()): formula results are compared between the
    // readers of its files only, formula texts where we wrote formulas.
    const std::set<std::string> want = expectedFacts(wb, true, false), wantFormulas = only(expectedFacts(wb, true), "F");
    std::set<std::string> formulaCells;
    for (const std::string &f : wantFormulas)
        if (f[0] == 'F') {
            size_t end = 2;
            for (int k = 0; k < 3; ++k)
                end = f.find('\t', end) + 1;
            formulaCells.insert(f.substr(2, end - 2));
        }
    for (const char *from : {"ours_b", "ours_x"}) {
        const std::string loXls = dir.file(std::string("lo_xls/") + from + ".xls");
        const std::string loXlsx = dir.file(std::string("lo_xlsx/") + from + ".xlsx");
        const std::set<std::string> xlrdSees = readFacts("xls", loXls);
        std::set<std::string> openpyxlSees = readFacts("xlsx", loXlsx);
        // An error value is saved as a formula with an empty text: no formula.
        std::erase_if(openpyxlSees, [](const std::string &f) { return f[0] == 'F' && f.back() == '\t'; });
        // LibreOffice read our sheet names, values, merged areas and formulas.
        EXPECT_EQ(firstDifference(only(want, "SCM"), only(xlrdSees, "SCM", formulaCells)), "") << from;
        std::set<std::string> formulasSeen;
        for (const std::string &f : only(openpyxlSees, "F"))
            if (only({f}, "F", formulaCells).empty())
                formulasSeen.insert(f);
        EXPECT_EQ(firstDifference(wantFormulas, formulasSeen), "") << from;
        // We read its files as the other readers do.
        for (const std::string &path : {loXls, loXlsx}) {
            Workbook back;
            std::string error;
            ASSERT_TRUE(office::importExcel(back, path, &error)) << path << ": " << error;
            const bool xlsx = path == loXlsx;
            const std::set<std::string> ours = expectedFacts(back, xlsx);
            EXPECT_EQ(firstDifference(xlsx ? openpyxlSees : xlrdSees, ours), "") << path;
            std::set<std::string> formulasRead;
            for (const std::string &f : only(expectedFacts(back, true), "F"))
                if (only({f}, "F", formulaCells).empty())
                    formulasRead.insert(f);
            EXPECT_EQ(firstDifference(wantFormulas, formulasRead), "") << path;
            EXPECT_EQ(back.nameValue("Ставка"), "='Data & <more>'!$A$2") << path;
        }
    }
}
