#include "grid/io/ss7_file.h"

#include "grid/core/file_util.h"
#include "grid/core/member_ids.h"
#include "grid/io/ss7_codec.h"
#include "grid/io/text_import.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace grid::io {

namespace {

constexpr char kMagic[8] = {'S', 'S', '7', 'W', 'B', 'O', 'O', 'K'};
constexpr size_t kHeaderSize = 32;

// Top-level records.
enum : uint32_t {
    RecInfo = 1,
    RecStyle = 2,
    RecBookSetting = 3,
    RecName = 4,
    RecSheet = 5,
    RecActiveSheet = 6,
};
// Records inside a sheet.
enum : uint32_t {
    SubHeader = 1,
    SubSetting = 2,
    SubColumn = 3,
    SubRow = 4,
    SubRowTag = 5,
    SubRowData = 6,
    SubCells = 7,
    SubExtras = 8,
    SubMerge = 9,
    SubView = 10,
};

// Variant type tags.
enum : uint8_t { VNull, VBool, VInt, VDouble, VString, VDate, VFont, VPicture };

void putU16(std::vector<uint8_t> &out, size_t at, uint16_t v)
{
    out[at] = uint8_t(v), out[at + 1] = uint8_t(v >> 8);
}
void putU32(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void putU64(std::vector<uint8_t> &out, size_t at, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}
uint64_t getLE(const uint8_t *p, int n)
{
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

uint32_t crc(const uint8_t *p, size_t n)
{
    uLong c = crc32(0L, Z_NULL, 0);
    while (n > 0) {
        uInt chunk = uInt(std::min<size_t>(n, 1u << 30));
        c = crc32(c, p, chunk);
        p += chunk;
        n -= chunk;
    }
    return uint32_t(c);
}

// --- writing ---------------------------------------------------------------------

void writeCellValue(ByteWriter &w, const CellValue &v)
{
    w.byte(uint8_t(v.kind));
    switch (v.kind) {
    case ValueKind::Empty: break;
    case ValueKind::Number: w.f64(v.number); break;
    case ValueKind::Bool: w.byte(v.number != 0 ? 1 : 0); break;
    case ValueKind::Text:
    case ValueKind::Error: w.str(v.text); break;
    }
}

template <class Map>
std::vector<typename Map::key_type> sortedKeys(const Map &m)
{
    std::vector<typename Map::key_type> keys;
    keys.reserve(m.size());
    for (const auto &kv : m)
        keys.push_back(kv.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

void writeSheet(ByteWriter &w, const Sheet &sh)
{
    size_t at = w.begin(SubHeader);
    w.str(sh.name());
    w.varint(uint64_t(sh.colCount()));
    w.varint(uint64_t(sh.rowCount()));
    w.f64(sh.defaultColumnWidth());
    w.f64(sh.defaultRowHeight());
    w.varint(sh.sheetStyle());
    w.end(at);

    for (const auto &[id, v] : sh.settings()) {
        at = w.begin(SubSetting);
        w.zigzag(id);
        w.variant(v);
        w.end(at);
    }
    for (const auto &[c, e] : sh.columns()) {
        at = w.begin(SubColumn);
        w.varint(uint64_t(c));
        w.varint(e.style);
        w.f64(e.width);
        w.byte(uint8_t((e.hidden ? 1 : 0) | (e.pageBreak ? 2 : 0)));
        w.variant(e.userTag);
        w.variant(e.data);
        w.end(at);
    }
    sh.rows().forRows(0, kMaxRows, [&](const RowEntry &re) {
        if (re.style || re.height >= 0 || re.flags) {
            size_t a = w.begin(SubRow);
            w.varint(uint64_t(re.row));
            w.varint(re.style);
            w.f64(re.height);
            w.byte(re.flags);
            w.end(a);
        }
        if (re.cells.empty())
            return;
        size_t a = w.begin(SubCells);
        w.varint(uint64_t(re.row));
        w.varint(re.cells.size());
        int prev = -1;
        for (const Cell &c : re.cells) {
            w.varint(uint64_t(c.col() - prev - 1));
            prev = c.col();
            w.varint(c.style());
            writeCellValue(w, c.value());
        }
        w.end(a);
    });
    for (int r : sortedKeys(sh.rowTags())) {
        at = w.begin(SubRowTag);
        w.varint(uint64_t(r));
        w.variant(sh.rowTags().at(r));
        w.end(at);
    }
    for (int r : sortedKeys(sh.rowDataMap())) {
        at = w.begin(SubRowData);
        w.varint(uint64_t(r));
        w.variant(sh.rowDataMap().at(r));
        w.end(at);
    }
    for (uint64_t k : sortedKeys(sh.extrasMap())) {
        const CellExtras &e = sh.extrasMap().at(k);
        at = w.begin(SubExtras);
        w.varint(uint64_t(Sheet::keyCol(k)));
        w.varint(uint64_t(Sheet::keyRow(k)));
        w.str(e.formula);
        w.str(e.note);
        w.str(e.userTag);
        w.str(std::string_view(reinterpret_cast<const char *>(e.picture.bytes.data()), e.picture.bytes.size()));
        w.zigzag(e.listIndex);
        w.end(at);
    }
    for (const Rect &m : sh.merges().areas()) {
        at = w.begin(SubMerge);
        w.varint(uint64_t(m.col1));
        w.varint(uint64_t(m.row1));
        w.varint(uint64_t(m.col2));
        w.varint(uint64_t(m.row2));
        w.end(at);
    }
    at = w.begin(SubView);
    w.varint(uint64_t(sh.activeCol()));
    w.varint(uint64_t(sh.activeRow()));
    w.varint(sh.selection().size());
    for (const Rect &r : sh.selection()) {
        w.zigzag(r.col1);
        w.zigzag(r.row1);
        w.zigzag(r.col2);
        w.zigzag(r.row2);
    }
    w.end(at);
}

std::string encodeBody(const Workbook &wb)
{
    ByteWriter w;
    size_t cells = 0;
    for (int s = 0; s < wb.sheetCount(); ++s)
        cells += wb.sheet(s).cellCount();
    w.buf.reserve((size_t(1) << 16) + cells * 16);
    size_t at = w.begin(RecInfo);
    w.str("ss7 workbook writer 1");
    w.end(at);
    const StyleTable &st = wb.styles();
    for (size_t i = 1; i < st.size(); ++i) {   // style 0 is the empty style
        at = w.begin(RecStyle);
        const StyleEntries &e = st.entries(StyleId(i));
        w.varint(e.size());
        for (const auto &[id, v] : e) {
            w.zigzag(id);
            w.variant(v);
        }
        w.end(at);
    }
    // Workbook settings: every stored one, including ids of later versions.
    for (const auto &[id, v] : wb.settingsMap()) {
        at = w.begin(RecBookSetting);
        w.zigzag(id);
        w.variant(v);
        w.end(at);
    }
    for (const auto &[name, value] : wb.names()) {
        at = w.begin(RecName);
        w.str(name);
        w.str(value);
        w.end(at);
    }
    for (int s = 0; s < wb.sheetCount(); ++s) {
        at = w.begin(RecSheet);
        writeSheet(w, wb.sheet(s));
        w.end(at);
    }
    at = w.begin(RecActiveSheet);
    w.varint(uint64_t(wb.activeSheet()));
    w.end(at);
    return std::move(w.buf);
}

// --- reading ---------------------------------------------------------------------

struct Reader {
    Workbook &wb;
    uint16_t version = kSs7Version;
    std::vector<StyleId> styleMap{0};   // file style index -> interned id
    std::string error;
    size_t errorAt = 0;
    int sheets = 0;

    bool failAt(const ByteReader &r, std::string what)
    {
        if (error.empty()) {
            error = std::move(what);
            errorAt = r.offset();
        }
        return false;
    }

    bool style(ByteReader &r, StyleId &out)
    {
        uint64_t i = r.varint();
        if (!r.ok() || i >= styleMap.size())
            return failAt(r, "style index out of range");
        out = styleMap[size_t(i)];
        return true;
    }

    bool readStyle(ByteReader &r)
    {
        if (styleMap.size() >= StyleTable::kMaxStyles)
            return failAt(r, "too many styles");
        uint64_t n = r.varint();
        if (!r.ok() || n > r.left())
            return failAt(r, "bad style entry count");
        StyleEntries e;
        e.reserve(size_t(n));
        for (uint64_t i = 0; i < n; ++i) {
            int64_t id = r.zigzag();
            Variant v = r.variant();
            if (!r.ok() || id < INT32_MIN || id > INT32_MAX)
                return failAt(r, "bad style entry");
            if (version < 2 && (id == member::PercentMin || id == member::PercentMax) && v.isNumeric())
                v = Variant(fractionFromPercent(v.toDouble()));
            e.emplace_back(MemberId(id), std::move(v));
        }
        styleMap.push_back(wb.styles().intern(std::move(e)));
        return true;
    }

    static bool validIndex(uint64_t v, int limit) { return v < uint64_t(limit); }

    bool readCells(ByteReader &r, int s)
    {
        uint64_t row = r.varint();
        uint64_t n = r.varint();
        if (!r.ok() || !validIndex(row, kMaxRows) || n == 0 || n > r.left() / 3 + 1)
            return failAt(r, "bad cell row");
        std::vector<Cell> cells;
        cells.reserve(size_t(n));
        int64_t col = -1;
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t delta = r.varint();
            if (!r.ok() || delta >= uint64_t(kMaxColumns))
                return failAt(r, "bad cell column");
            col += int64_t(delta) + 1;
            if (col >= kMaxColumns)
                return failAt(r, "cell column out of range");
            StyleId sid;
            if (!style(r, sid))
                return false;
            uint8_t kind = r.byte();
            CellValue v;
            switch (kind) {
            case uint8_t(ValueKind::Empty): break;
            case uint8_t(ValueKind::Number): v = CellValue::ofNumber(r.f64()); break;
            case uint8_t(ValueKind::Bool): v = CellValue::ofBool(r.byte() != 0); break;
            case uint8_t(ValueKind::Text): v = CellValue::ofText(r.bytes()); break;
            case uint8_t(ValueKind::Error): v = CellValue::ofError(r.bytes()); break;
            default: return failAt(r, "unknown cell value kind");
            }
            if (!r.ok())
                return failAt(r, "truncated cell");
            Cell &c = cells.emplace_back(int(col));
            c.setValue(v);
            c.setStyle(sid);
        }
        if (!wb.setRowCellsRaw(s, int(row), std::move(cells)))
            return failAt(r, "cells of a row rejected");
        return true;
    }

    bool readSheet(ByteReader &r)
    {
        if (sheets >= kMaxSheets)
            return failAt(r, "too many sheets");
        const int s = sheets;
        if (s > 0 && !wb.insertSheets(s, 1))
            return failAt(r, "cannot add a sheet");
        ++sheets;
        bool header = false;
        while (!r.atEnd()) {
            uint64_t kind = r.varint();
            uint64_t len = r.varint();
            if (!r.ok() || len > r.left())
                return failAt(r, "truncated sheet record");
            ByteReader sub = r.sub(size_t(len));
            if (!header && kind != SubHeader)
                return failAt(sub, "sheet record before the sheet header");
            switch (kind) {
            case SubHeader: {
                std::string name = sub.str();
                uint64_t cols = sub.varint(), rows = sub.varint();
                double dw = sub.f64(), dh = sub.f64();
                StyleId sid = 0;
                if (!sub.ok() || !style(sub, sid))
                    return failAt(sub, "bad sheet header");
                if (cols < 1 || cols > uint64_t(kMaxColumns) || rows < 1 || rows > uint64_t(kMaxRows))
                    return failAt(sub, "sheet dimensions out of range");
                if (!wb.renameSheet(s, name))
                    return failAt(sub, "bad or repeated sheet name");
                wb.setColCount(s, int(cols));
                wb.setRowCount(s, int(rows));
                if (std::isfinite(dw) && dw >= 0)
                    wb.setDefaultColumnWidth(s, dw);
                if (std::isfinite(dh) && dh >= 0)
                    wb.setDefaultRowHeight(s, dh);
                wb.setSheetStyleRaw(s, sid);
                header = true;
                break;
            }
            case SubSetting: {
                int64_t id = sub.zigzag();
                Variant v = sub.variant();
                if (!sub.ok() || id < INT32_MIN || id > INT32_MAX)
                    return failAt(sub, "bad sheet setting");
                wb.setSheetSetting(s, MemberId(id), v);
                break;
            }
            case SubColumn: {
                uint64_t c = sub.varint();
                ColumnEntry e;
                if (!style(sub, e.style))
                    return false;
                e.width = sub.f64();
                uint8_t flags = sub.byte();
                e.userTag = sub.variant();
                e.data = sub.variant();
                if (!sub.ok() || !validIndex(c, kMaxColumns))
                    return failAt(sub, "bad column");
                e.hidden = flags & 1;
                e.pageBreak = flags & 2;
                if (!std::isfinite(e.width) || e.width < 0)
                    e.width = -1;
                wb.setColumnRaw(s, int(c), std::move(e));
                break;
            }
            case SubRow: {
                uint64_t row = sub.varint();
                StyleId sid;
                if (!style(sub, sid))
                    return false;
                double h = sub.f64();
                uint8_t flags = sub.byte();
                if (!sub.ok() || !validIndex(row, kMaxRows))
                    return failAt(sub, "bad row");
                wb.setRowRaw(s, int(row), sid, h, flags);
                break;
            }
            case SubRowTag:
            case SubRowData: {
                uint64_t row = sub.varint();
                Variant v = sub.variant();
                if (!sub.ok() || !validIndex(row, kMaxRows))
                    return failAt(sub, "bad row value");
                if (kind == SubRowTag)
                    wb.setRowTagRaw(s, int(row), v);
                else
                    wb.setRowData(s, int(row), v);
                break;
            }
            case SubCells:
                if (!readCells(sub, s))
                    return false;
                break;
            case SubExtras: {
                uint64_t c = sub.varint(), row = sub.varint();
                CellExtras e;
                e.formula = sub.str();
                e.note = sub.str();
                e.userTag = sub.str();
                std::string_view pic = sub.bytes();
                int64_t li = sub.zigzag();
                if (!sub.ok() || !validIndex(c, kMaxColumns) || !validIndex(row, kMaxRows) || li < -1 ||
                    li > 32767)
                    return failAt(sub, "bad cell extras");
                e.picture.bytes.assign(pic.begin(), pic.end());
                e.listIndex = int(li);
                wb.setCellExtrasRaw(s, int(c), int(row), std::move(e));
                break;
            }
            case SubMerge: {
                uint64_t c1 = sub.varint(), r1 = sub.varint(), c2 = sub.varint(), r2 = sub.varint();
                if (!sub.ok() || !validIndex(c2, kMaxColumns) || !validIndex(r2, kMaxRows) || c1 > c2 || r1 > r2)
                    return failAt(sub, "bad merged area");
                if (!wb.sheet(s).merges().overlapping({int(c1), int(r1), int(c2), int(r2)}).empty())
                    return failAt(sub, "overlapping merged areas");
                wb.addMerge(s, {int(c1), int(r1), int(c2), int(r2)});
                break;
            }
            case SubView: {
                uint64_t ac = sub.varint(), ar = sub.varint(), n = sub.varint();
                if (!sub.ok() || !validIndex(ac, kMaxColumns) || !validIndex(ar, kMaxRows) || n > sub.left() / 4)
                    return failAt(sub, "bad view");
                std::vector<Rect> blocks;
                for (uint64_t i = 0; i < n; ++i) {
                    int64_t v[4];
                    for (int64_t &x : v)
                        x = sub.zigzag();
                    if (!sub.ok() || v[0] < 0 || v[1] < 0 || v[2] < v[0] || v[3] < v[1] || v[2] >= kMaxColumns ||
                        v[3] >= kMaxRows)
                        return failAt(sub, "bad selection block");
                    blocks.push_back({int(v[0]), int(v[1]), int(v[2]), int(v[3])});
                }
                wb.setSelection(s, std::move(blocks), int(ac), int(ar));
                break;
            }
            default: break;   // a record of a later version
            }
        }
        if (!header)
            return failAt(r, "sheet without header");
        return r.ok() || failAt(r, "truncated sheet");
    }

    bool readBody(ByteReader &r)
    {
        while (!r.atEnd()) {
            uint64_t kind = r.varint();
            uint64_t len = r.varint();
            if (!r.ok() || len > r.left())
                return failAt(r, "truncated record");
            ByteReader sub = r.sub(size_t(len));
            switch (kind) {
            case RecInfo: break;
            case RecStyle:
                if (!readStyle(sub))
                    return false;
                break;
            case RecBookSetting: {
                int64_t id = sub.zigzag();
                Variant v = sub.variant();
                if (!sub.ok() || id < INT32_MIN || id > INT32_MAX)
                    return failAt(sub, "bad workbook setting");
                wb.setSetting(MemberId(id), v);
                break;
            }
            case RecName: {
                std::string name = sub.str(), value = sub.str();
                if (!sub.ok() || name.empty() || value.empty())
                    return failAt(sub, "bad named variable");
                wb.setName(name, value);
                break;
            }
            case RecSheet:
                if (!readSheet(sub))
                    return false;
                break;
            case RecActiveSheet: {
                uint64_t a = sub.varint();
                if (!sub.ok())
                    return failAt(sub, "bad active sheet");
                if (a < uint64_t(wb.sheetCount()))
                    wb.setActiveSheet(int(a));
                break;
            }
            default: break;
            }
        }
        if (sheets == 0)
            return failAt(r, "the file holds no sheet");
        return true;
    }
};

// Files of version 1 kept the percent number in percent cells: their
// numbers become fractions (formulas recalculate and are left alone).
void percentsToFractions(Workbook &wb)
{
    struct Change {
        int col, row;
        double fraction;
    };
    for (int s = 0; s < wb.sheetCount(); ++s) {
        const Sheet &sh = wb.sheet(s);
        std::vector<Change> changes;
        sh.forEachCell(Rect::wholeSheet(), [&](int c, int r, const Cell &cell) {
            const CellValue v = cell.value();
            if (v.kind == ValueKind::Number && sh.formulaOf(c, r, cell).empty() &&
                wb.cellType(s, c, r) == celltype::Percent)
                changes.push_back({c, r, fractionFromPercent(v.number)});
        });
        for (const Change &ch : changes)
            wb.setValue(s, ch.col, ch.row, CellValue::ofNumber(ch.fraction));
    }
}

LoadResult failure(std::string message, size_t offset = 0)
{
    LoadResult r;
    r.message = std::move(message);
    r.offset = offset;
    return r;
}

} // namespace

// --- variants ----------------------------------------------------------------------

void ByteWriter::variant(const Variant &v)
{
    switch (v.type()) {
    case Variant::Type::Null: byte(VNull); break;
    case Variant::Type::Bool:
        byte(VBool);
        byte(v.toBool() ? 1 : 0);
        break;
    case Variant::Type::Int:
        byte(VInt);
        zigzag(v.toInt());
        break;
    case Variant::Type::Double:
        byte(VDouble);
        f64(v.toDouble());
        break;
    case Variant::Type::String:
        byte(VString);
        str(v.toString());
        break;
    case Variant::Type::Date:
        byte(VDate);
        f64(v.toDate().serial);
        break;
    case Variant::Type::Font: {
        FontSpec f = v.toFont();
        byte(VFont);
        str(f.name);
        f64(f.size);
        byte(uint8_t((f.bold ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0) | (f.strikeOut ? 8 : 0)));
        varint(f.color);
        break;
    }
    case Variant::Type::Picture: {
        Picture p = v.toPicture();
        byte(VPicture);
        str(std::string_view(reinterpret_cast<const char *>(p.bytes.data()), p.bytes.size()));
        break;
    }
    }
}

Variant ByteReader::variant()
{
    switch (byte()) {
    case VNull: return {};
    case VBool: return Variant(byte() != 0);
    case VInt: return Variant(int64_t(zigzag()));
    case VDouble: return Variant(f64());
    case VString: return Variant(std::string(bytes()));
    case VDate: return Variant(DateTime{f64()});
    case VFont: {
        FontSpec f;
        f.name = str();
        f.size = f64();
        uint8_t flags = byte();
        uint64_t color = varint();
        if (color > 0xFFFFFFFFu)
            fail();
        f.bold = flags & 1, f.italic = flags & 2, f.underline = flags & 4, f.strikeOut = flags & 8;
        f.color = uint32_t(color);
        return Variant(std::move(f));
    }
    case VPicture: {
        std::string_view b = bytes();
        Picture p;
        p.bytes.assign(b.begin(), b.end());
        return Variant(std::move(p));
    }
    default: fail(); return {};
    }
}

// --- files -------------------------------------------------------------------------

std::vector<uint8_t> saveSs7(const Workbook &wb)
{
    std::string body = encodeBody(wb);
    // Deflate in pieces into a buffer that grows with the output, so the
    // worst-case bound is never allocated.
    z_stream zs{};
    if (deflateInit(&zs, Z_BEST_SPEED) != Z_OK)
        return {};
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + body.size() / 3 + 4096);
    out.resize(kHeaderSize);
    zs.next_in = reinterpret_cast<Bytef *>(body.data());
    size_t inLeft = body.size();
    int rc = Z_OK;
    const size_t kChunk = std::clamp<size_t>(body.size() / 4 + 256, 4096, size_t(1) << 20);
    while (rc != Z_STREAM_END) {
        size_t at = out.size();
        if (out.capacity() - at < kChunk)
            out.reserve(out.capacity() + out.capacity() / 2 + kChunk);
        out.resize(at + kChunk);
        uInt inChunk = uInt(std::min<size_t>(inLeft, 1u << 30));
        zs.avail_in = inChunk;
        zs.next_out = out.data() + at;
        zs.avail_out = uInt(kChunk);
        rc = deflate(&zs, inLeft == inChunk ? Z_FINISH : Z_NO_FLUSH);
        inLeft -= inChunk - zs.avail_in;
        out.resize(at + (kChunk - zs.avail_out));
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            deflateEnd(&zs);
            return {};
        }
    }
    deflateEnd(&zs);
    const uint64_t clen = out.size() - kHeaderSize;
    std::copy(std::begin(kMagic), std::end(kMagic), out.begin());
    putU16(out, 8, kSs7Version);
    putU16(out, 10, 0);
    putU32(out, 12, crc(reinterpret_cast<const uint8_t *>(body.data()), body.size()));
    putU64(out, 16, body.size());
    putU64(out, 24, clen);
    return out;
}

bool looksLikeSs7(std::span<const uint8_t> bytes)
{
    return bytes.size() >= sizeof kMagic && std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin());
}

