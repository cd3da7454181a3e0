/*
 * Saves and loads the workbook file format: a 32-byte header followed by a deflated body of
 * length-prefixed records, with sheets holding their own nested records. Writing runs encodeBody
 * through a ByteWriter whose full buffers go to a DeflateSink; the header is built from the sink's
 * checksum and sizes only once the whole body has passed through it. Reading checks the header,
 * then feeds an inflating BodySource through a RecordStream into Reader, which fills a fresh
 * Workbook inside a batch. The fresh workbook replaces the target only when the body was read
 * without error and check() finds it consistent. Record kinds a reader does not know are skipped,
 * and a sheet's header record must come before its other records.
 */
#include "grid/io/ss7_file.h"

#include "grid/core/file_util.h"
#include "grid/core/member_ids.h"
#include "grid/io/ss7_codec.h"
#include "grid/io/ss7_stream.h"
#include "grid/io/text_import.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace grid::io {

namespace {

// The first eight bytes of a workbook file. looksLikeSs7 tests for them, and loadWorkbookBytes
// treats a short input that matches their start as a save that never finished.
constexpr char kMagic[8] = {'S', 'S', '7', 'W', 'B', 'O', 'O', 'K'};
// Header layout, all little-endian: magic at 0, version at 8 (2 bytes), flags at 10 (2), body
// checksum at 12 (4), body size at 16 (8), compressed size at 24 (8). makeHeader writes it and
// readHeader reads it at these same offsets.
constexpr size_t kHeaderSize = 32;
// A 64-bit varint takes at most 10 bytes (64 bits in 7-bit groups), so the two varints of a record
// head fit in 20.
constexpr size_t kRecordHeadMax = 20;   // a record's kind and length: two varints

// Top-level records.
enum : uint32_t {
    // Kinds are written as varints. bookRecord skips any kind it does not know, so a number once
    // given to a kind must keep its meaning.
    RecInfo = 1,
    RecStyle = 2,
    RecBookSetting = 3,
    RecName = 4,
    RecSheet = 5,
    RecActiveSheet = 6,
};
// Records inside a sheet.
enum : uint32_t {
    // Numbered apart from the top-level kinds, since they are only read inside a sheet record by
    // sheetRecord.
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

// Builds the value from the highest byte down; e.g. bytes 0x34 0x12 with n = 2 give 0x1234.
uint64_t getLE(const uint8_t *p, int n)
{
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// --- writing ---------------------------------------------------------------------

template <class W>
void writeCellValue(W &w, const CellValue &v)
{
    // The kind byte comes first and only the kinds with a payload add one; readCells reads them
    // back with the same switch. A bool is kept in the number field, so any nonzero value writes
    // 1.
    w.byte(uint8_t(v.kind));
    switch (v.kind) {
    case ValueKind::Empty: break;
    case ValueKind::Number: w.f64(v.number); break;
    case ValueKind::Bool: w.byte(v.number != 0 ? 1 : 0); break;
    case ValueKind::Text:
    case ValueKind::Error: w.str(v.text); break;
    }
}

// Returns the keys in ascending order, so that the records come out sorted whatever order the map
// iterates in.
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

// The records of a sheet, each followed by a point where a streaming writer
// may hand its buffer on.
template <class W>
void writeSheet(W &w, const Sheet &sh)
{
    // The header must be the first record of the sheet, since sheetRecord rejects any other record
    // before it. Its fields are written in the order the SubHeader case reads them, and the sheet
    // style goes out as a file style index.
    size_t at = w.begin(SubHeader);
    w.str(sh.name());
    w.varint(uint64_t(sh.colCount()));
    w.varint(uint64_t(sh.rowCount()));
    w.f64(sh.defaultColumnWidth());
    w.f64(sh.defaultRowHeight());
    w.varint(sh.sheetStyle());
    w.end(at);
    w.flushPoint();

    // Ids are zigzag-encoded; the reader rejects any that do not fit in 32 bits.
    for (const auto &[id, v] : sh.settings()) {
        at = w.begin(SubSetting);
        w.zigzag(id);
        w.variant(v);
        w.end(at);
        w.flushPoint();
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
        w.flushPoint();
    }
    // Each row yields a SubRow only when it has a style, a height of zero or more, or flags, and a
    // SubCells record only when it holds cells. The flush point follows the cells only, so a row
    // with format but no cells is flushed with a later record.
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
        // Each column is stored as its gap from the previous one minus one, counting from -1:
        // columns 0, 1 and 5 give 0, 0 and 3. The cells must come in ascending column order for
        // the gaps to be non-negative; readCells adds them back the same way.
        int prev = -1;
        for (const Cell &c : re.cells) {
            w.varint(uint64_t(c.col() - prev - 1));
            prev = c.col();
            w.varint(c.style());
            writeCellValue(w, c.value());
        }
        w.end(a);
        w.flushPoint();
    });
    // Row tags and row data are written by ascending row so the output does not depend on map
    // order.
    for (int r : sortedKeys(sh.rowTags())) {
        at = w.begin(SubRowTag);
        w.varint(uint64_t(r));
        w.variant(sh.rowTags().at(r));
        w.end(at);
        w.flushPoint();
    }
    for (int r : sortedKeys(sh.rowDataMap())) {
        at = w.begin(SubRowData);
        w.varint(uint64_t(r));
        w.variant(sh.rowDataMap().at(r));
        w.end(at);
        w.flushPoint();
    }
    // The extras map's key packs a column and a row, which Sheet::keyCol and Sheet::keyRow take
    // apart. The picture goes out as a length-prefixed byte run.
    for (uint64_t k : sortedKeys(sh.extrasMap())) {
        const CellExtras &e = sh.extrasMap().at(k);
        at = w.begin(SubExtras);
        w.varint(uint64_t(Sheet::keyCol(k)));
        w.varint(uint64_t(Sheet::keyRow(k)));
        w.str(e.formula);
        w.str(e.note);
        w.str(e.userTag);
        w.str(std::string_view(reinterpret_cast<const char *>(e.picture.bytes.data()), e.picture.bytes.size()));
        // Zigzag, because -1 is a value the reader accepts (its range is -1 to 32767).
        w.zigzag(e.listIndex);
        w.end(at);
        w.flushPoint();
    }
    for (const Rect &m : sh.merges().areas()) {
        at = w.begin(SubMerge);
        w.varint(uint64_t(m.col1));
        w.varint(uint64_t(m.row1));
        w.varint(uint64_t(m.col2));
        w.varint(uint64_t(m.row2));
        w.end(at);
        w.flushPoint();
    }
    // Selection blocks are written as zigzag numbers, but the reader rejects any negative or
    // reversed coordinate.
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
    w.flushPoint();
}

// The whole body. A sheet's length is counted before its records are
// written, so that a streaming writer hands them on as they come.
void encodeBody(ByteWriter &w, const Workbook &wb)
{
    // Order of the body: info, styles, workbook settings, names, sheets, then the active sheet.
    // The active sheet comes after the sheets so that the reader can test its index against the
    // number of sheets read.
    size_t at = w.begin(RecInfo);
    w.str("ss7 workbook writer 1");
    w.end(at);
    const StyleTable &st = wb.styles();
    // File style index i is written as the i-th record, counting from 1. The reader's styleMap
    // starts with slot 0 for the empty style and appends each RecStyle in turn, so indexes written
    // here map back to the same styles.
    for (size_t i = 1; i < st.size(); ++i) {   // style 0 is the empty style
        at = w.begin(RecStyle);
        const StyleEntries &e = st.entries(StyleId(i));
        w.varint(e.size());
        for (const auto &[id, v] : e) {
            w.zigzag(id);
            w.variant(v);
        }
        w.end(at);
        w.flushPoint();
    }
    // Workbook settings: every stored one, including ids of later versions.
    for (const auto &[id, v] : wb.settingsMap()) {
        at = w.begin(RecBookSetting);
        w.zigzag(id);
        w.variant(v);
        w.end(at);
        w.flushPoint();
    }
    for (const auto &[name, value] : wb.names()) {
        at = w.begin(RecName);
        w.str(name);
        w.str(value);
        w.end(at);
        w.flushPoint();
    }
    // Each sheet is encoded twice: first into a ByteCounter for its exact length, which beginSized
    // writes up front, then for real. With the length known, the sheet's records can go to the
    // sink before the sheet ends. Inside writeSheet, flushPoint comes only after end(), so a
    // patched length is always still in the buffer.
    for (int s = 0; s < wb.sheetCount(); ++s) {
        ByteCounter length;
        writeSheet(length, wb.sheet(s));
        w.beginSized(RecSheet, length.size);
        writeSheet(w, wb.sheet(s));
    }
    at = w.begin(RecActiveSheet);
    w.varint(uint64_t(wb.activeSheet()));
    w.end(at);
    // Hands the rest on to the sink. With no sink the buffer keeps the whole body, as
    // encodeSs7Body needs.
    w.flush();
}

// --- reading ---------------------------------------------------------------------

struct Reader {
    Workbook &wb;
    uint16_t version = kSs7Version;
    // Slot 0 is the empty style, so file index 0 needs no record. Each RecStyle appends the id it
    // interned, so file index k is the k-th style record.
    std::vector<StyleId> styleMap{0};   // file style index -> interned id
    std::string error;
    size_t errorAt = 0;
    int sheets = 0;

