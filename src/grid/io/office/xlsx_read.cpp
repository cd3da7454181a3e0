// .xlsx reader: the package through minizip (every part capped); the small
// parts through pugixml, the shared strings and the sheets, which hold
// nearly all of a large workbook, in one pass of a pull reader.

#include "grid/io/office/xls_biff.h"
#include "grid/io/office/xls_formula.h"
#include "grid/io/office/xml_pull.h"
#include "grid/io/office/xlsx.h"
#include "grid/io/office/xlsx_common.h"
#include "grid/io/office/zip_io.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

namespace grid::office {

namespace {

// 256 << 20 bytes, i.e. 256 MiB. The same cap is passed to every zr.read and zr.start below, so no
// single part can claim more memory than this.
constexpr size_t kMaxPart = size_t(256) << 20;

// Strict: leading spaces and one leading '+' are stripped because from_chars takes neither. Any
// trailing character, an out-of-range value or a non-finite result fails. So " +1.5" gives 1.5,
// while "1.5x" and "inf" give false.
bool parseDouble(std::string_view s, double &out)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// The integer goes through the double parser, so "3.0" or "1e2" still count. A missing or
// unparsable value, or one outside ±2e9, gives `def`, and that bound keeps the cast within a
// 32-bit long. The cast truncates toward zero: "7.9" gives 7.
long attrInt(const pugi::xml_node &n, const char *name, long def)
{
    pugi::xml_attribute a = n.attribute(name);
    if (!a)
        return def;
    double d;
    if (!parseDouble(a.value(), d) || d < -2e9 || d > 2e9)
        return def;
    return long(d);
}

bool attrBool(const pugi::xml_node &n, const char *name)
{
    // A missing attribute has an empty value in pugixml, so it reads as false like any text other
    // than "1" or "true".
    std::string_view v = n.attribute(name).value();
    return v == "1" || v == "true";
}

// Colours of the default theme (light 1, dark 1, light 2, dark 2, accents)
// as 0x00BBGGRR; index 0 and 1 are swapped in cell formats as office
// programs do.
constexpr uint32_t kTheme[] = {0xFFFFFF, 0x000000, 0xE1ECEE, 0x7D491F, 0xBD814F,
                               0x4D50C0, 0x59BB9B, 0xA26480, 0xC6AC4B, 0x4696F7};

// The first of rgb, indexed and theme that is present decides the result. An rgb that fails to
// parse returns false without trying the others. A null node gives false and leaves `out`
// untouched, so callers keep their default.
bool colorOf(const pugi::xml_node &n, uint32_t &out)
{
    if (!n)
        return false;
    if (pugi::xml_attribute rgb = n.attribute("rgb")) {
        std::string_view v = rgb.value();
        // An 8-digit ARGB value loses its leading alpha pair, and the remaining six digits must be
        // hex.
        if (v.size() == 8)
            v.remove_prefix(2);
        uint32_t x = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), x, 16);
        if (ec != std::errc() || v.size() != 6)
            return false;
        // Swaps the red and blue bytes from RRGGBB into 0x00BBGGRR. For example, "FF112233" drops
        // "FF" and gives x = 0x112233, then out = 0x332211.
        out = ((x >> 16) & 0xFF) | (x & 0xFF00) | ((x & 0xFF) << 16);
        return true;
    }
    if (pugi::xml_attribute idx = n.attribute("indexed")) {
        // Indexes 8..63 map onto kDefaultPalette from its first entry. Among 0..7, index 1 gives
        // 0xFFFFFF and the rest give 0. Any other index, such as 64 or above, or a missing one
        // (-1), gives false.
        const long i = attrInt(n, "indexed", -1);
        if (i >= 8 && i < 64) {
            out = kDefaultPalette[i - 8];
            return true;
        }
        if (i >= 0 && i < 8) {
            out = i == 1 ? 0xFFFFFF : 0;
            return true;
        }
        return false;
    }
    if (n.attribute("theme")) {
        // Only theme indexes 0..9 are used, taken straight from kTheme. Any other index falls
        // through to false.
        const long i = attrInt(n, "theme", -1);
        if (i >= 0 && i < 10) {
            out = kTheme[i];
            return true;
        }
    }
    return false;
}

// Resolves a relationship target against the part that owns it. A leading '/' means the package
// root, and it is stripped because zip entry names have none. Otherwise the target is joined to
// the base's directory, and each leading "../" climbs one level. For example, "xl/workbook.xml"
// with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml".
std::string resolve(const std::string &base, std::string_view target)
{
    if (!target.empty() && target.front() == '/')
        return std::string(target.substr(1));
    // When the base has no '/', or is empty, rfind gives npos and npos + 1 wraps to 0, so dir is
    // empty.
    std::string dir = base.substr(0, base.rfind('/') + 1);
    std::string t(target);
    while (t.rfind("../", 0) == 0) {
        t.erase(0, 3);
        // For dir "xl/worksheets/": dropping the trailing slash gives "xl/worksheets", and the
        // substring up to the last '/' gives "xl/". With an empty dir, a "../" is simply dropped.
        if (!dir.empty())
            dir.pop_back();
        dir = dir.substr(0, dir.rfind('/') + 1);
    }
    return dir + t;
}

// A missing optional part returns true with `doc` left empty, so the callers' child lookups then
// find nothing. A missing required part, a read failure under kMaxPart, or an XML error returns
// false with `error` set.
bool load(zip::Reader &zr, const std::string &name, pugi::xml_document &doc, std::string &error, bool required)
{
    std::string text;
    if (!zr.has(name)) {
        if (required)
            error = "в пакете нет части " + name;
        return !required;
    }
    if (!zr.read(name, text, kMaxPart, error))
        return false;
    // load_buffer parses a copy of the text, so the document stays usable after `text` goes out of
    // scope. The encoding is fixed to UTF-8 rather than detected.
    pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        error = name + ": " + r.description();
        return false;
    }
    return true;
}


