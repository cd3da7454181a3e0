// The workbook file: everything the engine holds survives a round trip;
// damaged, truncated and foreign files are refused without harm; saves are
// atomic; tab-separated text loads.

#include "grid/core/grid_control.h"
#include "grid/io/ss7_file.h"
#include "grid/io/ss7_members.h"
#include "grid/io/ss7_stream.h"
#include "grid/io/text_import.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>

namespace grid::io {
namespace {

namespace fs = std::filesystem;

// --- a canonical dump of everything a workbook holds ------------------------------

std::string show(const Variant &v)
{
    std::ostringstream o;
    o << int(v.type()) << ':';
    switch (v.type()) {
    case Variant::Type::Font: {
        FontSpec f = v.toFont();
        o << f.name << '/' << f.size << '/' << f.bold << f.italic << f.underline << f.strikeOut << '/' << f.color;
        break;
    }
    case Variant::Type::Picture: o << v.toPicture().bytes.size() << "b"; break;
    case Variant::Type::Double: o << formatInvariant(v.toDouble()); break;
    case Variant::Type::Date: o << formatInvariant(v.toDate().serial); break;
    default: o << v.toString();
    }
    return o.str();
}

std::string showStyle(const Workbook &wb, StyleId id)
{
    std::string s = "{";
    for (const auto &[m, v] : wb.styles().entries(id))
        s += std::to_string(m) + "=" + show(v) + ",";
    return s + "}";
}

std::string dump(const Workbook &wb)
{
    std::ostringstream o;
    o << "active " << wb.activeSheet() << "\n";
    for (const auto &[id, v] : wb.settingsMap())
        o << "setting " << id << " " << show(v) << "\n";
    for (const auto &[n, v] : wb.names())
        o << "name " << n << "=" << v << "\n";
    for (int s = 0; s < wb.sheetCount(); ++s) {
        const Sheet &sh = wb.sheet(s);
        o << "sheet " << sh.name() << " " << sh.colCount() << "x" << sh.rowCount() << " dw " << sh.defaultColumnWidth()
          << " dh " << sh.defaultRowHeight() << " style " << showStyle(wb, sh.sheetStyle()) << "\n";
        for (const auto &[id, v] : sh.settings())
            o << " ssetting " << id << " " << show(v) << "\n";
        for (const auto &[c, e] : sh.columns())
            o << " col " << c << " " << showStyle(wb, e.style) << " w " << e.width << " h " << e.hidden << " b "
              << e.pageBreak << " t " << show(e.userTag) << " d " << show(e.data) << "\n";
        sh.rows().forRows(0, kMaxRows, [&](const RowEntry &re) {
            o << " row " << re.row << " " << showStyle(wb, re.style) << " h " << re.height << " f " << int(re.flags)
              << "\n";
            for (const Cell &c : re.cells) {
                CellValue v = c.value();
                o << "  cell " << c.col() << " k" << int(v.kind) << " " << formatInvariant(v.number) << " '"
                  << v.text << "' " << showStyle(wb, c.style());
                if (const CellExtras *e = sh.extras(c.col(), re.row))
                    o << " F'" << e->formula << "' N'" << e->note << "' T'" << e->userTag << "' P"
                      << e->picture.bytes.size() << " L" << e->listIndex;
                o << "\n";
            }
        });
        std::map<int, Variant> tags(sh.rowTags().begin(), sh.rowTags().end());
        for (const auto &[r, v] : tags)
            o << " rowtag " << r << " " << show(v) << "\n";
        std::map<int, Variant> data(sh.rowDataMap().begin(), sh.rowDataMap().end());
        for (const auto &[r, v] : data)
            o << " rowdata " << r << " " << show(v) << "\n";
        for (const Rect &m : sh.merges().areas())
            o << " merge " << m.col1 << "," << m.row1 << "," << m.col2 << "," << m.row2 << "\n";
        o << " active " << sh.activeCol() << "," << sh.activeRow() << " sel";
        for (const Rect &r : sh.selection())
            o << " " << r.col1 << "," << r.row1 << "," << r.col2 << "," << r.row2;
        o << "\n";
    }
    return o.str();
}

// A workbook with every kind of content and setting, built through the
// dispatch interface.
void buildRichWorkbook(GridControl &g)
{
    using namespace member;
    auto cell = [&](int c, int r, int s = 1) {
        g.setProperty(AddressedSheet, s);
        g.setProperty(Col, c);
        g.setProperty(Row, r);
        g.setProperty(BlockMode, false);
    };
    g.setProperty(SheetCount, 3);
    g.setProperty(AddressedSheet, 2);
    g.setProperty(SheetName, "Отчёт 'Q1'");
    g.setProperty(AddressedSheet, 3);
    g.setProperty(SheetName, "Пустой");
    g.setProperty(MaxCol, 40);
    g.setProperty(MaxRow, 1000000);

    // Every stored setting at its level, with a value other than the default.
    for (const MemberInfo &m : memberTable()) {
        Variant v;
        switch (m.type) {
        case ValueType::Bool: v = m.defNumber == 0; break;
        case ValueType::Int:
        case ValueType::Color: v = int64_t(m.defNumber) + 2; break;
        case ValueType::Double: v = m.defNumber / 2 + 0.125; break;
        case ValueType::String: v = std::string("знач ") + m.name; break;
        case ValueType::Font: v = FontSpec{"Tahoma", 9.5, true, false, true, false, 0x0000FF}; break;
        default: continue;
        }
        if (m.scope == MemberScope::Cell && m.id != CellType) {
            cell(2, 3);
            g.setProperty(m.id, v);
        } else if (m.scope == MemberScope::Sheet) {
            g.setProperty(AddressedSheet, 2);
            g.setProperty(m.id, v);
        } else if (m.scope == MemberScope::Workbook) {
            g.setProperty(m.id, v);
        }
    }
    // Values of every kind.
    cell(1, 1);
    g.setProperty(Value, 3.25);
    cell(2, 1);
    g.setProperty(Value, "Текст с «кавычками»\nи строкой");
    cell(3, 1);
    g.setProperty(CellType, celltype::Date);
    g.setProperty(Value, "12312024");
    cell(4, 1);
    g.setProperty(CellType, celltype::CheckBox);
    g.setProperty(Value, true);
    g.workbook().setFormulaResult(0, 4, 0, CellValue::ofError("#DIV/0!"));
    g.workbook().setFormulaResult(0, 5, 0, CellValue::ofBool(true));
    g.workbook().setValue(0, 6, 0, CellValue::ofNumber(-0.0));
    g.workbook().setValue(0, 7, 0, CellValue::ofNumber(1e-300));
    cell(1, 2);
    g.setProperty(Formula, "=A1*2");
    g.setProperty(Note, "примечание");
    g.setProperty(UserTag, "метка");
    cell(2, 2);
    g.setProperty(CellType, celltype::Picture);
    g.setProperty(member::Picture, grid::Picture{{0x89, 'P', 'N', 'G', 0, 1, 2, 255}});
    cell(3, 2);
    g.setProperty(CellType, celltype::ComboBox);
    g.setProperty(ListIndex, 2);
    // Levels of formatting.
    g.setProperty(AddressedSheet, 1);
    g.setProperty(Col, 5);
    g.setProperty(Row, -1);
    g.setProperty(BackColor, 0x00CCFFCC);
    g.setProperty(UserTag, "столбец");
    g.setProperty(ColHidden, true);
    g.setProperty(ColPageBreak, true);
    g.setProperty(ColWidth, 17.25, std::array{Variant(-2)});
    VariantList cd{5, 99};
    g.invoke(SetColumnData, cd);
    g.setProperty(Col, -1);
    g.setProperty(Row, 7);
    g.setProperty(FontItalic, true);
    g.setProperty(UserTag, "строка");
    g.setProperty(RowHidden, true);
    g.setProperty(RowPageBreak, true);
    g.setProperty(RowHeight, 33.5, std::array{Variant(-2)});
    VariantList rd{7, "данные"};
    g.invoke(SetRowData, rd);
    g.setProperty(Col, -1);
    g.setProperty(Row, -1);
    g.setProperty(FontName, "Times New Roman");
    g.setProperty(UserTag, "лист");
    g.setProperty(ColWidth, 9.5, std::array{Variant(-2)});
    g.setProperty(RowHeight, 14.0, std::array{Variant(-2)});
    g.call(SetBorder, {2, 2, 4, 5, border::Outline, 0x112233, 13});
    g.call(SetBorder, {2, 2, 4, 5, border::Left, 0, 1});
    g.call(AddMerge, {6, 6, 3, 2});
    g.call(AddMerge, {1, 10, 1, 4});
    g.call(SelectBlock, {3, 4, 5, 6});
    g.call(SetRowColors, {1, 2, 3, 4});
    g.call(SetSheetParameter, {"p"});
    g.call(SetTextTip, {"Verdana", 12, true, true, 0xAABBCC, 0x010203});
    g.call(SetName, {"итог", "СУММ(A1:A3)"});
    g.call(SetName, {"b", "итог+1"});
    g.workbook().setSetting(777777, "a setting of a later version");
    g.workbook().setSheetSetting(1, 888888, 42);
    g.setProperty(ActiveSheet, 2);
}

std::vector<uint8_t> fileBytes(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class TempDir {
public:
    TempDir()
    {
        std::string t = (fs::temp_directory_path() / "ss7test-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// --- round trips -------------------------------------------------------------------

TEST(Ss7, RoundTripKeepsEverything)
{
    GridControl g;
    buildRichWorkbook(g);
    ASSERT_EQ(g.workbook().check(), "");
    std::vector<uint8_t> bytes = saveSs7(g.workbook());
    Workbook back;
    LoadResult r = loadSs7(bytes, back);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(back.check(), "");
    EXPECT_EQ(dump(back), dump(g.workbook()));
    EXPECT_FALSE(back.modified());
    // Saving again gives the same bytes.
    EXPECT_EQ(saveSs7(back), bytes);
    // Spot checks through the public reads.
    EXPECT_EQ(back.formula(0, 0, 1), "=A1*2");
    EXPECT_EQ(back.displayText(0, 2, 0), "31.12.2024");
    EXPECT_EQ(back.sheet(1).name(), "Отчёт 'Q1'");
    EXPECT_EQ(back.activeSheet(), 1);
    EXPECT_EQ(back.nameValue("ИТОГ"), "СУММ(A1:A3)");
    EXPECT_EQ(back.setting(777777).toString(), "a setting of a later version");
    EXPECT_EQ(back.cellExtra(0, 1, 1, member::Picture).toPicture().bytes.size(), 8u);
    EXPECT_EQ(back.border(0, 1, 2, border::Left).style, 1);
    EXPECT_EQ(back.border(0, 3, 4, border::Bottom).color, 0x112233u);
}

// A file of the first version kept the percent number in percent cells.
std::vector<uint8_t> firstVersionFile()
{
    Workbook wb;
    wb.setCellSetting(0, Rect::columns(1, 1), member::CellType, Variant(celltype::Percent));
    wb.setCellSetting(0, Rect::columns(1, 1), member::PercentMax, Variant(100.0));
    wb.setValue(0, 1, 0, CellValue::ofNumber(12.5));      // a percent cell by its column
    wb.setValue(0, 1, 1, CellValue::ofNumber(7));
    wb.setValue(0, 1, 2, CellValue::ofText("40"));         // a text form: the same before and after
    wb.setValue(0, 0, 0, CellValue::ofNumber(12.5));      // not a percent cell
    wb.setCellSetting(0, Rect::cell(2, 0), member::CellType, Variant(celltype::Percent));
    wb.setFormula(0, Rect::cell(2, 0), "=5*2", nullptr);
    std::vector<uint8_t> bytes = saveSs7(wb);
    bytes[8] = 1;
    bytes[9] = 0;
    return bytes;
}

TEST(Ss7, FirstVersionFilesReadPercentNumbersAsFractions)
{
    Workbook wb;
    LoadResult r = loadSs7(firstVersionFile(), wb);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(wb.value(0, 1, 0).number, 0.125);
    EXPECT_EQ(wb.value(0, 1, 1).number, 0.07);
    EXPECT_EQ(wb.displayText(0, 1, 0), "12,50%");
    EXPECT_EQ(wb.displayText(0, 1, 2), "40,00%");
    EXPECT_EQ(wb.value(0, 0, 0).number, 12.5);
    EXPECT_EQ(wb.formula(0, 2, 0), "=5*2");
    EXPECT_EQ(wb.cellSetting(0, 1, 5, member::PercentMax).toDouble(), 1.0);
    EXPECT_FALSE(wb.modified());
    // Saved again, the file is of the current version and reads the same.
    std::vector<uint8_t> again = saveSs7(wb);
    EXPECT_EQ(again[8], kSs7Version);
    Workbook back;
    ASSERT_TRUE(loadSs7(again, back).ok);
    EXPECT_EQ(dump(back), dump(wb));
}

TEST(Ss7, EmptyAndLargeWorkbooks)
{
    Workbook empty;
    Workbook back;
    back.setValue(0, 0, 0, CellValue::ofText("old"));
    ASSERT_TRUE(loadSs7(saveSs7(empty), back).ok);
    EXPECT_EQ(dump(back), dump(empty));

    Workbook big;
    for (int r = 0; r < 3000; ++r)
        for (int c = 0; c < 7; ++c)
            big.setValue(0, c * 3, r * 5, c % 2 ? CellValue::ofText("строка " + std::to_string(r))
                                                 : CellValue::ofNumber(r * 0.1 + c));
    ASSERT_TRUE(loadSs7(saveSs7(big), back).ok);
    EXPECT_EQ(dump(back), dump(big));
}

// --- damaged and foreign files --------------------------------------------------------

std::vector<uint8_t> smallFile()
{
    GridControl g;
    g.setProperty(member::Value, "x");
    g.call(member::AddMerge, {2, 2, 2, 2});
    g.workbook().setCellSetting(0, Rect::cell(0, 0), member::FontBold, true);
    return saveSs7(g.workbook());
}

TEST(Ss7, TruncatedFilesAreRefusedAndLeaveTheTargetAlone)
{
    std::vector<uint8_t> bytes = smallFile();
    Workbook target;
    target.setValue(0, 0, 0, CellValue::ofText("keep me"));
    std::string before = dump(target);
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + ptrdiff_t(n));
        EXPECT_FALSE(loadWorkbookBytes(cut, target).ok) << n;
    }
    EXPECT_EQ(dump(target), before);
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(loadSs7(longer, target).ok);
}

TEST(Ss7, EveryFlippedByteIsRefusedOrLoadsSoundly)
{
    std::vector<uint8_t> bytes = smallFile();
    for (size_t i = 0; i < bytes.size(); ++i)
        for (uint8_t mask : {0x01, 0x80, 0xFF}) {
            std::vector<uint8_t> bad = bytes;
            bad[i] ^= mask;
            Workbook wb;
            LoadResult r = loadWorkbookBytes(bad, wb);
            if (r.ok) {
                EXPECT_EQ(wb.check(), "") << i;
            } else {
                EXPECT_FALSE(r.message.empty());
            }
        }
}

TEST(Ss7, ForeignFilesAreRefused)
{
    const std::vector<std::vector<uint8_t>> foreign = {
        {},
        {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13},
        {'P', 'K', 3, 4, 20, 0, 0, 0},
        {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1},
        {'S', 'S', '7', 'W', 'B', 'O', 'O', 'K'},
    };
    for (const auto &f : foreign) {
        Workbook wb;
        EXPECT_FALSE(loadWorkbookBytes(f, wb).ok);
    }
    std::mt19937 rng(3);
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> noise(rng() % 300);
        for (auto &b : noise)
            b = uint8_t(rng());
        Workbook wb;
        LoadResult r = loadWorkbookBytes(noise, wb);
        if (r.ok) {
            EXPECT_EQ(wb.check(), "");
        }
    }
}

// Bodies with a valid checksum but bad content: the checks inside the
// records must catch them.
std::vector<uint8_t> withBody(const std::string &body)
{
    uLongf bound = compressBound(uLong(body.size()));
    std::vector<uint8_t> out(32 + bound);
    uLongf clen = bound;
    compress2(out.data() + 32, &clen, reinterpret_cast<const Bytef *>(body.data()), uLong(body.size()), 6);
    out.resize(32 + clen);
    std::string magic = "SS7WBOOK";
    std::copy(magic.begin(), magic.end(), out.begin());
    auto put = [&](size_t at, uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            out[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put(8, 1, 2);
    put(10, 0, 2);
    put(12, crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef *>(body.data()), uInt(body.size())), 4);
    put(16, body.size(), 8);
    put(24, clen, 8);
    return out;
}

std::string record(int kind, const std::string &payload)
{
    std::string s(1, char(kind));
    s += char(payload.size());   // payloads here stay below 128 bytes
    return s + payload;
}

std::string sheetHeader(const std::string &name, int cols = 5, int rows = 5)
{
    std::string p(1, char(name.size()));
    p += name;
    p += char(cols);
    p += char(rows);
    p += std::string(16, '\0');   // two doubles 0.0
    p += char(0);                 // style 0
    return record(1, p);
}

TEST(Ss7, DamagedRecordsAreRefused)
{
    struct Case {
        const char *name;
        std::string body;
        bool ok;
    };
    const Case cases[] = {
        {"one sheet", record(5, sheetHeader("A")), true},
        {"unknown records are skipped", record(42, "xyz") + record(5, sheetHeader("A") + record(77, "?")), true},
        {"no sheet", record(1, "\x01z"), false},
        {"cells before header", record(5, record(7, std::string("\x00\x01\x00\x00\x01", 5))), false},
        {"style out of range", record(5, sheetHeader("A") + record(7, std::string("\x00\x01\x00\x05\x01", 5))),
         false},
        {"huge cell count", record(5, sheetHeader("A") + record(7, std::string("\x00\xFF\xFF\x03", 4))), false},
        {"bad value kind", record(5, sheetHeader("A") + record(7, std::string("\x00\x01\x00\x00\x09", 5))), false},
        {"empty sheet name", record(5, sheetHeader("")), false},
        {"zero columns", record(5, sheetHeader("A", 0)), false},
        {"same sheet name twice", record(5, sheetHeader("A")) + record(5, sheetHeader("a")), false},
        {"record longer than the body", std::string("\x05\x7F", 2) + sheetHeader("A"), false},
        {"overlapping merges",
         record(5, sheetHeader("A") + record(9, std::string("\x00\x00\x02\x02", 4)) +
                       record(9, std::string("\x01\x01\x03\x03", 4))),
         false},
        {"reversed merge", record(5, sheetHeader("A") + record(9, std::string("\x02\x00\x01\x02", 4))), false},
        {"varint too long", record(5, sheetHeader("A") + record(4, std::string(12, '\xFF'))), false},
    };
    for (const Case &c : cases) {
        Workbook wb;
        LoadResult r = loadSs7(withBody(c.body), wb);
        EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.message;
        EXPECT_EQ(wb.check(), "") << c.name;
    }
}

TEST(Ss7, ImplausibleSizesAreRefusedBeforeAllocating)
{
    std::vector<uint8_t> bytes = smallFile();
    for (uint64_t claimed : {uint64_t(1) << 40, uint64_t(1) << 33, uint64_t(bytes.size()) * 5000}) {
        std::vector<uint8_t> bad = bytes;
        for (int i = 0; i < 8; ++i)
            bad[16 + size_t(i)] = uint8_t(claimed >> (8 * i));
        Workbook wb;
        EXPECT_FALSE(loadSs7(bad, wb).ok) << claimed;
    }
}

// --- bodies larger than the pieces a save hands on and a load reads ------------------

// Two sheets whose records run to several pieces, with one cell whose picture
// alone is larger than a piece, so that records cross the boundaries.
void fillLarge(Workbook &wb)
{
    wb.insertSheets(1, 1);
    for (int r = 0; r < 30000; ++r)
        for (int c = 0; c < 4; ++c)
            wb.setValue(r % 7 ? 0 : 1, c, r,
                        c % 2 ? CellValue::ofText("строка " + std::to_string(r * 4 + c))
                              : CellValue::ofNumber(r + c * 0.25));
    CellExtras e;
    e.note = "рисунок";
    e.picture.bytes.resize(700000);
    for (size_t i = 0; i < e.picture.bytes.size(); ++i)
        e.picture.bytes[i] = uint8_t(i * 7919 >> 3);
    wb.setCellExtrasRaw(0, 5, 15000, std::move(e));
    wb.setValue(1, 0, 40000, CellValue::ofText("после рисунка"));
}

std::vector<uint8_t> inflated(std::span<const uint8_t> file)
{
    uint64_t size = 0;
    for (int i = 7; i >= 0; --i)
        size = (size << 8) | file[16 + size_t(i)];
    std::vector<uint8_t> body(size);
    uLongf got = uLongf(size);
    EXPECT_EQ(uncompress(body.data(), &got, file.data() + 32, uLong(file.size() - 32)), Z_OK);
    body.resize(got);
    return body;
}

TEST(Ss7, LargeWorkbooksTravelInPiecesAndKeepTheFormat)
{
    Workbook wb;
    fillLarge(wb);
    const std::vector<uint8_t> body = encodeSs7Body(wb);
    ASSERT_GT(body.size(), size_t(1) << 20);   // several pieces of 256 KiB
    TempDir dir;
    const std::string path = (dir.path / "big.ss7").string();
    ASSERT_TRUE(saveSs7File(wb, path));
    const std::vector<uint8_t> file = fileBytes(path);
    // The streamed file holds the very body a writer of the whole body writes,
    // with its size and checksum, so readers of whole bodies read it too.
    EXPECT_EQ(file, saveSs7(wb));
    EXPECT_EQ(inflated(file), body);
    EXPECT_EQ(uint32_t(file[12] | file[13] << 8 | file[14] << 16 | uint32_t(file[15]) << 24),
              uint32_t(crc32(crc32(0, Z_NULL, 0), body.data(), uInt(body.size()))));

    Workbook back;
    ASSERT_TRUE(loadWorkbookFile(path, back).ok);
    EXPECT_EQ(dump(back), dump(wb));
    // A file compressed whole, as earlier versions wrote it, loads the same.
    uLongf bound = compressBound(uLong(body.size()));
    std::vector<uint8_t> whole(32 + bound);
    std::copy(file.begin(), file.begin() + 32, whole.begin());
    ASSERT_EQ(compress2(whole.data() + 32, &bound, body.data(), uLong(body.size()), 6), Z_OK);
    whole.resize(32 + bound);
    for (int i = 0; i < 8; ++i)
        whole[24 + size_t(i)] = uint8_t(uint64_t(bound) >> (8 * i));
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(whole.data()),
                                                                  std::streamsize(whole.size()));
    Workbook again;
    ASSERT_TRUE(loadWorkbookFile(path, again).ok);
    EXPECT_EQ(dump(again), dump(wb));
}

TEST(Ss7, DamagedLargeFilesAreRefusedWithTheirFault)
{
    Workbook wb;
    fillLarge(wb);
    const std::vector<uint8_t> good = saveSs7(wb);
    auto setLE = [](std::vector<uint8_t> &f, size_t at, uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            f[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    struct Case {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> damage;
        const char *message;
    };
    const Case cases[] = {
        {"cut in the middle", [](auto &f) { f.resize(f.size() / 2); }, "truncated"},
        {"cut, with the header claiming the cut size",
         [&](auto &f) {
             f.resize(f.size() * 3 / 4);
             setLE(f, 24, f.size() - 32, 8);
         },
         "damaged"},
        {"a byte of the compressed body changed", [](auto &f) { f[f.size() * 3 / 4] ^= 0x5A; }, ""},
        {"wrong checksum", [&](auto &f) { f[12] ^= 1; }, "checksum mismatch"},
        {"body one byte longer than declared",
         [&](auto &f) { setLE(f, 16, inflated(f).size() - 1, 8); }, "body size"},
        {"body one byte shorter than declared",
         [&](auto &f) { setLE(f, 16, inflated(f).size() + 1, 8); }, "body size"},
    };
    TempDir dir;
    const std::string path = (dir.path / "bad.ss7").string();
    for (const Case &c : cases) {
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(bad.data()), std::streamsize(bad.size()));
        Workbook target;
        target.setValue(0, 0, 0, CellValue::ofText("keep me"));
        const std::string before = dump(target);
        LoadResult r = loadWorkbookFile(path, target);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.name << ": " << r.message;
        EXPECT_FALSE(r.message.empty()) << c.name;
        EXPECT_EQ(dump(target), before) << c.name;
    }
}

// The deflater joins buffers deflated apart (on other threads where there are
// cores for them) into one zlib stream, in order; an output that gives up or
// throws midway fails the save instead of losing pieces silently.
TEST(Ss7, DeflatedBuffersJoinInOrderAndOutputFaultsFailTheSave)
{
    Workbook wb;
    fillLarge(wb);
    const std::vector<uint8_t> body = encodeSs7Body(wb);
    auto feed = [&](DeflateSink &sink) {
        for (size_t at = 0; at < body.size(); at += 100000) {
            std::string piece(reinterpret_cast<const char *>(body.data()) + at,
                              std::min<size_t>(100000, body.size() - at));
            sink.put(piece);
            EXPECT_TRUE(piece.empty());
        }
        return sink.finish();
    };
    std::vector<uint8_t> out;
    DeflateSink whole([&](std::span<const uint8_t> p) {
        out.insert(out.end(), p.begin(), p.end());
        return true;
    });
    ASSERT_TRUE(feed(whole));
    EXPECT_EQ(whole.compressedSize(), out.size());
    EXPECT_EQ(whole.bodySize(), body.size());
    std::vector<uint8_t> back(body.size() + 1);
    uLongf got = uLongf(back.size());
    ASSERT_EQ(uncompress(back.data(), &got, out.data(), uLong(out.size())), Z_OK);   // sums checked too
    back.resize(got);
    EXPECT_EQ(back, body);

    for (bool throws : {false, true}) {
        int calls = 0;
        DeflateSink failing([&](std::span<const uint8_t>) {
            if (++calls < 4)
                return true;
            if (throws)
                throw std::bad_alloc();
            return false;
        });
        EXPECT_FALSE(feed(failing)) << throws;
    }
}

// --- files and the dispatch members ------------------------------------------------

TEST(Ss7, SaveAndLoadThroughTheGridMembers)
{
    TempDir dir;
    std::string path = (dir.path / "книга.ss7").string();
    GridControl g;
    installWorkbookFileMembers(g);
    buildRichWorkbook(g);
    EXPECT_TRUE(g.workbook().modified());
    EXPECT_TRUE(g.call(member::Save, {path, false}).toBool());
    EXPECT_FALSE(g.getProperty(member::Modified).toBool());

    GridControl h;
    installWorkbookFileMembers(h);
    EXPECT_TRUE(h.call(member::Load, {path}).toBool());
    EXPECT_EQ(dump(h.workbook()), dump(g.workbook()));
    EXPECT_FALSE(h.call(member::Load, {(dir.path / "нет.ss7").string()}).toBool());
    EXPECT_FALSE(h.call(member::Save, {(dir.path / "нет" / "x.ss7").string(), false}).toBool());
    EXPECT_EQ(dump(h.workbook()), dump(g.workbook()));   // a failed load keeps the workbook
    // Without the file library the members say what is missing.
    GridControl bare;
    EXPECT_THROW(bare.call(member::Load, {path}), DispatchError);
}

TEST(Ss7, AFailedSaveLeavesTheOldFile)
{
    TempDir dir;
    fs::path target = dir.path / "book.ss7";
    Workbook one;
    one.setValue(0, 0, 0, CellValue::ofText("first"));
    ASSERT_TRUE(saveSs7File(one, target.string()));
    std::vector<uint8_t> before = fileBytes(target);
    // A directory in the way of the rename: the save fails, nothing is left behind.
    fs::path blocked = dir.path / "blocked.ss7";
    fs::create_directory(blocked);
    fs::copy_file(target, blocked / "inside");
    std::string error;
    EXPECT_FALSE(saveSs7File(one, blocked.string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(fileBytes(blocked / "inside"), before);
    size_t entries = 0;
    for (auto &e : fs::directory_iterator(dir.path))
        (void)e, ++entries;
    EXPECT_EQ(entries, 2u);   // book.ss7 and the directory: no temporary file stays
    // A successful save replaces the file whole.
    Workbook two;
    two.setValue(0, 0, 0, CellValue::ofText("second"));
    ASSERT_TRUE(saveSs7File(two, target.string()));
    Workbook back;
    ASSERT_TRUE(loadWorkbookFile(target.string(), back).ok);
    EXPECT_EQ(back.storedText(0, 0, 0), "second");
}

// --- tab-separated text -------------------------------------------------------------

TEST(TabText, RowsCellsAndFormulas)
{
    std::string text = "\xEF\xBB\xBF" "Имя\tСумма\r\nИванов\t100\r\n\t\t=B2*2\nпоследняя";
    Workbook wb;
    LoadResult r = loadWorkbookBytes({reinterpret_cast<const uint8_t *>(text.data()), text.size()}, wb);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(wb.storedText(0, 0, 0), "Имя");
    EXPECT_EQ(wb.storedText(0, 1, 1), "100");
    EXPECT_EQ(wb.storedText(0, 0, 2), "");
    EXPECT_EQ(wb.formula(0, 2, 2), "=B2*2");
    EXPECT_EQ(wb.storedText(0, 0, 3), "последняя");
    EXPECT_EQ(wb.sheetCount(), 1);
    EXPECT_EQ(wb.check(), "");
}

TEST(TabText, Windows1251IsDecoded)
{
    std::string text = "\xCF\xF0\xE8\xE2\xE5\xF2\t\xB8";   // "Привет", "ё"
    Workbook wb;
    ASSERT_TRUE(loadTabText({reinterpret_cast<const uint8_t *>(text.data()), text.size()}, wb).ok);
    EXPECT_EQ(wb.storedText(0, 0, 0), "Привет");
    EXPECT_EQ(wb.storedText(0, 1, 0), "ё");
    EXPECT_TRUE(validUtf8("Привет"));
    EXPECT_FALSE(validUtf8("\xC0\x80"));   // overlong
}

// Writes the seed corpus of the fuzz target when SS7_SEED_DIR is set.
TEST(Ss7, WriteSeedCorpus)
{
    const char *dir = std::getenv("SS7_SEED_DIR");
    if (!dir)
        GTEST_SKIP() << "set SS7_SEED_DIR to write the seeds";
    auto write = [&](const std::string &name, const std::vector<uint8_t> &bytes) {
        std::ofstream out(fs::path(dir) / name, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    };
    GridControl g;
    buildRichWorkbook(g);
    write("rich.ss7", saveSs7(g.workbook()));
    write("small.ss7", smallFile());
    // Bodies for the record reader (the fuzz target's 0xB0 mode).
    auto body = [](const Workbook &wb) {
        std::vector<uint8_t> b = encodeSs7Body(wb);
        b.insert(b.begin(), 0xB0);
        return b;
    };
    write("rich.body", body(g.workbook()));
    Workbook small;
    ASSERT_TRUE(loadSs7(smallFile(), small).ok);
    write("small.body", body(small));
    write("empty.ss7", saveSs7(Workbook()));
    write("first-version.ss7", firstVersionFile());
    std::string text = "a\tb\n1\t=A2+1\n";
    write("table.txt", {text.begin(), text.end()});
}

} // namespace
} // namespace grid::io