    // Keeps only the first error and its offset, so callers unwinding after a failure do not
    // overwrite it. It returns false so that a check can end with `return failAt(...)`.
    bool failAt(size_t offset, std::string what)
    {
        if (error.empty()) {
            error = std::move(what);
            errorAt = offset;
        }
        return false;
    }
    bool failAt(const ByteReader &r, std::string what) { return failAt(r.offset(), std::move(what)); }

    // A record's kind and length, from at most `most` bytes; `used` tells
    // how many they took.
    static bool recordHead(RecordStream &rs, size_t most, uint64_t &kind, uint64_t &len, size_t &used)
    {
        // Reads the head from at most `most` bytes, or fewer near the end of the data, without
        // consuming them; the caller skips `used` afterwards. A varint cut short leaves the reader
        // not ok.
        ByteReader h = rs.reader(std::min(rs.fill(most), most));
        const uint8_t *start = h.pos();
        kind = h.varint();
        len = h.varint();
        used = size_t(h.pos() - start);
        return h.ok();
    }

    bool style(ByteReader &r, StyleId &out)
    {
        // The index must name a style record that came earlier in the file, since styleMap grows
        // only as style records are read.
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
        // Each entry takes at least two bytes (an id and a variant tag), so a count above the
        // bytes left cannot be met. The check keeps a damaged count from driving the reserve
        // below.
        if (!r.ok() || n > r.left())
            return failAt(r, "bad style entry count");
        StyleEntries e;
        e.reserve(size_t(n));
        for (uint64_t i = 0; i < n; ++i) {
            int64_t id = r.zigzag();
            Variant v = r.variant();
            if (!r.ok() || id < INT32_MIN || id > INT32_MAX)
                return failAt(r, "bad style entry");
            // Files before version 2 kept these two members as percent numbers;
            // fractionFromPercent turns them into fractions, as percentsToFractions does for
            // cells.
            if (version < 2 && (id == member::PercentMin || id == member::PercentMax) && v.isNumeric())
                v = Variant(fractionFromPercent(v.toDouble()));
            e.emplace_back(MemberId(id), std::move(v));
        }
        // The interned id is appended, so this record becomes file style index styleMap.size() -
        // 1.
        styleMap.push_back(wb.styles().intern(std::move(e)));
        return true;
    }