// Numbers of the cell values: the common short decimals directly (exact: a
// mantissa below 2^53 divided by an exact power of ten rounds once), the
// rest through from_chars.
bool parseNumber(std::string_view s, double &out)
{
    // The fast path only runs for at most 24 characters: an optional '-', then digits with at most
    // one '.'. If uint64 overflows it needs over 19 significant digits, which the 15-digit check
    // below rejects anyway.
    if (!s.empty() && s.size() <= 24) {
        size_t i = 0;
        const bool neg = s[0] == '-';
        if (neg)
            ++i;
        uint64_t m = 0;
        int digits = 0, frac = -1;
        for (; i < s.size(); ++i) {
            const char c = s[i];
            if (c >= '0' && c <= '9') {
                m = m * 10 + uint64_t(c - '0');
                // Zeros before the first nonzero digit of the integer part are not counted, but
                // zeros after the point are. So "0.05" counts 2 digits, and "007" counts 1.
                if (m != 0 || frac >= 0)
                    ++digits;
                if (frac >= 0)
                    ++frac;
            } else if (c == '.' && frac < 0) {
                frac = 0;
            } else {
                break;
            }
        }
        static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const size_t start = neg ? 1 : 0;
        // The fast path needs all of the following. Every character is consumed, so "1E-3" goes
        // slow. At least one digit follows the sign. There are at most 15 significant digits,
        // which keeps m exact. A '.' must have digits after it, which rejects "5.". An integer
        // must have at most 15 characters, which rejects long zero-padded ones. Finally, frac is
        // at most 22, so 10^frac is exact in a double.
        if (i == s.size() && i > start && digits <= 15 && frac != 0 && !(frac < 0 && s.size() - start > 15) &&
            frac <= 22 && !(s.size() - start == 1 && frac == 0)) {
            // Both operands are exact, so the division rounds once, matching from_chars. For
            // example, "-0.25" gives m = 25 and frac = 2, then 25 / 100 = 0.25, negated.
            double d = double(m);
            if (frac > 0)
                d /= kPow10[frac];
            out = neg ? -d : d;
            return true;
        }
    }
    // Everything else goes through the strict parser: exponents, long mantissas, a leading '+' or
    // spaces.
    return parseDouble(s, out);
}

