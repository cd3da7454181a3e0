// BIFF8 reader. Every record is checked against its length before a field is
// read; cells, strings, fonts and formats are capped, and a record that does
// not make sense is skipped or fails the whole import (never half a workbook).

#include "grid/io/office/cfb.h"
#include "grid/io/office/codepage.h"
#include "grid/io/office/xls.h"
#include "grid/io/office/xls_biff.h"
#include "grid/io/office/xls_formula.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace grid::office {

namespace {

// One record as a view into the workbook stream: data points into that buffer, so a Record stays
// valid only while the file or the copied stream it came from lives.
struct Record {
    uint16_t type = 0;
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t pos = 0;   // offset of the header in the stream
};

// A forward cursor over records that each start with a 4-byte little-endian header (type, then
// payload length); it never reads past the end of the span.
class Records {
public:
    explicit Records(std::span<const uint8_t> s, size_t at = 0) : s_(s), pos_(at) {}
    // Example: at offset 0 with header bytes 09 08 10 00 the type is 0x0809 and the size 16, so 20
    // bytes must be present and the cursor moves to 20. When the body is cut short, type and size
    // in r are already overwritten but the cursor stays put, so every later call fails the same
    // way.
    bool next(Record &r)
    {
        if (pos_ + 4 > s_.size())
            return false;
        r.type = uint16_t(s_[pos_] | (s_[pos_ + 1] << 8));
        r.size = size_t(s_[pos_ + 2] | (s_[pos_ + 3] << 8));
        if (pos_ + 4 + r.size > s_.size())
            return false;
        r.data = s_.data() + pos_ + 4;
        r.pos = pos_;
        pos_ += 4 + r.size;
        return true;
    }
    // The type of the next record without consuming it, 0 at the end.
    uint16_t peek() const
    {
        // Lets the reader pull in the records that trail another (CONTINUE, SHRFMLA, ARRAY, TABLE,
        // STRING) without losing a record of another type.
        return pos_ + 4 <= s_.size() ? uint16_t(s_[pos_] | (s_[pos_ + 1] << 8)) : 0;
    }

private:
    std::span<const uint8_t> s_;
    size_t pos_;
};

// Little-endian readers with no bounds checks of their own; every caller checks the record length
// first.
uint16_t u16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
double f64(const uint8_t *p)
{
    // The 8 bytes are assembled as an integer and copied into the double, which gives the same
    // IEEE value on any host byte order.
    uint64_t u = uint64_t(u32(p)) | (uint64_t(u32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

// RK value: bit 1 set means a 30-bit signed integer, bit 0 set means divide by 100. Example: 0x193
// (403) has both bits, 403 >> 2 = 100, /100 gives 1. Example: 0x3FF00000 has neither, becomes the
// high half 0x3FF0000000000000 of a double, i.e. 1.0.
double rkValue(uint32_t rk)
{
    double d;
    if (rk & 2) {
        d = double(int32_t(rk) >> 2);
    } else {
        // The two flag bits are cleared and the 30 remaining bits become the top of the double;
        // the low 32 bits of the mantissa are zero.
        uint64_t u = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&d, &u, 8);
    }
    return (rk & 1) ? d / 100 : d;
}

// Reads across a record and its CONTINUE records. Character runs that cross
// into a CONTINUE record restart with an option byte there.
class Continued {
public:
    // Segments must be added in record order and must outlive the reader, which keeps only
    // pointers.
    void add(const uint8_t *p, size_t n) { segs_.push_back({p, n}); }
    bool u8(uint8_t &v)
    {
        // Fixed-width fields read this way cross a segment boundary without any option byte; only
        // character runs inside string() restart with one.
        if (!ensure())
            return false;
        v = segs_[seg_].p[off_++];
        return true;
    }
    bool u16v(uint16_t &v)
    {
        uint8_t a, b;
        if (!u8(a) || !u8(b))
            return false;
        v = uint16_t(a | (b << 8));
        return true;
    }
    bool u32v(uint32_t &v)
    {
        uint16_t a, b;
        if (!u16v(a) || !u16v(b))
            return false;
        v = uint32_t(a) | (uint32_t(b) << 16);
        return true;
    }
    bool skip(size_t n)
    {
        while (n > 0) {
            if (!ensure())
                return false;
            const size_t take = std::min(n, segs_[seg_].n - off_);
            off_ += take;
            n -= take;
        }
        return true;
    }
    // An XLUnicodeString (16-bit count) with its optional rich-text runs and
    // phonetic block.
    bool string(std::u16string &out)
    {
        // Flag bits: 0x01 selects 16-bit characters, 0x08 a 16-bit run count, 0x04 a 32-bit size
        // of the phonetic block; the counts are read before the characters and skipped after them.
        uint16_t cch;
        uint8_t flags;
        if (!u16v(cch) || !u8(flags))
            return false;
        uint16_t runs = 0;
        uint32_t ext = 0;
        if ((flags & 0x08) && !u16v(runs))
            return false;
        if ((flags & 0x04) && !u32v(ext))
            return false;
        bool high = flags & 0x01;
        out.clear();
        // The reservation is bounded by the 16-bit count, at most 65535 characters.
        out.reserve(cch);
        while (out.size() < cch) {
            // The current segment is used up while characters remain: the next segment's first
            // byte is a fresh option byte whose bit 0 can switch width mid-string, e.g. 8-bit
            // characters in the SST record, 16-bit ones after a CONTINUE.
            if (off_ >= segs_[seg_].n) {
                // Characters continue in the next record behind an option byte.
                if (seg_ + 1 >= segs_.size())
                    return false;
                ++seg_;
                off_ = 0;
                uint8_t f;
                if (!u8(f))
                    return false;
                high = f & 0x01;
                continue;
            }
            if (high) {
                uint16_t c;
                if (!u16v(c))
                    return false;
                out += char16_t(c);
            } else {
                out += char16_t(segs_[seg_].p[off_++]);
            }
        }
        // Formatting runs take 4 bytes each and are dropped along with the phonetic block; both
        // may themselves run on into later segments.
        return skip(size_t(runs) * 4) && skip(ext);
    }

private:
    struct Seg {
        const uint8_t *p;
        size_t n;
    };
    // Moves past consumed or empty segments; false only when no data is left at all.
    bool ensure()
    {
        while (seg_ < segs_.size() && off_ >= segs_[seg_].n) {
            ++seg_;
            off_ = 0;
        }
        return seg_ < segs_.size();
    }
    std::vector<Seg> segs_;
    size_t seg_ = 0, off_ = 0;
};

// A string inside one record: 8-bit or 16-bit count, option byte, characters.
bool recordString(const uint8_t *p, size_t n, bool shortCount, std::u16string &out, size_t *used = nullptr)
{
    size_t at = 0;
    size_t cch;
    if (shortCount) {
        if (n < 1)
            return false;
        cch = p[0];
        at = 1;
    } else {
        if (n < 2)
            return false;
        cch = u16(p);
        at = 2;
    }
    if (at >= n) {   // an empty name may omit the option byte
        out.clear();
        if (used)
            *used = at;
        // An absent option byte is accepted only with a zero count; a nonzero count with no option
        // byte fails.
        return cch == 0;
    }
    const uint8_t flags = p[at++];
    size_t runs = 0, ext = 0;
    if (flags & 0x08) {
        if (at + 2 > n)
            return false;
        runs = u16(p + at);
        at += 2;
    }
    if (flags & 0x04) {
        if (at + 4 > n)
            return false;
        ext = u32(p + at);
        at += 4;
    }
    // cs is the character size. Example: 5 characters, 16-bit, after a 2-byte count and the option
    // byte (at = 3) need 3 + 10 = 13 bytes.
    const size_t cs = (flags & 1) ? 2 : 1;
    if (at + cch * cs > n)
        return false;
    out.resize(cch);
    for (size_t i = 0; i < cch; ++i)
        out[i] = cs == 2 ? char16_t(u16(p + at + 2 * i)) : char16_t(p[at + i]);
    at += cch * cs + runs * 4 + ext;
    if (used)
        *used = at;
    return true;
}

// A BIFF5 string inside one record: an 8-bit or 16-bit count, then that many
// bytes in the workbook's code page.
bool byteString(const uint8_t *p, size_t n, bool shortCount, const CodePageDecoder &cp, std::string &out,
                size_t *used = nullptr)
{
    // Unlike recordString there is no option byte: the count is followed directly by cch bytes
    // decoded through the given code page.
    const size_t at = shortCount ? 1 : 2;
    if (n < at)
        return false;
    const size_t cch = shortCount ? p[0] : u16(p);
    if (at + cch > n)
        return false;
    out = cp.decode(std::string_view(reinterpret_cast<const char *>(p + at), cch));
    if (used)
        *used = at + cch;
    return true;
}

// The color is kept as a palette index and resolved by colorOf when a look is built; the default
// index lies above 63, which colorOf turns into its automatic argument.
struct FontRec {
    FontSpec spec;
    uint16_t color = 0x7FFF;
};

// Fields in BIFF8 layout whatever the file's version: border1 holds four 4-bit line styles (left,
// right, top, bottom in bits 0-15) and the left and right color indexes at bits 16 and 23; border2
// holds the top and bottom colors at bits 0 and 7 and the fill pattern at bit 26; fill's low 7
// bits are the foreground color index.
struct XfRec {
    uint16_t font = 0, format = 0;
    uint8_t align = 0;
    uint32_t border1 = 0, border2 = 0;
    uint16_t fill = 0;
};

struct SheetRef {
    // Offset of the sheet's BOF record within the workbook stream, as given in BOUNDSHEET.
    uint32_t pos;
    std::string name;
};

} // namespace

bool readXls(std::span<const uint8_t> file, Book &book, std::string &error, SheetSink *sink)
{
    // The book is cleared first, so every import, including one that fails, starts from an empty
    // book; the globals are read in one pass over the stream, then each worksheet's substream is
    // read from the offset its BOUNDSHEET record gave.
    book = Book{};
    // The workbook stream of a compound file ("Workbook" in BIFF8, "Book" in
    // BIFF5 and BIFF7), or a bare record stream that some programs write.
    std::vector<uint8_t> stream;
    std::span<const uint8_t> ws;
    if (cfb::hasSignature(file)) {
        cfb::Reader container;
        if (!container.open(file, error))
            return false;
        // The stream is read in place when its sectors follow each other.
        std::string ignored;
        // The view error is ignored because either stream name is enough; the failure message is
        // set here instead.
        if (!container.view("Workbook", ws, stream, ignored) && !container.view("Book", ws, stream, ignored)) {
            error = "в файле нет книги (потока Workbook или Book)";
            return false;
        }
    } else {
        ws = file;
    }
    Records recs(ws);
    Record r;
    // The first record must be a BOF with version 0x0600 or 0x0500 and substream type 0x0005, the
    // workbook globals; anything else fails before any record is interpreted.
    if (!recs.next(r) || r.type != rec::Bof || r.size < 4 || (u16(r.data) != 0x0600 && u16(r.data) != 0x0500) ||
        u16(r.data + 2) != 0x0005) {
        error = "поток книги не начинается записью BIFF5 или BIFF8";
        return false;
    }
    // BIFF5 and BIFF7 (Excel 5.0 and 95): 8-bit texts in the code page of
    // the CODEPAGE record, no shared strings, older cell formats, names and
    // formula tokens.
    const bool biff5 = u16(r.data) == 0x0500;
    // Kept so that each sheet's BOF can be required to carry the same version.
    const uint16_t bofVersion = u16(r.data);
    // Replaced when a BIFF5 CODEPAGE record arrives; the lambdas below capture cp by reference, so
    // they always decode with the current decoder.
    std::unique_ptr<CodePageDecoder> cp = std::make_unique<CodePageDecoder>(1252);
    // A string of a record: XLUnicodeString in BIFF8, bytes in BIFF5.
    auto text = [&](const uint8_t *p, size_t n, bool shortCount, std::string &out, size_t *used = nullptr) {
        if (biff5)
            return byteString(p, n, shortCount, *cp, out, used);
        std::u16string u;
        if (!recordString(p, n, shortCount, u, used))
            return false;
        out = toUtf8(u);
        return true;
    };

    // Indexed in FONT record order; lookOf maps an XF's font index onto this list.
    std::vector<FontRec> fonts;
    // Keyed by format index; a later FORMAT record with the same index replaces the earlier one.
    std::map<uint16_t, std::string> formats;
    std::vector<XfRec> xfs;
    // The 56 colors for indexes 8 to 63: the default table first, then whatever a PALETTE record
    // overrides.
    uint32_t palette[56];
    std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), palette);
    std::vector<SheetRef> sheets;
    std::vector<std::string> sst;   // UTF-8
    // One first-sheet index per EXTERNSHEET entry, read as signed 16-bit so negative markers stay
    // negative; externSupBook is the parallel list of SUPBOOK indexes.
    std::vector<int> externSheets;
    // NAME records in order: their names ("" for built-in and other names
    // the workbook cannot hold) and formula tokens; the names of functions
    // that formulas call by name ("_xlfn.SUMIFS") are no defined names.
    struct NameRec {
        std::string name;
        std::vector<uint8_t> rgce;
        bool function = false;
    };
    std::vector<NameRec> nameRecs;
    // SUPBOOK records: the add-in functions' one carries the names formulas
    // call them by (EXTERNNAME records after it). Per EXTERNSHEET entry its
    // SUPBOOK.
    struct SupBookRec {
        bool addIn = false;
        std::vector<std::string> names;
    };
    std::vector<SupBookRec> supBooks;
    std::vector<uint16_t> externSupBook;
    bool date1904 = false;
    int activeSheet = 0;
    // Set by the globals EOF; reaching the end of the stream without it fails the import.
    bool ended = false;
    while (recs.next(r)) {
        const uint8_t *d = r.data;
        const size_t n = r.size;
        switch (r.type) {
        // A FILEPASS record means the workbook is encrypted; nothing is imported.
        case rec::FilePass: error = kXlsEncrypted; return false;
        case rec::CodePage:
            // Only BIFF5 texts use the code page, and the decoder is rebuilt only when the page
            // actually changes.
            if (n >= 2 && biff5 && u16(d) != cp->codePage())
                cp = std::make_unique<CodePageDecoder>(u16(d));
            break;
        case rec::DateMode:
            if (n >= 2)
                date1904 = u16(d) != 0;
            break;
        case rec::Window1:
            // The selected tab is the 16-bit field at offset 10; it is clamped to the sheets
            // actually read at the end.
            if (n >= 12)
                activeSheet = u16(d + 10);
            break;
        case rec::Font: {
            // FONT records shorter than 15 bytes are skipped, and at most 4096 fonts are kept.
            if (n < 15 || fonts.size() >= 4096)
                break;
            FontRec f;
            // Height is in twentieths of a point: 200 gives 10 pt.
            f.spec.size = u16(d) / 20.0;
            f.spec.italic = u16(d + 2) & 0x02;
            f.spec.strikeOut = u16(d + 2) & 0x08;
            f.color = u16(d + 4);
            // Weight 700 counts as bold, 400 does not; the cut is at 600.
            f.spec.bold = u16(d + 6) >= 600;
            f.spec.underline = d[10] != 0;
            std::string name;
            // A font whose name cannot be read keeps the default name but is still added, so the
            // indexes of later fonts stay in place.
            if (text(d + 14, n - 14, true, name))
                f.spec.name = std::move(name);
            fonts.push_back(f);
            break;
        }
        case rec::Format: {
            std::string code;
            // BIFF5 format codes have an 8-bit count, BIFF8 ones a 16-bit count, hence shortCount
            // = biff5.
            if (n >= 2 && formats.size() < 4096 && text(d + 2, n - 2, biff5, code))
                formats[u16(d)] = std::move(code);
            break;
        }
        case rec::Xf:
            if (biff5 && n >= 16 && xfs.size() < 65536) {
                // BIFF5 keeps the same facts in 16 bytes, in another order;
                // they are moved to where the BIFF8 record has them.
                XfRec x;
                x.font = u16(d);
                x.format = u16(d + 2);
                x.align = d[6];
                // BIFF5 bit positions: in lines, top style bits 0-2, left 3-5, right 6-8, top
                // color 9-15, left color 16-22, right color 23-29; in area, fill color bits 0-6,
                // pattern 16-21, bottom style 22-24, bottom color 25-31.
                const uint32_t area = u32(d + 8), lines = u32(d + 12);
                const uint32_t left = (lines >> 3) & 7, right = (lines >> 6) & 7, top = lines & 7,
                               bottom = (area >> 22) & 7;
                const uint32_t leftColor = (lines >> 16) & 0x7F, rightColor = (lines >> 23) & 0x7F,
                               topColor = (lines >> 9) & 0x7F, bottomColor = (area >> 25) & 0x7F;
                x.border1 = left | (right << 4) | (top << 8) | (bottom << 12) | (leftColor << 16) | (rightColor << 23);
                x.border2 = topColor | (bottomColor << 7) | (((area >> 16) & 0x3F) << 26);
                x.fill = uint16_t(area & 0x7F);
                xfs.push_back(x);
            } else if (!biff5 && n >= 20 && xfs.size() < 65536) {
                XfRec x;
                x.font = u16(d);
                x.format = u16(d + 2);
                x.align = d[6];
                x.border1 = u32(d + 10);
                x.border2 = u32(d + 14);
                x.fill = u16(d + 18);
                xfs.push_back(x);
            }
            break;
        case rec::Palette:
            if (n >= 2) {
                // The count is limited by the declared number, the 56 slots and the 4-byte entries
                // actually present; the first byte of each entry goes to the lowest byte.
                const size_t count = std::min<size_t>({u16(d), 56, (n - 2) / 4});
                for (size_t i = 0; i < count; ++i) {
                    const uint8_t *c = d + 2 + 4 * i;
                    palette[i] = uint32_t(c[0]) | (uint32_t(c[1]) << 8) | (uint32_t(c[2]) << 16);
                }
            }
            break;
        case rec::BoundSheet: {
            // Short records are skipped and sheets beyond kMaxSheets ignored, but a record whose
            // name cannot be read fails the whole import.
            if (n < 8 || sheets.size() >= size_t(kMaxSheets))
                break;
            std::string name;
            if (!text(d + 6, n - 6, true, name)) {
                error = "повреждённая запись листа";
                return false;
            }
            if (d[5] == 0)   // worksheets only; charts and macro sheets are skipped
                sheets.push_back({u32(d), std::move(name)});
            break;
        }
        case rec::ExternSheet:
            // BIFF5 formulas name their sheets directly; its EXTERNSHEET
            // records (one per reference, with a sheet name) are not needed.
            if (n >= 2 && !biff5) {
                // Each entry takes 6 bytes: SUPBOOK index, first sheet, last sheet; the last sheet
                // is not kept. The count is limited by the bytes present.
                const size_t count = std::min<size_t>(u16(d), (n - 2) / 6);
                for (size_t i = 0; i < count; ++i) {
                    externSupBook.push_back(u16(d + 2 + 6 * i));
                    externSheets.push_back(int16_t(u16(d + 2 + 6 * i + 2)));
                }
            }
            break;
        case rec::Sst: {
            // The SST record and all CONTINUE records right after it are read as one stream.
            Continued c;
            c.add(d, n);
            Record cont;
            while (recs.peek() == rec::Continue && recs.next(cont))
                c.add(cont.data, cont.size);
            uint32_t total, unique;
            // Each string needs at least 3 bytes (count and option byte), so a count above a third
            // of the stream cannot be real; this also bounds the reservation below.
            if (!c.u32v(total) || !c.u32v(unique) || unique > ws.size() / 3) {
                error = "повреждённая таблица строк";
                return false;
            }
            sst.reserve(unique);
            for (uint32_t i = 0; i < unique; ++i) {
                std::u16string s;
                if (!c.string(s)) {
                    error = "повреждённая таблица строк";
                    return false;
                }
                sst.push_back(toUtf8(s));
            }
            break;
        }
        case rec::Name: {
            if (n < 15 || nameRecs.size() >= 65536)
                break;
            const uint16_t flags = u16(d);
            // Count of name characters at offset 3, token length at 4, sheet index at 8; the name
            // begins at offset 14, in BIFF8 with its option byte there.
            const size_t cch = d[3], cce = u16(d + 4);
            const uint16_t itab = u16(d + 8);
            NameRec nr;
            // hidden, function, command, built-in, or of one sheet only
            const bool usable = !(flags & 0x2F) && itab == 0 && cch > 0;
            if (biff5) {   // the name's bytes follow at once, without an option byte
                if (14 + cch + cce <= n && usable) {
                    nr.name = cp->decode(std::string_view(reinterpret_cast<const char *>(d + 14), cch));
                    nr.rgce.assign(d + 14 + cch, d + 14 + cch + cce);
                }
            } else if (const size_t cs = (d[14] & 1) ? 2 : 1; 15 + cch * cs + cce <= n) {
                std::u16string name(cch, u'\0');
                for (size_t i = 0; i < cch; ++i)
                    name[i] = cs == 2 ? char16_t(u16(d + 15 + 2 * i)) : char16_t(d[15 + i]);
                if (usable) {
                    nr.name = toUtf8(name);
                    nr.rgce.assign(d + 15 + cch * cs, d + 15 + cch * cs + cce);
                } else if ((flags & 0x02) && cch > 0) {
                    nr.name = toUtf8(name);
                    nr.function = true;
                }
            }
            // Every NAME record gets an entry, even an empty one, because formula tokens refer to
            // names by their position in this list.
            nameRecs.push_back(std::move(nr));
            break;
        }
        case rec::SupBook:
            if (supBooks.size() < 4096)
                supBooks.push_back({n >= 4 && u16(d) == 1 && u16(d + 2) == 0x3A01, {}});
            break;
        case rec::ExternName:
            // EXTERNNAME records count only under an add-in SUPBOOK; an unreadable name is stored
            // as "" to keep later positions right.
            if (n >= 8 && !supBooks.empty() && supBooks.back().addIn && supBooks.back().names.size() < 65536) {
                std::u16string name;
                supBooks.back().names.push_back(recordString(d + 6, n - 6, true, name) ? toUtf8(name) : "");
            }
            break;
        case rec::Eof: ended = true; break;
        default: break;
        }
        if (ended)
            break;
    }
    if (!ended) {
        error = "книга оборвана";
        return false;
    }