    static bool validIndex(uint64_t v, int limit) { return v < uint64_t(limit); }

    bool readCells(ByteReader &r, int s)
    {
        uint64_t row = r.varint();
        uint64_t n = r.varint();
        // Each cell takes at least three bytes (gap, style, kind), so n can be at most about a
        // third of what is left: 9 bytes allow up to 4 cells. A count of zero is rejected, since
        // the writer never writes an empty row of cells.
        if (!r.ok() || !validIndex(row, kMaxRows) || n == 0 || n > r.left() / 3 + 1)
            return failAt(r, "bad cell row");
        std::vector<Cell> cells;
        cells.reserve(size_t(n));
        int64_t col = -1;
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t delta = r.varint();
            // The gap is checked against kMaxColumns before it is added, so col cannot overflow;
            // the sum is checked again below.
            if (!r.ok() || delta >= uint64_t(kMaxColumns))
                return failAt(r, "bad cell column");
            col += int64_t(delta) + 1;
            if (col >= kMaxColumns)
                return failAt(r, "cell column out of range");
            StyleId sid = 0;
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
        // The row's cells are handed over whole; a refusal becomes a damaged-body error.
        if (!wb.setRowCellsRaw(s, int(row), std::move(cells)))
            return failAt(r, "cells of a row rejected");
        return true;
    }

