// The .xlsx reader on packages written by hand: what other programs put in
// their files (shared and array formulas, defined names, rich and inline
// texts, entities, CDATA, comments) and XML that is broken.

#include "office_fixture.h"

#include "grid/core/cell_format.h"
#include "grid/io/office/office.h"
#include "grid/io/office/xls.h"
#include "grid/io/office/xlsx.h"
#include "grid/io/office/xlsx_common.h"
#include "grid/io/office/xml_pull.h"
#include "grid/io/office/zip_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace grid;
namespace fs = std::filesystem;

namespace {

const char *kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char *kNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A package with one sheet part per entry of `sheets`, the shared strings
// and the defined names given.
std::vector<uint8_t> package(const std::vector<std::string> &sheets, const std::string &sst,
                             const std::string &definedNames)
{
    office::zip::Writer zw;
    zw.add("_rels/.rels", std::string(kHead) +
                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                              "2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    std::string wb = std::string(kHead) + "<workbook " + kNs + "><sheets>";
    std::string rels = std::string(kHead) +
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        wb += "<sheet name=\"Лист" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet" + n + ".xml\"/>";
        zw.add("xl/worksheets/sheet" + n + ".xml", sheets[i]);
    }
    wb += "</sheets>" + definedNames + "</workbook>";
    rels += "<Relationship Id=\"rIdS\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
            "Target=\"sharedStrings.xml\"/></Relationships>";
    zw.add("xl/workbook.xml", wb);
    zw.add("xl/_rels/workbook.xml.rels", rels);
    zw.add("xl/sharedStrings.xml", sst);
    return zw.finish();
}

std::string sheet(const std::string &data) { return std::string(kHead) + "<worksheet " + kNs + ">" + data + "</worksheet>"; }

const office::BookCell *cellAt(const office::BookSheet &s, int col, int row)
{
    for (const auto &c : s.cells)
        if (c.col == col && c.row == row)
            return &c;
    return nullptr;
}

} // namespace

static std::vector<uint8_t> handmadePackage()
{
    const std::string sst = std::string(kHead) + "<sst " + kNs +
                            " count=\"2\" uniqueCount=\"2\">"
                            "<si><t>plain &amp; &lt;simple&gt;</t></si>"
                            "<si><r><rPr><b/></rPr><t>rich </t></r><r><t xml:space=\"preserve\">runs</t></r>"
                            "<rPh sb=\"0\" eb=\"1\"><t>phonetic</t></rPh></si></sst>";
    const std::string data = sheet(
        "<!-- written by hand --><sheetData>"
        "<row r=\"1\"><c r=\"A1\"><v>1.5</v></c>"
        "<c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2+$A$1+SUM(A$1:A1)</f><v>4.5</v></c>"
        "<c r=\"C1\"><f t=\"array\" ref=\"C1\">SUM(A1:A3*2)</f><v>12</v></c>"
        "<c r=\"D1\" t=\"s\"><v>0</v></c><c r=\"E1\" t=\"s\"><v>1</v></c></row>"
        "<?processing instruction?>"
        "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>5</v></c>"
        "<c r=\"D2\" t=\"inlineStr\"><is><t>inline &#x44F; &#1071;</t></is></c>"
        "<c r=\"E2\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v><![CDATA[a<b>]]></v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>2.5</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>6</v></c>"
        "<c r=\"C3\"><f t=\"shared\" si=\"7\"/><v>9</v></c></row>"
        "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"D3:E4\"/></mergeCells>");
    const std::string names = "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Лист1!$A$1:$B$2"
                              "</definedName><definedName name=\"Местное\" localSheetId=\"0\">Лист1!$A$1</definedName>"
                              "<definedName name=\"Ставка\">Лист1!$A$1</definedName>"
                              "<definedName name=\"Скрытое\" hidden=\"1\">Лист1!$A$2</definedName></definedNames>";
    return package({data}, sst, names);
}

