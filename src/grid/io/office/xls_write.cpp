// BIFF8 writer: the workbook globals (fonts, formats, cell formats, palette,
// sheet list, shared strings) followed by one substream per sheet, packed into
// a compound file as the "Workbook" stream.

#include "grid/core/file_util.h"
#include "grid/io/office/cfb.h"
#include "grid/io/office/xls.h"
#include "grid/io/office/xls_biff.h"
#include "grid/io/office/xls_formula.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

namespace grid::office {

namespace {

// The workbook stream being produced. With a file, the bytes after the
// first `keep` (the globals, whose sheet positions are filled in last) go to
// their place in the file a piece at a time, at points where no record is
// open, so that the stream is never held whole.
class Out {
public:
    // Holds the globals from stream position 0 and, once `keep` is set and pieces have gone to the
    // file, only the unflushed bytes after them, so a byte at index i >= keep sits at stream
    // position i + flushed.
    std::vector<uint8_t> buf;
    AtomicFile *file = nullptr;
    // While it stays SIZE_MAX, `keep > buf.size()` holds, so mayFlush does nothing and every
    // buffer offset equals a stream offset. The SST's EXTSST positions and the BOUNDSHEET patch
    // offsets depend on that.
    size_t keep = SIZE_MAX;   // set when the globals are complete
    size_t flushed = 0;       // bytes after `keep` handed to the file
    // The stream position of the next byte.
    size_t pos() const { return flushed + buf.size(); }
    // Hands the bytes after `keep` to the file once at least a 1 MiB piece is pending, or whatever
    // is pending when `all` is set. For example, with keep = 5000 and 1.2 MiB after it, the piece
    // goes to kHeaderSize + 5000 + flushed, `flushed` grows by 1.2 MiB and the buffer shrinks back
    // to 5000 bytes. Offsets returned by begin() are buffer indexes, so this must not run while a
    // record is open.
    void mayFlush(bool all = false)
    {
        constexpr size_t kPiece = size_t(1) << 20;
        if (!file || keep > buf.size() || (buf.size() - keep < kPiece && !all))
            return;
        const std::span<const uint8_t> piece(buf.data() + keep, buf.size() - keep);
        // A failed write is kept by the file: every later one fails too.
        file->writeAt(cfb::kHeaderSize + keep + flushed, piece);
        flushed += piece.size();
        buf.resize(keep);
    }
    // Writes the 4-byte record header with a zero length and returns its buffer index; end() later
    // patches the length there.
    size_t begin(uint16_t type)
    {
        const size_t at = buf.size();
        put16(type);
        put16(0);
        return at;
    }
    void end(size_t at)
    {
        // The payload length is everything appended since begin(), excluding the 4-byte header. It
        // is stored low byte first, so callers keep each payload within kMaxRecord.
        const size_t len = buf.size() - at - 4;
        buf[at + 2] = uint8_t(len);
        buf[at + 3] = uint8_t(len >> 8);
    }
    void put8(uint8_t v) { buf.push_back(v); }
    void put16(uint16_t v)
    {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        buf.insert(buf.end(), b, b + 2);
    }
    void put32(uint32_t v)
    {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        buf.insert(buf.end(), b, b + 4);
    }
    // A cell record of the common kinds in one piece: header, row, column,
    // format, then `n` payload bytes.
    void cell(uint16_t type, int row, int col, uint16_t xf, const uint8_t *payload, size_t n)
    {
        // The stack buffer takes the 10-byte head plus the payload, so `n` must be at most 22; the
        // callers pass 8 or 4.
        uint8_t b[32];
        const size_t len = 6 + n;
        const uint8_t head[10] = {uint8_t(type), uint8_t(type >> 8), uint8_t(len), uint8_t(len >> 8),
                                  uint8_t(row),  uint8_t(row >> 8),  uint8_t(col), uint8_t(col >> 8),
                                  uint8_t(xf),   uint8_t(xf >> 8)};
        std::memcpy(b, head, 10);
        std::memcpy(b + 10, payload, n);
        buf.insert(buf.end(), b, b + 10 + n);
    }
    void putDouble(double d)
    {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        put32(uint32_t(u));
        put32(uint32_t(u >> 32));
    }
    void putBytes(const void *p, size_t n)
    {
        const uint8_t *b = static_cast<const uint8_t *>(p);
        buf.insert(buf.end(), b, b + n);
    }
    // A record whose payload may exceed the record limit: the rest goes into
    // CONTINUE records.
    void record(uint16_t type, const std::vector<uint8_t> &payload)
    {
        // The do-while emits at least one record, so an empty payload still produces a header with
        // length 0. Each later chunk of up to kMaxRecord bytes goes under a CONTINUE header.
        size_t off = 0;
        uint16_t t = type;
        do {
            const size_t n = std::min(payload.size() - off, kMaxRecord);
            size_t at = begin(t);
            buf.insert(buf.end(), payload.begin() + ptrdiff_t(off), payload.begin() + ptrdiff_t(off + n));
            end(at);
            off += n;
            t = rec::Continue;
        } while (off < payload.size());
    }
    void simple(uint16_t type, std::initializer_list<uint16_t> words)
    {
        size_t at = begin(type);
        for (uint16_t w : words)
            put16(w);
        end(at);
    }
};

// True when every UTF-16 unit fits in one byte, so the string can be stored with flag 0 and one
// byte per character.
bool compressible(const std::u16string &s)
{
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x100; });
}

