#include "office_fixture.h"

#include "grid/calc/workbook_calculator.h"
#include "grid/core/file_util.h"
#include "grid/core/grid_control.h"
#include "grid/io/office/cfb.h"
#include "grid/io/office/office.h"
#include "grid/io/office/xls.h"
#include "grid/io/office/xls_formula.h"
#include "grid/io/office/xlsx.h"
#include "grid/io/office/zip_io.h"
#include "grid/io/ss7_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include <sys/resource.h>

using namespace grid;
using namespace office_test;
namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir()
    {
        path_ = fs::temp_directory_path() / ("office_test_" + std::to_string(::getpid()) + "_" +
                                             std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string file(const std::string &name) const { return (path_ / name).string(); }
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
    static inline int counter_ = 0;
};

std::vector<uint8_t> readAll(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void writeAll(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

struct Format {
    const char *name;
    const char *ext;
};

class RoundTrip : public ::testing::TestWithParam<Format> {};

} // namespace

// Everything the office formats carry survives export and import.
TEST_P(RoundTrip, SampleWorkbookKeepsValuesLooksAndStructure)
{
    TempDir dir;
    Workbook wb;
    fillSample(wb);
    wb.setFormula(0, Rect::cell(7, 0), "=SUM(B1:C1)*2");
    wb.setFormulaResult(0, 7, 0, CellValue::ofNumber(0.86666666666666670));
    const std::string path = dir.file(std::string("sample.") + GetParam().ext);
    std::string error;
    ASSERT_TRUE(office::exportExcel(wb, path, &error)) << error;
    Workbook back;
    ASSERT_TRUE(office::importExcel(back, path, &error)) << error;
    EXPECT_EQ(difference(wb, back), "");
    EXPECT_EQ(back.check(), "");
}

// System colours (a form's field colours often are) leave as the colours the
// grid shows for them, in the cell's fill, its text and its borders.
TEST_P(RoundTrip, SystemColoursTravelAsTheColoursTheyShow)
{
    TempDir dir;
    Workbook wb;
    wb.setValue(0, 0, 0, CellValue::ofText("поле"));
    wb.setCellSetting(0, Rect::cell(0, 0), member::BackColor, int64_t(0x80000018));   // tooltip background
    wb.setCellSetting(0, Rect::cell(0, 0), member::ForeColor, int64_t(0x80000010));   // button shadow
    wb.setCellSetting(0, Rect::cell(1, 0), member::BackColor, int64_t(0x80000005));   // window background
    wb.setBorder(0, Rect::cell(2, 0), border::Bottom, BorderLine{1, 0x8000000D});     // highlight
    const std::string path = dir.file(std::string("system.") + GetParam().ext);
    std::string error;
    ASSERT_TRUE(office::exportExcel(wb, path, &error)) << error;
    Workbook back;
    ASSERT_TRUE(office::importExcel(back, path, &error)) << error;
    EXPECT_EQ(back.cellSetting(0, 0, 0, member::BackColor).toInt(), 0xE1FFFF);   // 255, 255, 225
    EXPECT_EQ(back.cellSetting(0, 0, 0, member::ForeColor).toInt(), 0xA0A0A0);
    EXPECT_EQ(back.cellSetting(0, 1, 0, member::BackColor).toInt(), 0xFFFFFF);
    EXPECT_EQ(back.border(0, 2, 0, border::Bottom).color, 0xD77800u);            // 0, 120, 215
}

// Every double reads back as the same bits, also the ones that a 15- or
// 16-digit decimal text would change.
TEST_P(RoundTrip, NumbersTravelExactly)
{
    TempDir dir;
    Workbook wb;
    std::mt19937_64 rng(42);
    {
        Workbook::Batch batch(wb);
        for (int r = 0; r < 20000; ++r) {
            uint64_t bits = rng();
            double d;
            std::memcpy(&d, &bits, 8);
            if (!std::isfinite(d))
                d = double(bits >> 11) / double(1ull << 53);
            wb.setValue(0, r % 10, r / 10, CellValue::ofNumber(r % 3 ? d : std::ldexp(double(rng() >> 11), -40)));
        }
    }
    const std::string path = dir.file(std::string("numbers.") + GetParam().ext);
    ASSERT_TRUE(office::exportExcel(wb, path));
    Workbook back;
    ASSERT_TRUE(office::importExcel(back, path));
    EXPECT_EQ(difference(wb, back), "");
}

// A workbook file that is not of the format leaves the workbook as it was.
TEST_P(RoundTrip, BadFilesFailAndLeaveTheWorkbookAlone)
{
    TempDir dir;
    Workbook wb;
    fillSample(wb);
    Workbook reference;
    fillSample(reference);
    const std::string path = dir.file(std::string("bad.") + GetParam().ext);
    const std::vector<std::vector<uint8_t>> inputs = {
        {},
        {'h', 'e', 'l', 'l', 'o'},
        std::vector<uint8_t>(5000, 0xD0),
        {'P', 'K', 3, 4, 0, 0, 0, 0},
    };
    for (const auto &bytes : inputs) {
        writeAll(path, bytes);
        std::string error;
        EXPECT_FALSE(office::importExcel(wb, path, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(difference(reference, wb), "");
    }
    EXPECT_FALSE(office::importExcel(wb, dir.file("missing.xls")));
    EXPECT_EQ(difference(reference, wb), "");
}

INSTANTIATE_TEST_SUITE_P(Office, RoundTrip, ::testing::Values(Format{"xls", "xls"}, Format{"xlsx", "xlsx"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The content tells the format, not the name; files we do not read are
// refused with a message that says what they are, and the workbook stays.
TEST(ExcelImport, TellsTheFormatByContentAndNamesWhatItCannotRead)
{
    TempDir dir;
    Workbook wb;
    fillSample(wb);
    Workbook reference;
    fillSample(reference);

    // A .xlsx renamed to .xls opens.
    Workbook renamed;
    ASSERT_TRUE(office::exportXlsx(wb, dir.file("real.xlsx")));
    fs::copy_file(dir.file("real.xlsx"), dir.file("renamed.xls"));
    std::string error;
    EXPECT_TRUE(office::importExcel(renamed, dir.file("renamed.xls"), &error)) << error;
    EXPECT_EQ(difference(reference, renamed), "");

    auto bytes = [](std::initializer_list<int> b) {
        std::vector<uint8_t> v;
        for (int x : b)
            v.push_back(uint8_t(x));
        return v;
    };
    auto compound = [](const char *stream, std::vector<uint8_t> data) {
        return office::cfb::write({{stream, std::move(data)}});
    };
    // FILEPASS right after the BOF: an RC4-encrypted BIFF8 workbook.
    const std::vector<uint8_t> rc4 = bytes({0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0, 0x2F, 0x00, 0x02, 0x00, 0x01, 0x00, 0x0A, 0x00, 0x00, 0x00});
    std::vector<office::cfb::Stream> agile;
    agile.push_back({"EncryptionInfo", bytes({4, 0, 4, 0, 0x40, 0, 0, 0})});
    agile.push_back({"EncryptedPackage", std::vector<uint8_t>(64, 0x5A)});
    const std::string text = "Наименование;Сумма\nбумага;12,5\n";
    const std::string html = "<html><body><table><tr><td>1</td></tr></table></body></html>";
    struct Case {
        const char *name;
        std::vector<uint8_t> file;
        std::string message;   // what the message starts with; the file's path follows
    };
    const std::vector<Case> cases = {
        {"encrypted BIFF8", compound("Workbook", rc4), "Файл защищён паролем: "},
        {"encrypted package", office::cfb::write(std::move(agile)), "Файл защищён паролем: "},
        {"Excel 2.x", bytes({0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00}),
         "Формат файла не поддерживается (книга Excel 2.x): "},
        {"Excel 4.0", bytes({0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00}),
         "Формат файла не поддерживается (книга Excel 4.0): "},
        {"Quattro Pro", bytes({0x00, 0x00, 0x02, 0x00, 0x20, 0x51, 0x01, 0x00}),
         "Формат файла не поддерживается (таблица Quattro Pro): "},
        {"Lotus 1-2-3", bytes({0x00, 0x00, 0x02, 0x00, 0x06, 0x04, 0x06, 0x00}),
         "Формат файла не поддерживается (таблица Lotus 1-2-3): "},
        {"Word document", compound("WordDocument", std::vector<uint8_t>(600, 1)),
         "Файл не является книгой Excel (документ Word): "},
        {"web page", {html.begin(), html.end()}, "Файл не является книгой Excel (страница HTML): "},
        {"text", {text.begin(), text.end()}, "Файл не является книгой Excel (текстовый файл): "},
        {"empty", {}, "Файл не является книгой Excel (файл пуст): "},
        {"BIFF5 without sheets", compound("Book", bytes({0x09, 0x08, 0x08, 0x00, 0x00, 0x05, 0x05, 0x00, 0, 0, 0, 0,
                                                          0x0A, 0, 0, 0})),
         "Ошибка чтения файла: "},
        {"damaged container", [] {
             std::vector<uint8_t> f = office::cfb::write({{"Workbook", std::vector<uint8_t>(5000, 7)}});
             f.resize(1000);
             return f;
         }(),
         "Ошибка чтения файла: "},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = dir.file("file.xls");
        writeAll(path, k.file);
        error.clear();
        EXPECT_FALSE(office::importExcel(wb, path, &error));
        EXPECT_EQ(error.rfind(k.message + path, 0), 0u) << error;
        EXPECT_EQ(difference(reference, wb), "");
    }

    // The grid's import member hands the message out through its second argument.
    GridControl g;
    office::installOfficeMembers(g);
    writeAll(dir.file("locked.xls"), compound("Workbook", rc4));
    VariantList args{dir.file("locked.xls"), std::string()};
    EXPECT_FALSE(g.invoke(member::ImportExcel, args).toBool());
    EXPECT_EQ(args[1].toString(), "Файл защищён паролем: " + dir.file("locked.xls"));
    args = {dir.file("real.xlsx"), std::string("old")};
    EXPECT_TRUE(g.invoke(member::ImportExcel, args).toBool());
    EXPECT_EQ(args[1].toString(), "");
}

// A sheet beyond 65,536 rows or 256 columns is not cut: nothing is written.
TEST(XlsExport, RefusesSheetsLargerThanTheFormat)
{
    TempDir dir;
    const std::string path = dir.file("big.xls");
    writeAll(path, {'o', 'l', 'd'});
    struct Case {
        const char *name;
        int col, row;
        bool ok;
    };
    const Case cases[] = {{"last row", 0, 65535, true},
                          {"row beyond", 0, 65536, false},
                          {"last column", 255, 0, true},
                          {"column beyond", 256, 0, false}};
    for (const Case &c : cases) {
        Workbook wb;
        wb.setColCount(0, 1000);
        wb.setRowCount(0, 100000);
        wb.setValue(0, c.col, c.row, CellValue::ofNumber(1));
        std::string error;
        EXPECT_EQ(office::exportXls(wb, path, &error), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(readAll(path), (std::vector<uint8_t>{'o', 'l', 'd'})) << c.name;
            EXPECT_FALSE(error.empty());
        }
        writeAll(path, {'o', 'l', 'd'});
    }
    // The .xlsx format takes the same sheet.
    Workbook wide;
    wide.setColCount(0, 1000);
    wide.setValue(0, 300, 70000, CellValue::ofText("far"));
    EXPECT_TRUE(office::exportXlsx(wide, dir.file("big.xlsx")));
    Workbook back;
    ASSERT_TRUE(office::importXlsx(back, dir.file("big.xlsx")));
    EXPECT_EQ(difference(wide, back), "");
}

// Formulas travel as tokens (xls) or text (xlsx) with their cached results;
// what the token set cannot express travels as its value.
TEST(OfficeFormulas, TravelWithResultsOrAsValues)
{
    TempDir dir;
    Workbook wb;
    wb.setSheetCount(2);
    wb.renameSheet(1, "Другой лист");
    struct Case {
        const char *formula;   // as stored, without "="
        CellValue result;
        bool travels;
    };
    const Case cases[] = {
        {"A1+B1*2-3/4", CellValue::ofNumber(1), true},
        {"SUM(A1:A3)", CellValue::ofNumber(6), true},
        {"IF(A1>1,\"да\",\"нет\")", CellValue::ofText("нет"), true},
        {"-A1%", CellValue::ofNumber(-0.01), true},
        {"(A1&\"x\")", CellValue::ofText("1x"), true},
        {"'Другой лист'!B2*2", CellValue::ofNumber(0), true},
        {"AVERAGE($A$1:B$2,1.5)", CellValue::ofNumber(1), true},
        {"ROUND(PI(),2)", CellValue::ofNumber(3.14), true},
        {"TRUE", CellValue::ofBool(true), true},
        {"1/0", CellValue::ofError("#DIV/0!"), true},
        {"НЕИЗВЕСТНАЯ(1)", CellValue::ofError("#NAME?"), true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int r = int(i) + 5;
        wb.setCellExtrasRaw(0, 3, r, CellExtras{std::string("=") + cases[i].formula, {}, {}, {}, -1});
        wb.setFormulaResult(0, 3, r, cases[i].result);
    }
    for (const char *ext : {"xls", "xlsx"}) {
        const std::string path = dir.file(std::string("f.") + ext);
        ASSERT_TRUE(office::exportExcel(wb, path));
        Workbook back;
        ASSERT_TRUE(office::importExcel(back, path));
        for (size_t i = 0; i < std::size(cases); ++i) {
            const int r = int(i) + 5;
            EXPECT_EQ(back.value(0, 3, r), cases[i].result) << ext << " " << cases[i].formula;
            std::string_view f = back.formula(0, 3, r);
            if (cases[i].travels)
                EXPECT_EQ(f, std::string("=") + cases[i].formula) << ext;
            else
                EXPECT_EQ(f, "") << ext << " " << cases[i].formula;
        }
    }
}

// With the formula engine: calls by function number, by a newer function's
// name, by an add-in's name, and calls of functions the engine does not
// compute travel in both office formats and the workbook file; those keep
// the results their file carried.
TEST(OfficeFormulas, EveryKindOfCallTravels)
{
    TempDir dir;
    Workbook wb;
    calc::InstalledCalculator calc(wb);
    for (int r = 0; r < 3; ++r)
        wb.setValue(0, 0, r, CellValue::ofNumber(r + 1));
    const char *computed[] = {"=SUMIFS(A1:A3,A1:A3,\">1\")", "=MAXIFS(A1:A3,A1:A3,\"<3\")", "=EDATE(45366,1)",
                              "=IFERROR(1/0,2)", "=IFS(A1>1,1,TRUE,2)", "=DATEDIF(45000,45366,\"d\")",
                              "=SUM(OFFSET(A1,1,0,2,1))"};
    for (int r = 0; r < int(std::size(computed)); ++r)
        ASSERT_TRUE(wb.setFormula(0, Rect::cell(1, r), computed[r])) << computed[r];
    const std::pair<const char *, CellValue> stored[] = {
        {"=CELL(\"width\",A1)", CellValue::ofText("9")},
        {"=_XLFN.CONCAT(\"a\",A1)", CellValue::ofText("a1")},
        {"=ЧИСЛОПРОПИСЬЮ(A3)", CellValue::ofText("три")},
        {"=FORECAST.LINEAR(4,A1:A3,A1:A3)", CellValue::ofNumber(4)},
    };
    {
        Workbook::Batch batch(wb);   // as an import loads them
        for (int r = 0; r < int(std::size(stored)); ++r) {
            wb.setCellExtrasRaw(0, 2, r, CellExtras{stored[r].first, {}, {}, {}, -1});
            wb.setFormulaResult(0, 2, r, stored[r].second);
        }
    }
    EXPECT_EQ(wb.value(0, 1, 0), CellValue::ofNumber(5));
    EXPECT_EQ(wb.value(0, 2, 2), CellValue::ofText("три"));
    for (const std::string ext : {"xls", "xlsx", "ss7"}) {
        const std::string path = dir.file("calls." + ext);
        Workbook back;
        calc::InstalledCalculator backCalc(back);
        if (ext == "ss7") {
            ASSERT_TRUE(io::saveSs7File(wb, path));
            ASSERT_TRUE(io::loadWorkbookFile(path, back).ok);
        } else {
            ASSERT_TRUE(office::exportExcel(wb, path));
            std::string error;
            ASSERT_TRUE(office::importExcel(back, path, &error)) << error;
        }
        for (int c = 1; c <= 2; ++c)
            for (int r = 0; r < 7; ++r) {
                EXPECT_EQ(back.formula(0, c, r), wb.formula(0, c, r)) << ext << " " << c << "," << r;
                EXPECT_EQ(back.value(0, c, r), wb.value(0, c, r)) << ext << " " << wb.formula(0, c, r);
            }
    }
}

// No cell text, sheet name or font name can inject markup into the page.
TEST(HtmlExport, EscapesEveryTextAndSpansMergedAreas)
{
    Workbook wb;
    wb.renameSheet(0, "<img src=x onerror=alert(1)>");
    wb.setValue(0, 0, 0, CellValue::ofText("<script>alert('x')</script>"));
    wb.setValue(0, 1, 0, CellValue::ofText("a & b \"c\"\nd"));
    wb.setCellSetting(0, Rect::cell(1, 0), member::FontName, "x';}</style><script>");
    wb.setValue(0, 0, 1, CellValue::ofNumber(12.5));
    wb.addMerge(0, Rect{0, 2, 2, 3});
    wb.setValue(0, 0, 2, CellValue::ofText("merged"));
    wb.setCellSetting(0, Rect::cell(0, 0), member::BackColor, int64_t(0x0000FF));
    const std::string html = office::htmlDocument(wb);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("</style><"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("a &amp; b &quot;c&quot;<br>d"), std::string::npos);
    EXPECT_NE(html.find("colspan=\"3\" rowspan=\"2\""), std::string::npos);
    EXPECT_NE(html.find("background:#ff0000"), std::string::npos);
    EXPECT_NE(html.find(">12,5</td>"), std::string::npos);
    // Cells covered by the merged area are not written: row 3 has no cells.
    EXPECT_NE(html.find("<tr></tr>"), std::string::npos);
}

TEST(XmlExport, OneElementPerCellUnderTheGivenNames)
{
    Workbook wb;
    wb.setValue(0, 0, 0, CellValue::ofText("<&>\"'"));
    wb.setValue(0, 2, 0, CellValue::ofNumber(1.5));
    wb.setValue(0, 1, 3, CellValue::ofBool(true));
    wb.setCellSetting(0, Rect::cell(0, 4), member::CellType, int64_t(celltype::Date));
    wb.setValue(0, 0, 4, CellValue::ofNumber(45000));
    const std::string xml = office::xmlDocument(wb, "Rows", "Row");
    EXPECT_NE(xml.find("<Rows>"), std::string::npos);
    EXPECT_NE(xml.find("<Row number=\"1\">"), std::string::npos);
    EXPECT_NE(xml.find("<Cell column=\"1\" name=\"A1\" type=\"text\">&lt;&amp;&gt;&quot;'</Cell>"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<Cell column=\"3\" name=\"C1\" type=\"number\" value=\"1.5\">1,5</Cell>"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("type=\"boolean\""), std::string::npos);
    EXPECT_NE(xml.find("type=\"date\" value=\"45000\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("number=\"2\""), std::string::npos);   // empty rows are not written
    // Names that are not XML names fall back to the defaults.
    const std::string bad = office::xmlDocument(wb, "a b", "<x>");
    EXPECT_NE(bad.find("<Rows>"), std::string::npos);
    EXPECT_NE(bad.find("<Row number=\"1\">"), std::string::npos);
}

// The members route to the office formats; the extension picks .xls or .xlsx.
TEST(OfficeMembers, ImportAndExportThroughTheGrid)
{
    TempDir dir;
    office::registerOfficeMembers();
    GridControl grid;
    fillSample(grid.workbook());
    for (const char *ext : {"xls", "XLSX"}) {
        const std::string path = dir.file(std::string("m.") + ext);
        std::vector<Variant> args{Variant(path), Variant("")};
        EXPECT_TRUE(grid.invoke(member::ExportExcel, args).toBool());
        GridControl other;
        std::vector<Variant> in{Variant(path), Variant("")};
        EXPECT_TRUE(other.invoke(member::ImportExcel, in).toBool());
        EXPECT_EQ(difference(grid.workbook(), other.workbook()), "") << ext;
    }
    std::vector<Variant> html{Variant(dir.file("p.htm")), Variant(false), Variant("")};
    EXPECT_TRUE(grid.invoke(member::ExportHtml, html).toBool());
    std::vector<Variant> xml{Variant(dir.file("p.xml")), Variant("Rows"), Variant("Row"), Variant(0), Variant("")};
    EXPECT_TRUE(grid.invoke(member::ExportXml, xml).toBool());
    EXPECT_GT(fs::file_size(dir.file("p.htm")), 100u);
    EXPECT_GT(fs::file_size(dir.file("p.xml")), 100u);
    std::vector<Variant> missing{Variant(dir.file("nothing.xls")), Variant("")};
    EXPECT_FALSE(grid.invoke(member::ImportExcel, missing).toBool());
}

// Writes the seed corpora of the fuzz targets (run with
// --gtest_also_run_disabled_tests from the repository root).
TEST(OfficeSeeds, DISABLED_WriteFuzzSeeds)
{
    const fs::path root = fs::path("fuzz") / "corpus";
    ASSERT_TRUE(fs::exists(root)) << "run from the repository root";
    Workbook small;
    {
        Workbook::Batch batch(small);
        small.setValue(0, 0, 0, CellValue::ofText("текст"));
        small.setValue(0, 1, 0, CellValue::ofNumber(1.25));
        small.setValue(0, 2, 0, CellValue::ofBool(true));
        small.setValue(0, 3, 0, CellValue::ofError("#REF!"));
        small.setCellExtrasRaw(0, 4, 0, CellExtras{"=SUM(B1:B3)+IF(C1,1,2)", {}, {}, {}, -1});
        small.setFormulaResult(0, 4, 0, CellValue::ofNumber(2.25));
        small.setCellExtrasRaw(0, 5, 0, CellExtras{"=A1&\"x\"", {}, {}, {}, -1});
        small.setFormulaResult(0, 5, 0, CellValue::ofText("текстx"));
        small.setCellSetting(0, Rect::cell(0, 0), member::FontBold, true);
        small.setCellSetting(0, Rect::cell(1, 0), member::CellType, int64_t(celltype::Currency));
        small.setBorder(0, Rect::cell(2, 0), border::Outline, BorderLine{1, 0xFF});
        small.addMerge(0, Rect{0, 2, 1, 3});
        small.setColumnWidth(0, 0, 0, 15);
        small.setRowsHidden(0, 5, 5, true);
        small.setSheetSetting(0, member::FrozenRows, int64_t(1));
        small.setName("Ставка", "=Лист1!$B$1");
        small.setCellExtrasRaw(0, 6, 0, CellExtras{"=Ставка*2", {}, {}, {}, -1});
        small.setFormulaResult(0, 6, 0, CellValue::ofNumber(2.5));
    }
    Workbook sample;
    fillSample(sample);
    // Keep the sample small: drop most rows of the string-heavy sheet.
    sample.clear(1, Rect{0, 40, 2, 3000}, false);
    const std::pair<const char *, const Workbook *> books[] = {{"small", &small}, {"sample", &sample}};
    for (const auto &[name, wb] : books) {
        const std::string xls = (root / "xls" / (std::string(name) + ".xls")).string();
        const std::string xlsx = (root / "xlsx" / (std::string(name) + ".xlsx")).string();
        ASSERT_TRUE(office::exportXls(*wb, xls));
        ASSERT_TRUE(office::exportXlsx(*wb, xlsx));
        fs::copy_file(xls, root / "cfb" / (std::string(name) + ".cfb"), fs::copy_options::overwrite_existing);
    }
    writeAll((root / "cfb" / "streams.cfb").string(),
             office::cfb::write({{"One", std::vector<uint8_t>(100, 1)}, {"Two", std::vector<uint8_t>(5000, 2)}}));
}

// The tokens of shared formulas hold offsets from the cell (signed row and
// column) where a flag marks them relative; absolute parts stay.
TEST(OfficeFormulas, SharedFormulaTokensReadRelativeToTheCell)
{
    const std::vector<int> extern0{0};
    const std::vector<std::string> sheets{"Лист1"};
    struct Case {
        std::vector<uint8_t> rgce;
        int row, col;
        const char *text;   // nullptr: refused
    };
    const Case cases[] = {
        // one row down, one column left (row and column relative)
        {{0x2C, 0x01, 0x00, 0xFF, 0xC0}, 5, 3, "C7"},
        // absolute row 1, one column right
        {{0x4C, 0x00, 0x00, 0x01, 0x40}, 5, 3, "E$1"},
        // area: one row up in this column, to the absolute $F$1
        {{0x2D, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xC0, 0x05, 0x00}, 5, 3, "D5:$F$1"},
        // offsets wrap around the sheet's edges as the office programs do
        {{0x2C, 0xFF, 0xFF, 0xFF, 0xC0}, 0, 0, "IV65536"},
        // without a cell there is nothing to be relative to
        {{0x2C, 0x01, 0x00, 0xFF, 0xC0}, -1, -1, nullptr},
        // cut short
        {{0x2D, 0xFF, 0xFF, 0x00}, 5, 3, nullptr},
    };
    for (const Case &c : cases) {
        std::string text;
        const bool ok = office::decodeXlsFormula(c.rgce, extern0, sheets, text, nullptr, c.row, c.col);
        EXPECT_EQ(ok, c.text != nullptr) << (c.text ? c.text : "refused");
        if (ok && c.text) {
            EXPECT_EQ(text, c.text);
        }
    }
}

// The export reads the cells from the workbook as it writes; it writes the
// same bytes as from the whole export model.
TEST(OfficeExport, FromTheWorkbookAsFromItsModel)
{
    TempDir dir;
    Workbook wb;
    fillSample(wb);
    calc::WorkbookCalculator calc(wb);
    wb.setFormula(1, Rect::cell(3, 40), "=SUM(Отчёт!B1:C1)*2");
    wb.setValue(0, 7, 70, CellValue::ofText("12,5"));   // a number held as text
    const office::Book book = office::bookFromWorkbook(wb);
    std::vector<uint8_t> fromModel;
    std::string error;
    ASSERT_TRUE(office::writeXls(book, fromModel, error)) << error;
    ASSERT_TRUE(office::exportXls(wb, dir.file("a.xls"), &error)) << error;
    EXPECT_EQ(readAll(dir.file("a.xls")), fromModel);
    ASSERT_TRUE(office::writeXlsx(book, fromModel, error)) << error;
    ASSERT_TRUE(office::exportXlsx(wb, dir.file("a.xlsx"), &error)) << error;
    EXPECT_EQ(readAll(dir.file("a.xlsx")), fromModel);
}

// A large .xls goes to the file a piece at a time while it is produced, the
// sheets' positions filled in at the end: the same bytes as the whole file
// built in memory, and the same workbook read back.
TEST(OfficeExport, LargeXlsWrittenInPiecesIsTheSameFile)
{
    TempDir dir;
    Workbook wb;
    wb.setSheetCount(3);
    wb.renameSheet(0, "Данные");
    for (int r = 0; r < 40000; ++r) {
        wb.setValue(0, 0, r, CellValue::ofNumber(r * 0.25));
        wb.setValue(0, 1, r, CellValue::ofText("Строка " + std::to_string(r % 3000)));
        wb.setValue(0, 2, r, CellValue::ofNumber(r % 11));
        wb.setValue(2, 3, r, CellValue::ofText("x" + std::to_string(r)));
    }
    wb.setValue(1, 0, 0, CellValue::ofText("между"));
    wb.setValue(1, 1, 0, CellValue::ofNumber(2));
    std::vector<uint8_t> whole;
    std::string error;
    ASSERT_TRUE(office::writeXls(office::bookFromWorkbook(wb), whole, error)) << error;
    ASSERT_GT(whole.size(), size_t(3) << 20);
    ASSERT_TRUE(office::exportXls(wb, dir.file("big.xls"), &error)) << error;
    EXPECT_TRUE(readAll(dir.file("big.xls")) == whole);
    Workbook back;
    ASSERT_TRUE(office::importXls(back, dir.file("big.xls"), &error)) << error;
    EXPECT_EQ(difference(wb, back), "");
    // A folder that is not there: an error, and no file.
    EXPECT_FALSE(office::exportXls(wb, dir.file("none/big.xls"), &error));
    EXPECT_FALSE(error.empty());
    // Writing stops after some pieces (the file may grow to 2 MB only): an
    // error, the file before stays as it was, and no temporary file is left.
    writeAll(dir.file("old.xls"), {'o', 'l', 'd'});
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto signalBefore = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 2 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    error.clear();
    const bool written = office::exportXls(wb, dir.file("old.xls"), &error);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signalBefore);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readAll(dir.file("old.xls")), (std::vector<uint8_t>{'o', 'l', 'd'}));
    size_t files = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 2u);   // big.xls and old.xls
}

// A zip entry deflated in pieces reads back as one.
TEST(OfficeZip, EntryWrittenInPieces)
{
    std::string big;
    std::mt19937 rng(7);
    for (int i = 0; i < 300000; ++i)
        big += "<c r=\"A" + std::to_string(rng() % 100000) + "\"/>";
    office::zip::Writer w;
    w.begin("big.xml");
    for (size_t at = 0; at < big.size(); at += 100000)
        w.write(std::string_view(big).substr(at, 100000));
    w.end();
    w.add("small.xml", "<a/>");
    const std::vector<uint8_t> zip = w.finish();
    office::zip::Reader r;
    std::string error, text;
    ASSERT_TRUE(r.open(zip, error)) << error;
    ASSERT_TRUE(r.read("big.xml", text, big.size(), error)) << error;
    EXPECT_TRUE(text == big);
    ASSERT_TRUE(r.read("small.xml", text, 100, error)) << error;
    EXPECT_EQ(text, "<a/>");
}

// A file found damaged after bands of its rows went into the import's own
// workbook leaves the user's workbook as it was.
TEST(ExcelImport, DamageAfterManyRowsLeavesTheWorkbookAlone)
{
    TempDir dir;
    Workbook big;
    {
        Workbook::Batch batch(big);
        for (int r = 0; r < 40000; ++r) {
            big.setValue(0, 0, r, CellValue::ofNumber(r));
            big.setValue(0, 1, r, CellValue::ofText("строка " + std::to_string(r % 100)));
        }
        big.setSheetCount(2);
        big.renameSheet(1, "Bad");
        big.setValue(1, 0, 0, CellValue::ofNumber(1));
    }
    Workbook wb, reference;
    fillSample(wb);
    fillSample(reference);
    for (const char *ext : {"xls", "xlsx"}) {
        SCOPED_TRACE(ext);
        const std::string path = dir.file(std::string("big.") + ext);
        std::string error;
        ASSERT_TRUE(office::exportExcel(big, path, &error)) << error;
        std::vector<uint8_t> bytes = readAll(path);
        if (std::string(ext) == "xls") {
            // The second sheet's place in the stream lies past its end.
            office::cfb::Reader container;
            std::span<const uint8_t> stream;
            std::vector<uint8_t> copy;
            ASSERT_TRUE(container.open(bytes, error) && container.view("Workbook", stream, copy, error)) << error;
            ASSERT_TRUE(copy.empty());
            const std::vector<uint8_t> record = {0x85, 0x00, 0x0B, 0x00};
            auto at = std::search(stream.begin(), stream.end(), record.begin(), record.end());
            while (at != stream.end() && std::string(at + 12, at + 15) != "Bad")
                at = std::search(at + 1, stream.end(), record.begin(), record.end());
            ASSERT_NE(at, stream.end());
            const size_t pos = size_t(at - stream.begin()) + size_t(stream.data() - bytes.data()) + 4;
            bytes[pos + 3] = 0x7F;
        } else {
            // The sheet part loses its end (the package is rewritten with it cut).
            office::zip::Reader r;
            ASSERT_TRUE(r.open(bytes, error)) << error;
            std::string sheet;
            ASSERT_TRUE(r.read("xl/worksheets/sheet1.xml", sheet, size_t(1) << 30, error)) << error;
            office::zip::Writer w;
            for (const char *part : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                     "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/sharedStrings.xml"}) {
                std::string text;
                ASSERT_TRUE(r.read(part, text, size_t(1) << 30, error)) << part << error;
                w.add(part, text);
            }
            w.add("xl/worksheets/sheet1.xml", sheet.substr(0, sheet.size() - 40));
            bytes = w.finish();
        }
        writeAll(path, bytes);
        EXPECT_FALSE(office::importExcel(wb, path, &error));
        EXPECT_EQ(difference(reference, wb), "");
    }
}