    // Looks of the cell formats, resolved when first used.
    auto colorOf = [&](uint32_t icv, uint32_t automatic) -> uint32_t {
        if (icv >= 8 && icv < 64)
            return palette[icv - 8];
        if (icv < 8)
            return icv == 1 ? 0xFFFFFFu : 0u;
        return automatic;
    };
    // One cached look id per XF, -1 until first resolved.
    std::vector<int64_t> xfLook(xfs.size(), -1);
    // An XF index outside the table gives look 0. When kMaxLooks is reached 0 is returned without
    // caching, so later calls for that XF try again.
    auto lookOf = [&](uint16_t ixfe) -> uint32_t {
        if (ixfe >= xfs.size())
            return 0;
        if (xfLook[ixfe] >= 0)
            return uint32_t(xfLook[ixfe]);
        const XfRec &x = xfs[ixfe];
        Look l;
        // Font index 4 is never stored in the FONT list, so indexes above it are shifted down:
        // font 5 reads fonts[4], and font 4 itself keeps the default font.
        const size_t fi = x.font < 4 ? x.font : size_t(x.font) - 1;
        if (x.font != 4 && fi < fonts.size()) {
            l.font = fonts[fi].spec;
            l.font.color = colorOf(fonts[fi].color, 0);
            if (l.font.size <= 0)
                l.font.size = 10;
        }
        // A FORMAT record with this index wins; otherwise the built-in code for the index is used.
        if (auto f = formats.find(x.format); f != formats.end())
            lookFromFormatCode(f->second, l);
        else
            lookFromFormatCode(builtinFormatCode(x.format), l);
        // Horizontal alignment is bits 0-2: 1 maps to 0, 2 and 6 to 2, 3 to 1; other values leave
        // the default.
        switch (x.align & 7) {
        case 1: l.hAlign = 0; break;
        case 2: case 6: l.hAlign = 2; break;
        case 3: l.hAlign = 1; break;
        default: break;
        }
        l.wrap = x.align & 0x08;
        // Vertical alignment is bits 4-6: 0 maps to 0, 1 to 2, anything else to 1.
        switch ((x.align >> 4) & 7) {
        case 0: l.vAlign = 0; break;
        case 1: l.vAlign = 2; break;
        default: l.vAlign = 1; break;
        }
        // Left, right, top, bottom, in the order packed into XfRec; a side without a style gets
        // color 0.
        const uint32_t styles[4] = {x.border1 & 0xF, (x.border1 >> 4) & 0xF, (x.border1 >> 8) & 0xF,
                                    (x.border1 >> 12) & 0xF};
        const uint32_t colors[4] = {(x.border1 >> 16) & 0x7F, (x.border1 >> 23) & 0x7F, x.border2 & 0x7F,
                                    (x.border2 >> 7) & 0x7F};
        for (int k = 0; k < 4; ++k) {
            l.border[k].style = gridBorderStyle(int(styles[k]));
            l.border[k].color = l.border[k].style ? colorOf(colors[k], 0) : 0;
        }
        // A fill is set only with a nonzero pattern and a foreground index from the palette range;
        // other indexes leave no fill.
        const uint32_t pattern = (x.border2 >> 26) & 0x3F;
        if (pattern != 0) {
            const uint32_t fg = x.fill & 0x7F;
            if (fg >= 8 && fg < 64)
                l.fill = palette[fg - 8];
        }
        if (book.looks.size() >= kMaxLooks)
            return 0;
        const uint32_t id = book.addLook(l);
        xfLook[ixfe] = id;
        return id;
    };