// XLUnicodeString with a 16-bit (long) or 8-bit (short) character count.
void putString(Out &o, const std::u16string &s, bool shortCount)
{
    // The count is in UTF-16 units and is cut to 8 or 16 bits, so callers truncate long strings
    // first; for example, names are cut to 31 or 255 units before this.
    const bool comp = compressible(s);
    if (shortCount)
        o.put8(uint8_t(s.size()));
    else
        o.put16(uint16_t(s.size()));
    o.put8(comp ? 0 : 1);
    for (char16_t c : s) {
        if (comp)
            o.put8(uint8_t(c));
        else
            o.put16(uint16_t(c));
    }
}

std::u16string cellText(std::string_view utf8)
{
    std::u16string u = toUtf16(utf8);
    // Caps a cell's text at 32767 UTF-16 units. Both the shared-string table and the STRING
    // records after formulas use this cap.
    if (u.size() > 32767)
        u.resize(32767);
    return u;
}

void putBof(Out &o, uint16_t kind)
{
    size_t at = o.begin(rec::Bof);
    o.put16(0x0600);
    o.put16(kind);
    o.put16(0x0DBB);
    o.put16(0x07CC);
    o.put32(0);
    o.put32(6);
    o.end(at);
}

// Colours of the workbook's palette (56 entries, indexes 8..63).
class Palette {
public:
    // Starts from the default palette. Entries become "used" only when index() returns them, and
    // only unused entries can be overwritten.
    Palette() { std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), colors_); }
    // RGB as 0x00BBGGRR.
    uint16_t index(uint32_t c)
    {
        // Only the low 24 bits take part, so any high byte in the caller's value is ignored when
        // matching.
        c &= 0xFFFFFF;
        // An exact match is reused and marked used, so the lookup does not spend a slot on it.
        for (int i = 0; i < 56; ++i)
            if (colors_[i] == c) {
                used_[i] = true;
                return uint16_t(8 + i);
            }
        // Replace an unused entry from the end, keeping black and white.
        for (int i = 55; i >= 2; --i)
            if (!used_[i]) {
                colors_[i] = c;
                used_[i] = true;
                return uint16_t(8 + i);
            }
        // Full: the nearest colour.
        int best = 0;
        long bestD = -1;
        for (int i = 0; i < 56; ++i) {
            long d = 0;
            for (int k = 0; k < 3; ++k) {
                long a = long((c >> (8 * k)) & 0xFF), b = long((colors_[i] >> (8 * k)) & 0xFF);
                d += (a - b) * (a - b);
            }
            if (bestD < 0 || d < bestD) {
                bestD = d;
                best = i;
            }
        }
        return uint16_t(8 + best);
    }
    const uint32_t *colors() const { return colors_; }

private:
    uint32_t colors_[56];
    bool used_[56] = {};
};

// Maps the book's horizontal alignment to the 3-bit XF code: 0→1, 1→3, 2→2, anything else→0.
uint8_t hAlignCode(int h)
{
    switch (h) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 2;
    default: return 0;
    }
}

// Maps the book's vertical alignment: 0→0, 2→1, anything else→2, which is the default placed in
// bits 4–6 of Xf::align.
uint8_t vAlignCode(int v)
{
    switch (v) {
    case 0: return 0;
    case 2: return 1;
    default: return 2;
    }
}

// The fields of one XF record as written by putXf. `fill` packs two 7-bit palette indexes, the low
// one being the one a look's fill colour replaces.
struct Xf {
    uint16_t font = 0, format = 0;
    // 0x20 is vAlignCode's default (2) shifted into bits 4–6, with horizontal code 0 and no wrap.
    uint8_t align = 0x20;
    uint32_t border1 = 0, border2 = 0;
    uint16_t fill = 64 | (65 << 7);
};

} // namespace

bool writeXls(const Book &book, std::vector<uint8_t> &result, std::string &error)
{
    // Reads the cells straight from the book through BookCells.
    return writeXls(book, BookCells(book), result, error);
}