    // A sheet record of `len` bytes, read a record of the sheet at a time.
    bool readSheet(RecordStream &rs, uint64_t len)
    {
        // The fresh workbook's first sheet is used as it is; each later sheet record inserts one
        // more sheet at its index.
        if (sheets >= kMaxSheets)
            return failAt(rs.offset(), "too many sheets");
        const int s = sheets;
        if (s > 0 && !wb.insertSheets(s, 1))
            return failAt(rs.offset(), "cannot add a sheet");
        ++sheets;
        bool header = false;
        // Each pass reads one sub-record head and checks the body fits in what remains of the
        // sheet. It then fills the whole sub-record, parses it through a reader bounded to it, and
        // skips it, so a short parse cannot shift the stream.
        while (len > 0) {
            uint64_t kind, sublen;
            size_t used;
            // The head is read from at most the sheet's remaining bytes, so `used` never exceeds
            // len and `len - used` cannot wrap around. A sub-record claiming more than the sheet
            // holds is rejected.
            if (!recordHead(rs, size_t(std::min<uint64_t>(len, kRecordHeadMax)), kind, sublen, used) ||
                sublen > len - used)
                return failAt(rs.offset(), "truncated sheet record");
            rs.skip(used);
            if (rs.fill(size_t(sublen)) < sublen)
                return failAt(rs.offset(), "truncated sheet record");
            ByteReader sub = rs.reader(size_t(sublen));
            const bool ok = sheetRecord(kind, sub, s, header);
            rs.skip(size_t(sublen));
            len -= used + sublen;
            if (!ok)
                return false;
        }
        // A sheet record holding no records at all fails here too.
        if (!header)
            return failAt(rs.offset(), "sheet without header");
        return true;
    }

    bool sheetRecord(uint64_t kind, ByteReader &sub, int s, bool &header)
    {
        // Later records need the header's dimensions, name and sheet index already set up.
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
            // Both dimensions must lie between 1 and the workbook's limits.
            if (cols < 1 || cols > uint64_t(kMaxColumns) || rows < 1 || rows > uint64_t(kMaxRows))
                return failAt(sub, "sheet dimensions out of range");
            if (!wb.renameSheet(s, name))
                return failAt(sub, "bad or repeated sheet name");
            wb.setColCount(s, int(cols));
            wb.setRowCount(s, int(rows));
            // A non-finite or negative default is ignored, leaving the fresh sheet's own value.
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
            // A non-finite or negative width is replaced by -1 rather than rejecting the column.
            if (!std::isfinite(e.width) || e.width < 0)
                e.width = -1;
            wb.setColumnRaw(s, int(c), std::move(e));
            break;
        }
        case SubRow: {
            uint64_t row = sub.varint();
            StyleId sid = 0;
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
            // The list index is accepted from -1 to 32767; the cell position must lie within the
            // limits.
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
            // Requiring c1 <= c2 and r1 <= r2 with c2 and r2 in range also bounds c1 and r1.
            if (!sub.ok() || !validIndex(c2, kMaxColumns) || !validIndex(r2, kMaxRows) || c1 > c2 || r1 > r2)
                return failAt(sub, "bad merged area");
            // An area overlapping one already added from this file is rejected.
            if (!wb.sheet(s).merges().overlapping({int(c1), int(r1), int(c2), int(r2)}).empty())
                return failAt(sub, "overlapping merged areas");
            wb.addMerge(s, {int(c1), int(r1), int(c2), int(r2)});
            break;
        }
        case SubView: {
            uint64_t ac = sub.varint(), ar = sub.varint(), n = sub.varint();
            // Each block takes four zigzags of at least one byte each, so n can be at most a
            // quarter of what is left.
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
        return true;
    }