TEST(XlsxImport, SharedFormulasNamesAndTheTextsOtherProgramsWrite)
{
    const std::vector<uint8_t> file = handmadePackage();
    office::Book book;
    std::string error;
    ASSERT_TRUE(office::readXlsx(file, book, error)) << error;
    ASSERT_EQ(book.sheets.size(), 1u);
    const office::BookSheet &s = book.sheets[0];
    struct Expect {
        int col, row;
        const char *formula;
    };
    // The shared formula's cells take its text with their relative
    // references moved; array formulas and a shared formula whose first cell
    // is missing keep their values only.
    const Expect formulas[] = {{1, 0, "A1*2+$A$1+SUM(A$1:A1)"},
                               {1, 1, "A2*2+$A$1+SUM(A$1:A2)"},
                               {1, 2, "A3*2+$A$1+SUM(A$1:A3)"},
                               {2, 0, ""},
                               {2, 2, ""},
                               {4, 1, "\"a\"&\"b\""}};
    for (const Expect &e : formulas) {
        const office::BookCell *c = cellAt(s, e.col, e.row);
        ASSERT_NE(c, nullptr) << e.col << "," << e.row;
        EXPECT_EQ(c->formula, e.formula) << e.col << "," << e.row;
        EXPECT_EQ(c->kind, e.col == 4 ? ValueKind::Text : ValueKind::Number);
    }
    EXPECT_EQ(cellAt(s, 2, 0)->number, 12);
    EXPECT_EQ(cellAt(s, 3, 0)->text, "plain & <simple>");
    EXPECT_EQ(cellAt(s, 4, 0)->text, "rich runs");
    EXPECT_EQ(cellAt(s, 3, 1)->text, "inline я Я");
    EXPECT_EQ(cellAt(s, 4, 1)->text, "a<b>");
    EXPECT_EQ(s.merges, std::vector<Rect>{(Rect{3, 2, 4, 3})});
    // Only the workbook-wide, visible name.
    ASSERT_EQ(book.names.size(), 1u);
    EXPECT_EQ(book.names[0].first, "Ставка");
    EXPECT_EQ(book.names[0].second, "Лист1!$A$1");
}

// Broken XML in a sheet fails the import with a message; it never yields a
// half-read sheet.
TEST(XlsxImport, BrokenSheetXmlFails)
{
    const std::string deep = [] {
        std::string s;
        for (int i = 0; i < 300; ++i)
            s += "<x>";
        return s;
    }();
    const std::string cases[] = {
        sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row></sheetData>"),   // mismatched end tag
        sheet("<sheetData><row r=\"1\"><c r=\"A1\" s=\"1><v>1</v></c></row></sheetData>"),   // open quote
        sheet("<sheetData><row r=\"1\"><c r=A1><v>1</v></c></row></sheetData>"),   // unquoted value
        sheet("<sheetData><row r=\"1\">").substr(0, 120),   // cut off
        sheet("") + "<worksheet/>",   // a second root
        sheet("<sheetData>" + deep + "</sheetData>"),   // nesting beyond the limit
        sheet("<sheetData><![CDATA[ never closed </sheetData>"),
        sheet("<!-- never closed <sheetData/>"),
    };
    for (const std::string &bad : cases) {
        const std::vector<uint8_t> file = package({bad}, std::string(kHead) + "<sst " + kNs + "/>", "");
        office::Book book;
        std::string error;
        EXPECT_FALSE(office::readXlsx(file, book, error)) << bad.substr(0, 200);
        EXPECT_FALSE(error.empty());
        // The import reads the sheet while it is being inflated (on a
        // second thread or not): the same message.
        for (auto mode : {office::zip::HelperThreads::Always, office::zip::HelperThreads::Never}) {
            office::zip::setHelperThreads(mode);
            office::WorkbookImport import;
            std::string streamed;
            EXPECT_FALSE(office::readXlsx(file, book, streamed, &import));
            EXPECT_EQ(streamed, error);
        }
        office::zip::setHelperThreads(office::zip::HelperThreads::Auto);
    }
}

// The pull reader given its text in pieces, however cut, hands out the events
// (and the error) of the whole text.
TEST(XmlPull, TextInPiecesReadsAsTheWhole)
{
    const std::string docs[] = {
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY x \">\">]><w a=\"1\" b='x&amp;y'>"
        "<!-- a > comment --><r><c r=\"A1\" t=\"s\"><v>12</v></c><c/></r>text &lt;&#1092;&x41; tail"
        "<![CDATA[ <raw> ]]><e  x = \"2\" /></w>  ",
        "<w><r><c><v>1</v></c></r>",                 // cut off
        "<w><r></c></w>",                            // mismatched
        "<w><c a=\"1\"b=\"2\"/></w>",               // no blank between attributes
        "<w><c a=1/></w>",                           // unquoted
        "<w><![CDATA[ never closed </w>",
        "<w><!-- never closed </w>",
        "<w/><w/>",                                  // a second root
        "<w>x</w>y",                                 // text after the root
    };
    auto events = [](office::xml::PullReader &x, const std::string &all, size_t step) {
        std::string log;
        size_t have = std::min(step, all.size());
        for (;;) {
            const office::xml::Event ev = x.next();
            if (ev == office::xml::Event::More) {
                have = std::min(all.size(), have + step);
                x.extend(std::string_view(all).substr(0, have), have == all.size());
                continue;
            }
            log += std::to_string(int(ev)) + ":";
            if (ev == office::xml::Event::Start || ev == office::xml::Event::End) {
                log += std::string(x.name()) + "@" + std::to_string(x.depth());
                for (int i = 0; ev == office::xml::Event::Start && i < x.attributeCount(); ++i)
                    log += " " + std::string(x.attribute(i).name) + "=" + std::string(x.attribute(i).raw);
            } else if (ev == office::xml::Event::Text) {
                log += std::string(x.isCdata() ? "cdata " : "") + std::string(x.text());
            } else {
                return log + x.error();
            }
            log += "\n";
        }
    };
    for (const std::string &doc : docs) {
        office::xml::PullReader whole(doc);
        const std::string expected = events(whole, doc, doc.size());
        for (size_t step : {size_t(1), size_t(2), size_t(3), size_t(7)}) {
            office::xml::PullReader pieces(std::string_view(doc).substr(0, step), step >= doc.size());
            EXPECT_EQ(events(pieces, doc, step), expected) << doc << " step " << step;
        }
    }
}