bool parseIndex(std::string_view s, long &out)
{
    // Accepts only bare decimal digits, up to ten of them. "12" gives 12, while "", "+12" and
    // "1.0" fail, and callers then fall back to parseDouble.
    if (s.empty() || s.size() > 10)
        return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// Decoded text of a raw value (views into the part when nothing needs decoding).
std::string_view plainOrDecoded(std::string_view raw, std::string &buf, bool attribute = false)
{
    // '&' marks entities and '\r' needs line-end normalisation. In attributes, '\n' and '\t' are
    // normalised to spaces. Without any of these characters, the raw text equals the decoded text.
    bool plain = true;
    for (char c : raw)
        if (c == '&' || c == '\r' || (attribute && (c == '\n' || c == '\t'))) {
            plain = false;
            break;
        }
    if (plain)
        return raw;
    // The returned view points into `buf` and stays valid only until the next call that uses the
    // same buffer.
    buf.clear();
    xml::appendDecoded(buf, raw, attribute);
    return buf;
}

// Mirrors attrInt on the pull reader's raw attribute text. Plain digits take the cheap parseIndex
// path, and anything else goes through parseDouble with the ±2e9 range check. An empty value gives
// `def`.
long pullInt(const xml::PullReader &x, std::string_view name, long def)
{
    std::string buf;
    std::string_view v = plainOrDecoded(x.raw(name), buf, true);
    if (v.empty())
        return def;
    long l;
    if (parseIndex(v, l))
        return l;
    double d;
    if (!parseDouble(v, d) || d < -2e9 || d > 2e9)
        return def;
    return long(d);
}

bool pullBool(const xml::PullReader &x, std::string_view name)
{
    // Compares the raw attribute text as written, without decoding it.
    std::string_view v = x.raw(name);
    return v == "1" || v == "true";
}

bool pullDouble(const xml::PullReader &x, std::string_view name, double &out)
{
    std::string buf;
    return parseDouble(plainOrDecoded(x.raw(name), buf, true), out);
}

// Text of a shared string or an inline string: a plain <t>, or the <t> of
// the rich runs <r>; phonetic runs are skipped. Fed with the events inside
// the <si>/<is> element at depth `base`.
class RichText {
public:
    // Must be called at every <si> or <is> start; otherwise text from the previous string would
    // carry over.
    void reset()
    {
        plain_.clear();
        runs_.clear();
        hasPlain_ = inRun_ = false;
        capture_ = nullptr;
    }
    void start(const xml::PullReader &x, int base)
    {
        // Only the first <t> directly under the string element is taken as plain text, and a
        // second one is ignored. A <t> at base + 2 is captured only inside an <r>. So a <t> nested
        // in any other child at that depth, such as a phonetic run, is never captured.
        if (x.depth() == base + 1 && x.name() == "t" && !hasPlain_) {
            hasPlain_ = true;
            capture_ = &plain_;
        } else if (x.depth() == base + 1 && x.name() == "r") {
            inRun_ = true;
        } else if (inRun_ && x.depth() == base + 2 && x.name() == "t") {
            capture_ = &runs_;
        }
    }
    void end(const xml::PullReader &x, int base)
    {
        if (x.depth() == base + 1 && x.name() == "r")
            inRun_ = false;
        // Closing any <t> ends the capture, so text between elements is not collected.
        if (x.name() == "t")
            capture_ = nullptr;
    }
    void text(const xml::PullReader &x)
    {
        if (!capture_)
            return;
        // CDATA text is appended verbatim; other text is entity-decoded.
        if (x.isCdata())
            capture_->append(x.text());
        else
            xml::appendDecoded(*capture_, x.text(), false);
    }
    // When a direct <t> exists it wins over the runs. The _xHHHH_ escapes are undone last, after
    // entity decoding.
    std::string result() const { return xlsx::unescapeOoxml(hasPlain_ ? plain_ : runs_); }

private:
    std::string plain_, runs_;
    std::string *capture_ = nullptr;
    bool hasPlain_ = false, inRun_ = false;
};

// Each </si> pushes exactly one string, possibly empty, so that a cell's "s" index lines up with
// the position of its <si>. More than kMaxCells strings fails the read.
bool readSharedStrings(std::string_view part, std::vector<std::string> &sst, std::string &error)
{
    xml::PullReader x(part);
    RichText rt;
    for (;;) {
        switch (x.next()) {
        case xml::Event::Start:
            // <si> sits at depth 2 under <sst>. Every deeper event goes to RichText with 2 as its
            // base.
            if (x.depth() == 2 && x.name() == "si")
                rt.reset();
            else if (x.depth() > 2)
                rt.start(x, 2);
            break;
        case xml::Event::End:
            if (x.depth() == 2 && x.name() == "si") {
                if (sst.size() >= kMaxCells) {
                    error = "слишком много строк";
                    return false;
                }
                sst.push_back(rt.result());
            } else if (x.depth() > 2) {
                rt.end(x, 2);
            }
            break;
        case xml::Event::Text:
            rt.text(x);
            break;
        case xml::Event::Done: return true;
        case xml::Event::More:   // the text is complete: never given
        case xml::Event::Error: error = "sharedStrings: " + x.error(); return false;
        }
    }
}

// What a sheet needs from the rest of the workbook.
struct SheetContext {
    const std::vector<std::string> &sst;
    // Maps a cellXfs position, i.e. a cell's "s" attribute, to the look index the book gave it.
    const std::vector<uint32_t> &xfLook;
    const Book &book;
    bool date1904;
    const std::vector<std::string> &sheetNames;   // every sheet of the workbook, for formulas
    // One counter shared by all sheets of the workbook. finishCell increments it, and going past
    // kMaxCells fails the whole read.
    size_t &totalCells;
    // When a sink is set, `book.sheets.size()` at the time of a call is the count of sheets
    // already finished.
    SheetSink *sink;   // takes bands of cells as they are read, when given
};

// A shared formula: its text as its first cell holds it.
struct SharedFormula {
    // The formula text of the anchor cell, already unescaped. row and col are that anchor's
    // position, which gives the distance other cells shift by.
    std::string text;
    int row = 0, col = 0;
};

// One worksheet part in one pass. `isWorksheet` is false for parts of other
// kinds (chart sheets, dialog sheets), which are skipped. The part is the
// whole text, or, with `stream`, read as it is being inflated (the caller
// checks the inflating when this returns).
bool readWorksheet(std::string_view part, zip::Reader::Part *stream, BookSheet &bs, const SheetContext &ctx,
                   bool &isWorksheet, std::string &error)
{
    // Text still to arrive is waited for in steps at least this large, and
    // at least twice what the reader has and cannot read yet (a long tag or
    // text is not scanned again for every new piece).
    constexpr size_t kStep = size_t(64) << 10;
    // In stream mode, reading starts with at least kStep bytes inflated.
    if (stream)
        part = stream->wait(kStep);
    // The second argument tells the reader whether its text is complete. While it is not, text cut
    // off mid-element yields More rather than an error.
    xml::PullReader x(part, !stream || stream->ended());
    isWorksheet = true;
    // One flag per column, sized only once a <worksheet> root is seen. Overlapping <col> ranges
    // then mark a column once, and it is listed only once at the end.
    std::vector<char> hiddenCol;
    size_t mergeCount = 0, mergeBuckets = 0;
    int sheetViews = 0, panes = 0;
    // A view of the current section's name inside the part. The release below keeps this text, so
    // the view stays valid.
    std::string_view section;   // the child of <worksheet> we are in
    std::map<long, SharedFormula> shared;
    // When "r" attributes are missing, nextRow and nextCol supply the row after the previous one
    // and the column after the previous cell. `row` stays -1 until the first valid row.
    int nextRow = 0, nextCol = 0, row = -1;
    bool rowOk = false;
    // The cell being read.
    bool inCell = false, cellOk = false;
    BookCell bc;
    // A view into the part (fast path) or into typeBuf (general path). It is kept until
    // finishCell, which is why it does not share `buf`, since `buf` is reused for other attributes
    // in between.
    std::string_view type;
    std::string typeBuf, vText, fText, fType, buf;
    bool hasV = false, hasF = false, inIs = false;
    long fSi = -1;
    std::string *capture = nullptr;
    // The value text: a view into the part while it needs no decoding.
    std::string_view vView;
    // inV is true between <v> and </v>. vOwned says whether the value lives in vText rather than
    // as the vView slice.
    bool inV = false, vOwned = false;
    RichText inlineText;
    double dv;
    {
        // Room for the cells at once: every cell starts with "<c" (a few
        // other tags do too), and the cells need the room anyway.
        size_t tags = 0;
        // The estimate counts "<c" matches, which include "<col", "<cols" and the like. A stream,
        // where the text is not there yet, uses the declared size at 8 characters per cell
        // instead.
        if (stream)   // a cell takes at least 8 characters ("<c/>" in a "<row>")
            tags = stream->declared() / 8 + 1;
        else
            for (size_t at = part.find("<c"); at != std::string_view::npos; at = part.find("<c", at + 2))
                ++tags;
        // The remaining global budget is computed with a min so the subtraction cannot wrap when
        // totalCells is already at the cap. With a sink, at most one band plus one cell is held at
        // a time.
        size_t room = std::min(tags, kMaxCells - std::min(kMaxCells, ctx.totalCells));
        if (ctx.sink)
            room = std::min(room, ctx.sink->bandCells() + 1);
        bs.cells.reserve(room);
    }

    auto finishCell = [&]() {
        std::string_view t = type;
        const std::string_view v = vOwned ? std::string_view(vText) : vView;
        // An "s" index that is unusable or out of range still gives a Text cell, with empty text.
        // A cell with no type and no <v> keeps the kind BookCell{} gives it.
        if (t == "s") {
            long idx;
            bc.kind = ValueKind::Text;
            // Plain digits are tried first, then a double such as "3.0", which is truncated to an
            // index.
            if (parseIndex(v, idx) && size_t(idx) < ctx.sst.size())
                bc.text = ctx.sst[size_t(idx)];
            else if (parseDouble(v, dv) && dv >= 0 && dv < double(ctx.sst.size()))
                bc.text = ctx.sst[size_t(dv)];
        } else if (t == "str") {
            bc.kind = ValueKind::Text;
            bc.text = xlsx::unescapeOoxml(v);
        } else if (t == "inlineStr") {
            bc.kind = ValueKind::Text;
            bc.text = inlineText.result();
        } else if (t == "b") {
            bc.kind = ValueKind::Bool;
            // The number is stored as 1 or 0.
            bc.number = v == "1" || v == "true";
        } else if (t == "e") {
            bc.kind = ValueKind::Error;
            bc.text.assign(v);
            // The text is kept only when errorText(errorCode(text)) reproduces it exactly; any
            // other error text becomes "#VALUE!".
            if (errorText(errorCode(bc.text)) != bc.text)
                bc.text = "#VALUE!";
        } else if (hasV) {
            double d;
            if (parseNumber(v, d)) {
                bc.kind = ValueKind::Number;
                bc.number = d;
                // Serials of the 1904 date system are 1462 days behind the 1900 system, so 0
                // becomes 1462. Only cells whose look is a date are shifted; other numbers stay
                // unchanged.
                if (ctx.date1904 && ctx.book.looks[bc.look].cellType == celltype::Date)
                    bc.number += 1462;
            }
        }
        if (hasF) {
            // An <f> with no "t", or with t="normal", keeps its text as the formula.
            if (fType.empty() || fType == "normal") {
                bc.formula = xlsx::unescapeOoxml(fText);
            } else if (fType == "shared" && fSi >= 0) {
                // The first cell of a shared formula holds its text; the
                // others take it with their references moved by their
                // distance from that cell.
                if (!fText.empty()) {
                    // At most 65536 distinct si values are remembered, but a known si may always
                    // be overwritten. A later cell whose si was never stored gets no formula and
                    // keeps only its value.
                    if (shared.size() < 65536 || shared.count(fSi))
                        shared[fSi] = SharedFormula{xlsx::unescapeOoxml(fText), bc.row, bc.col};
                    bc.formula = xlsx::unescapeOoxml(fText);
                } else if (auto it = shared.find(fSi); it != shared.end()) {
                    std::string moved;
                    // For an anchor at B2 (row 1, col 1) and a cell at D5 (row 4, col 3),
                    // references move by 3 rows and 2 columns. If shiftFormula fails, the cell
                    // keeps no formula.
                    if (shiftFormula(it->second.text, bc.row - it->second.row, bc.col - it->second.col,
                                     ctx.sheetNames, moved))
                        bc.formula = std::move(moved);
                }
            }
            // Array formulas and data tables keep their cached values only.
        }
        if (++ctx.totalCells > kMaxCells) {
            error = "слишком много ячеек";
            return false;
        }
        // A band of whole rows goes on to the sink.
        if (ctx.sink && bs.cells.size() >= ctx.sink->bandCells() && bc.row != bs.cells.back().row) {
            // A band is handed over only where the row changes, so each band holds whole rows and
            // can exceed bandCells() by up to one row. The cells are cleared after the sink call.
            ctx.sink->cells(ctx.book, ctx.book.sheets.size(), bs.cells);
            bs.cells.clear();
        }
        bs.cells.push_back(std::move(bc));
        return true;
    };

    // The common cell, <c r="B2" s="1" t="s"><v>12</v></c> (or without value),
    // read straight from the text; anything else (formulas, inline texts,
    // entities, other attributes, blanks between attributes other than
    // spaces) takes the general path. Returns the length read, 0 for the
    // general path.
    bool inRow = false, failed = false;
    const char *rowTag = nullptr;   // the name in the current row's start tag
    auto fastCell = [&](std::string_view s) -> size_t {
        // The third character must end the tag name, so "<col" and "<cols" never match. Text cut
        // off anywhere in the cell returns 0, which leaves the pull reader to ask for more.
        if (s.size() < 4 || s[0] != '<' || s[1] != 'c' || (s[2] != ' ' && s[2] != '>' && s[2] != '/'))
            return 0;
        size_t i = 2;
        std::string_view ref, style, typ;
        bool hasRef = false;
        for (;;) {
            while (i < s.size() && s[i] == ' ')
                ++i;
            if (i >= s.size())
                return 0;
            if (s[i] == '>' || s[i] == '/')
                break;
            // Only a one-letter name followed directly by =" is accepted. So "cm=" or
            // single-quoted values return 0, and the general path reads the cell from the same
            // place.
            if (i + 3 >= s.size() || s[i + 1] != '=' || s[i + 2] != '"')
                return 0;
            const char a = s[i];
            const size_t vs = i + 3;
            size_t ve = vs;
            // Stopping at '&' or '<' sends entity-bearing values to the general path, which
            // decodes them.
            while (ve < s.size() && s[ve] != '"' && s[ve] != '&' && s[ve] != '<')
                ++ve;
            if (ve >= s.size() || s[ve] != '"')
                return 0;
            const std::string_view v = s.substr(vs, ve - vs);
            // As on the general path, the first r, s or t wins. A repeated or unknown attribute
            // returns 0 here.
            if (a == 'r' && !hasRef) {
                ref = v;
                hasRef = true;
            } else if (a == 's' && style.data() == nullptr) {
                style = v;
            } else if (a == 't' && typ.data() == nullptr) {
                typ = v;
            } else {
                return 0;
            }
            i = ve + 1;
            // The closing quote must be followed by a space, '>' or '/'. So r="A1"s="1" is
            // rejected.
            if (i < s.size() && s[i] != ' ' && s[i] != '>' && s[i] != '/')
                return 0;
        }
        std::string_view val;
        bool hasVal = false;
        if (s[i] == '/') {
            if (i + 1 >= s.size() || s[i + 1] != '>')
                return 0;
            i += 2;
        } else {
            ++i;
            // "<c r="A1"></c>" is also accepted; hasVal then stays false.
            if (s.substr(i, 3) == "<v>") {
                const size_t vs = i + 3;
                size_t ve = vs;
                // A '\r' would need line-end normalisation, so it sends the value to the general
                // path just as '&' does.
                while (ve < s.size() && s[ve] != '<' && s[ve] != '&' && s[ve] != '\r')
                    ++ve;
                if (s.substr(ve, 4) != "</v>")
                    return 0;
                val = s.substr(vs, ve - vs);
                hasVal = true;
                i = ve + 4;
            }
            // A cell holding <f>, <is> or anything besides one <v> fails here and goes to the
            // general path.
            if (s.substr(i, 4) != "</c>")
                return 0;
            i += 4;
        }
        int col = nextCol, rr = row;
        // A cell whose reference does not parse, names another row, or lies past the last column
        // is consumed but not stored, and nextCol does not move.
        if (hasRef && !xlsx::parseCellRef(ref, col, rr))
            return i;   // a cell without a place: skipped, as on the general path
        if (col >= kXlsxMaxCols || rr != row)
            return i;
        nextCol = col + 1;
        bc = BookCell{};
        bc.row = row;
        bc.col = col;
        long st = 0;
        // A style written as "1.0" gives 1, and a negative or unparsable one gives 0.
        if (style.data() != nullptr && !parseIndex(style, st)) {
            double sd;
            st = parseDouble(style, sd) && sd >= 0 && sd < 2e9 ? long(sd) : 0;
        }
        // A style index outside cellXfs gets look 0.
        bc.look = st >= 0 && size_t(st) < ctx.xfLook.size() ? ctx.xfLook[size_t(st)] : 0;
        type = typ;
        vText.clear();
        vView = val;
        vOwned = inV = false;
        fText.clear();
        fType.clear();
        fSi = -1;
        hasV = hasVal;
        hasF = inIs = false;
        capture = nullptr;
        // The lambda returns a length, so a failure from finishCell is passed on through `failed`,
        // which the loop checks before skipping.
        if (!finishCell())
            failed = true;
        return i;
    };

    for (;;) {
        // The fast path is tried only between the cells of an accepted row. Inside a cell, or in a
        // row that was rejected, every event takes the general path.
        if (inRow && rowOk && !inCell && x.canSkip()) {
            if (const size_t used = fastCell(x.rest())) {
                if (failed)
                    return false;
                x.skip(used);
                continue;
            }
        }
        const xml::Event ev = x.next();
        if (ev == xml::Event::More) {
            // Without a stream the text was complete, so More means it ends mid-element.
            if (!stream) {
                error = "лист: XML: документ оборван";
                return false;
            }
            // Inside sheetData, the text from just after the section name up to the current row's
            // start tag, or up to the position when outside a row, is released. The names the
            // reader and `section` refer to remain, and so does the current row's text, where
            // rowTag, `type` and vView point.
            const size_t pos = x.position(), have = pos + x.rest().size();
            // Among the rows nothing before the current row's tag is looked
            // at again (the open elements below it, the worksheet and its
            // sheetData, are named at the start): that text goes.
            if (section == "sheetData")
                stream->release(size_t(section.data() + section.size() - part.data()),
                                inRow ? size_t(rowTag - part.data()) : pos);
            // The wait is at least twice the unread text, or kStep, measured from pos. With pos
            // 1000 and 100 bytes unread, it waits for 1000 + 2 × 65536.
            x.extend(stream->wait(pos + 2 * std::max(have - pos, kStep)), stream->ended());
            continue;
        }
        if (ev == xml::Event::Done)
            break;
        if (ev == xml::Event::Error) {
            error = "лист: " + x.error();
            return false;
        }
        if (ev == xml::Event::Text) {
            if (inV) {
                // The first plain piece stays a view. A second piece, CDATA, an entity or a '\r'
                // copies what is held into vText and decodes from then on.
                bool plain = !vOwned && vView.empty() && !x.isCdata();
                for (size_t k = 0; plain && k < x.text().size(); ++k)
                    plain = x.text()[k] != '&' && x.text()[k] != '\r';
                if (plain) {
                    vView = x.text();
                } else {
                    if (!vOwned) {
                        vText.assign(vView);
                        vOwned = true;
                    }
                    if (x.isCdata())
                        vText.append(x.text());
                    else
                        xml::appendDecoded(vText, x.text(), false);
                }
            } else if (capture) {
                if (x.isCdata())
                    capture->append(x.text());
                else
                    xml::appendDecoded(*capture, x.text(), false);
            } else if (inIs) {
                inlineText.text(x);
            }
            continue;
        }
        // Depths: 1 is <worksheet>, 2 its sections, 3 <row> or <col>, 4 <c>, and 5 <v>, <f> and
        // <is>, with inline rich text deeper.
        const int d = x.depth();
        const std::string_view name = x.name();
        if (ev == xml::Event::End) {
            if (d == 3 && name == "row")
                inRow = false;
            // Leaving a section clears it, so later elements are not taken as being in it.
            if (d == 2)
                section = {};
            else if (inCell && d == 4 && name == "c") {
                inCell = false;
                // A cell rejected at its start tag (cellOk false) is dropped here.
                if (cellOk && !finishCell())
                    return false;
            } else if (inCell && d == 5) {
                // Closing <v>, <f> or <is> ends whatever capture it started.
                capture = nullptr;
                inV = false;
                if (name == "is")
                    inIs = false;
            } else if (inIs && d > 5) {
                inlineText.end(x, 5);
            }
            continue;
        }
        // Start.
        if (d == 1) {
            // Any other root, such as a chart sheet, ends the read as a success with isWorksheet
            // false, before any per-sheet allocation.
            if (name != "worksheet") {
                isWorksheet = false;
                return true;
            }
            hiddenCol.assign(kXlsxMaxCols, 0);
            continue;
        }
        if (d == 2) {
            section = name;
            if (name == "sheetFormatPr") {
                // The width is defaultColWidth less kColumnPadding, rounded to 2 decimals: 8.4321
                // gives 8.43. baseColWidth is used as is, and only when the first is absent or out
                // of range.
                if (pullDouble(x, "defaultColWidth", dv) && dv > 0 && dv < 256)
                    bs.defaultWidth = std::round(std::max(0.0, dv - kColumnPadding) * 100) / 100;
                else if (pullDouble(x, "baseColWidth", dv) && dv > 0 && dv < 256)
                    bs.defaultWidth = dv;
                if (pullDouble(x, "defaultRowHeight", dv) && dv > 0 && dv < 410)
                    bs.defaultHeight = dv;
            }
            continue;
        }
        if (section == "sheetData") {
            if (d == 3 && name == "row") {
                inRow = true;
                rowTag = name.data();
                // "r" is 1-based. A missing one gives nextRow + 1, so the row follows the previous
                // one. A row outside the sheet sets rowOk false, its cells are ignored, and
                // nextRow stays.
                const long r = pullInt(x, "r", nextRow + 1) - 1;
                rowOk = r >= 0 && r < kXlsxMaxRows;
                nextCol = 0;
                if (!rowOk)
                    continue;
                row = int(r);
                nextRow = row + 1;
                // A height is taken only with customHeight set and "ht" within 0..410.
                if (pullBool(x, "customHeight") && pullDouble(x, "ht", dv) && dv >= 0 && dv < 410)
                    bs.heights[row] = dv;
                if (pullBool(x, "hidden"))
                    bs.hiddenRows.push_back(row);
            } else if (d == 4 && name == "c" && rowOk) {
                inCell = true;
                int col = nextCol, rr = row;
                cellOk = true;
                std::string_view refRaw, styleRaw, typeRaw;
                bool hasRef = false;
                // Only one-letter attribute names are looked at, and the first r, s and t win,
                // just as in fastCell.
                for (int k = 0; k < x.attributeCount(); ++k) {
                    const xml::Attribute &a = x.attribute(k);
                    if (a.name.size() != 1)
                        continue;
                    if (a.name[0] == 'r' && !hasRef) {
                        hasRef = true;
                        refRaw = a.raw;
                    } else if (a.name[0] == 's' && styleRaw.data() == nullptr) {
                        styleRaw = a.raw;
                    } else if (a.name[0] == 't' && typeRaw.data() == nullptr) {
                        typeRaw = a.raw;
                    }
                }
                if (hasRef)
                    cellOk = xlsx::parseCellRef(plainOrDecoded(refRaw, buf, true), col, rr);
                // A reference that names a different row, or lies past the last column, drops the
                // cell.
                cellOk = cellOk && col < kXlsxMaxCols && rr == row;
                if (!cellOk)
                    continue;
                nextCol = col + 1;
                bc = BookCell{};
                bc.row = row;
                bc.col = col;
                long st = 0;
                if (styleRaw.data() != nullptr && !parseIndex(styleRaw, st)) {
                    double sd;
                    st = parseDouble(plainOrDecoded(styleRaw, buf, true), sd) && sd >= 0 && sd < 2e9 ? long(sd) : 0;
                }
                bc.look = st >= 0 && size_t(st) < ctx.xfLook.size() ? ctx.xfLook[size_t(st)] : 0;
                // typeBuf, not `buf`, because the view must survive until </c>.
                type = plainOrDecoded(typeRaw, typeBuf, true);
                vText.clear();
                vView = {};
                vOwned = inV = false;
                fText.clear();
                fType.clear();
                fSi = -1;
                hasV = hasF = inIs = false;
                capture = nullptr;
            } else if (inCell && d == 5) {
                // Only the first <v> and the first <f> of a cell count.
                if (name == "v" && !hasV) {
                    hasV = true;
                    inV = true;
                } else if (name == "f" && !hasF) {
                    hasF = true;
                    capture = &fText;
                    // Decoded into `buf`, then copied into the fType string, so later reuse of
                    // `buf` does not affect it.
                    fType = plainOrDecoded(x.raw("t"), buf, true);
                    fSi = pullInt(x, "si", -1);
                } else if (name == "is") {
                    inIs = true;
                    inlineText.reset();
                }
            } else if (inIs && d > 5) {
                inlineText.start(x, 5);
            }
            continue;
        }
        if (section == "cols" && d == 3 && name == "col") {
            // min and max are 1-based and inclusive. max is clamped to the last column, and a
            // missing min gives -1 and skips the range.
            const long c1 = pullInt(x, "min", 0) - 1, c2 = std::min<long>(pullInt(x, "max", 0) - 1, kXlsxMaxCols - 1);
            if (c1 < 0 || c2 < c1)
                continue;
            double w = -1;
            // A width counts when customWidth is set, or when customWidth is absent and the column
            // is not hidden. Otherwise w stays -1 and widths are left alone.
            if (pullDouble(x, "width", dv) && dv >= 0 && dv < 256 &&
                (pullBool(x, "customWidth") || (!x.has("customWidth") && !pullBool(x, "hidden"))))
                w = std::round(std::max(0.0, dv - kColumnPadding) * 100) / 100;
            const bool hidden = pullBool(x, "hidden");
            // A range that sets neither width nor hidden would change nothing, so wide ones are
            // skipped rather than looped over.
            if (c2 - c1 > 1024 && w < 0 && !hidden)
                continue;
            for (long k = c1; k <= c2; ++k) {
                if (w >= 0)
                    bs.widths[int(k)] = w;
                if (hidden)
                    hiddenCol[size_t(k)] = 1;
            }
        } else if (section == "sheetViews" && d == 3 && name == "sheetView") {
            ++sheetViews;
        } else if (section == "sheetViews" && d == 4 && name == "pane" && sheetViews == 1 && ++panes == 1) {
            std::string_view state = x.raw("state");
            if (state == "frozen" || state == "frozenSplit") {
                // The split counts are clamped to the sheet's bounds.
                bs.frozenCols = int(std::clamp<long>(pullInt(x, "xSplit", 0), 0, kXlsxMaxCols - 1));
                bs.frozenRows = int(std::clamp<long>(pullInt(x, "ySplit", 0), 0, kXlsxMaxRows - 1));
            }
        } else if (section == "mergeCells" && d == 3 && name == "mergeCell") {
            // "A1:C3" is split at the colon. A single-cell or reversed range, or one past the
            // sheet's end, is not stored, and acceptMerge has the final say.
            std::string_view ref = plainOrDecoded(x.raw("ref"), buf, true);
            const size_t colon = ref.find(':');
            Rect a;
            if (colon == std::string_view::npos || !xlsx::parseCellRef(ref.substr(0, colon), a.col1, a.row1) ||
                !xlsx::parseCellRef(ref.substr(colon + 1), a.col2, a.row2))
                continue;
            if (a.col2 >= a.col1 && a.row2 >= a.row1 && a.col2 < kXlsxMaxCols && a.row2 < kXlsxMaxRows &&
                (a.col2 > a.col1 || a.row2 > a.row1) && acceptMerge(a, mergeCount, mergeBuckets))
                bs.merges.push_back(a);
        }
    }
    // The flags give the hidden columns already in ascending order without repeats.
    for (int k = 0; k < int(hiddenCol.size()); ++k)
        if (hiddenCol[size_t(k)])
            bs.hiddenCols.push_back(k);
    // Rows and cells may come in any order, so the cells are sorted here. With a sink, only those
    // not yet handed over remain.
    sortCells(bs.cells);
    std::sort(bs.hiddenCols.begin(), bs.hiddenCols.end());
    bs.hiddenCols.erase(std::unique(bs.hiddenCols.begin(), bs.hiddenCols.end()), bs.hiddenCols.end());
    // Hidden rows can repeat when a row number appears twice, which is why sort and unique are
    // needed.
    std::sort(bs.hiddenRows.begin(), bs.hiddenRows.end());
    bs.hiddenRows.erase(std::unique(bs.hiddenRows.begin(), bs.hiddenRows.end()), bs.hiddenRows.end());
    return true;
}

} // namespace