    bool readBody(RecordStream &rs)
    {
        // Loops while at least one byte remains. Sheet records are streamed a sub-record at a
        // time; every other record is filled whole before it is parsed.
        while (rs.fill(1) > 0) {
            uint64_t kind, len;
            size_t used;
            if (!recordHead(rs, kRecordHeadMax, kind, len, used))
                return failAt(rs.offset(), "truncated record");
            rs.skip(used);
            if (kind == RecSheet) {
                if (!readSheet(rs, len))
                    return false;
                continue;
            }
            // The fill is capped at kSs7MaxBody so the size fits size_t; a longer record then gets
            // fewer bytes than len and is reported as truncated.
            if (rs.fill(size_t(std::min<uint64_t>(len, kSs7MaxBody))) < len)
                return failAt(rs.offset(), "truncated record");
            ByteReader sub = rs.reader(size_t(len));
            const bool ok = bookRecord(kind, sub);
            rs.skip(size_t(len));
            if (!ok)
                return false;
        }
        // A body with no sheet record is rejected, even if every record in it was sound.
        if (sheets == 0)
            return failAt(rs.offset(), "the file holds no sheet");
        return true;
    }

    // A record of the workbook other than a sheet.
    bool bookRecord(uint64_t kind, ByteReader &sub)
    {
        switch (kind) {
        // The info text is written by encodeBody but not used when reading.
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
            // A name with an empty name or empty value is rejected.
            if (!sub.ok() || name.empty() || value.empty())
                return failAt(sub, "bad named variable");
            wb.setName(name, value);
            break;
        }
        case RecActiveSheet: {
            uint64_t a = sub.varint();
            if (!sub.ok())
                return failAt(sub, "bad active sheet");
            // An index past the sheets read is ignored rather than failing the load.
            if (a < uint64_t(wb.sheetCount()))
                wb.setActiveSheet(int(a));
            break;
        }
        default: break;   // a record of a later version
        }
        return true;
    }
};

// Files of version 1 kept the percent number in percent cells: their
// numbers become fractions (formulas recalculate and are left alone).
void percentsToFractions(Workbook &wb)
{
    // Changes are collected first and applied after the walk, so setValue does not alter cells
    // while forEachCell is visiting them.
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

// Builds a failed result with a message and the byte offset it concerns; `ok` is left at
// LoadResult's default.
LoadResult failure(std::string message, size_t offset = 0)
{
    LoadResult r;
    r.message = std::move(message);
    r.offset = offset;
    return r;
}

} // namespace

// --- variants ----------------------------------------------------------------------