namespace {

// The workbook stream into `o`; false with a message when a sheet does not
// fit the format.
bool produce(const Book &book, const CellSource &cells, Out &o, std::string &error)
{
    // An empty sheet list is refused here. Without this check the Window1 clamp below would get an
    // upper bound of -1.
    if (book.sheets.empty()) {
        error = "нет листов";
        return false;
    }
    for (const BookSheet &bs : book.sheets) {
        // The frozen pane sizes are checked as well, because they are written as 16-bit values
        // into the PANE record.
        if (bs.lastRow() >= kXlsMaxRows || bs.lastCol() >= kXlsMaxCols || bs.frozenRows >= kXlsMaxRows ||
            bs.frozenCols >= kXlsMaxCols) {
            error = "лист \"" + bs.name + "\" больше, чем вмещает формат XLS (65536 строк, 256 столбцов)";
            return false;
        }
    }

    // Fonts, formats and cell formats of the looks.
    Palette palette;
    // book.looks must not be empty. Its first font becomes fonts[0], which is written four times
    // at the start of the FONT list.
    std::vector<FontSpec> fonts{book.looks[0].font};
    std::map<std::string, uint16_t> formats;
    std::vector<Xf> xfs;
    // Only the first 4000 looks get an XF; xfOf maps any later look to the default XF 15.
    const size_t maxXf = 4000;
    for (size_t i = 0; i < book.looks.size() && i < maxXf; ++i) {
        const Look &l = book.looks[i];
        Xf x;
        auto fit = std::find(fonts.begin(), fonts.end(), l.font);
        // `fi` is taken before the push, so for a new font it equals the index that push_back
        // gives it.
        size_t fi = size_t(fit - fonts.begin());
        if (fit == fonts.end())
            fonts.push_back(l.font);
        // fonts[0] is written as FONT records 0–3, and fonts[fi] as record 3 + fi. BIFF never uses
        // font index 4, so a record at position 4 or more carries its position plus one, which
        // gives fi + 4.
        x.font = uint16_t(fi == 0 ? 0 : fi + 4);
        const std::string code = formatCodeFor(l);
        if (code != "General") {
            auto f = formats.find(code);
            if (f == formats.end())
                f = formats.emplace(code, uint16_t(164 + formats.size())).first;
            x.format = f->second;
        }
        // Bits 0–2 hold horizontal, bit 3 wrap and bits 4–6 vertical. For example, hAlign 1 with
        // wrap and vAlign 2 gives 3 | 0x08 | (1 << 4) = 0x1B.
        x.align = uint8_t(hAlignCode(l.hAlign) | (l.wrap ? 0x08 : 0) | (vAlignCode(l.vAlign) << 4));
        uint16_t bs[4], bc[4];
        for (int k = 0; k < 4; ++k) {
            bs[k] = uint16_t(officeBorderStyle(l.border[k].style));
            // A palette slot is requested only for a border that has a style, so absent borders
            // never use up palette entries.
            bc[k] = bs[k] ? palette.index(l.border[k].color) : 0;
        }
        // The four 4-bit styles fill bits 0–15 of border1, and the first two 7-bit colour indexes
        // sit at bits 16 and 23. The other two colours start border2 at bits 0 and 7.
        x.border1 = uint32_t(bs[0]) | (uint32_t(bs[1]) << 4) | (uint32_t(bs[2]) << 8) | (uint32_t(bs[3]) << 12) |
                    (uint32_t(bc[0]) << 16) | (uint32_t(bc[1]) << 23);
        x.border2 = uint32_t(bc[2]) | (uint32_t(bc[3]) << 7);
        if (l.diagonal) {
            // Direction (1 down, 2 up), then a thin black line.
            x.border1 |= uint32_t(l.diagonal) << 30;
            // The diagonal's colour index goes to bits 14–20 of border2 and style 1 to bit 21;
            // palette.index(0) finds or places black.
            x.border2 |= (uint32_t(palette.index(0)) << 14) | (uint32_t(1) << 21);
        }
        if (l.fill != kNoColor) {
            // Bit 26 sets the fill pattern to 1 (solid). The fill colour then replaces the low 7
            // bits of `fill`, keeping 65 in the high field.
            x.border2 |= uint32_t(1) << 26;
            x.fill = uint16_t(palette.index(l.fill) | (65 << 7));
        }
        xfs.push_back(x);
    }
    // Font colours are looked up after every XF colour. All palette.index calls must happen before
    // the PALETTE record is written, because that record writes the table as it stands.
    std::vector<uint16_t> fontColors;
    for (const FontSpec &f : fonts)
        fontColors.push_back(palette.index(f.color));

    std::vector<std::string> sheetNames;
    for (const BookSheet &bs : book.sheets)
        sheetNames.push_back(bs.name);
    // The names that go into NAME records: a name the tokens cannot express,
    // or one using such a name, is left out (formulas using it travel as
    // values).
    NameList xlsNames;
    for (const auto &nm : book.names)
        if (toUtf16(nm.first).size() <= 255 && xlsNames.size() < 4096)
            xlsNames.push_back(nm);
    // The functions that formulas call by name: function NAME records after
    // the defined names, external names of the add-in functions.
    XlsCallNames calls;
    for (const auto &nm : xlsNames)
        calls.collect(nm.second);

    // One pass over the cells for what the globals need: the shared strings
    // (a text's index per text cell, in the order of the cells), the
    // functions the formulas call, and each row's first and last column for
    // its ROW record; and the size of the stream to come.
    struct RowInfo {
        // A row entry that has only a height or is only hidden carries first = last = -1.
        int row, first, last, flags;   // flags: 1 height, 2 hidden
    };
    std::vector<std::u16string> sst;
    // Hands out one index per distinct text. `added` is true only the first time a text is seen,
    // and only then is the text appended to `sst`.
    TextIndex sstIndex;   // views into the cells, valid while they live
    // Counts every text cell, duplicates included, for the SST header. `sst.size()` counts the
    // distinct texts.
    uint32_t sstTotal = 0;
    // Holds the SST index of each text cell of a sheet, in cell order. The sheet pass must visit
    // exactly the same cells in the same order, taking one entry per text cell, or labels point at
    // the wrong strings.
    std::vector<std::vector<uint32_t>> cellSst(book.sheets.size());
    std::vector<std::vector<RowInfo>> sheetRows(book.sheets.size());
    // The size estimate starts with 1 MiB of slack and adds a rough byte count per cell, formula,
    // string and row. textBytes counts the shared strings alone, which make up most of the
    // globals.
    size_t bytes = size_t(1) << 20, textBytes = 0;
    for (size_t s = 0; s < book.sheets.size(); ++s) {
        std::vector<RowInfo> &rows = sheetRows[s];
        // The pass covers rows 0 to kXlsMaxRows - 1, and the earlier size check guarantees that
        // every cell falls within that range.
        cells.forEach(s, 0, kXlsMaxRows - 1, [&](const CellView &c) {
            // Cells arrive in row order, so a change of row starts a new RowInfo. Otherwise only
            // the last column can grow.
            if (rows.empty() || rows.back().row != c.row)
                rows.push_back({c.row, c.col, c.col, 0});
            else
                rows.back().last = std::max(rows.back().last, c.col);
            bytes += 18;
            if (!c.formula.empty()) {
                calls.collect(c.formula);
                bytes += 64 + c.formula.size() * 8 + std::min<size_t>(c.text.size(), 4000) * 2;
            }
            // Only text cells, formula results included, get a shared-string index. Formula text
            // cells are counted here and skipped over in the sheet pass so that both passes stay
            // aligned.
            if (c.kind != ValueKind::Text)
                return;
            ++sstTotal;
            bool added;
            const uint32_t k = sstIndex.add(c.text, added);
            if (added) {
                sst.push_back(cellText(c.text));
                bytes += 8 + sst.back().size() * 2;
                textBytes += 8 + sst.back().size() * 2;
            }
            cellSst[s].push_back(k);
        });
        bytes += (rows.size() + book.sheets[s].heights.size() + book.sheets[s].hiddenRows.size()) * 20 +
                 book.sheets[s].merges.size() * 8 + (book.sheets[s].widths.size() + book.sheets[s].hiddenCols.size()) * 16;
    }
    // Repeats until a round drops nothing, because a name that uses a dropped name fails only on
    // the next round. For example, if A uses B and B's tokens exceed 1800 bytes, round 1 drops B,
    // round 2 drops A and round 3 keeps both lists equal.
    for (bool dropped = true; dropped;) {
        NameList kept;
        std::vector<uint8_t> rgce;
        for (const auto &nm : xlsNames)
            if (encodeXlsNameFormula(nm.second, sheetNames, rgce, xlsNames, &calls) && rgce.size() <= 1800)
                kept.push_back(nm);
        dropped = kept.size() != xlsNames.size();
        xlsNames = std::move(kept);
    }

    // Room for the whole stream and the container around it (a sector
    // table entry per 512 bytes, the header), so that it never moves; with a
    // file, for the globals and a piece of the sheets.
    o.buf.reserve(o.file ? std::min(bytes, textBytes + (size_t(3) << 20)) : bytes + bytes / 64);
    // --- globals ---
    putBof(o, 0x0005);
    // Code page 1200 is UTF-16, matching the uncompressed strings written with flag 1.
    o.simple(rec::CodePage, {1200});
    {
        size_t at = o.begin(rec::Window1);
        o.put16(0);
        o.put16(0);
        o.put16(0x3000);
        o.put16(0x2000);
        o.put16(0x38);
        // The active sheet is clamped to the sheet range; the earlier empty-list check keeps that
        // range valid.
        o.put16(uint16_t(std::clamp(book.activeSheet, 0, int(book.sheets.size()) - 1)));
        o.put16(0);
        o.put16(1);
        o.put16(0x258);
        o.end(at);
    }
    o.simple(rec::DateMode, {0});
    auto putFont = [&](const FontSpec &f, uint16_t color) {
        size_t at = o.begin(rec::Font);
        // Stores the size in twentieths of a point, clamped to 20–8191. For example, 11 pt gives
        // 220, and 0.5 pt is raised to 20.
        o.put16(uint16_t(std::clamp(std::lround(f.size * 20), 20L, 8191L)));
        o.put16(uint16_t((f.italic ? 0x02 : 0) | (f.strikeOut ? 0x08 : 0)));
        o.put16(color);
        o.put16(f.bold ? 700 : 400);
        o.put16(0);
        o.put8(f.underline ? 1 : 0);
        o.put8(0);
        o.put8(f.name.empty() ? 0 : 1);   // charset: default
        o.put8(0);
        // An empty name is written as Arial and the charset byte above is 0 for it. Names are cut
        // to 31 units to fit the short count.
        std::u16string name = toUtf16(f.name.empty() ? "Arial" : f.name);
        if (name.size() > 31)
            name.resize(31);
        putString(o, name, true);
        o.end(at);
    };
    // The default font fills records 0–3, and the other fonts follow from record 4, which lines up
    // with the fi + 4 mapping above.
    for (int i = 0; i < 4; ++i)
        putFont(fonts[0], fontColors[0]);
    for (size_t i = 1; i < fonts.size(); ++i)
        putFont(fonts[i], fontColors[i]);
    for (const auto &[code, id] : formats) {
        size_t at = o.begin(rec::Format);
        o.put16(id);
        putString(o, toUtf16(code), false);
        o.end(at);
    }
    // Style XFs use 0xFFF5 in the third field and cell XFs 0x0001. `usedAll` sets the six high
    // bits of the used-attributes byte.
    auto putXf = [&](const Xf &x, bool style, bool usedAll) {
        size_t at = o.begin(rec::Xf);
        o.put16(x.font);
        o.put16(x.format);
        o.put16(style ? 0xFFF5 : 0x0001);
        o.put8(x.align);
        o.put8(0);
        o.put8(0);
        o.put8(usedAll ? 0xFC : 0x00);
        o.put32(x.border1);
        o.put32(x.border2);
        o.put16(x.fill);
        o.end(at);
    };
    // The first 15 XFs are style XFs, so the XF of look i is at 15 + i, and the default XF 15 is
    // look 0's.
    for (int i = 0; i < 15; ++i)
        putXf(Xf{}, true, i != 0);
    for (const Xf &x : xfs)
        putXf(x, false, true);
    {
        // One STYLE record: the 0x8000 flag with XF 0, then style id 0 and level 0xFF.
        size_t at = o.begin(rec::Style);
        o.put16(0x8000);
        o.put8(0);
        o.put8(0xFF);
        o.end(at);
    }
    {
        size_t at = o.begin(rec::Palette);
        // All 56 colours are written as R, G, B and a zero byte, including entries replaced while
        // the XFs and fonts were built.
        o.put16(56);
        for (int i = 0; i < 56; ++i) {
            const uint32_t c = palette.colors()[i];
            o.put8(uint8_t(c));
            o.put8(uint8_t(c >> 8));
            o.put8(uint8_t(c >> 16));
            o.put8(0);
        }
        o.end(at);
    }
    std::vector<size_t> sheetPosAt;
    for (const BookSheet &bs : book.sheets) {
        size_t at = o.begin(rec::BoundSheet);
        // Remembers where the sheet's 32-bit stream position goes. It stays zero until the sheet's
        // BOF is reached, and since it lies below `keep` it is still in the buffer then.
        sheetPosAt.push_back(o.buf.size());
        o.put32(0);
        o.put8(0);
        o.put8(0);
        std::u16string name = toUtf16(bs.name);
        if (name.size() > 31)
            name.resize(31);
        putString(o, name, true);
        o.end(at);
    }
    // EXTERNSHEET: one entry per sheet, for references in formulas, and one
    // for the add-in functions' SUPBOOK, which carries their names.
    {
        // The own-workbook SUPBOOK comes first and so has index 0, and the add-in SUPBOOK has
        // index 1; the EXTERNSHEET entries below depend on that order.
        size_t at = o.begin(rec::SupBook);
        o.put16(uint16_t(book.sheets.size()));
        o.put16(0x0401);
        o.end(at);
        const bool addIns = !calls.addIn.empty();
        if (addIns) {
            o.simple(rec::SupBook, {0x0001, 0x3A01});
            for (const std::string &name : calls.addIn) {
                std::u16string n = toUtf16(name);
                if (n.size() > 255)
                    n.resize(255);
                at = o.begin(rec::ExternName);
                // Each EXTERNNAME has zero flags, a zero 32-bit field, the name, then a 2-byte
                // formula made of an error token.
                o.put16(0);
                o.put32(0);
                putString(o, n, true);
                o.put16(2);
                o.put8(0x1C);   // the value: #REF!
                o.put8(0x17);
                o.end(at);
            }
        }
        std::vector<uint8_t> p;
        auto p16 = [&](uint16_t v) {
            p.push_back(uint8_t(v));
            p.push_back(uint8_t(v >> 8));
        };
        // Each entry is a SUPBOOK index followed by a first and last sheet. Sheet s maps to (0, s,
        // s), and the add-in entry to (1, 0xFFFE, 0xFFFE).
        p16(uint16_t(book.sheets.size() + (addIns ? 1 : 0)));
        for (size_t s = 0; s < book.sheets.size(); ++s) {
            p16(0);
            p16(uint16_t(s));
            p16(uint16_t(s));
        }
        if (addIns) {
            p16(1);
            p16(0xFFFE);
            p16(0xFFFE);
        }
        // record() splits the entry list into CONTINUE records when there are enough sheets to
        // exceed one record.
        o.record(rec::ExternSheet, p);
    }
    // NAME records of the defined names whose formulas the tokens express
    // (names using a dropped name are dropped in turn).
    {
        std::vector<std::vector<uint8_t>> rgces(xlsNames.size());
        for (size_t k = 0; k < xlsNames.size(); ++k) {
            std::u16string name = toUtf16(xlsNames[k].first);
            size_t at = o.begin(rec::Name);
            // The tokens are encoded again from the final list. Because that list no longer
            // changes, they match the last round of the loop that kept the name.
            encodeXlsNameFormula(xlsNames[k].second, sheetNames, rgces[k], xlsNames, &calls);
            o.put16(0);
            o.put8(0);
            // The 8-bit name length is sufficient because names over 255 units were excluded
            // earlier.
            o.put8(uint8_t(name.size()));
            o.put16(uint16_t(rgces[k].size()));
            o.put16(0);
            o.put16(0);
            o.put32(0);
            const bool comp = compressible(name);
            o.put8(comp ? 0 : 1);
            for (char16_t c : name) {
                if (comp)
                    o.put8(uint8_t(c));
                else
                    o.put16(uint16_t(c));
            }
            o.putBytes(rgces[k].data(), rgces[k].size());
            o.end(at);
        }
        // Hidden function names of the newer functions; their value is
        // #NAME?, as the office programs write them.
        for (const std::string &fn : calls.newer) {
            std::u16string name = toUtf16(fn);
            if (name.size() > 255)
                name.resize(255);
            size_t at = o.begin(rec::Name);
            o.put16(0x000B);   // hidden, a function, a procedure
            o.put8(0);
            o.put8(uint8_t(name.size()));
            // Each of these NAME records has a 2-byte formula: the error token followed by its
            // code.
            o.put16(2);
            o.put16(0);
            o.put16(0);
            o.put32(0);
            const bool comp = compressible(name);
            o.put8(comp ? 0 : 1);
            for (char16_t c : name) {
                if (comp)
                    o.put8(uint8_t(c));
                else
                    o.put16(uint16_t(c));
            }
            o.put8(0x1C);
            o.put8(0x1D);
            o.end(at);
        }
    }
    // SST with CONTINUE records; EXTSST points at every 8th string.
    {
        struct Bucket {
            uint32_t pos;
            uint16_t off;
        };
        std::vector<Bucket> buckets;
        size_t recAt = o.begin(rec::Sst);
        o.put32(sstTotal);
        o.put32(uint32_t(sst.size()));
        // Gives the bytes left in the record currently open, whether that is the SST or a
        // CONTINUE.
        auto room = [&]() { return kMaxRecord - (o.buf.size() - recAt - 4); };
        auto newContinue = [&]() {
            o.end(recAt);
            recAt = o.begin(rec::Continue);
        };
        for (size_t i = 0; i < sst.size(); ++i) {
            const std::u16string &s = sst[i];
            const bool comp = compressible(s);
            const size_t cs = comp ? 1 : 2;
            // A string's 2-byte count, its flag byte and at least one character must share a
            // record. Otherwise a CONTINUE starts, and because it starts between strings it has no
            // flag byte.
            if (room() < 3 + cs)
                newContinue();
            if (i % 8 == 0)
                buckets.push_back({uint32_t(o.buf.size()), uint16_t(o.buf.size() - recAt)});
            o.put16(uint16_t(s.size()));
            o.put8(comp ? 0 : 1);
            size_t k = 0;
            while (k < s.size()) {
                size_t fit = room() / cs;
                // A string broken across records resumes in a CONTINUE that starts with the flag
                // byte again. For example, a 2-byte-per-character string with 5 bytes of room
                // writes 2 characters, and the next round finds 1 byte of room, so fit = 0 and a
                // new record begins.
                if (fit == 0) {
                    newContinue();
                    o.put8(comp ? 0 : 1);
                    continue;
                }
                const size_t n = std::min(fit, s.size() - k);
                for (size_t j = 0; j < n; ++j) {
                    if (comp)
                        o.put8(uint8_t(s[k + j]));
                    else
                        o.put16(uint16_t(s[k + j]));
                }
                k += n;
            }
        }
        o.end(recAt);
        size_t at = o.begin(rec::ExtSst);
        o.put16(8);
        for (const Bucket &b : buckets) {
            // EXTSST is kept to one record, so buckets that do not fit are dropped.
            if (o.buf.size() - at - 4 + 8 > kMaxRecord)
                break;
            o.put32(b.pos);
            o.put16(b.off);
            o.put16(0);
        }
        o.end(at);
    }
    o.simple(rec::Eof, {});
    // From here on, mayFlush may send bytes after this point to the file. The globals, including
    // the sheet positions still to be filled in, stay in the buffer.
    o.keep = o.buf.size();

    // --- sheets ---
    const uint16_t defaultXf = 15;
    // Looks without an XF, such as those past the 4000th, fall back to XF 15.
    auto xfOf = [&](uint32_t look) { return uint16_t(look < xfs.size() ? 15 + look : defaultXf); };
    for (size_t s = 0; s < book.sheets.size(); ++s) {
        const BookSheet &bs = book.sheets[s];
        // The stream position of the sheet's BOF goes into its BOUNDSHEET slot. Because o.pos()
        // includes bytes already flushed, this stays right after pieces have gone to the file.
        const uint32_t pos = uint32_t(o.pos());
        for (int k = 0; k < 4; ++k)
            o.buf[sheetPosAt[s] + size_t(k)] = uint8_t(pos >> (8 * k));
        putBof(o, 0x0010);
        o.simple(rec::DefColWidth, {uint16_t(std::clamp(std::lround(bs.defaultWidth), 0L, 255L))});
        // The height is in twentieths of a point, clamped to 1–8191. For example, 15 pt gives 300.
        o.simple(rec::DefaultRowHeight, {0, uint16_t(std::clamp(std::lround(bs.defaultHeight * 20), 1L, 8191L))});
        {
            const int lr = bs.lastRow(), lc = bs.lastCol();
            size_t at = o.begin(rec::Dimensions);
            o.put32(0);
            // Rows and columns are stored as one past the last, so a sheet ending at row 9, column
            // 3 writes 10 and 4.
            o.put32(uint32_t(lr + 1));
            o.put16(0);
            o.put16(uint16_t(lc + 1));
            o.put16(0);
            o.end(at);
        }
        // Columns: runs of equal width and visibility.
        {
            // Per column, this keeps a width and a hidden flag, and -1 stands for a hidden column
            // with no width of its own.
            std::map<int, std::pair<double, bool>> cols;
            for (const auto &[c, w] : bs.widths)
                cols[c].first = w;
            for (int c : bs.hiddenCols) {
                auto it = cols.find(c);
                if (it == cols.end())
                    cols[c] = {-1.0, true};
                else
                    it->second.second = true;
            }
            for (const auto &[c, v] : cols) {
                const double w = v.first >= 0 ? v.first : bs.defaultWidth;
                size_t at = o.begin(rec::ColInfo);
                o.put16(uint16_t(c));
                o.put16(uint16_t(c));
                // The width is stored in 1/256 of a character with kColumnPadding added, clamped
                // to 16 bits. A hidden column without a width takes the sheet's default width.
                o.put16(uint16_t(std::clamp(std::lround((w + kColumnPadding) * 256), 0L, 65535L)));
                o.put16(defaultXf);
                // Bit 0 marks a hidden column and bit 1 is set only when a width was given. Each
                // listed column gets its own record with first = last = c.
                o.put16(uint16_t((v.second ? 1 : 0) | (v.first >= 0 ? 2 : 0)));
                o.put16(0);
                o.end(at);
            }
        }
        // Rows in blocks of 32: the ROW records of the block, then its cells.
        // Every row with a cell, a height or hidden, in order (the cells are
        // in row order already).
        std::vector<RowInfo> rows = std::move(sheetRows[s]);
        if (!bs.heights.empty() || !bs.hiddenRows.empty()) {
            std::vector<RowInfo> extra;
            for (const auto &entry : bs.heights)
                extra.push_back({entry.first, -1, -1, 1});
            for (int r : bs.hiddenRows)
                extra.push_back({r, -1, -1, 2});
            rows.insert(rows.end(), extra.begin(), extra.end());
            // The stable sort keeps a row's cell entry ahead of its height and hidden entries, so
            // merging keeps that entry's column span and ORs in their flags.
            std::stable_sort(rows.begin(), rows.end(), [](const RowInfo &a, const RowInfo &b) { return a.row < b.row; });
            std::vector<RowInfo> merged;
            for (const RowInfo &ri : rows) {
                if (!merged.empty() && merged.back().row == ri.row) {
                    merged.back().flags |= ri.flags;
                    if (ri.first >= 0) {
                        merged.back().first = merged.back().first < 0 ? ri.first : merged.back().first;
                        merged.back().last = std::max(merged.back().last, ri.last);
                    }
                } else {
                    merged.push_back(ri);
                }
            }
            rows = std::move(merged);
        }
        size_t si = 0;
        auto rowIt = rows.begin();
        while (rowIt != rows.end()) {
            // Rows are grouped by row / 32. For example, rows 5, 31, 32 and 70 form the blocks {5,
            // 31}, {32} and {70}.
            const int block = rowIt->row / 32;
            auto blockEnd = rowIt;
            while (blockEnd != rows.end() && blockEnd->row / 32 == block)
                ++blockEnd;
            for (auto it = rowIt; it != blockEnd; ++it) {
                const int r = it->row;
                const bool hasCells = it->first >= 0;
                const auto hi = (it->flags & 1) ? bs.heights.find(r) : bs.heights.end();
                // Only rows flagged with a height look it up; the others take the sheet's default
                // height.
                const double h = hi != bs.heights.end() ? hi->second : bs.defaultHeight;
                size_t at = o.begin(rec::Row);
                o.put16(uint16_t(r));
                o.put16(uint16_t(hasCells ? it->first : 0));
                // The last column is stored one past the end. Rows with no cells store 0 and 0.
                o.put16(uint16_t(hasCells ? it->last + 1 : 0));
                o.put16(uint16_t(std::clamp(std::lround(h * 20), 0L, 8191L)));
                o.put16(0);
                o.put16(0);
                // 0x20 marks a hidden row and 0x40 a custom height; the other bits are fixed for
                // every row.
                o.put32(0x000F0100u | ((it->flags & 2) ? 0x20 : 0) | ((it->flags & 1) ? 0x40 : 0));
                o.end(at);
            }
            // Reads the cells from the block's first row to its last. Rows with only a height or
            // hidden flag yield no cells, and the order matches the first pass so that `si` stays
            // in step with cellSst.
            cells.forEach(s, rowIt->row, std::prev(blockEnd)->row, [&](const CellView &c) {
                const uint16_t xf = xfOf(c.look);
                std::vector<uint8_t> rgce;
                // A formula is written as tokens only when it has a cached value and encodes
                // within 1800 bytes. Otherwise the cell falls through and is written as its plain
                // value.
                const bool tokens = !c.formula.empty() && c.kind != ValueKind::Empty &&
                                    encodeXlsFormula(c.formula, int(s), sheetNames, rgce, &xlsNames, &calls) &&
                                    rgce.size() <= 1800;
                if (tokens) {
                    size_t at = o.begin(rec::Formula);
                    o.put16(uint16_t(c.row));
                    o.put16(uint16_t(c.col));
                    o.put16(xf);
                    switch (c.kind) {
                    case ValueKind::Number: o.putDouble(c.number); break;
                    case ValueKind::Text:
                        // For a text result, the first byte is 0 when a STRING record follows and
                        // 3 when the text is empty. The last two bytes of the 8-byte value are
                        // 0xFFFF, which sets these results apart from a number.
                        o.put8(c.text.empty() ? 3 : 0);
                        o.putBytes("\0\0\0\0\0", 5);
                        o.put16(0xFFFF);
                        break;
                    case ValueKind::Bool:
                        o.put8(1);
                        o.put8(0);
                        o.put8(c.number != 0 ? 1 : 0);
                        o.putBytes("\0\0\0", 3);
                        o.put16(0xFFFF);
                        break;
                    // Cells of every other kind reaching here are errors, because Empty cells
                    // never get tokens. Their cached value has type 2 and the error code.
                    default:
                        o.put8(2);
                        o.put8(0);
                        o.put8(uint8_t(errorCode(c.text)));
                        o.putBytes("\0\0\0", 3);
                        o.put16(0xFFFF);
                        break;
                    }
                    o.put16(0x0002);   // calculate on load
                    o.put32(0);
                    o.put16(uint16_t(rgce.size()));
                    o.putBytes(rgce.data(), rgce.size());
                    o.end(at);
                    if (c.kind == ValueKind::Text) {
                        // A text formula consumes its cellSst entry even though it stores the text
                        // in a STRING record rather than the SST. Without this, the following
                        // LABELSST cells would take the wrong indexes.
                        ++si;
                        if (!c.text.empty()) {
                            size_t at2 = o.begin(rec::String);
                            std::u16string t = cellText(c.text);
                            // At 4000 units the 2-byte form needs 3 + 8000 bytes, which keeps the
                            // STRING record within a single record.
                            if (t.size() > 4000)   // keeps the record within its limit
                                t.resize(4000);
                            putString(o, t, false);
                            o.end(at2);
                        }
                    }
                    return;
                }
                switch (c.kind) {
                case ValueKind::Number: {
                    uint8_t d[8];
                    std::memcpy(d, &c.number, 8);   // little-endian IEEE, as the record holds it
                    o.cell(rec::Number, c.row, c.col, xf, d, 8);
                    break;
                }
                case ValueKind::Text: {
                    // Takes the next index recorded for this sheet in the first pass, or 0 if none
                    // is left.
                    const uint32_t k = si < cellSst[s].size() ? cellSst[s][si++] : 0;
                    const uint8_t d[4] = {uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16), uint8_t(k >> 24)};
                    o.cell(rec::LabelSst, c.row, c.col, xf, d, 4);
                    break;
                }
                case ValueKind::Bool:
                case ValueKind::Error: {
                    size_t at = o.begin(rec::BoolErr);
                    o.put16(uint16_t(c.row));
                    o.put16(uint16_t(c.col));
                    o.put16(xf);
                    if (c.kind == ValueKind::Bool) {
                        // The second byte tells the two kinds apart: 0 for a boolean (1 or 0), 1
                        // for an error code.
                        o.put8(c.number != 0 ? 1 : 0);
                        o.put8(0);
                    } else {
                        o.put8(uint8_t(errorCode(c.text)));
                        o.put8(1);
                    }
                    o.end(at);
                    break;
                }
                case ValueKind::Empty: {
                    size_t at = o.begin(rec::Blank);
                    o.put16(uint16_t(c.row));
                    o.put16(uint16_t(c.col));
                    o.put16(xf);
                    o.end(at);
                    break;
                }
                }
            });
            rowIt = blockEnd;
            // Flushing happens only here, between blocks, where no record is open and every offset
            // still needed lies below `keep`.
            o.mayFlush();
        }
        {
            size_t at = o.begin(rec::Window2);
            const bool frozen = bs.frozenCols > 0 || bs.frozenRows > 0;
            const bool active = int(s) == book.activeSheet;
            // 0x0600 is added only for the active sheet, and the frozen bits only when a pane
            // follows.
            o.put16(uint16_t(0x00B6 | (frozen ? 0x0108 : 0) | (active ? 0x0600 : 0)));
            o.put16(0);
            o.put16(0);
            o.put16(64);
            o.put16(0);
            o.put16(0);
            o.put16(0);
            o.put16(0);
            o.put16(0);
            o.end(at);
            if (frozen) {
                size_t p = o.begin(rec::Pane);
                // The split is at frozenCols and frozenRows, with the first visible row and column
                // after it. The active pane is 0 for both splits, 2 for rows only and 1 for
                // columns only.
                o.put16(uint16_t(bs.frozenCols));
                o.put16(uint16_t(bs.frozenRows));
                o.put16(uint16_t(bs.frozenRows));
                o.put16(uint16_t(bs.frozenCols));
                o.put8(bs.frozenCols > 0 && bs.frozenRows > 0 ? 0 : (bs.frozenRows > 0 ? 2 : 1));
                o.put8(0);
                o.end(p);
            }
        }
        // At most 1026 ranges go into one record, 2 + 1026 × 8 = 8210 bytes. For example, 2100
        // merges give records of 1026, 1026 and 48.
        for (size_t m = 0; m < bs.merges.size(); m += 1026) {
            const size_t n = std::min<size_t>(1026, bs.merges.size() - m);
            size_t at = o.begin(rec::MergeCells);
            o.put16(uint16_t(n));
            for (size_t k = m; k < m + n; ++k) {
                const Rect &r = bs.merges[k];
                o.put16(uint16_t(r.row1));
                o.put16(uint16_t(r.row2));
                o.put16(uint16_t(r.col1));
                o.put16(uint16_t(r.col2));
            }
            o.end(at);
        }
        o.simple(rec::Eof, {});
    }
    return true;
}

} // namespace

