// Verification against the office programs of the distribution: files we
// write are read by them with the same sheet names, values (to the bit),
// formulas and merged areas, and files they write are read by us with the
// same. A reader that is not installed skips its test.

#include "office_fixture.h"

#include "grid/core/file_util.h"
#include "grid/io/office/cfb.h"
#include "grid/io/office/office.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <set>
#include <tuple>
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

// The designer's diagonals (owner-drawn cells of kind 1 and 2) are diagonal
// borders to the office programs, in both formats.
TEST(OfficeVerify, OwnerDrawnDiagonalsAreDiagonalBorders)
{
    ASSERT_TRUE(hasPythonModule("openpyxl") && hasPythonModule("xlrd")) << "python3-openpyxl or python3-xlrd missing";
    TempDir dir;
    Workbook wb;
    for (auto [c, r, kind] : {std::tuple{1, 1, 1}, std::tuple{2, 3, 2}}) {
        wb.setCellSetting(0, Rect::cell(c, r), member::CellType, Variant(int64_t(celltype::OwnerDrawn)));
        wb.setCellSetting(0, Rect::cell(c, r), member::OwnerDrawKind, Variant(int64_t(kind)));
    }
    wb.setCellSetting(0, Rect::cell(3, 3), member::OwnerDrawKind, Variant(int64_t(1)));   // not owner-drawn
    wb.setValue(0, 0, 0, CellValue::ofText("x"));
    const std::set<std::string> expected = {"D\t0\t1\t1\tdown", "D\t0\t3\t2\tup"};
    for (const char *ext : {"xls", "xlsx"}) {
        const std::string file = dir.file(std::string("diagonals.") + ext);
        ASSERT_TRUE(office::exportExcel(wb, file)) << ext;
        EXPECT_EQ(only(readFacts(ext, file), "D"), expected) << ext;
    }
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

// Workbooks written by other programs (tests/grid/office/fixtures, made by
// make_fixtures.py with openpyxl, LibreOffice and Gnumeric): we read the
// values, texts, sheet names, merged areas and (.xlsx) formulas that xlrd and
// openpyxl read from the same files, and show what their authors saw.
TEST(OfficeFixtures, ReadAsXlrdAndOpenpyxlReadThemAndShownAsTheirAuthorsSawThem)
{
    if (!hasPythonModule("xlrd") || !hasPythonModule("openpyxl"))
        GTEST_SKIP() << "python3-xlrd or python3-openpyxl is not installed";
    const std::string fixtures = std::string(OFFICE_TEST_DIR) + "/fixtures/";
    struct Shown {
        int sheet, col, row;
        const char *text;
    };
    struct Fixture {
        const char *file;
        std::vector<Shown> shown;
        std::set<std::string> skip = {};   // "sheet\trow\tcol\t" where a reader is known to differ
    };
    const std::vector<Shown> percents = {{0, 1, 0, "97,4%"}, {0, 1, 1, "13%"}, {0, 1, 2, "7,00%"},
                                         {0, 1, 3, "150%"}};
    const std::vector<Shown> dates = {{0, 1, 0, "01.01.1900"}, {0, 1, 1, "11.01.1900"}, {0, 1, 2, "28.02.1900"},
                                      {0, 1, 3, "29.02.1900"}, {0, 1, 4, "01.03.1900"}, {0, 1, 5, "15.03.2024"}};
    // 12.3 in each format of make_fixtures.py's FORMATS, in its order.
    const char *const formats[] = {
        "12,3", "12,3", "12,3", "12,3", "12,3", "12,3", "12,3", "12,3", "12,3", "12.01.1900", "07:12",
        "07:12:00", "12.01.1900", "12.01.1900", "1,23E+01", "12,3", "1230,00%", "12,30 ₽", "12,300", "12",
        "12,3", "12,3", "12,3", "12,3",
    };
    std::vector<Shown> formatCells;
    for (int i = 0; i < int(std::size(formats)); ++i)
        formatCells.push_back({0, 1, i, formats[i]});
    // The label "0.000" is read as the text it is, but our exports write a
    // text that reads as a number as that number, so it is left out of the
    // comparison with what an export would carry.
    formatCells.push_back({0, 0, 18, "0.000"});
    const std::set<std::string> numericLabel = {"0\t18\t0\t"};
    std::vector<Shown> percentsLo = percents;
    percentsLo.push_back({0, 1, 4, "194,8%"});   // a formula over a percent cell, with its cached result
    const std::vector<Shown> report95 = {{0, 0, 0, "Показатель"}, {0, 1, 1, "97,4%"},     {0, 1, 2, "15.03.2024"},
                                         {0, 1, 3, "1\xC2\xA0" "234,50"}, {0, 1, 5, "много"},
                                         {0, 3, 0, "объединено"}, {1, 0, 1, "ёжик"}};
    const std::vector<Fixture> files = {
        // openpyxl turns serial 60, the 29 February 1900 of the office
        // programs, into 59 on its way through a date.
        {"percent.xlsx", percents},    {"percent-lo.xls", percentsLo}, {"dates1900.xlsx", dates, {"0\t3\t1\t"}},
        {"dates1900-lo.xls", dates},   {"formats.xlsx", formatCells, numericLabel},
        {"formats-lo.xls", formatCells, numericLabel},
        {"report95.xls", report95},
    };
    int opened = 0, matched = 0;
    for (const Fixture &f : files) {
        SCOPED_TRACE(f.file);
        const std::string path = fixtures + f.file;
        const bool xlsx = std::string(f.file).ends_with(".xlsx");
        Workbook wb;
        std::string error;
        ASSERT_TRUE(office::importExcel(wb, path, &error)) << error;
        ++opened;
        const std::string diff = firstDifference(only(readFacts(xlsx ? "xlsx" : "xls", path), "SCMF", f.skip),
                                                 only(expectedFacts(wb, xlsx), "SCMF", f.skip));
        EXPECT_EQ(diff, "");
        matched += diff.empty();
        for (const Shown &s : f.shown)
            EXPECT_EQ(wb.displayText(s.sheet, s.col, s.row), s.text) << "sheet " << s.sheet << " " << columnName(s.col + 1)
                                                                    << s.row + 1;
    }
    std::printf("fixtures: %d opened, %d read as xlrd and openpyxl read them\n", opened, matched);
}

// The Excel 5.0/95 report of an older accounting system, in Windows-1251:
// formulas with their tokens of that version, names, fonts, borders, fill,
// alignment, sizes and merged areas.
TEST(OfficeFixtures, Excel95WorkbookKeepsFormulasNamesAndFormatting)
{
    Workbook wb;
    std::string error;
    ASSERT_TRUE(office::importExcel(wb, std::string(OFFICE_TEST_DIR) + "/fixtures/report95.xls", &error)) << error;
    ASSERT_EQ(wb.sheetCount(), 2);
    EXPECT_EQ(wb.sheet(0).name(), "Отчёт");
    EXPECT_EQ(wb.sheet(1).name(), "Данные");
    EXPECT_EQ(wb.formula(0, 1, 4), "=B4*2+SUM(B2:B3)");
    EXPECT_EQ(wb.formula(0, 1, 5), "=IF(B4>1000,\"много\",\"мало\")");
    EXPECT_EQ(wb.formula(0, 1, 6), "=Данные!A1*3");
    EXPECT_EQ(wb.formula(0, 1, 7), "=Итог+1");
    EXPECT_EQ(wb.nameValue("Итог"), "=Данные!$A$1");
    EXPECT_EQ(wb.cellSetting(0, 0, 0, member::FontName).toString(), "Arial");
    EXPECT_TRUE(wb.cellSetting(0, 0, 0, member::FontBold).toBool());
    EXPECT_EQ(wb.cellSetting(0, 0, 0, member::FontSize).toDouble(), 12);
    EXPECT_EQ(wb.cellType(0, 1, 1), celltype::Percent);
    EXPECT_EQ(wb.cellType(0, 1, 2), celltype::Date);
    EXPECT_EQ(wb.border(0, 2, 1, border::Left).style, 11);
    EXPECT_EQ(wb.border(0, 2, 1, border::Right).style, 1);
    EXPECT_EQ(wb.border(0, 2, 1, border::Right).color, 0x0000FFu);
    EXPECT_EQ(wb.border(0, 2, 1, border::Top).style, 12);
    EXPECT_EQ(wb.border(0, 2, 1, border::Bottom).style, 7);
    EXPECT_EQ(wb.cellSetting(0, 2, 2, member::BackColor).toInt(), 0x00FFFF);
    EXPECT_TRUE(wb.cellSetting(0, 2, 3, member::WordWrap).toBool());
    EXPECT_EQ(wb.cellSetting(0, 2, 3, member::HAlign).toInt(), 2);
    EXPECT_NEAR(wb.columnWidth(0, 0), 24.25, 0.01);   // 25 with the cell padding
    EXPECT_NEAR(wb.rowHeight(0, 2), 30, 0.01);
    EXPECT_TRUE(wb.sheet(0).merges().find(3, 0).has_value());
}

// Some programs write the workbook's record stream without the compound file
// around it: it reads the same.
TEST(OfficeFixtures, BareRecordStreamReadsLikeTheCompoundFile)
{
    const std::string path = std::string(OFFICE_TEST_DIR) + "/fixtures/report95.xls";
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(readFileCapped(path, 1 << 20, file, &error)) << error;
    office::cfb::Reader container;
    ASSERT_TRUE(container.open(file, error)) << error;
    std::vector<uint8_t> stream;
    ASSERT_TRUE(container.read("Book", stream, error)) << error;
    TempDir dir;
    {
        std::FILE *f = std::fopen(dir.file("bare.xls").c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(stream.data(), 1, stream.size(), f);
        std::fclose(f);
    }
    Workbook a, b;
    ASSERT_TRUE(office::importExcel(a, path, &error)) << error;
    ASSERT_TRUE(office::importExcel(b, dir.file("bare.xls"), &error)) << error;
    EXPECT_EQ(firstDifference(expectedFacts(a, true), expectedFacts(b, true)), "");
    EXPECT_EQ(b.formula(0, 1, 6), "=Данные!A1*3");
}
