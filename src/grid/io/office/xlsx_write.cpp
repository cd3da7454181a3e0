// .xlsx writer: the package parts are produced as text and deflated into a zip.

#include "grid/io/office/xls_biff.h"
#include "grid/io/office/xls_formula.h"
#include "grid/io/office/xlsx.h"
#include "grid/io/office/xlsx_common.h"
#include "grid/io/office/zip_io.h"

#include "grid/core/cell_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

namespace grid::office {

namespace xlsx {

// Writes the A1-style reference of a 0-based column and row at p and returns the position just
// past it, with no terminator. The caller's buffer must hold the column letters plus up to 10 row
// digits. Columns 0..25 take a single letter, for example col 2, row 9 gives "C10"; wider columns
// get their letters from columnName, which is given the 1-based column number.
char *putCellRef(char *p, int col, int row)
{
    if (col >= 0 && col < 26) {   // A..Z, most sheets' every column
        *p++ = char('A' + col);
    } else {
        const std::string letters = columnName(col + 1);
        std::memcpy(p, letters.data(), letters.size());
        p += letters.size();
    }
    // The row is written 1-based as an unsigned value, so row 0 becomes "1".
    return std::to_chars(p, p + 12, uint32_t(row) + 1).ptr;
}

void appendCellRef(std::string &out, int col, int row)
{
    // 32 bytes hold the column letters and the at most 10 digits of a 32-bit row.
    char buf[32];
    out.append(buf, putCellRef(buf, col, row));
}

std::string cellRef(int col, int row)
{
    std::string ref;
    appendCellRef(ref, col, row);
    return ref;
}

// Returns the position past the text and adds no terminator; the buffer must hold kMaxNumberText
// bytes, as appendNumber provides. Trace for 4.35: k=0 gives 4.35 and k=1 gives 43.5, neither
// whole; k=2 gives a product just below 435; k=3 gives 4350, which divides back to 4.35 exactly.
// One trailing zero is then dropped (n=435, places=2), and the text is "4" "." "35".
char *putNumber(char *p, double d)
{
    // A value of at most 15 significant digits that is m / 10^k exactly
    // (k <= 3) has m's digits as its only shortest form. Written as
    // formatInvariant (std::to_chars) writes it: in fixed notation, which it
    // takes for these unless an integer's trailing zeros make the
    // exponential one shorter (1e+05); those and every other value go the
    // general way.
    static constexpr double kPow10[] = {1, 10, 100, 1000};
    // Zero, NaN, infinities and magnitudes of 1e15 or more skip the loop and go the general way.
    if (d != 0 && std::fabs(d) < 1e15) {
        for (int k = 0; k < 4; ++k) {
            const double m = d * kPow10[k];
            // Staying under 1e15 keeps the int64_t conversion exact. Requiring m to divide back to
            // d exactly means the digits of m really are d's digits.
            if (std::fabs(m) >= 1e15 || m != std::trunc(m) || m / kPow10[k] != d)
                continue;
            // Each trailing zero of n removes one decimal place. For example, 2.5 found at k=2 is
            // n=250, which becomes n=25 with one place.
            int64_t n = int64_t(m);
            int places = k;
            while (places > 0 && n % 10 == 0) {   // whole only at a larger k: 4.35 * 100 is not, 4.35 * 1000 is 4350
                n /= 10;
                --places;
            }
            // n is never zero here because d is not zero, so the backwards scan for zeros below
            // always stops at a nonzero digit.
            if (places == 0) {
                // The exponential form is shorter only for an integer with
                // many trailing zeros.
                char *e = std::to_chars(p, p + 24, n).ptr;
                const int digits = int(e - p) - (n < 0 ? 1 : 0);
                int zeros = 0;
                while (e[-1 - zeros] == '0')
                    ++zeros;
                const int mantissa = digits - zeros;
                // Example: 100000 has 6 digits and a 1-digit mantissa, and 6 > 1+0+4, so it leaves
                // the loop for the general form 1e+05. 10000 stays fixed. 1200000 (mantissa 2)
                // gives 7 > 2+1+4, which is false, so it stays fixed; 12000000 goes general.
                if (digits > mantissa + (mantissa > 1 ? 1 : 0) + 4)
                    break;
                return e;
            }
            // The sign is written once and n is made positive, so the / and % below yield
            // non-negative digits.
            if (n < 0) {
                *p++ = '-';
                n = -n;
            }
            static constexpr int64_t kScale[] = {1, 10, 100, 1000};
            p = std::to_chars(p, p + 24, n / kScale[places]).ptr;
            *p++ = '.';
            // The fraction digits are filled right to left into exactly `places` slots, so leading
            // zeros survive. For example, 0.05 is n=5 with places=2: the integer part is "0", then
            // p[1]='5' and p[0]='0', giving "0.05".
            int64_t frac = n % kScale[places];
            for (int q = places - 1; q >= 0; --q, frac /= 10)
                p[q] = char('0' + frac % 10);
            return p + places;
        }
    }
    // Every value the exact-decimal path rejects goes through formatInvariant.
    const std::string general = formatInvariant(d);
    std::memcpy(p, general.data(), general.size());
    return p + general.size();
}

void appendNumber(std::string &out, double d)
{
    char buf[kMaxNumberText];
    out.append(buf, putNumber(buf, d));
}

// Accepts up to four letters in either case followed by one to nine digits. It returns false for a
// missing letter or digit, any other character (including '$'), or row 0, and it leaves col and
// row untouched on failure. Example: "b12" gives col 1, row 11; "AA1" gives c = 1*26+1 = 27, so
// col 26.
bool parseCellRef(std::string_view ref, int &col, int &row)
{
    size_t i = 0;
    int c = 0;
    while (i < ref.size() && i < 4) {
        const char ch = ref[i];
        if (ch >= 'A' && ch <= 'Z')
            c = c * 26 + (ch - 'A' + 1);
        else if (ch >= 'a' && ch <= 'z')
            c = c * 26 + (ch - 'a' + 1);
        else
            break;
        ++i;
    }
    // i == 0 means no letters were found; i == size means no digits follow them.
    if (i == 0 || i == ref.size())
        return false;
    long r = 0;
    size_t digits = 0;
    for (; i < ref.size(); ++i, ++digits) {
        const char ch = ref[i];
        // A fifth letter stops the letter loop and then fails here as a non-digit. `digits` counts
        // the digits already read, so a tenth digit is rejected and r stays below 10^9.
        if (ch < '0' || ch > '9' || digits > 8)
            return false;
        r = r * 10 + (ch - '0');
    }
    if (c < 1 || r < 1)
        return false;
    col = c - 1;
    row = int(r - 1);
    return true;
}

// Escapes text for XML, and also for the _xHHHH_ convention that unescapeOoxml reverses.
// `attribute` selects the rules for an attribute value versus element content.
void appendEscaped(std::string &out, std::string_view text, bool attribute)
{
    for (size_t i = 0; i < text.size(); ++i) {
        // A run of characters that stay as they are goes in at once.
        size_t j = i;
        // Stops at control characters and at & < > " _, which are the only characters the switch
        // below treats specially.
        while (j < text.size() && static_cast<unsigned char>(text[j]) >= 0x20 && text[j] != '&' && text[j] != '<' &&
               text[j] != '>' && text[j] != '"' && text[j] != '_')
            ++j;
        if (j > i) {
            out.append(text.data() + i, j - i);
            i = j;
            // When the run reaches the end there is nothing left to escape. Otherwise i now sits
            // on a special character, and the loop's ++i passes it once it has been handled.
            if (i >= text.size())
                break;
        }
        const char ch = text[i];
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (attribute)
                out += "&quot;";
            else
                out += ch;
            break;
        // Inside attributes, XML normalization would turn these into spaces, so they become
        // character references; for example, a tab becomes "&#9;". In element text, \n and \t are
        // kept, and \r becomes _x000D_ because XML line-end handling would drop it.
        case '\n':
        case '\t':
        case '\r':
            if (attribute) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "&#%d;", ch);
                out += buf;
            } else if (ch == '\r') {
                out += "_x000D_";
            } else {
                out += ch;
            }
            break;
        // An underscore that starts an _xHHHH_ pattern in the source text is written as _x005F_,
        // so a reader does not decode the pattern. For example, "_x0041_" is written as
        // "_x005F_x0041_".
        case '_':
            if (i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_' &&
                std::all_of(text.begin() + ptrdiff_t(i) + 2, text.begin() + ptrdiff_t(i) + 6,
                            [](char h) { return std::isxdigit(static_cast<unsigned char>(h)); }))
                out += "_x005F_";
            else
                out += ch;
            break;
        default:
            // Other control bytes become _xHHHH_, for example 0x01 gives "_x0001_". Bytes of 0x80
            // and above, as in UTF-8 sequences, pass unchanged.
            if (static_cast<unsigned char>(ch) < 0x20) {
                char buf[10];
                std::snprintf(buf, sizeof buf, "_x%04X_", unsigned(static_cast<unsigned char>(ch)));
                out += buf;
            } else {
                out += ch;
            }
        }
    }
}