Variant ByteReader::variant()
{
    // Reads a tag and then the payload writeVariant wrote for it. An unknown tag or a colour above
    // 32 bits fails the reader; after a failure every read returns zero or empty, so the value
    // built is discarded by the caller's ok() check.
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

namespace {

// The fields of the header that readHeader returns; the magic and flags are only checked.
struct Header {
    uint16_t version = 0;
    uint32_t crc = 0;
    uint64_t bodySize = 0;
    uint64_t compressedSize = 0;
};

// Built only after the body has passed through the sink, because the checksum and both sizes are
// final only then. The flags field is written as zero.
std::array<uint8_t, kHeaderSize> makeHeader(const DeflateSink &sink)
{
    std::array<uint8_t, kHeaderSize> h{};
    auto put = [&](size_t at, uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            h[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    std::copy(std::begin(kMagic), std::end(kMagic), h.begin());
    put(8, kSs7Version, 2);
    put(10, 0, 2);
    put(12, sink.crc(), 4);
    put(16, sink.bodySize(), 8);
    put(24, sink.compressedSize(), 8);
    return h;
}

// The records of the workbook, deflated as they are written.
bool writeCompressed(const Workbook &wb, DeflateSink &sink)
{
    ByteWriter w;
    w.sink = &sink;
    // Reserves room beyond the flush threshold, since a record can push the buffer past it before
    // the next flush point.
    w.buf.reserve(ByteWriter::kFlushAt + (size_t(64) << 10));
    encodeBody(w, wb);
    // The result tells whether compression and every handing-on of pieces succeeded.
    return sink.finish();
}

// Checks the first bytes of a file of `fileSize` bytes; ok when the body
// described can be read.
LoadResult readHeader(std::span<const uint8_t> head, uint64_t fileSize, Header &out)
{
    // Checks run in order: magic, length, a nonzero version, zero flags, then sizes. The failing
    // field's offset is reported.
    if (!looksLikeSs7(head))
        return failure("not a workbook file");
    if (head.size() < kHeaderSize)
        return failure("truncated header", head.size());
    const uint8_t *h = head.data();
    out.version = uint16_t(getLE(h + 8, 2));
    const uint16_t flags = uint16_t(getLE(h + 10, 2));
    out.crc = uint32_t(getLE(h + 12, 4));
    out.bodySize = getLE(h + 16, 8);
    out.compressedSize = getLE(h + 24, 8);
    if (out.version == 0)
        return failure("bad format version", 8);
    if (flags != 0)
        return failure("unsupported file flags", 10);
    // The compressed size must equal exactly what follows the header, so both a cut-short file and
    // extra bytes at the end are refused.
    if (out.compressedSize != fileSize - kHeaderSize)
        return failure("the file is truncated or has trailing bytes", size_t(fileSize));
    // Rejects a body beyond kSs7MaxBody or more than about 1100 times the compressed size. With 10
    // compressed bytes, body / 1100 may be at most 11, so the body may be up to 13199 bytes.
    if (out.bodySize > kSs7MaxBody || out.bodySize / 1100 > out.compressedSize + 1)
        return failure("implausible body size", 16);
    LoadResult ok;
    ok.ok = true;
    return ok;
}

// Reads the records into a fresh workbook as they come and hands it to
// `target` when the whole body was sound.
LoadResult loadFromSource(BodySource &source, uint16_t version, Workbook &target)
{
    // Records go into a fresh workbook, so the target is left unchanged by any failure below.
    Workbook fresh;
    // Fields in order: workbook, the header's version, styleMap with the empty style in slot 0, no
    // error, offset 0, no sheets.
    Reader reader{fresh, version, {0}, {}, 0, 0};
    {
        // The batch covers the record reading and closes before check() runs.
        Workbook::Batch batch(fresh);
        RecordStream records(source);
        const bool read = reader.readBody(records);
        // A damaged body is named as such rather than by the record it broke.
        if (!read)
            source.drain();
        // An error the source itself reports, such as a failed inflate or checksum, takes
        // precedence over the reader's.
        if (!source.error().empty())
            return failure(source.error(), source.errorOffset());
        if (!read)
            return failure("damaged workbook: " + reader.error, reader.errorAt);
        // Version 1 files kept percent cells as percent numbers; percentsToFractions converts them
        // once every cell is in place.
        if (version < 2)
            percentsToFractions(fresh);
    }
    // check() returns an empty string when the workbook is consistent, otherwise a description.
    std::string sound = fresh.check();
    if (!sound.empty())
        return failure("inconsistent workbook: " + sound);
    target.replaceContent(std::move(fresh));
    LoadResult ok;
    ok.ok = true;
    return ok;
}

} // namespace

std::vector<uint8_t> saveSs7(const Workbook &wb)
{
    // The first 32 bytes are zeros held for the header, which is copied over them once the body is
    // written; each compressed piece is appended after them.
    std::vector<uint8_t> out(kHeaderSize);
    DeflateSink sink([&](std::span<const uint8_t> piece) {
        out.insert(out.end(), piece.begin(), piece.end());
        return true;
    });
    // A failed compression yields an empty vector rather than a partial file.
    if (!writeCompressed(wb, sink))
        return {};
    const std::array<uint8_t, kHeaderSize> header = makeHeader(sink);
    std::copy(header.begin(), header.end(), out.begin());
    return out;
}

bool looksLikeSs7(std::span<const uint8_t> bytes)
{
    return bytes.size() >= sizeof kMagic && std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin());
}

LoadResult loadSs7(std::span<const uint8_t> bytes, Workbook &target)
{
    Header h;
    // At most the header's bytes are passed; a shorter input fails in readHeader as a truncated
    // header.
    LoadResult header = readHeader(bytes.first(std::min(bytes.size(), kHeaderSize)), bytes.size(), h);
    if (!header.ok)
        return header;
    std::span<const uint8_t> rest = bytes.subspan(kHeaderSize);
    // The source copies from what is left of the input and returns how many bytes it gave, which
    // is zero once the input is used up. kHeaderSize is passed as the body's starting offset in
    // the file.
    InflatedBody body(
        [&rest](uint8_t *dst, size_t n) {
            n = std::min(n, rest.size());
            std::memcpy(dst, rest.data(), n);
            rest = rest.subspan(n);
            return long(n);
        },
        h.compressedSize, h.bodySize, h.crc, kHeaderSize);
    return loadFromSource(body, h.version, target);
}

// The body alone: no header and no compression, and all in one buffer since the writer has no
// sink.
std::vector<uint8_t> encodeSs7Body(const Workbook &wb)
{
    ByteWriter w;
    encodeBody(w, wb);
    return {w.buf.begin(), w.buf.end()};
}

// With no header to read, the caller supplies the format version.
LoadResult loadSs7Body(std::span<const uint8_t> body, Workbook &target, uint16_t version)
{
    MemoryBody source(body);
    return loadFromSource(source, version, target);
}

bool saveSs7File(const Workbook &wb, const std::string &path, std::string *error)
{
    // The header goes first as a placeholder and is written when the
    // compressed body's size and checksum are known.
    AtomicFile file(path);
    // A zero header is written first so that the body starts at byte 32; if opening or this write
    // fails, the file's own error is reported below.
    if (file.open() && file.write(std::array<uint8_t, kHeaderSize>{})) {
        DeflateSink sink([&file](std::span<const uint8_t> piece) { return file.write(piece); });
        const bool written = writeCompressed(wb, sink);
        // The file is committed only after the real header has been written over the placeholder.
        if (written && file.writeAt(0, makeHeader(sink)) && file.commit())
            return true;
        // A compression failure that left no file error gets its own message; otherwise the file's
        // error is the one reported.
        if (!written && file.error().empty()) {
            if (error)
                *error = "compression failed";
            return false;
        }
    }
    if (error)
        *error = file.error();
    return false;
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
    InputFile file;
    // The file is opened with the size cap kSs7MaxFile.
    if (!file.open(path, kSs7MaxFile))
        return failure(file.error());
    uint8_t head[kHeaderSize];
    size_t got = 0;
    long n = 1;
    // Reads until the 32 header bytes have arrived, the file ends (a read of 0) or a read fails
    // (below 0).
    while (got < kHeaderSize && (n = file.read(head + got, kHeaderSize - got)) > 0)
        got += size_t(n);
    if (n < 0)
        return failure(file.error());
    // Input that does not start with the magic, including a short file holding only part of it, is
    // read whole and passed to loadWorkbookBytes, which sorts out those cases.
    if (!looksLikeSs7({head, got})) {
        // Text and files that are no workbook files are read whole.
        std::vector<uint8_t> bytes;
        std::string error;
        if (!readFileCapped(path, kSs7MaxFile, bytes, &error))
            return failure(error);
        return loadWorkbookBytes(bytes, target);
    }
    // A workbook file is inflated and read a piece at a time.
    Header h;
    LoadResult header = readHeader({head, got}, file.size(), h);
    if (!header.ok)
        return header;
    // The file position is already past the header, so the source's reads continue with the
    // compressed body.
    InflatedBody body([&file](uint8_t *dst, size_t size) { return file.read(dst, size); }, h.compressedSize,
                      h.bodySize, h.crc, kHeaderSize);
    return loadFromSource(body, h.version, target);
}

} // namespace grid::io