LoadResult loadSs7(std::span<const uint8_t> bytes, Workbook &target)
{
    if (!looksLikeSs7(bytes))
        return failure("not a workbook file");
    if (bytes.size() < kHeaderSize)
        return failure("truncated header", bytes.size());
    const uint8_t *h = bytes.data();
    const uint16_t version = uint16_t(getLE(h + 8, 2));
    const uint16_t flags = uint16_t(getLE(h + 10, 2));
    const uint32_t bodyCrc = uint32_t(getLE(h + 12, 4));
    const uint64_t bodySize = getLE(h + 16, 8);
    const uint64_t compSize = getLE(h + 24, 8);
    if (version == 0)
        return failure("bad format version", 8);
    if (flags != 0)
        return failure("unsupported file flags", 10);
    if (compSize != bytes.size() - kHeaderSize)
        return failure("the file is truncated or has trailing bytes", bytes.size());
    if (bodySize > kSs7MaxBody || bodySize / 1100 > compSize + 1)
        return failure("implausible body size", 16);

    // Inflate into a buffer that grows with the data actually produced; one
    // byte more than declared is room to notice a body that is too long.
    const uint64_t limit = bodySize + 1;
    size_t capacity = size_t(std::min<uint64_t>(limit, uint64_t(64) << 20));
    std::unique_ptr<uint8_t[]> body(new uint8_t[capacity]);   // not zeroed: inflate fills it
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return failure("cannot start decompression");
    zs.next_in = const_cast<Bytef *>(bytes.data() + kHeaderSize);
    size_t inLeft = size_t(compSize);
    size_t produced = 0;
    int rc = Z_OK;
    for (;;) {
        if (produced == capacity) {
            if (capacity >= limit) {
                rc = Z_DATA_ERROR;
                break;
            }
            size_t grown = size_t(std::min<uint64_t>(limit, uint64_t(capacity) * 2 + 1024));
            std::unique_ptr<uint8_t[]> bigger(new uint8_t[grown]);
            std::memcpy(bigger.get(), body.get(), produced);
            body = std::move(bigger);
            capacity = grown;
        }
        uInt inChunk = uInt(std::min<size_t>(inLeft, 1u << 30));
        zs.avail_in = inChunk;
        zs.next_out = body.get() + produced;
        zs.avail_out = uInt(std::min<size_t>(capacity - produced, 1u << 30));
        uInt outBefore = zs.avail_out;
        rc = inflate(&zs, Z_NO_FLUSH);
        inLeft -= inChunk - zs.avail_in;
        produced += outBefore - zs.avail_out;
        if (rc != Z_OK)
            break;
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return failure("the compressed body is damaged", kHeaderSize + (size_t(compSize) - inLeft));
    if (produced != bodySize || inLeft != 0)
        return failure("the body size does not match", 16);
    if (crc(body.get(), produced) != bodyCrc)
        return failure("checksum mismatch", 12);

    return loadSs7Body({body.get(), produced}, target, version);
}

std::vector<uint8_t> encodeSs7Body(const Workbook &wb)
{
    std::string body = encodeBody(wb);
    return {body.begin(), body.end()};
}

LoadResult loadSs7Body(std::span<const uint8_t> body, Workbook &target, uint16_t version)
{
    Workbook fresh;
    Reader reader{fresh, version, {0}, {}, 0, 0};
    {
        Workbook::Batch batch(fresh);
        ByteReader r(body.data(), body.data() + body.size());
        if (!reader.readBody(r))
            return failure("damaged workbook: " + reader.error, reader.errorAt);
        if (version < 2)
            percentsToFractions(fresh);
    }
    std::string sound = fresh.check();
    if (!sound.empty())
        return failure("inconsistent workbook: " + sound);
    target.replaceContent(std::move(fresh));
    LoadResult ok;
    ok.ok = true;
    return ok;
}

bool saveSs7File(const Workbook &wb, const std::string &path, std::string *error)
{
    std::vector<uint8_t> bytes = saveSs7(wb);
    if (bytes.empty()) {
        if (error)
            *error = "compression failed";
        return false;
    }
    return writeFileAtomic(path, bytes, error);
}

LoadResult loadWorkbookBytes(std::span<const uint8_t> bytes, Workbook &target)
{
    // An empty file, or the first bytes of a workbook file, is a save that
    // never finished: nothing to load.
    if (bytes.size() < sizeof kMagic && std::equal(bytes.begin(), bytes.end(), std::begin(kMagic)))
        return failure("the file is empty or truncated", bytes.size());
    if (looksLikeSs7(bytes))
        return loadSs7(bytes, target);
    if (looksLikeText(bytes))
        return loadTabText(bytes, target);
    return failure("neither a workbook file nor tab-separated text");
}

LoadResult loadWorkbookFile(const std::string &path, Workbook &target)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readFileCapped(path, kSs7MaxFile, bytes, &error))
        return failure(error);
    return loadWorkbookBytes(bytes, target);
}

} // namespace grid::io