// Decodes each _xHHHH_ into its UTF-8 code point and copies everything else. Text without "_x" is
// returned as it is. Example: "_x005F_x0041_" decodes the first pattern to '_', then copies
// "x0041_" as it stands, giving back "_x0041_".
std::string unescapeOoxml(std::string_view text)
{
    if (text.find("_x") == std::string_view::npos)
        return std::string(text);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_' &&
            std::all_of(text.begin() + ptrdiff_t(i) + 2, text.begin() + ptrdiff_t(i) + 6,
                        [](char h) { return std::isxdigit(static_cast<unsigned char>(h)); })) {
            // stoul cannot fail here, since all four characters were checked to be hex digits.
            appendUtf8(out, uint32_t(std::stoul(std::string(text.substr(i + 2, 4)), nullptr, 16)));
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace xlsx

namespace {

using xlsx::appendEscaped;

constexpr const char *kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char *kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char *kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Produces an opaque ARGB hex string with the low byte first after "FF". For example, 0x123456
// gives "FF563412".
std::string argb(uint32_t bgr)
{
    char buf[12];
    std::snprintf(buf, sizeof buf, "FF%02X%02X%02X", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    return buf;
}

// Number text for attribute values, without the exact-decimal shortcut of putNumber.
std::string number(double d)
{
    return formatInvariant(d);
}

void appendUnsigned(std::string &out, uint64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

} // namespace

// Writes the book's own cells.
bool writeXlsx(const Book &book, std::vector<uint8_t> &result, std::string &error)
{
    return writeXlsx(book, BookCells(book), result, error);
}

// Builds the package in the order content types, root relationships, workbook, workbook
// relationships, styles, each sheet, then shared strings, which are complete only after every
// sheet. It returns false with a message in `error` for a book with no sheets or with a sheet too
// large for the format.
bool writeXlsx(const Book &book, const CellSource &cells, std::vector<uint8_t> &result, std::string &error)
{
    // Cleared first, so a failed call leaves result empty.
    result.clear();
    if (book.sheets.empty()) {
        error = "нет листов";
        return false;
    }
    for (const BookSheet &bs : book.sheets)
        if (bs.lastRow() >= kXlsxMaxRows || bs.lastCol() >= kXlsxMaxCols) {
            error = "лист \"" + bs.name + "\" больше, чем вмещает формат XLSX";
            return false;
        }
    const size_t n = book.sheets.size();
    zip::Writer zw;
    {
        std::string ct = kXmlHead;
        ct += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/xl/workbook.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
        // Parts are numbered sheet1..sheetN in book order. These names must match the parts begun
        // in the sheet loop and the targets in the workbook relationships.
        for (size_t s = 0; s < n; ++s)
            ct += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(s + 1) +
                  ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        ct += "<Override PartName=\"/xl/styles.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
              "<Override PartName=\"/xl/sharedStrings.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
              "</Types>";
        zw.add("[Content_Types].xml", ct);
        zw.add("_rels/.rels", std::string(kXmlHead) +
                                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                  "<Relationship Id=\"rId1\" "
                                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                  "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    }
    {
        std::string wbx = kXmlHead;
        wbx += std::string("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">";
        // The earlier check guarantees n >= 1, so the clamp range 0..n-1 is valid, and an
        // out-of-range activeSheet still names an existing tab.
        wbx += "<bookViews><workbookView activeTab=\"" +
               std::to_string(std::clamp(book.activeSheet, 0, int(n) - 1)) + "\"/></bookViews><sheets>";
        for (size_t s = 0; s < n; ++s) {
            wbx += "<sheet name=\"";
            appendEscaped(wbx, book.sheets[s].name, true);
            // sheetId and r:id both use s+1, so sheet s links to relationship rId(s+1) written
            // below.
            wbx += "\" sheetId=\"" + std::to_string(s + 1) + "\" r:id=\"rId" + std::to_string(s + 1) + "\"/>";
        }
        wbx += "</sheets>";
        if (!book.names.empty()) {
            wbx += "<definedNames>";
            // The name goes in as an attribute and the formula as element text, without passing
            // through xlsxFormulaText.
            for (const auto &[name, formula] : book.names) {
                wbx += "<definedName name=\"";
                appendEscaped(wbx, name, true);
                wbx += "\">";
                appendEscaped(wbx, formula, false);
                wbx += "</definedName>";
            }
            wbx += "</definedNames>";
        }
        wbx += "</workbook>";
        zw.add("xl/workbook.xml", wbx);
        std::string rels = std::string(kXmlHead) +
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        for (size_t s = 0; s < n; ++s)
            rels += "<Relationship Id=\"rId" + std::to_string(s + 1) +
                    "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                    "Target=\"worksheets/sheet" +
                    std::to_string(s + 1) + ".xml\"/>";
        // The styles and shared strings relationships take rId n+1 and n+2, after all the sheet
        // ids, so they never collide with them.
        rels += "<Relationship Id=\"rId" + std::to_string(n + 1) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                "Target=\"styles.xml\"/>";
        rels += "<Relationship Id=\"rId" + std::to_string(n + 2) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
                "Target=\"sharedStrings.xml\"/></Relationships>";
        zw.add("xl/_rels/workbook.xml.rels", rels);
    }
    // Styles: one cell format per look.
    {
        // Each look yields exactly one xf, in order, so a look's index is the s value its cells
        // carry. Fonts, fills and borders are deduplicated, and their vector positions are the ids
        // the xfs refer to.
        std::vector<FontSpec> fonts;
        std::vector<uint32_t> fills;
        std::vector<std::vector<BorderLine>> borders;
        std::map<std::string, int> formats;
        std::string xfs;
        for (const Look &l : book.looks) {
            auto fit = std::find(fonts.begin(), fonts.end(), l.font);
            // Computed before push_back: a new font's index equals the old size, which is its
            // position once appended.
            const size_t fi = size_t(fit - fonts.begin());
            if (fit == fonts.end())
                fonts.push_back(l.font);
            // Fill 0 means no fill. Colored fills are offset by 2 because the "none" and "gray125"
            // fills are written first.
            size_t fill = 0;
            if (l.fill != kNoColor) {
                auto it = std::find(fills.begin(), fills.end(), l.fill);
                fill = size_t(it - fills.begin()) + 2;
                if (it == fills.end())
                    fills.push_back(l.fill);
            }
            // The four sides and, as a fifth line, the diagonal's direction.
            std::vector<BorderLine> b(l.border, l.border + 4);
            // The diagonal code rides in the style field of a fifth line with color 0, so looks
            // differing only in diagonal get separate borders.
            b.push_back(BorderLine{l.diagonal, 0});
            auto bit = std::find(borders.begin(), borders.end(), b);
            const size_t bi = size_t(bit - borders.begin());
            if (bit == borders.end())
                borders.push_back(b);
            // General keeps id 0. Other codes get 164 plus the number of distinct codes seen
            // before: the first gets 164, the next new one 165, and a repeated code reuses its id.
            int fmt = 0;
            const std::string code = formatCodeFor(l);
            if (code != "General") {
                auto f = formats.find(code);
                if (f == formats.end())
                    f = formats.emplace(code, 164 + int(formats.size())).first;
                fmt = f->second;
            }
            xfs += "<xf numFmtId=\"" + std::to_string(fmt) + "\" fontId=\"" + std::to_string(fi) + "\" fillId=\"" +
                   std::to_string(fill) + "\" borderId=\"" + std::to_string(bi) +
                   "\" xfId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\" "
                   "applyAlignment=\"1\"><alignment";
            // hAlign below 0 writes no horizontal attribute; 0 is left, 1 is right, and any other
            // value is center. vAlign 0 is top, 2 is center, and anything else is bottom.
            if (l.hAlign >= 0)
                xfs += l.hAlign == 0 ? " horizontal=\"left\"" : l.hAlign == 1 ? " horizontal=\"right\"" : " horizontal=\"center\"";
            xfs += l.vAlign == 0 ? " vertical=\"top\"" : l.vAlign == 2 ? " vertical=\"center\"" : " vertical=\"bottom\"";
            if (l.wrap)
                xfs += " wrapText=\"1\"";
            xfs += "/></xf>";
        }
        std::string st = kXmlHead;
        st += std::string("<styleSheet xmlns=\"") + kMainNs + "\">";
        if (!formats.empty()) {
            st += "<numFmts count=\"" + std::to_string(formats.size()) + "\">";
            // The map emits the codes in text order, not id order; every id was fixed when the
            // code was first seen.
            for (const auto &[code, id] : formats) {
                st += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"";
                appendEscaped(st, code, true);
                st += "\"/>";
            }
            st += "</numFmts>";
        }
        st += "<fonts count=\"" + std::to_string(fonts.size()) + "\">";
        for (const FontSpec &f : fonts) {
            st += "<font>";
            if (f.bold)
                st += "<b/>";
            if (f.italic)
                st += "<i/>";
            if (f.strikeOut)
                st += "<strike/>";
            if (f.underline)
                st += "<u/>";
            st += "<sz val=\"" + number(f.size) + "\"/><color rgb=\"" + argb(f.color) + "\"/><name val=\"";
            appendEscaped(st, f.name, true);
            st += "\"/></font>";
        }
        // The count includes the two fixed fills that the +2 offset above accounts for.
        st += "</fonts><fills count=\"" + std::to_string(fills.size() + 2) +
              "\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>";
        for (uint32_t c : fills)
            st += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + argb(c) +
                  "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
        st += "</fills><borders count=\"" + std::to_string(borders.size()) + "\">";
        for (const auto &b : borders) {
            // Codes 1 and 2 set the diagonal direction. Any nonzero code writes a thin black
            // diagonal line, whatever the side colors are.
            const int diagonal = b[4].style;
            st += diagonal == 1 ? "<border diagonalDown=\"1\">" : diagonal == 2 ? "<border diagonalUp=\"1\">" : "<border>";
            const char *names[4] = {"left", "right", "top", "bottom"};
            for (int k = 0; k < 4; ++k) {
                // A mapped style of 0 means the side has no line and gets an empty element; other
                // values index kBorderStyles.
                const int os = officeBorderStyle(b[size_t(k)].style);
                if (os == 0) {
                    st += std::string("<") + names[k] + "/>";
                } else {
                    st += std::string("<") + names[k] + " style=\"" + xlsx::kBorderStyles[os] + "\"><color rgb=\"" +
                          argb(b[size_t(k)].color) + "\"/></" + names[k] + ">";
                }
            }
            st += diagonal ? "<diagonal style=\"thin\"><color rgb=\"FF000000\"/></diagonal></border>"
                           : "<diagonal/></border>";
        }
        // cellXfs count equals book.looks.size(), matching the one xf appended per look.
        st += "</borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
              "</cellStyleXfs><cellXfs count=\"" +
              std::to_string(book.looks.size()) + "\">" + xfs +
              "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
              "</cellStyles></styleSheet>";
        zw.add("xl/styles.xml", st);
    }
    // Sheets; the shared strings are collected on the way.
    // Each part is deflated as it is produced, a piece of about this size at
    // a time, on a second thread while the next piece is produced.
    constexpr size_t kPiece = size_t(1) << 20;
    // add returns the index of a text, and the same index for a repeated text; that index is what
    // a cell's <v> holds.
    TextIndex sst;   // views into the cells, valid while they live
    // Counts every shared-text reference, repeats included. sst.size() is the number of distinct
    // texts.
    size_t sstCount = 0;
    // Passed to xlsxFormulaText for translating formulas.
    std::vector<std::string> sheetNames;
    for (const BookSheet &bs : book.sheets)
        sheetNames.push_back(bs.name);
    std::string x;
    x.reserve(kPiece + 4096);
    for (size_t s = 0; s < n; ++s) {
        const BookSheet &bs = book.sheets[s];
        // Each part is written as begin, then one or more puts, then end.
        zw.begin("xl/worksheets/sheet" + std::to_string(s + 1) + ".xml");
        x.clear();
        x += kXmlHead;
        x += std::string("<worksheet xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">";
        // A negative last row or column means the sheet is empty, and the dimension is then just
        // "A1".
        const int lr = bs.lastRow(), lc = bs.lastCol();
        x += "<dimension ref=\"" + (lr >= 0 && lc >= 0 ? "A1:" + xlsx::cellRef(lc, lr) : std::string("A1")) + "\"/>";
        x += "<sheetViews><sheetView workbookViewId=\"0\"";
        if (int(s) == book.activeSheet)
            x += " tabSelected=\"1\"";
        x += ">";
        // topLeftCell is the first unfrozen cell. For example, one frozen row and no frozen
        // columns writes only ySplit="1", with topLeftCell A2 and pane bottomLeft.
        if (bs.frozenCols > 0 || bs.frozenRows > 0) {
            x += "<pane";
            if (bs.frozenCols > 0)
                x += " xSplit=\"" + std::to_string(bs.frozenCols) + "\"";
            if (bs.frozenRows > 0)
                x += " ySplit=\"" + std::to_string(bs.frozenRows) + "\"";
            x += " topLeftCell=\"" + xlsx::cellRef(bs.frozenCols, bs.frozenRows) + "\" activePane=\"" +
                 (bs.frozenCols > 0 && bs.frozenRows > 0 ? "bottomRight" : bs.frozenRows > 0 ? "bottomLeft" : "topRight") +
                 "\" state=\"frozen\"/>";
        }
        x += "</sheetView></sheetViews>";
        x += "<sheetFormatPr defaultColWidth=\"" + number(bs.defaultWidth + kColumnPadding) + "\" defaultRowHeight=\"" +
             number(bs.defaultHeight) + "\"/>";
        // Maps column to (width, hidden). A width of -1 marks a hidden column with no width of its
        // own; it is written with the default width and no customWidth. The map also keeps the
        // <col> elements in ascending order.
        std::map<int, std::pair<double, bool>> cols;
        for (const auto &[c, w] : bs.widths)
            cols[c] = {w, false};
        for (int c : bs.hiddenCols) {
            auto it = cols.find(c);
            if (it == cols.end())
                cols[c] = {-1.0, true};
            else
                it->second.second = true;
        }
        if (!cols.empty()) {
            x += "<cols>";
            for (const auto &[c, v] : cols) {
                const double w = v.first >= 0 ? v.first : bs.defaultWidth;
                x += "<col min=\"" + std::to_string(c + 1) + "\" max=\"" + std::to_string(c + 1) + "\" width=\"" +
                     number(w + kColumnPadding) + "\"";
                if (v.first >= 0)
                    x += " customWidth=\"1\"";
                if (v.second)
                    x += " hidden=\"1\"";
                x += "/>";
            }
            x += "</cols>";
        }
        x += "<sheetData>";
        // Bit 1 marks a row with its own height, bit 2 a hidden row.
        std::map<int, int> rowFlags;   // rows with their own height or hidden
        for (const auto &entry : bs.heights)
            rowFlags[entry.first] |= 1;
        for (int r : bs.hiddenRows)
            rowFlags[r] |= 2;
        // Rows are written 1-based. heights.at is reached only when bit 1 is set, so the key
        // exists.
        auto rowOpen = [&](int r) {
            x += "<row r=\"";
            appendUnsigned(x, uint64_t(r) + 1);
            x += '"';
            auto it = rowFlags.find(r);
            if (it != rowFlags.end()) {
                if (it->second & 1)
                    x += " ht=\"" + number(bs.heights.at(r)) + "\" customHeight=\"1\"";
                if (it->second & 2)
                    x += " hidden=\"1\"";
            }
            x += ">";
        };
        // Walks rowFlags in step with the cells. This relies on forEach delivering cells in
        // ascending row order, so flagged rows interleave correctly.
        auto flagIt = rowFlags.begin();
        // Rows with only a height or hidden, before row `r`.
        auto flagRowsBefore = [&](int r) {
            while (flagIt != rowFlags.end() && flagIt->first < r) {
                rowOpen(flagIt->first);
                x += "</row>";
                ++flagIt;
            }
        };
        std::string formulaText;
        int openRow = -1;
        cells.forEach(s, 0, kXlsxMaxRows - 1, [&](const CellView &c) {
            if (c.row != openRow) {
                if (openRow >= 0)
                    x += "</row>";
                // Pieces are handed over only at a row boundary, after </row>. The capacity is
                // reserved again after zw.put.
                if (x.size() >= kPiece) {
                    zw.put(x);   // deflated beside the next piece
                    x.reserve(kPiece + 4096);
                }
                // Flagged rows with no cells before this one are written as empty rows. If this
                // row is itself flagged, the iterator steps past it because rowOpen applies its
                // flags here.
                flagRowsBefore(c.row);
                if (flagIt != rowFlags.end() && flagIt->first == c.row)
                    ++flagIt;
                rowOpen(c.row);
                openRow = c.row;
            }
            // The common cells (a number, a shared text, a boolean, none; no
            // formula) are put together in place and appended at once.
            if ((c.formula.empty() || c.kind == ValueKind::Empty) && c.kind != ValueKind::Error) {
                char buf[160];
                char *p = buf;
                auto lit = [&p](std::string_view t) {
                    std::memcpy(p, t.data(), t.size());
                    p += t.size();
                };
                lit("<c r=\"");
                p = xlsx::putCellRef(p, c.col, c.row);
                *p++ = '"';
                // Look 0 is the first xf, which is also what a missing s means, so it is omitted.
                if (c.look != 0) {
                    lit(" s=\"");
                    p = std::to_chars(p, p + 12, c.look).ptr;
                    *p++ = '"';
                }
                switch (c.kind) {
                case ValueKind::Empty: lit("/>"); break;
                case ValueKind::Number:
                    lit("><v>");
                    p = xlsx::putNumber(p, c.number);
                    lit("</v></c>");
                    break;
                // A Bool is stored in number: any nonzero value is true.
                case ValueKind::Bool: lit(c.number != 0 ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>"); break;
                // Any other kind on this path is Text, which is written as an index into the
                // shared strings.
                default: {   // a text
                    ++sstCount;
                    bool added;
                    lit(" t=\"s\"><v>");
                    p = std::to_chars(p, p + 12, sst.add(c.text, added)).ptr;
                    lit("</v></c>");
                    break;
                }
                }
                x.append(buf, size_t(p - buf));
                return;
            }
            // Formulas and errors are built directly into x.
            x += "<c r=\"";
            xlsx::appendCellRef(x, c.col, c.row);
            x += '"';
            if (c.look != 0) {
                x += " s=\"";
                appendUnsigned(x, c.look);
                x += '"';
            }
            // A formula is written only when xlsxFormulaText succeeds; otherwise the cell keeps
            // just its value.
            const bool formula = !c.formula.empty() && c.kind != ValueKind::Empty &&
                                 xlsxFormulaText(c.formula, sheetNames, book.names, formulaText);
            switch (c.kind) {
            case ValueKind::Empty: x += "/>"; return;
            case ValueKind::Number: x += ">"; break;
            case ValueKind::Bool: x += " t=\"b\">"; break;
            case ValueKind::Error: x += " t=\"e\">"; break;
            // A text computed by a formula is cached inline as t="str" and stays out of the shared
            // strings.
            case ValueKind::Text: x += formula ? " t=\"str\">" : " t=\"s\">"; break;
            }
            if (formula) {
                x += "<f>";
                appendEscaped(x, formulaText, false);
                x += "</f>";
            }
            x += "<v>";
            switch (c.kind) {
            case ValueKind::Number: xlsx::appendNumber(x, c.number); break;
            case ValueKind::Bool: x += c.number != 0 ? "1" : "0"; break;
            case ValueKind::Error: appendEscaped(x, c.text, false); break;
            case ValueKind::Text:
                if (formula) {
                    appendEscaped(x, c.text, false);
                } else {
                    ++sstCount;
                    const std::string_view t = c.text;
                    bool added;
                    appendUnsigned(x, sst.add(t, added));
                }
                break;
            default: break;
            }
            x += "</v></c>";
        });
        // Closes the last cell row. INT32_MAX then flushes every flagged row after it, and all
        // flagged rows if the sheet had no cells.
        if (openRow >= 0)
            x += "</row>";
        flagRowsBefore(INT32_MAX);
        x += "</sheetData>";
        if (!bs.merges.empty()) {
            // Each merge is written as its two corner references, for example "A1:C2".
            x += "<mergeCells count=\"" + std::to_string(bs.merges.size()) + "\">";
            for (const Rect &m : bs.merges)
                x += "<mergeCell ref=\"" + xlsx::cellRef(m.col1, m.row1) + ":" + xlsx::cellRef(m.col2, m.row2) + "\"/>";
            x += "</mergeCells>";
        }
        x += "</worksheet>";
        zw.put(x);
        zw.end();
    }
    {
        // Written after all sheets, when the table and the reference count are complete.
        // xml:space="preserve" keeps leading and trailing spaces in each text.
        zw.begin("xl/sharedStrings.xml");
        x.clear();
        x += kXmlHead;
        x += std::string("<sst xmlns=\"") + kMainNs + "\" count=\"" + std::to_string(sstCount) + "\" uniqueCount=\"" +
             std::to_string(sst.size()) + "\">";
        for (std::string_view t : sst.texts()) {
            x += "<si><t xml:space=\"preserve\">";
            appendEscaped(x, t, false);
            x += "</t></si>";
            // Large tables are handed over in pieces, like the sheets.
            if (x.size() >= kPiece) {
                zw.put(x);
                x.reserve(kPiece + 4096);
            }
        }
        x += "</sst>";
        zw.put(x);
        zw.end();
    }
    // The zip is finished only after every part has been ended.
    result = zw.finish();
    return true;
}

} // namespace grid::office