bool readXlsx(std::span<const uint8_t> file, Book &book, std::string &error, SheetSink *sink)
{
    // Every call starts from an empty Book.
    book = Book{};
    // Zip archives begin with the bytes "PK", so anything else is rejected before the zip reader
    // opens it.
    if (file.size() < 4 || file[0] != 'P' || file[1] != 'K') {
        error = "файл не является книгой Excel (XLSX)";
        return false;
    }
    zip::Reader zr;
    if (!zr.open(file, error))
        return false;
    // This default is replaced by the officeDocument target from the root relationships. That part
    // is optional: when it is absent, the loop finds nothing.
    std::string wbPath = "xl/workbook.xml";
    {
        pugi::xml_document rels;
        if (load(zr, "_rels/.rels", rels, error, false))
            for (pugi::xml_node r : rels.child("Relationships").children("Relationship"))
                if (std::string_view(r.attribute("Type").value()).ends_with("/officeDocument"))
                    wbPath = resolve("", r.attribute("Target").value());
    }
    pugi::xml_document wbDoc;
    if (!load(zr, wbPath, wbDoc, error, true))
        return false;
    pugi::xml_node wbNode = wbDoc.child("workbook");
    if (!wbNode) {
        error = "в пакете нет книги";
        return false;
    }
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
    const std::string relsPath = wbPath.substr(0, wbPath.rfind('/') + 1) + "_rels/" +
                                 wbPath.substr(wbPath.rfind('/') + 1) + ".rels";
    std::map<std::string, std::string> targets;
    std::string stylesPath, sstPath;
    {
        pugi::xml_document rels;
        if (!load(zr, relsPath, rels, error, true))
            return false;
        for (pugi::xml_node r : rels.child("Relationships").children("Relationship")) {
            // Targets are resolved against the workbook's path and keyed by relationship Id, for
            // the sheets' r:id lookups.
            const std::string target = resolve(wbPath, r.attribute("Target").value());
            targets[r.attribute("Id").value()] = target;
            std::string_view type = r.attribute("Type").value();
            // Matching on the type's ending accepts the relationship type URI whatever namespace
            // precedes it.
            if (type.ends_with("/styles"))
                stylesPath = target;
            else if (type.ends_with("/sharedStrings"))
                sstPath = target;
        }
    }
    const bool date1904 = attrBool(wbNode.child("workbookPr"), "date1904");
    // Workbook-wide names; names of one sheet, hidden and built-in ones
    // (print areas, filters) have no counterpart in the workbook.
    for (pugi::xml_node dn : wbNode.child("definedNames").children("definedName")) {
        std::string_view name = dn.attribute("name").value();
        if (name.empty() || dn.attribute("localSheetId") || attrBool(dn, "hidden") || name.starts_with("_xlnm.") ||
            book.names.size() >= 65536)
            continue;
        std::string formula = xlsx::unescapeOoxml(dn.text().get());
        // A leading '=' is dropped, and names left with an empty formula are not kept.
        if (!formula.empty() && formula.front() == '=')
            formula.erase(0, 1);
        if (!formula.empty())
            book.names.emplace_back(std::string(name), std::move(formula));
    }
    // Clamped at the end, once the number of worksheets is known.
    book.activeSheet = int(attrInt(wbNode.child("bookViews").child("workbookView"), "activeTab", 0));

    // Shared strings.
    std::vector<std::string> sst;
    // A workbook without shared strings is read with an empty list, and then any "s" cell gets
    // empty text.
    if (!sstPath.empty() && zr.has(sstPath)) {
        std::string text;
        if (!zr.read(sstPath, text, kMaxPart, error) || !readSharedStrings(text, sst, error))
            return false;
    }
    // Styles -> looks.
    std::vector<uint32_t> xfLook;
    {
        pugi::xml_document d;
        // Without a styles part, `d` stays empty, no xf is read, xfLook is empty, and every cell
        // gets look 0.
        if (!stylesPath.empty() && !load(zr, stylesPath, d, error, false))
            return false;
        pugi::xml_node ss = d.child("styleSheet");
        std::map<long, std::string> numFmts;
        for (pugi::xml_node f : ss.child("numFmts").children("numFmt"))
            numFmts[attrInt(f, "numFmtId", -1)] = f.attribute("formatCode").value();
        std::vector<FontSpec> fonts;
        for (pugi::xml_node f : ss.child("fonts").children("font")) {
            FontSpec fs;
            if (pugi::xml_node nm = f.child("name"))
                fs.name = nm.attribute("val").value();
            double sz;
            if (parseDouble(f.child("sz").attribute("val").value(), sz) && sz > 0 && sz < 500)
                fs.size = sz;
            // An element with no val counts as on. For "u", any value but "none" counts, so
            // "double" does too.
            auto flag = [&](const char *tag) {
                pugi::xml_node t = f.child(tag);
                if (!t)
                    return false;
                std::string_view v = t.attribute("val").value();
                return v.empty() || v == "1" || v == "true" || (std::strcmp(tag, "u") == 0 && v != "none");
            };
            fs.bold = flag("b");
            fs.italic = flag("i");
            fs.strikeOut = flag("strike");
            fs.underline = flag("u");
            uint32_t c;
            if (colorOf(f.child("color"), c))
                fs.color = c;
            fonts.push_back(fs);
            // Each list stops after kMaxLooks + 1 entries. An xf naming a later id keeps Look's
            // defaults for that part.
            if (fonts.size() > kMaxLooks)
                break;
        }
        std::vector<uint32_t> fills;
        for (pugi::xml_node f : ss.child("fills").children("fill")) {
            pugi::xml_node p = f.child("patternFill");
            std::string_view type = p.attribute("patternType").value();
            uint32_t c = kNoColor;
            // Fill patterns other than "none" and "gray125" take their fgColor. A missing or
            // unreadable colour leaves kNoColor.
            if (!type.empty() && type != "none" && type != "gray125") {
                uint32_t fg;
                if (colorOf(p.child("fgColor"), fg))
                    c = fg;
            }
            fills.push_back(c);
            if (fills.size() > kMaxLooks)
                break;
        }
        std::vector<std::array<BorderLine, 4>> borders;
        for (pugi::xml_node b : ss.child("borders").children("border")) {
            std::array<BorderLine, 4> lines{};
            const char *names[4] = {"left", "right", "top", "bottom"};
            for (int k = 0; k < 4; ++k) {
                pugi::xml_node side = b.child(names[k]);
                std::string_view style = side.attribute("style").value();
                // Position 0 ("none") is skipped. A matched name is converted by its position in
                // kBorderStyles, and an unknown name leaves that side as default.
                for (int os = 1; os < 14; ++os)
                    if (style == xlsx::kBorderStyles[os]) {
                        lines[size_t(k)].style = gridBorderStyle(os);
                        uint32_t c = 0;
                        // A missing colour leaves 0.
                        colorOf(side.child("color"), c);
                        lines[size_t(k)].color = c;
                    }
            }
            borders.push_back(lines);
            if (borders.size() > kMaxLooks)
                break;
        }
        for (pugi::xml_node x : ss.child("cellXfs").children("xf")) {
            Look l;
            // An id that is negative or past the end of its list leaves that part of the Look at
            // its default.
            const long fi = attrInt(x, "fontId", 0), fl = attrInt(x, "fillId", 0), bi = attrInt(x, "borderId", 0);
            if (fi >= 0 && size_t(fi) < fonts.size())
                l.font = fonts[size_t(fi)];
            if (fl >= 0 && size_t(fl) < fills.size())
                l.fill = fills[size_t(fl)];
            if (bi >= 0 && size_t(bi) < borders.size())
                std::copy(borders[size_t(bi)].begin(), borders[size_t(bi)].end(), l.border);
            const long nf = attrInt(x, "numFmtId", 0);
            // Custom codes come first. Then built-in ids below 50 use builtinFormatCode, and any
            // other id leaves the number format as the Look default.
            if (auto it = numFmts.find(nf); it != numFmts.end())
                lookFromFormatCode(it->second, l);
            else if (nf >= 0 && nf < 50)
                lookFromFormatCode(builtinFormatCode(int(nf)), l);
            pugi::xml_node a = x.child("alignment");
            std::string_view h = a.attribute("horizontal").value();
            // "left" gives 0, "right" 1, and "center" or "centerContinuous" 2; other values leave
            // hAlign at its default. vAlign is 0 for "top", 2 for "center", and 1 otherwise,
            // including when missing.
            if (h == "left")
                l.hAlign = 0;
            else if (h == "right")
                l.hAlign = 1;
            else if (h == "center" || h == "centerContinuous")
                l.hAlign = 2;
            std::string_view v = a.attribute("vertical").value();
            l.vAlign = v == "top" ? 0 : v == "center" ? 2 : 1;
            l.wrap = attrBool(a, "wrapText");
            // Once the book holds kMaxLooks looks, each further xf still takes a slot and maps to
            // look 0, so positions stay aligned.
            if (book.looks.size() >= kMaxLooks) {
                xfLook.push_back(0);
                continue;
            }
            xfLook.push_back(book.addLook(l));
        }
    }
    size_t totalCells = 0;
    std::vector<std::string> sheetNames;
    // Names of all sheets in workbook order, chart sheets included, capped at kMaxSheets. They are
    // used when formulas are shifted.
    for (pugi::xml_node sh : wbNode.child("sheets").children("sheet"))
        if (sheetNames.size() < size_t(kMaxSheets))
            sheetNames.push_back(sh.attribute("name").value());
    const SheetContext ctx{sst, xfLook, book, date1904, sheetNames, totalCells, sink};
    // Declared outside the loop so each sheet reuses one buffer.
    std::string text;   // one buffer for every sheet part: its pages are touched once
    for (pugi::xml_node sh : wbNode.child("sheets").children("sheet")) {
        if (book.sheets.size() >= size_t(kMaxSheets))
            break;
        // The part is found through the sheet's "r:id" attribute. A sheet without a known target,
        // or whose part is absent, fails the read.
        auto it = targets.find(sh.attribute("r:id").value());
        if (it == targets.end()) {
            error = "лист без части";
            return false;
        }
        if (!zr.has(it->second)) {
            error = "в пакете нет части " + it->second;
            return false;
        }
        BookSheet bs;
        bs.name = sh.attribute("name").value();
        bool isWorksheet = true;
        bool read;
        // In sink mode the part is read as it inflates. The inflate status is checked afterwards,
        // because the pull reader can finish before an inflate error surfaces.
        if (sink) {
            // Read while it is being inflated: the cells go on to the sink,
            // and the text is held only once.
            zip::Reader::Part stream;
            if (!zr.start(it->second, stream, kMaxPart, error))
                return false;
            read = readWorksheet({}, &stream, bs, ctx, isWorksheet, error);
            // A part that fails to inflate is reported as such, whatever
            // its text gave.
            if (!stream.status(error))
                return false;
        } else {
            if (!zr.read(it->second, text, kMaxPart, error))
                return false;
            read = readWorksheet(text, nullptr, bs, ctx, isWorksheet, error);
        }
        if (!read) {
            // The part name is prefixed, so the message says which sheet failed.
            error = it->second + ": " + error;
            return false;
        }
        if (!isWorksheet)   // chart sheets and the like are skipped
            continue;
        // Reached only for worksheets that read fully; skipped parts add nothing to the book.
        finishSheet(book, bs, sink);
    }
    if (book.sheets.empty()) {
        error = "в книге нет рабочих листов";
        return false;
    }
    // activeTab 5 with three worksheets gives 2; a negative value gives 0.
    book.activeSheet = std::clamp(book.activeSheet, 0, int(book.sheets.size()) - 1);
    return true;
}

} // namespace grid::office