    // Counts cells over all sheets, so kMaxCells caps the whole book.
    size_t totalCells = 0;
    std::vector<std::string> sheetNames;
    for (const SheetRef &sr : sheets)
        sheetNames.push_back(sr.name);
    // Parallel to nameRecs, empty entries included, so name tokens index the same positions.
    std::vector<std::string> names;
    for (const NameRec &nr : nameRecs)
        names.push_back(nr.name);
    std::vector<std::vector<std::string>> externNames;
    // One list per EXTERNSHEET entry; entries whose SUPBOOK is not the add-in one get an empty
    // list.
    for (uint16_t sb : externSupBook)
        externNames.push_back(sb < supBooks.size() && supBooks[sb].addIn ? supBooks[sb].names
                                                                         : std::vector<std::string>());
    // BIFF5 formula tokens carry byte strings, decoded through the current code page; BIFF8 passes
    // no decoder.
    Biff5Tokens biff5Tokens{[&](std::string_view bytes) { return cp->decode(bytes); }};
    const Biff5Tokens *tokens5 = biff5 ? &biff5Tokens : nullptr;
    // Defined names are decoded with row and column -1, having no anchor cell; a name whose tokens
    // fail to decode is dropped.
    for (const NameRec &nr : nameRecs) {
        std::string formula;
        if (!nr.name.empty() && !nr.function &&
            decodeXlsFormula(nr.rgce, externSheets, sheetNames, formula, &names, -1, -1, &externNames, tokens5))
            book.names.emplace_back(nr.name, std::move(formula));
    }
    for (const SheetRef &sr : sheets) {
        BookSheet bs;
        bs.name = sr.name;
        // A sheet whose offset lies beyond the stream fails the whole import.
        if (sr.pos >= ws.size()) {
            error = "лист \"" + sr.name + "\" вне потока книги";
            return false;
        }
        Records sr2(ws, sr.pos);
        if (!sr2.next(r) || r.type != rec::Bof || r.size < 4 || u16(r.data) != bofVersion) {
            error = "лист \"" + sr.name + "\" не начинается записью BOF";
            return false;
        }
        // Only a worksheet substream has its cells read; any other type is walked through to its
        // EOF.
        const bool worksheet = u16(r.data + 2) == 0x0010;
        // Embedded substreams bring their own BOF and EOF; depth counts them so only records at
        // depth 1 belong to the sheet, and the sheet ends when depth returns to 0.
        int depth = 1;
        bool frozen = false;
        std::map<int, double> colWidths;
        size_t mergeCount = 0, mergeBuckets = 0;
        std::vector<char> hiddenCol(kXlsMaxCols, 0);
        struct SharedRec {
            int lastRow = 0, lastCol = 0;
            std::vector<uint8_t> rgce;
        };
        // Shared formulas keyed by their first cell (row, column), filled as SHRFMLA records
        // follow a formula.
        std::map<std::pair<int, int>, SharedRec> shared;   // by first cell
        // Cells past kXlsMaxCols or kXlsMaxRows are dropped while the import goes on; only passing
        // kMaxCells fails it.
        auto addCell = [&](int row, int col, uint16_t xf, BookCell c) -> bool {
            if (col >= kXlsMaxCols || row >= kXlsMaxRows)
                return true;
            if (++totalCells > kMaxCells) {
                error = "слишком много ячеек";
                return false;
            }
            c.row = row;
            c.col = col;
            c.look = lookOf(xf);
            // Under the 1904 date system a date-typed number gets 1462 days added, giving the
            // serial the 1900 system uses.
            if (date1904 && c.kind == ValueKind::Number && book.looks[c.look].cellType == celltype::Date)
                c.number += 1462;
            // A band of whole rows goes on to the sink.
            if (sink && bs.cells.size() >= sink->bandCells() && row != bs.cells.back().row) {
                sink->cells(book, book.sheets.size(), bs.cells);
                bs.cells.clear();
            }
            bs.cells.push_back(std::move(c));
            return true;
        };
        while (depth > 0 && sr2.next(r)) {
            const uint8_t *d = r.data;
            const size_t n = r.size;
            if (r.type == rec::Bof) {
                ++depth;
                continue;
            }
            if (r.type == rec::Eof) {
                --depth;
                continue;
            }
            if (depth != 1 || !worksheet)
                continue;
            BookCell c;
            switch (r.type) {
            case rec::Number:
                if (n >= 14) {
                    c.kind = ValueKind::Number;
                    // Row, column and XF index take the first 6 bytes of every cell record;
                    // NUMBER's double follows at offset 6.
                    c.number = f64(d + 6);
                    if (!addCell(u16(d), u16(d + 2), u16(d + 4), std::move(c)))
                        return false;
                }
                break;
            case rec::Rk:
                if (n >= 10) {
                    c.kind = ValueKind::Number;
                    c.number = rkValue(u32(d + 6));
                    if (!addCell(u16(d), u16(d + 2), u16(d + 4), std::move(c)))
                        return false;
                }
                break;
            case rec::MulRk:
                if (n >= 6) {
                    const int row = u16(d);
                    int col = u16(d + 2);
                    // Each entry is an XF index and an RK value (6 bytes); the last 2 bytes hold
                    // the last column. Example: n = 18 gives entries at 4 and 10, two cells.
                    for (size_t at = 4; at + 6 <= n - 2; at += 6, ++col) {
                        BookCell m;
                        m.kind = ValueKind::Number;
                        m.number = rkValue(u32(d + at + 2));
                        if (!addCell(row, col, u16(d + at), std::move(m)))
                            return false;
                    }
                }
                break;
            case rec::LabelSst:
                if (n >= 10) {
                    const uint32_t i = u32(d + 6);
                    c.kind = ValueKind::Text;
                    // An index outside the string table still makes a text cell, with empty text.
                    if (i < sst.size())
                        c.text = sst[i];
                    if (!addCell(u16(d), u16(d + 2), u16(d + 4), std::move(c)))
                        return false;
                }
                break;
            case rec::Label:
            case rec::RString:   // a text with font runs: the runs are dropped
                if (n >= 8) {
                    std::string t;
                    // These texts use a 16-bit count; a record whose text cannot be read adds no
                    // cell.
                    if (text(d + 6, n - 6, false, t)) {
                        c.kind = ValueKind::Text;
                        c.text = t;
                        if (!addCell(u16(d), u16(d + 2), u16(d + 4), std::move(c)))
                            return false;
                    }
                }
                break;
            case rec::BoolErr:
                if (n >= 8) {
                    // Byte 7 says whether byte 6 is an error code or a boolean.
                    if (d[7]) {
                        c.kind = ValueKind::Error;
                        std::string_view t = errorText(d[6]);
                        c.text = t.empty() ? "#VALUE!" : std::string(t);
                    } else {
                        c.kind = ValueKind::Bool;
                        c.number = d[6] ? 1 : 0;
                    }
                    if (!addCell(u16(d), u16(d + 2), u16(d + 4), std::move(c)))
                        return false;
                }
                break;
            case rec::Blank:
                if (n >= 6 && !addCell(u16(d), u16(d + 2), u16(d + 4), std::move(c)))
                    return false;
                break;
            case rec::MulBlank:
                if (n >= 6) {
                    const int row = u16(d);
                    int col = u16(d + 2);
                    // Each entry is a 2-byte XF index; as in MULRK the last 2 bytes hold the last
                    // column.
                    for (size_t at = 4; at + 2 <= n - 2; at += 2, ++col)
                        if (!addCell(row, col, u16(d + at), BookCell{}))
                            return false;
                }
                break;
            case rec::Formula:
                if (n >= 22) {
                    const int row = u16(d), col = u16(d + 2);
                    // Records that belong to the formula: the shared formula
                    // whose first cell this is, array and table records, then
                    // the text result.
                    Record sr3;
                    // SHRFMLA, ARRAY and TABLE records after a formula are consumed here; only
                    // SHRFMLA is kept: first row at 0, last row at 2, first column at 4, last
                    // column at 5, token length at 8, tokens at 10. Storing it before decoding
                    // lets the first cell find its own tokens.
                    while ((sr2.peek() == rec::ShrFmla || sr2.peek() == rec::Array || sr2.peek() == rec::Table) &&
                           sr2.next(sr3)) {
                        if (sr3.type != rec::ShrFmla || sr3.size < 10 || shared.size() >= 65536)
                            continue;
                        const size_t cce2 = u16(sr3.data + 8);
                        if (10 + cce2 <= sr3.size) {
                            SharedRec &sh = shared[{u16(sr3.data), sr3.data[4]}];
                            sh.lastRow = u16(sr3.data + 2);
                            sh.lastCol = sr3.data[5];
                            sh.rgce.assign(sr3.data + 10, sr3.data + 10 + cce2);
                        }
                    }
                    const uint8_t *res = d + 6;
                    // The 8-byte cached result is a double unless its last two bytes are 0xFFFF;
                    // then byte 0 gives the kind: text, boolean, error or empty text.
                    if (u16(res + 6) != 0xFFFF) {
                        c.kind = ValueKind::Number;
                        c.number = f64(res);
                    } else if (res[0] == 0) {
                        c.kind = ValueKind::Text;
                        // A text result lives in the STRING record that follows; without one the
                        // cell stays empty text.
                        if (sr2.peek() == rec::String && sr2.next(sr3)) {
                            std::string t;
                            if (text(sr3.data, sr3.size, false, t))
                                c.text = t;
                        }
                    } else if (res[0] == 1) {
                        c.kind = ValueKind::Bool;
                        c.number = res[2] ? 1 : 0;
                    } else if (res[0] == 2) {
                        c.kind = ValueKind::Error;
                        std::string_view t = errorText(res[2]);
                        c.text = t.empty() ? "#VALUE!" : std::string(t);
                    } else {
                        c.kind = ValueKind::Text;   // empty string result
                    }
                    const size_t cce = u16(d + 20);
                    if (22 + cce <= n) {
                        std::span<const uint8_t> rgce(d + 22, cce);
                        // Five bytes starting with token 0x01 point to a shared formula's first
                        // cell (row at 23, column at 25); when no stored range covers this cell
                        // the tokens are emptied and only the cached value is kept.
                        if (cce == 5 && d[22] == 0x01) {
                            // A cell of a shared formula: its tokens, read
                            // relative to this cell. Array formulas and data
                            // tables keep their cached values.
                            auto it = shared.find({u16(d + 23), int(u16(d + 25))});
                            if (it != shared.end() && row <= it->second.lastRow && col <= it->second.lastCol)
                                rgce = it->second.rgce;
                            else
                                rgce = {};
                        }
                        std::string formula;
                        // Tokens are read relative to this cell; a formula that fails to decode
                        // leaves the cached value without formula text.
                        if (!rgce.empty() &&
                            decodeXlsFormula(rgce, externSheets, sheetNames, formula, &names, row, col, &externNames,
                                             tokens5))
                            c.formula = std::move(formula);
                    }
                    if (!addCell(row, col, u16(d + 4), std::move(c)))
                        return false;
                }
                break;
            case rec::Row:
                if (n >= 16) {
                    const int row = u16(d);
                    const uint32_t flags = u32(d + 12);
                    // Flag 0x40 marks a set height, in twentieths of a point (300 gives 15), and
                    // flag 0x20 a hidden row.
                    if (flags & 0x40)
                        bs.heights[row] = (u16(d + 6) & 0x7FFF) / 20.0;
                    if (flags & 0x20)
                        bs.hiddenRows.push_back(row);
                }
                break;
            case rec::ColInfo:
                if (n >= 10) {
                    // The last column is clamped to the grid; when the first lies beyond it, the
                    // loop does nothing.
                    const int c1 = u16(d), c2 = std::min<int>(u16(d + 2), kXlsMaxCols - 1);
                    // Width is in 1/256 of a character, less padding, never below 0, rounded to
                    // two decimals: 2560 gives 10 minus kColumnPadding.
                    const double w = std::max(0.0, u16(d + 4) / 256.0 - kColumnPadding);
                    const uint16_t flags = u16(d + 8);
                    for (int col = c1; col <= c2; ++col) {
                        if (flags & 1)
                            hiddenCol[size_t(col)] = 1;
                        if ((flags & 2) || !(flags & 1))   // a hidden column keeps its width only when set
                            colWidths[col] = std::round(w * 100) / 100;
                    }
                }
                break;
            case rec::Dimensions:
                if (biff5)
                    break;   // 16-bit rows there; the reservation is only a help
                // Room for the cells of the used range at once, bounded by
                // what the rest of the stream holds at six bytes a cell (the
                // size in MULRK; sparser records let the list grow as usual).
                if (n >= 12 && bs.cells.empty()) {
                    // Unsigned differences are guarded, so a reversed range gives 0 rather than a
                    // huge count.
                    const uint64_t rows = u32(d + 4) > u32(d) ? u32(d + 4) - u32(d) : 0;
                    const uint64_t cols = u16(d + 10) > u16(d + 8) ? u16(d + 10) - u16(d + 8) : 0;
                    // The rest of the stream from this record on, at 6 bytes a cell, bounds what
                    // can still arrive.
                    const uint64_t room = (ws.size() - std::min<size_t>(ws.size(), r.pos)) / 6;
                    const uint64_t left = kMaxCells - std::min(kMaxCells, totalCells);
                    // The smallest of the used range, the stream room and the cells still allowed
                    // in the book.
                    bs.cells.reserve(size_t(std::min({rows * cols, room, uint64_t(left)})));
                }
                break;
            case rec::DefColWidth:
                if (n >= 2)
                    bs.defaultWidth = u16(d);
                break;
            case rec::DefaultRowHeight:
                // A zero height is ignored; otherwise twentieths of a point become points.
                if (n >= 4 && u16(d + 2) > 0)
                    bs.defaultHeight = u16(d + 2) / 20.0;
                break;
            case rec::MergeCells:
                if (n >= 2) {
                    // Each range takes 8 bytes: first row, last row, first column, last column;
                    // Rect gets them as column, row, column, row. Single-cell and reversed ranges
                    // are dropped, and acceptMerge adds its own limits through the two counters.
                    const size_t count = std::min<size_t>(u16(d), (n - 2) / 8);
                    for (size_t i = 0; i < count; ++i) {
                        const uint8_t *m = d + 2 + 8 * i;
                        Rect a{u16(m + 4), u16(m), u16(m + 6), u16(m + 2)};
                        if (a.col2 >= a.col1 && a.row2 >= a.row1 && a.col2 < kXlsMaxCols &&
                            (a.col2 > a.col1 || a.row2 > a.row1) && acceptMerge(a, mergeCount, mergeBuckets))
                            bs.merges.push_back(a);
                    }
                }
                break;
            case rec::Window2:
                // Bit 3 marks frozen panes; a PANE record is used only after WINDOW2 has set this.
                if (n >= 2)
                    frozen = u16(d) & 0x0008;
                break;
            case rec::Pane:
                if (n >= 4 && frozen) {
                    // The first field is the column split, the second the row split, each clamped
                    // to the grid.
                    bs.frozenCols = std::min<int>(u16(d), kXlsMaxCols - 1);
                    bs.frozenRows = std::min<int>(u16(d + 2), kXlsMaxRows - 1);
                }
                break;
            default: break;
            }
        }
        bs.widths.insert(colWidths.begin(), colWidths.end());
        // Hidden columns are collected in ascending order from the per-column flags; rows may
        // repeat when several ROW records name the same row, hence the sort and dedupe below.
        for (int col = 0; col < kXlsMaxCols; ++col)
            if (hiddenCol[size_t(col)])
                bs.hiddenCols.push_back(col);
        // Cells are sorted because records need not arrive in cell order.
        sortCells(bs.cells);
        std::sort(bs.hiddenCols.begin(), bs.hiddenCols.end());
        bs.hiddenCols.erase(std::unique(bs.hiddenCols.begin(), bs.hiddenCols.end()), bs.hiddenCols.end());
        std::sort(bs.hiddenRows.begin(), bs.hiddenRows.end());
        bs.hiddenRows.erase(std::unique(bs.hiddenRows.begin(), bs.hiddenRows.end()), bs.hiddenRows.end());
        // Hands the finished sheet, and any cells not yet sent as bands, to the book or the sink.
        finishSheet(book, bs, sink);
    }
    // A workbook with no readable worksheet, e.g. only chart sheets, fails.
    if (book.sheets.empty()) {
        error = "в книге нет рабочих листов";
        return false;
    }
    book.activeSheet = std::clamp(activeSheet, 0, int(book.sheets.size()) - 1);
    return true;
}

} // namespace grid::office