bool writeXls(const Book &book, const CellSource &cells, std::vector<uint8_t> &result, std::string &error)
{
    // The result is cleared first, so a failure leaves it empty.
    result.clear();
    Out o;
    if (!produce(book, cells, o, error))
        return false;
    std::vector<cfb::Stream> streams;
    // With no file attached nothing was flushed, so the buffer holds the whole stream and is moved
    // into the container.
    streams.push_back(cfb::Stream{"Workbook", std::move(o.buf)});
    result = cfb::write(std::move(streams));
    return true;
}

bool writeXlsFile(const Book &book, const CellSource &cells, const std::string &path, std::string &error)
{
    // If produce fails, the function returns before commit(), so nothing is committed.
    AtomicFile file(path);
    if (!file.open()) {
        error = file.error();
        return false;
    }
    Out o;
    o.file = &file;
    if (!produce(book, cells, o, error))
        return false;
    // Sends every byte after the globals to the file, leaving only the globals, whose sheet
    // positions are now all set, in the buffer.
    o.mayFlush(true);
    // The frame around the stream, the zeros up to its last sector's end
    // included, and the globals with their sheet positions.
    const size_t size = o.pos();
    const cfb::Frame frame = cfb::frame({{"Workbook", size}});
    const uint64_t end = frame.offsets[0] + size;
    // Pads with zeros from the stream's end up to the container's tail, so the last sector is
    // filled out, then appends the tail itself.
    std::vector<uint8_t> tail(size_t(frame.tailOffset - end), 0);
    tail.insert(tail.end(), frame.tail.begin(), frame.tail.end());
    // The tail, the header and the globals are written after the sheet pieces. Any earlier failed
    // piece write is caught here, because the file keeps the failure and these calls fail too.
    if (!file.writeAt(end, tail) || !file.writeAt(0, frame.header) ||
        !file.writeAt(frame.offsets[0], o.buf) || !file.commit()) {
        error = file.error();
        return false;
    }
    return true;
}

} // namespace grid::office