// Workbook names travel as defined names in both formats: formulas whose
// references name their sheet, and texts (as string constants); formulas
// using a name keep it. A name whose references depend on the cell using it
// has no counterpart and stays behind.
TEST(OfficeNames, TravelAsDefinedNames)
{
    const fs::path dir = fs::temp_directory_path() / ("office_names_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Workbook wb;
    wb.renameSheet(0, "Данные");
    wb.setValue(0, 0, 0, CellValue::ofNumber(0.2));
    wb.setValue(0, 0, 1, CellValue::ofNumber(150));
    wb.setName("Ставка", "=Данные!$A$1");
    wb.setName("Город", "Москва \"Центр\"");
    wb.setName("Диапазон", "SUM(Данные!$A$1:$A$2)");
    wb.setName("Рядом", "=A1");
    wb.setCellExtrasRaw(0, 1, 1, CellExtras{"=A2*Ставка", {}, {}, {}, -1});
    wb.setFormulaResult(0, 1, 1, CellValue::ofNumber(30));
    for (const char *ext : {"xls", "xlsx"}) {
        const std::string path = (dir / (std::string("names.") + ext)).string();
        ASSERT_TRUE(office::exportExcel(wb, path)) << ext;
        Workbook back;
        std::string error;
        ASSERT_TRUE(office::importExcel(back, path, &error)) << error;
        EXPECT_EQ(back.nameValue("Ставка"), "=Данные!$A$1") << ext;
        EXPECT_EQ(back.nameValue("Город"), "=\"Москва \"\"Центр\"\"\"") << ext;
        EXPECT_EQ(back.nameValue("Диапазон"), "=SUM(Данные!$A$1:$A$2)") << ext;
        EXPECT_EQ(back.nameValue("Рядом"), "") << ext;
        EXPECT_EQ(back.formula(0, 1, 1), "=A2*Ставка") << ext;
        EXPECT_EQ(back.value(0, 1, 1), CellValue::ofNumber(30)) << ext;
    }
    fs::remove_all(dir);
}

// Every grid line style comes back as itself, except "empty" (no line) and
// the two heavy styles without a pattern of their own, which come back as
// the heaviest solid line; thick and double office lines stay apart.
TEST(OfficeBorders, LineStylesSurviveBothFormats)
{
    const fs::path dir = fs::temp_directory_path() / ("office_borders_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const int back[16] = {0, 1, 2, 3, 4, 5, 0, 7, 8, 8, 8, 11, 12, 13, 14, 15};
    Workbook wb;
    for (int style = 1; style < 16; ++style)
        wb.setBorder(0, Rect::cell(1, style * 2), border::Bottom, BorderLine{style, 0x0000FF});
    for (const char *ext : {"xls", "xlsx"}) {
        const std::string path = (dir / (std::string("borders.") + ext)).string();
        ASSERT_TRUE(office::exportExcel(wb, path));
        Workbook in;
        ASSERT_TRUE(office::importExcel(in, path));
        for (int style = 1; style < 16; ++style) {
            const BorderLine b = in.border(0, 1, style * 2, border::Bottom);
            EXPECT_EQ(b.style, back[style]) << ext << " style " << style;
            EXPECT_EQ(b.color, back[style] ? 0x0000FFu : 0u) << ext << " style " << style;
        }
    }
    fs::remove_all(dir);
}

// Adds the hand-made package to the seed corpus of the .xlsx fuzz target
// (run with --gtest_also_run_disabled_tests from the repository root).
TEST(OfficeSeeds, DISABLED_WriteHandmadeXlsxSeed)
{
    const fs::path root = fs::path("fuzz") / "corpus" / "xlsx";
    ASSERT_TRUE(fs::exists(root)) << "run from the repository root";
    const std::vector<uint8_t> bytes = handmadePackage();
    std::ofstream f(root / "handmade.xlsx", std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Common cells are read by a shortcut, others by the general reader; both
// must see the same. Each cell is written once in the plain form and once
// with line breaks between its attributes, which only the general reader
// takes.
TEST(XlsxImport, ShortcutAndGeneralReaderAgree)
{
    const char *cells[] = {
        "<c r=\"A1\"><v>1.25</v></c>",
        "<c r=\"B1\" t=\"s\"><v>1</v></c>",
        "<c r=\"C1\" t=\"b\"><v>1</v></c>",
        "<c r=\"D1\" t=\"e\"><v>#N/A</v></c>",
        "<c r=\"E1\" s=\"1\"/>",
        "<c s=\"1\"><v>-0</v></c>",                  // no reference: the next column
        "<c r=\"H1\" s=\"99\"><v>1E+300</v></c>",    // a style beyond the table
        "<c r=\"1A\"><v>5</v></c>",                  // a reference that is none: skipped
        "<c r=\"I2\"><v>6</v></c>",                  // another row's reference: skipped
        "<c r=\"J1\" t=\"s\"><v>7</v></c>",          // a string beyond the table
        "<c r=\"K1\"></c>",
        "<c r=\"L1\"><v>0.1000000000000000055511151231257827</v></c>",
    };
    const std::string sst = std::string(kHead) + "<sst " + kNs + "><si><t>a</t></si><si><t>b</t></si></sst>";
    std::string plain, broken;
    for (const char *c : cells) {
        plain += c;
        std::string b = c;
        for (size_t at = b.find("\" "); at != std::string::npos; at = b.find("\" ", at + 2))
            b[at + 1] = '\n';
        if (b.rfind("<c r", 0) == 0 || b.rfind("<c s", 0) == 0)
            b[2] = '\n';
        broken += b;
    }
    office::Book a, b;
    std::string error;
    ASSERT_TRUE(office::readXlsx(package({sheet("<sheetData><row r=\"1\">" + plain + "</row></sheetData>")}, sst, ""),
                                 a, error))
        << error;
    ASSERT_TRUE(office::readXlsx(package({sheet("<sheetData><row r=\"1\">" + broken + "</row></sheetData>")}, sst, ""),
                                 b, error))
        << error;
    const auto &x = a.sheets[0].cells, &y = b.sheets[0].cells;
    ASSERT_EQ(x.size(), 10u);
    ASSERT_EQ(x.size(), y.size());
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(x[i].col, y[i].col) << i;
        EXPECT_EQ(x[i].kind, y[i].kind) << i;
        EXPECT_EQ(std::memcmp(&x[i].number, &y[i].number, 8), 0) << i;
        EXPECT_EQ(x[i].text.str(), y[i].text.str()) << i;
        EXPECT_EQ(a.looks[x[i].look], b.looks[y[i].look]) << i;
    }
    EXPECT_EQ(x[1].text.str(), "b");
    EXPECT_EQ(x[5].col, 5);                       // after E1
    EXPECT_TRUE(std::signbit(x[5].number));
    EXPECT_EQ(x[9].number, 0.1);
}

// The import hands rows on in bands; however small the band, the workbook is
// the one the whole sheet gives: rows out of order and a cell given twice
// (the later wins, with or without a formula) included.
TEST(XlsxImport, BandsOfRowsGiveTheWorkbookOfTheWholeSheet)
{
    const std::string sst = std::string(kHead) + "<sst " + kNs + " count=\"1\" uniqueCount=\"1\"><si><t>текст</t></si></sst>";
    const std::string first = sheet("<sheetData>"
                                     "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>A1+1</f><v>2</v></c></row>"
                                     "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>"
                                     "<row r=\"1\"><c r=\"B1\"><v>7</v></c><c r=\"C1\"><f>A1*3</f><v>3</v></c></row>"
                                     "<row r=\"4\"><c r=\"A4\"><v>4</v></c><c r=\"B4\"><v>8</v></c></row>"
                                     "<row r=\"2\"><c r=\"A2\"><v>5</v></c><c r=\"D2\"><f>A4*2</f><v>8</v></c></row>"
                                     "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"E5:F6\"/></mergeCells>");
    const std::string second = sheet("<sheetData><row r=\"3\"><c r=\"B3\" t=\"s\"><v>0</v></c></row></sheetData>");
    const std::vector<uint8_t> file = package({first, second}, sst, "");

    office::Book whole;
    std::string error;
    ASSERT_TRUE(office::readXlsx(file, whole, error)) << error;
    Workbook expected;
    office::applyBook(expected, whole);
    double v = 0;
    EXPECT_TRUE(expected.numberAt(0, 1, 0, v) && v == 7);
    EXPECT_TRUE(expected.formula(0, 1, 0).empty());
    EXPECT_EQ(expected.formula(0, 2, 0), "=A1*3");
    EXPECT_TRUE(expected.numberAt(0, 0, 1, v) && v == 5);

    for (size_t band : {1, 2, 3, 100}) {
        SCOPED_TRACE(band);
        // The sheets are read while a second thread inflates them.
        office::zip::setHelperThreads(band % 2 ? office::zip::HelperThreads::Always : office::zip::HelperThreads::Never);
        office::Book book;
        office::WorkbookImport import(band);
        ASSERT_TRUE(office::readXlsx(file, book, error, &import)) << error;
        EXPECT_TRUE(book.sheets.size() == 2 && book.sheets[0].cells.empty());
        Workbook wb;
        wb.setValue(0, 9, 9, CellValue::ofText("before"));
        import.finish(book, wb);
        EXPECT_EQ(office_test::difference(expected, wb), "");
        EXPECT_EQ(wb.check(), "");
    }
    office::zip::setHelperThreads(office::zip::HelperThreads::Auto);
}

// The .xlsx writer deflates a part of several pieces on a second thread or
// on its own: the same bytes, which read back as the workbook.
TEST(XlsxWrite, PiecesDeflatedBesideTheWriterGiveTheSameFile)
{
    Workbook wb;
    for (int r = 0; r < 20000; ++r) {
        wb.setValue(0, 0, r, CellValue::ofNumber(r * 1.5));
        wb.setValue(0, 1, r, CellValue::ofText("Остаток " + std::to_string(r % 997)));
        wb.setValue(0, 2, r, CellValue::ofNumber(r % 7 == 0 ? 100000.0 * r : 0.125 * r));
    }
    std::vector<uint8_t> files[2];
    int k = 0;
    for (auto mode : {office::zip::HelperThreads::Always, office::zip::HelperThreads::Never}) {
        office::zip::setHelperThreads(mode);
        const office::WorkbookCells cells(wb);
        std::string error;
        ASSERT_TRUE(office::writeXlsx(cells.book(), cells, files[k++], error)) << error;
    }
    office::zip::setHelperThreads(office::zip::HelperThreads::Auto);
    ASSERT_GT(files[0].size(), 100000u);
    EXPECT_TRUE(files[0] == files[1]);
    office::Book book;
    std::string error;
    ASSERT_TRUE(office::readXlsx(files[0], book, error)) << error;
    Workbook back;
    office::applyBook(back, book);
    EXPECT_EQ(office_test::difference(wb, back), "");
}

// The .xlsx writer's short way to a number's text gives what the general one
// gives, for the numbers it takes and those it hands on.
TEST(XlsxWrite, NumbersWrittenAsTheGeneralFormWrites)
{
    std::vector<double> values = {0.5, -0.5, 0.005, 0.0005, 1e-3, 1.5, 12345.5, -7.25, 0.125, 1e14, 999999999999999.0,
                                  1e15, 1e16, 100000, 120000, 1000, 10, 1, -1, 0.1, 0.3, 2.675, 1e-7, 123456.789,
                                  4.35, 0.1 + 0.2, 1.0 / 3, 9007199254740993.0, 5e-324, 1.7976931348623157e308};
    uint64_t seed = 12345;
    auto next = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 11;
    };
    for (int i = 0; i < 200000; ++i) {
        const int64_t n = int64_t(next() % 2000000000000000ULL) - 1000000000000000LL;
        const int scale = int(next() % 8);
        values.push_back(double(n % (int64_t(1) << (next() % 50))) / std::pow(10.0, scale));
        values.push_back(double(n) * std::pow(10.0, int(next() % 6)));
        uint64_t bits = next() << 11 | next();
        double any;
        std::memcpy(&any, &bits, 8);
        if (std::isfinite(any))
            values.push_back(any);
    }
    for (double v : values) {
        std::string shortWay;
        office::xlsx::appendNumber(shortWay, v);
        ASSERT_EQ(shortWay, formatInvariant(v)) << v;
    }
}
