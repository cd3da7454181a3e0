// BIFF8 formula tokens. Encoding walks the formula engine's parse tree and
// emits the tokens in reverse Polish order; decoding runs the tokens on a
// stack of texts.

#include "grid/io/office/xls_formula.h"

#include "grid/core/cell_format.h"
#include "grid/io/office/office_book.h"
#include "grid/io/office/xlsx.h"
#include "grid/io/office/xlsx_common.h"

#ifdef GRID_OFFICE_HAVE_CALC
#include "grid/calc/functions.h"
#include "grid/calc/parser.h"
#include "grid/calc/reference.h"
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace grid::office {

namespace {

#ifdef GRID_OFFICE_HAVE_CALC
// The function of a BIFF8 function number; nullptr when the table has none.
const calc::FunctionDef *functionByNumber(uint16_t number)
{
    // Built once, on the first call: 512 slots that map a BIFF function number to its position in
    // the function table, -1 where there is none. Only Builtin entries numbered 0..511 are
    // entered, and when two entries share a number the later one in the table wins.
    static const std::vector<int16_t> index = [] {
        std::vector<int16_t> v(512, -1);
        const auto table = calc::functionTable();
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].office.kind == calc::OfficeKind::Builtin && table[i].office.number >= 0 &&
                table[i].office.number < 512)
                v[size_t(table[i].office.number)] = int16_t(i);
        return v;
    }();
    // `number` is 16-bit, so any value from 512 up falls outside the index, like an empty slot,
    // and gives nullptr.
    if (number >= index.size() || index[number] < 0)
        return nullptr;
    return &calc::functionTable()[size_t(index[number])];
}
#endif

// Case-insensitive prefix test. Only `s` is folded to lower case, so `prefix` must be given in
// lower case: "_XLFN.SUMIFS" matches "_xlfn.", but nothing matches "_XLFN.".
bool startsNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

// A name a formula may call a function by: letters, digits, "_" and ".".
bool functionName(std::string_view s)
{
    // Accepts a non-empty name of at most 255 bytes that does not start with a digit. Bytes from
    // 0x80 up pass, so UTF-8 letters are allowed. For example, "_xlfn.SUMIFS" passes and "SUM("
    // fails on the parenthesis.
    if (s.empty() || s.size() > 255 || std::isdigit(static_cast<unsigned char>(s[0])))
        return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' &&
            static_cast<unsigned char>(c) < 0x80)
            return false;
    return true;
}

// Little-endian 16-bit read; the caller must have checked that two bytes remain.
uint16_t u16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }

// The tokens count columns from 0 and columnName counts from 1, hence the +1.
std::string colName(int col) { return columnName(col + 1); }

// A1 text with "$" before each absolute part; `row` is 0-based, so row 4 absolute with a relative
// column gives the column's name followed by "$5".
std::string cellText(int row, int col, bool rowRel, bool colRel)
{
    return (colRel ? "" : "$") + colName(col) + (rowRel ? "" : "$") + std::to_string(row + 1);
}

// With the formula engine the prefix comes from calc::sheetPrefix. Without it, the name is always
// quoted, inner quotes are doubled and "!" follows: Q'1 becomes 'Q''1'!.
std::string sheetPrefix(const std::string &name)
{
#ifdef GRID_OFFICE_HAVE_CALC
    return calc::sheetPrefix(name);   // quoted only when the name needs it
#endif
    std::string out = "'";
    for (char c : name) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'!";
}

// Token: 'op' precedence for adding parentheses is not needed, because the
// token stream carries its own tParen tokens.
struct Item {
    std::string text;
};

} // namespace

// Runs the tokens on a stack of texts, each entry a complete subexpression. It returns false on
// any token it does not know, on a stack underflow, on truncated data, or when more or fewer than
// one text remain. `baseRow` and `baseCol` give the cell that relative (shared) tokens count from,
// and `biff5` switches to the BIFF5 token sizes and 8-bit texts.
bool decodeXlsFormula(std::span<const uint8_t> rgce, const std::vector<int> &externSheets,
                      const std::vector<std::string> &sheetNames, std::string &text,
                      const std::vector<std::string> *names, int baseRow, int baseCol,
                      const std::vector<std::vector<std::string>> *externNames, const Biff5Tokens *biff5)
{
    std::vector<std::string> st;
    size_t i = 0;
    const size_t n = rgce.size();
    const uint8_t *p = rgce.data();
    // True while `k` more bytes remain after position `i`; every read is guarded by this check
    // first.
    auto need = [&](size_t k) { return i + k <= n; };
    // BIFF8 3D references go through the extern-sheet table. An index outside it, or an entry that
    // maps to a negative or unknown sheet (another workbook), fails.
    auto sheetOf = [&](uint16_t ixti, std::string &prefix) -> bool {
        if (ixti >= externSheets.size())
            return false;
        const int s = externSheets[ixti];
        if (s < 0 || size_t(s) >= sheetNames.size())
            return false;
        prefix = sheetPrefix(sheetNames[size_t(s)]);
        return true;
    };
    // BIFF5 references: the row carries the relative flags (bits 15 and 14),
    // the column is one byte. A 3D reference first names its sheets: a
    // negative index means this workbook, then two sheet numbers.
    auto ref5 = [&](size_t at, int &row, int &col, bool &rowRel, bool &colRel) {
        // BIFF5 cell layout: a 16-bit row whose bit 15 marks the row relative and bit 14 the
        // column relative, with 14 bits of row, then a one-byte column. For example, r = 0xC005 is
        // row 5 with both parts relative.
        const uint16_t r = u16(p + at);
        row = r & 0x3FFF, col = p[at + 2], rowRel = r & 0x8000, colRel = r & 0x4000;
    };
    // Always moves `i` past the 14 bytes, even on failure; the caller then returns false. Only a
    // negative ixals (this workbook) and a single sheet (first == last) are accepted.
    auto sheet5 = [&](std::string &prefix) -> bool {   // at i: ixals, 8 bytes, first and last sheet
        const int16_t ixals = int16_t(u16(p + i));
        const uint16_t first = u16(p + i + 10), last = u16(p + i + 12);
        i += 14;
        if (ixals >= 0 || first != last || first >= sheetNames.size())
            return false;
        prefix = sheetPrefix(sheetNames[first]);
        return true;
    };
    while (i < n) {
        const uint8_t t = p[i++];
        // Tokens from 0x20 up come in three classes (0x2X, 0x4X, 0x6X). Keeping the low five bits
        // and adding 0x20 folds them together, so 0x44 and 0x64 are both handled as 0x24. Tokens
        // below 0x20 have no class and stay as they are.
        const uint8_t base = t >= 0x20 ? uint8_t((t & 0x1F) | 0x20) : t;
        // Bounds the stack's growth: a stream that keeps pushing operands without consuming them
        // fails once more than 4096 are held.
        if (st.size() > 4096)
            return false;
        // Binary operators pop the right operand and append it, with the operator, to the left
        // one: the stack ["A1","2"] with 0x05 becomes ["A1*2"]. `ops` is indexed by t-3. The
        // intersection, union and range tokens (0x0F..0x11) are rejected, as is an operator with
        // fewer than two operands.
        if (t >= 0x03 && t <= 0x11) {
            static const char *ops[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":"};
            if (st.size() < 2 || t == 0x0F || t == 0x10 || t == 0x11)
                return false;
            std::string b = std::move(st.back());
            st.pop_back();
            st.back() += ops[t - 3] + b;
            continue;
        }
        switch (base) {
        // Unary plus and minus prefix the top text; `t` rather than `base` picks the sign.
        case 0x12:
        case 0x13:
            if (st.empty())
                return false;
            st.back() = (t == 0x12 ? "+" : "-") + st.back();
            break;
        case 0x14:
            if (st.empty())
                return false;
            st.back() += "%";
            break;
        // Parentheses arrive as their own token, so the decoder never has to work out precedence.
        case 0x15:
            if (st.empty())
                return false;
            st.back() = "(" + st.back() + ")";
            break;
        // A missing argument is an empty text, so a skipped argument shows as nothing between two
        // commas.
        case 0x16: st.emplace_back(); break;
        // The BIFF5 string token holds a count byte and 8-bit characters in the workbook's code
        // page. Embedded quotes are doubled so that the text reads back as one string literal.
        case 0x17: {
            if (biff5) {
                if (!need(1) || !need(size_t(1) + p[i]))
                    return false;
                const size_t cch = p[i];
                std::string q = "\"";
                for (char c : biff5->decode8(std::string_view(reinterpret_cast<const char *>(p + i + 1), cch))) {
                    if (c == '"')
                        q += '"';
                    q += c;
                }
                i += 1 + cch;
                st.push_back(q + "\"");
                break;
            }
            // BIFF8 strings have a count byte, then a flags byte whose bit 0 means 16-bit
            // characters. A count of 3 with the bit set takes 6 bytes.
            if (!need(2))
                return false;
            const size_t cch = p[i];
            const bool high = p[i + 1] & 1;
            i += 2;
            if (!need(cch * (high ? 2 : 1)))
                return false;
            std::u16string s;
            for (size_t k = 0; k < cch; ++k)
                s += high ? char16_t(u16(p + i + 2 * k)) : char16_t(p[i + k]);
            i += cch * (high ? 2 : 1);
            std::string q = "\"";
            for (char c : toUtf8(s)) {
                if (c == '"')
                    q += '"';
                q += c;
            }
            st.push_back(q + "\"");
            break;
        }
        // tAttr has a kind byte and 16 bits of data. For a choose, the data is the count, and
        // data+1 16-bit offsets are skipped. For a one-argument sum, the top is wrapped in SUM().
        // Other kinds, such as the volatile mark that markVolatile writes, yield no text.
        case 0x19: {   // tAttr
            if (!need(3))
                return false;
            const uint8_t kind = p[i];
            const uint16_t data = u16(p + i + 1);
            i += 3;
            if (kind & 0x04) {   // tAttrChoose: jump table
                if (!need(size_t(data + 1) * 2))
                    return false;
                i += size_t(data + 1) * 2;
            } else if (kind & 0x10) {   // tAttrSum: SUM of one argument
                if (st.empty())
                    return false;
                st.back() = "SUM(" + st.back() + ")";
            }
            break;
        }
        // The error byte must be one that errorText knows; an unknown code fails the whole
        // formula.
        case 0x1C:
            if (!need(1))
                return false;
            {
                std::string_view e = errorText(p[i++]);
                if (e.empty())
                    return false;
                st.emplace_back(e);
            }
            break;
        case 0x1D:
            if (!need(1))
                return false;
            st.push_back(p[i++] ? "TRUE" : "FALSE");
            break;
        // An unsigned 16-bit integer (0..65535), written in decimal.
        case 0x1E:
            if (!need(2))
                return false;
            st.push_back(std::to_string(u16(p + i)));
            i += 2;
            break;
        // An 8-byte IEEE double. Infinities and NaN are rejected; any other value is written by
        // formatInvariant.
        case 0x1F: {
            if (!need(8))
                return false;
            double d;
            std::memcpy(&d, p + i, 8);
            i += 8;
            if (!std::isfinite(d))
                return false;
            st.push_back(formatInvariant(d));
            break;
        }
        // tFunc (0x21) takes its argument count from the function table and fails for a function
        // without a fixed count. tFuncVar (0x22) carries the count in the low seven bits of a byte
        // and then the 16-bit id. An id with bit 15 set is rejected.
        case 0x21:
        case 0x22: {
            size_t argc;
            uint16_t id;
#ifdef GRID_OFFICE_HAVE_CALC
            const calc::FunctionDef *f = nullptr;
            if (base == 0x21) {
                if (!need(2))
                    return false;
                id = u16(p + i);
                i += 2;
                f = functionByNumber(id);
                if (!f || f->office.fixedArgs < 0)
                    return false;
                argc = size_t(f->office.fixedArgs);
            } else {
                if (!need(3))
                    return false;
                argc = p[i] & 0x7F;
                id = u16(p + i + 1);
                i += 3;
            }
            if (argc > st.size() || (id & 0x8000))
                return false;
            std::string call;
            size_t first = st.size() - argc;
            // With id 255, the bottom operand of the call is the function's name, and it must look
            // like a function name. For example, the stack ["_xlfn.SUMIFS","A1:A3","B1:B3"] with
            // count 3 yields "_xlfn.SUMIFS(A1:A3,B1:B3)".
            if (id == 0x00FF) {
                // A function called by name: the name (a function NAME
                // record or an add-in's external name) is the first operand.
                if (argc == 0 || !functionName(st[first]))
                    return false;
                call = st[first] + "(";
                ++first;
            } else {
                if (!f)
                    f = functionByNumber(id);
                if (!f)
                    return false;
                call = std::string(f->name) + "(";
            }
            for (size_t k = first; k < st.size(); ++k) {
                if (k > first)
                    call += ",";
                call += st[k];
            }
            // The arguments (and, for a call by name, the name) are popped and replaced by the
            // finished call text.
            st.resize(st.size() - argc);
            st.push_back(call + ")");
            break;
#else
            (void)argc;
            (void)id;
            return false;   // without the formula engine there are no function names
#endif
        }
        // BIFF8 only. An extern-sheet index, then a 32-bit name index made of two 16-bit halves.
        // The index is 1-based into that entry's list of names, so 0 and any index past the list
        // fail.
        case 0x39: {   // an external name: the add-in functions' names
            if (!need(6))
                return false;
            const uint16_t ixti = u16(p + i);
            const uint32_t k = uint32_t(u16(p + i + 2)) | (uint32_t(u16(p + i + 4)) << 16);
            i += 6;
            if (biff5 || !externNames || ixti >= externNames->size() || k == 0 || k > (*externNames)[ixti].size())
                return false;
            st.push_back((*externNames)[ixti][k - 1]);
            break;
        }
        case 0x24:
        case 0x3A:
            if (biff5) {
                std::string prefix;
                if (base == 0x3A && (!need(17) || !sheet5(prefix)))
                    return false;
                if (!need(3))
                    return false;
                int row, col;
                bool rr, cr;
                ref5(i, row, col, rr, cr);
                i += 3;
                st.push_back(prefix + cellText(row, col, rr, cr));
                break;
            }
            {
            // BIFF8 cell reference: a 16-bit row, then a column field whose low 8 bits are the
            // column, bit 15 the relative row and bit 14 the relative column. The Encoder's
            // colField writes the same bits.
            std::string prefix;
            if (base == 0x3A) {
                if (!need(2) || !sheetOf(u16(p + i), prefix))
                    return false;
                i += 2;
            }
            if (!need(4))
                return false;
            const uint16_t row = u16(p + i), col = u16(p + i + 2);
            i += 4;
            st.push_back(prefix + cellText(row, col & 0xFF, col & 0x8000, col & 0x4000));
            break;
        }
        // Areas carry both rows first, then both column fields, each field with its own relative
        // flags.
        case 0x25:
        case 0x3B:
            if (biff5) {
                std::string prefix;
                if (base == 0x3B && (!need(20) || !sheet5(prefix)))
                    return false;
                if (!need(6))
                    return false;
                const uint16_t r1 = u16(p + i), r2 = u16(p + i + 2);
                const uint8_t c1 = p[i + 4], c2 = p[i + 5];
                i += 6;
                st.push_back(prefix + cellText(r1 & 0x3FFF, c1, r1 & 0x8000, r1 & 0x4000) + ":" +
                             cellText(r2 & 0x3FFF, c2, r2 & 0x8000, r2 & 0x4000));
                break;
            }
            {
            std::string prefix;
            if (base == 0x3B) {
                if (!need(2) || !sheetOf(u16(p + i), prefix))
                    return false;
                i += 2;
            }
            if (!need(8))
                return false;
            const uint16_t r1 = u16(p + i), r2 = u16(p + i + 2), c1 = u16(p + i + 4), c2 = u16(p + i + 6);
            i += 8;
            st.push_back(prefix + cellText(r1, c1 & 0xFF, c1 & 0x8000, c1 & 0x4000) + ":" +
                         cellText(r2, c2 & 0xFF, c2 & 0x8000, c2 & 0x4000));
            break;
        }
        // References to deleted cells become "#REF!". Their operand bytes are skipped by size; for
        // example, a BIFF8 deleted 3D area skips 10 bytes, and a BIFF5 one skips 20.
        case 0x2A:
        case 0x2B:
        case 0x3C:
        case 0x3D: {   // references to deleted cells (BIFF5 and BIFF8 sizes)
            static constexpr size_t kSize8[] = {4, 8, 6, 10}, kSize5[] = {3, 6, 17, 20};
            const size_t k = base == 0x2A ? 0 : base == 0x2B ? 1 : base == 0x3C ? 2 : 3;
            const size_t size = biff5 ? kSize5[k] : kSize8[k];
            if (!need(size))
                return false;
            i += size;
            st.push_back("#REF!");
            break;
        }
        // A defined name: BIFF8 gives a 32-bit 1-based index, BIFF5 a 16-bit index followed by 12
        // bytes that are skipped. A zero index, an index past `names`, or an empty entry fails.
        case 0x23: {   // a defined name
            if (!need(biff5 ? 14 : 4) || !names)
                return false;
            const uint32_t k = biff5 ? u16(p + i) : uint32_t(u16(p + i)) | (uint32_t(u16(p + i + 2)) << 16);
            i += biff5 ? 14 : 4;
            if (k == 0 || k > names->size() || (*names)[k - 1].empty())
                return false;
            st.push_back((*names)[k - 1]);
            break;
        }
        // Shared-formula references store offsets from the base cell when the relative bits are
        // set, so both base coordinates must be known. For a BIFF8 row, base row 10 with r =
        // 0xFFFF and the row relative gives 10 + (-1) = 9. Results wrap within 16 bits for rows
        // and 8 bits for columns.
        case 0x2C:     // references relative to the cell (shared formulas)
        case 0x2D: {
            const bool area = base == 0x2D;
            if (biff5) {
                if (!need(area ? 6 : 3) || baseRow < 0 || baseCol < 0)
                    return false;
                auto rowOf = [&](uint16_t r) {
                    // BIFF5 rows hold a 14-bit signed offset. Shifting left by 2 and
                    // arithmetically back sign-extends it: r = 0xBFFF gives -1, and the result
                    // wraps within 0x3FFF.
                    return r & 0x8000 ? (baseRow + (int16_t(uint16_t(r << 2)) >> 2)) & 0x3FFF : int(r & 0x3FFF);
                };
                auto colOf = [&](uint16_t r, uint8_t c) { return r & 0x4000 ? (baseCol + int8_t(c)) & 0xFF : int(c); };
                if (area) {
                    const uint16_t r1 = u16(p + i), r2 = u16(p + i + 2);
                    const uint8_t c1 = p[i + 4], c2 = p[i + 5];
                    i += 6;
                    st.push_back(cellText(rowOf(r1), colOf(r1, c1), r1 & 0x8000, r1 & 0x4000) + ":" +
                                 cellText(rowOf(r2), colOf(r2, c2), r2 & 0x8000, r2 & 0x4000));
                } else {
                    const uint16_t r = u16(p + i);
                    const uint8_t c = p[i + 2];
                    i += 3;
                    st.push_back(cellText(rowOf(r), colOf(r, c), r & 0x8000, r & 0x4000));
                }
                break;
            }
            if (!need(area ? 8 : 4) || baseRow < 0 || baseCol < 0)
                return false;
            auto rowOf = [&](uint16_t r, uint16_t cf) { return cf & 0x8000 ? (baseRow + int16_t(r)) & 0xFFFF : int(r); };
            auto colOf = [&](uint16_t cf) { return cf & 0x4000 ? (baseCol + int8_t(cf & 0xFF)) & 0xFF : int(cf & 0xFF); };
            if (area) {
                const uint16_t r1 = u16(p + i), r2 = u16(p + i + 2), c1 = u16(p + i + 4), c2 = u16(p + i + 6);
                i += 8;
                st.push_back(cellText(rowOf(r1, c1), colOf(c1), c1 & 0x8000, c1 & 0x4000) + ":" +
                             cellText(rowOf(r2, c2), colOf(c2), c2 & 0x8000, c2 & 0x4000));
            } else {
                const uint16_t r = u16(p + i), cf = u16(p + i + 2);
                i += 4;
                st.push_back(cellText(rowOf(r, cf), colOf(cf), cf & 0x8000, cf & 0x4000));
            }
            break;
        }
        // Any other token (arrays, memory tokens and so on) makes the formula fail to decode.
        default: return false;   // array formulas, external names, memory tokens
        }
    }
    // A well-formed stream leaves exactly one text; an empty stream or leftover operands fail.
    if (st.size() != 1)
        return false;
    text = std::move(st.back());
    return true;
}

#ifdef GRID_OFFICE_HAVE_CALC

namespace {

// Resolves sheet names for the parser and printer against the given list, ignoring case. An
// unknown name gives -1, and an index out of range gives an empty name.
class Lookup : public calc::SheetLookup {
public:
    explicit Lookup(const std::vector<std::string> &names) : names_(names) {}
    int findSheet(std::string_view name) const override
    {
        for (size_t i = 0; i < names_.size(); ++i)
            if (equalsNoCase(names_[i], name))
                return int(i);
        return -1;
    }
    std::string sheetName(int sheet) const override
    {
        return sheet >= 0 && size_t(sheet) < names_.size() ? names_[size_t(sheet)] : std::string();
    }

private:
    const std::vector<std::string> &names_;
};

// How a call names its function in the files: by the table entry when
// there is one (also for unknown names with the "_xlfn." prefix of newer
// functions), else by the name as written.
struct Callee {
    const calc::FunctionDef *def = nullptr;
    std::string name;   // for calls by name: "_xlfn.SUMIFS", "EDATE"
    // True when the call goes through an external name (tNameX) rather than a defined name.
    bool addIn = false;
};

// Strips "_xlfn." whatever its case; the result is what findFunction is asked for.
std::string_view withoutPrefix(std::string_view name)
{
    return startsNoCase(name, "_xlfn.") ? name.substr(6) : name;
}

// A name in the table gets the table's spelling: plain for add-ins, with "_xlfn." otherwise. An
// unknown name with the prefix keeps its own name but gets a lower-case prefix, so "_XLFN.FOO"
// becomes "_xlfn.FOO". An unknown name without the prefix is treated as an add-in.
Callee calleeOf(std::string_view written)
{
    Callee c;
    const int id = calc::findFunction(withoutPrefix(written));
    if (id >= 0)
        c.def = &calc::functionTable()[size_t(id)];
    if (c.def) {
        c.addIn = c.def->office.kind == calc::OfficeKind::AddIn;
        c.name = (c.addIn ? "" : "_xlfn.") + std::string(c.def->name);
    } else if (startsNoCase(written, "_xlfn.")) {
        c.name = "_xlfn." + std::string(written.substr(6));
    } else {
        c.name = std::string(written);
        c.addIn = true;
    }
    return c;
}

// With `op` 0, `list.id` indexes the function table; otherwise it indexes the formula's strings,
// which hold the name as written.
Callee calleeOf(const calc::Formula &f, const calc::Node &nd)
{
    if (nd.op == 0) {
        Callee c;
        c.def = &calc::functionTable()[nd.list.id];
        c.addIn = c.def->office.kind == calc::OfficeKind::AddIn;
        c.name = (c.addIn ? "" : "_xlfn.") + std::string(c.def->name);
        return c;
    }
    return calleeOf(f.strings[nd.list.id]);
}

// Position of `name` in `list`, ignoring case; SIZE_MAX when it is not there.
size_t indexOf(const std::vector<std::string> &list, std::string_view name)
{
    for (size_t k = 0; k < list.size(); ++k)
        if (equalsNoCase(list[k], name))
            return k;
    return SIZE_MAX;
}

// Writes a parsed formula's tokens in reverse Polish order into `out_`, operands before their
// operator. `names_` gives the defined names by 1-based position, and `calls_` gives the
// call-by-name lists that XlsCallNames::collect gathered. `sheetCount_` is the extern-sheet index
// used for add-in names. Any node it cannot express makes the caller discard the whole output.
class Encoder {
public:
    Encoder(const calc::Formula &f, int sheet, std::vector<uint8_t> &out, const NameList *names,
            const XlsCallNames *calls, size_t sheetCount)
        : f_(f), sheet_(sheet), out_(out), names_(names), calls_(calls), sheetCount_(sheetCount)
    {
    }

    // `refArg` picks the token class for references and names: reference class (0x20) for function
    // arguments and for the name-formula root, value class (0x40) for operator operands. Nesting
    // deeper than 200 fails.
    bool node(uint32_t n, bool refArg, int depth)
    {
        if (n >= f_.nodes.size() || depth > 200)
            return false;
        const calc::Node &nd = f_.nodes[n];
        switch (nd.kind) {
        case calc::NodeKind::Number: {
            const double d = nd.number;
            // Whole numbers from 0 to 65535 use the 3-byte tInt, so 3 becomes 1E 03 00. Everything
            // else, including -0 (so that its sign survives), uses tNum with 8 raw bytes.
            if (d >= 0 && d <= 65535 && d == std::floor(d) && !(d == 0 && std::signbit(d))) {
                put8(0x1E);
                put16(uint16_t(d));
            } else {
                put8(0x1F);
                uint8_t b[8];
                std::memcpy(b, &d, 8);
                out_.insert(out_.end(), b, b + 8);
            }
            return true;
        }
        // Always written with 16-bit characters (flag 1). The count is one byte, so a text longer
        // than 255 UTF-16 units cannot be expressed and fails.
        case calc::NodeKind::String: {
            if (nd.str >= f_.strings.size())
                return false;
            std::u16string s = toUtf16(f_.strings[nd.str]);
            if (s.size() > 255)
                return false;
            put8(0x17);
            put8(uint8_t(s.size()));
            put8(1);
            for (char16_t c : s)
                put16(c);
            return true;
        }
        case calc::NodeKind::Bool:
            put8(0x1D);
            put8(nd.op ? 1 : 0);
            return true;
        case calc::NodeKind::Error: {
            // Node error codes 0..7 map to BIFF error bytes; any other code is written as 0x0F,
            // the #VALUE! code.
            static const uint8_t codes[] = {0x0F, 0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A};
            put8(0x1C);
            put8(nd.op < 8 ? codes[nd.op] : 0x0F);
            return true;
        }
        case calc::NodeKind::Missing: put8(0x16); return true;
        case calc::NodeKind::Cell:
        case calc::NodeKind::Area: return reference(nd, refArg);
        // A built-in function writes its arguments first, then tFuncV (0x41) for a fixed count or
        // tFuncVarV (0x42) with a count byte. A count that differs from the fixed one fails. So
        // does a count over 127, since the decoder reads only seven bits.
        case calc::NodeKind::Func: {
            const Callee callee = calleeOf(f_, nd);
            if (callee.def && callee.def->office.kind == calc::OfficeKind::Builtin) {
                const calc::OfficeCode &code = callee.def->office;
                if (code.number < 0 || (code.fixedArgs >= 0 && code.fixedArgs != nd.count) || nd.count > 127)
                    return false;
                bool ok = true;
                f_.forEachChild(n, [&](uint32_t c) { ok = ok && node(c, true, depth + 1); });
                if (!ok)
                    return false;
                if (code.fixedArgs >= 0) {
                    put8(0x41);
                    put16(uint16_t(code.number));
                } else {
                    put8(0x42);
                    put8(uint8_t(nd.count));
                    put16(uint16_t(code.number));
                }
                return true;
            }
            // Called by name: first the name, then the arguments, then the
            // call of function number 255 with one operand more.
            if (!calls_ || nd.count > 126)
                return false;
            // Add-ins are written as tNameX with the extern-sheet index equal to the sheet count,
            // so the writer's extern-sheet table must hold its add-in entry right after the
            // sheets' own. The index is 1-based into calls_->addIn.
            if (callee.addIn) {
                const size_t k = indexOf(calls_->addIn, callee.name);
                if (k == SIZE_MAX)
                    return false;
                put8(0x39);
                put16(uint16_t(sheetCount_));
                put16(uint16_t(k + 1));
                put16(0);
            } else {
                // Newer functions are written as tName, numbered after the workbook's own names.
                // With 3 defined names, the first entry of calls_->newer is name 4, so the writer
                // must emit those NAME records in that order, right after the defined names.
                const size_t k = indexOf(calls_->newer, callee.name);
                if (k == SIZE_MAX || (names_ ? names_->size() : 0) + k + 1 > 0xFFFF)
                    return false;
                put8(0x23);
                put16(uint16_t((names_ ? names_->size() : 0) + k + 1));
                put16(0);
            }
            bool ok = true;
            f_.forEachChild(n, [&](uint32_t c) { ok = ok && node(c, true, depth + 1); });
            if (!ok)
                return false;
            // The call then takes count+1 operands, the name among them, and uses function number
            // 255.
            put8(0x42);
            put8(uint8_t(nd.count + 1));
            put16(0x00FF);
            return true;
        }
        // A chain's children are emitted in order, each after the first followed by its own join
        // operator. Children x, y, z with joins + and - give x y + z -, which the decoder reads
        // back as x+y-z. A join with no BIFF operator fails.
        case calc::NodeKind::Chain: {
            bool ok = true, first = true;
            f_.forEachChild(n, [&](uint32_t c) {
                if (!ok)
                    return;
                ok = node(c, false, depth + 1);
                if (!first && ok) {
                    switch (f_.nodes[c].join) {
                    case calc::Op::Add: put8(0x03); break;
                    case calc::Op::Sub: put8(0x04); break;
                    case calc::Op::Mul: put8(0x05); break;
                    case calc::Op::Div: put8(0x06); break;
                    case calc::Op::Pow: put8(0x07); break;
                    case calc::Op::Concat: put8(0x08); break;
                    case calc::Op::Lt: put8(0x09); break;
                    case calc::Op::Le: put8(0x0A); break;
                    case calc::Op::Eq: put8(0x0B); break;
                    case calc::Op::Ge: put8(0x0C); break;
                    case calc::Op::Gt: put8(0x0D); break;
                    case calc::Op::Ne: put8(0x0E); break;
                    default: ok = false;
                    }
                }
                first = false;
            });
            return ok;
        }
        case calc::NodeKind::Unary: {
            if (!node(nd.list.first, false, depth + 1) || nd.count > 64)
                return false;
            // Bit k of `signs` is set for a minus. The signs are emitted from the highest bit
            // down, so the first one emitted binds tightest. Count 2 with signs 0b01 emits + then
            // -, which reads back as "-+A1"; bit 0 is thus the leftmost sign.
            for (int k = int(nd.count) - 1; k >= 0; --k)
                put8((nd.list.signs >> k) & 1 ? 0x13 : 0x12);
            return true;
        }
        case calc::NodeKind::Percent:
            if (!node(nd.list.first, false, depth + 1))
                return false;
            for (int k = 0; k < nd.count; ++k)
                put8(0x14);
            return true;
        // Parentheses keep the class of their context, so (A1) passed as an argument is still a
        // reference.
        case calc::NodeKind::Paren:
            if (!node(nd.list.first, refArg, depth + 1))
                return false;
            put8(0x15);
            return true;
        // A name is found by case-insensitive match and written as tName with its 1-based
        // position; a name missing from the list fails.
        case calc::NodeKind::Name: {
            if (!names_ || nd.str >= f_.strings.size())
                return false;
            for (size_t k = 0; k < names_->size(); ++k)
                if (equalsNoCase((*names_)[k].first, f_.strings[nd.str])) {
                    put8(refArg ? 0x23 : 0x43);
                    put16(uint16_t(k + 1));
                    put16(0);
                    return true;
                }
            return false;
        }
        default: return false;
        }
    }

private:
    bool reference(const calc::Node &nd, bool refArg)
    {
        // Any explicit sheet other than the encoder's own is written as 3D. With sheet -1, every
        // explicit sheet counts as other. The sheet number goes out as the extern-sheet index, so
        // the writer's table must map entry i to sheet i.
        const bool other = nd.sheet != calc::kCurrentSheet && int(nd.sheet) != sheet_;
        const bool area = nd.kind == calc::NodeKind::Area;
        int32_t c1 = nd.ref.c1, r1 = nd.ref.r1, c2 = area ? nd.ref.c2 : c1, r2 = area ? nd.ref.r2 : r1;
        // Whole columns span rows 0..65535 and whole rows span columns 0..255, and an open end
        // (kToEnd) becomes the last row or column. Anything outside that grid fails.
        if (nd.flags & calc::kWholeCols) {
            r1 = 0;
            r2 = 65535;
        }
        if (nd.flags & calc::kWholeRows) {
            c1 = 0;
            c2 = 255;
        }
        if (r2 == calc::kToEnd)
            r2 = 65535;
        if (c2 == calc::kToEnd)
            c2 = 255;
        if (c1 < 0 || r1 < 0 || c2 > 255 || r2 > 65535 || c1 > 255 || r1 > 65535)
            return false;
        const uint8_t cls = refArg ? 0x20 : 0x40;
        const uint8_t code = uint8_t((area ? (other ? 0x1B : 0x05) : (other ? 0x1A : 0x04)) | cls);
        put8(code);
        if (other)
            put16(nd.sheet);
        // Bit 14 marks the column relative and bit 15 the row relative, as the decoder reads them;
        // the column fills the low bits.
        auto colField = [&](int32_t c, bool colAbs, bool rowAbs) {
            return uint16_t(c | (colAbs ? 0 : 0x4000) | (rowAbs ? 0 : 0x8000));
        };
        if (area) {
            put16(uint16_t(r1));
            put16(uint16_t(r2));
            put16(colField(c1, nd.flags & calc::kColAbs1, nd.flags & calc::kRowAbs1));
            put16(colField(c2, nd.flags & calc::kColAbs2, nd.flags & calc::kRowAbs2));
        } else {
            put16(uint16_t(r1));
            put16(colField(c1, nd.flags & calc::kColAbs1, nd.flags & calc::kRowAbs1));
        }
        return true;
    }
    void put8(uint8_t v) { out_.push_back(v); }
    // Little-endian, low byte first, as u16 reads it.
    void put16(uint16_t v)
    {
        out_.push_back(uint8_t(v));
        out_.push_back(uint8_t(v >> 8));
    }
    const calc::Formula &f_;
    int sheet_;
    std::vector<uint8_t> &out_;
    const NameList *names_;
    const XlsCallNames *calls_;
    size_t sheetCount_;
};

size_t indexOfName(const NameList &names, std::string_view name)
{
    for (size_t k = 0; k < names.size(); ++k)
        if (equalsNoCase(names[k].first, name))
            return k;
    return SIZE_MAX;
}

// A volatile formula (TODAY, RAND, OFFSET, ...) begins with the token that
// marks it so, and the office programs recalculate it on opening.
void markVolatile(const calc::Formula &f, std::vector<uint8_t> &rgce)
{
    // The volatile attribute (0x19, kind 0x01, data 0) goes in front of the whole expression; the
    // decoder's tAttr branch skips it.
    if (f.isVolatile)
        rgce.insert(rgce.begin(), {0x19, 0x01, 0x00, 0x00});
}

} // namespace

// Scans a formula's text for identifiers directly followed by "(" outside quoted parts, and skips
// those that follow "!". Callees that are not built-in go to `addIn` or `newer`, without
// duplicates (ignoring case), and each list stops at 4096 entries. The Encoder numbers calls by
// their positions in these lists, so collect must see every formula before any formula is encoded.
void XlsCallNames::collect(std::string_view formula)
{
    size_t i = 0;
    while (i < formula.size()) {
        const char c = formula[i];
        // The text runs to the next lone closing mark; a doubled mark stays inside, so "a""b" is
        // skipped as a whole.
        if (c == '"' || c == '\'') {
            // texts and quoted sheet names ("" and '' stand for the mark)
            for (++i; i < formula.size(); ++i)
                if (formula[i] == c) {
                    if (i + 1 < formula.size() && formula[i + 1] == c)
                        ++i;
                    else
                        break;
                }
            ++i;
            continue;
        }
        const bool start = std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
                           static_cast<unsigned char>(c) >= 0x80;
        if (!start) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < formula.size() && (std::isalnum(static_cast<unsigned char>(formula[j])) || formula[j] == '_' ||
                                      formula[j] == '.' || static_cast<unsigned char>(formula[j]) >= 0x80))
            ++j;
        // For example, "_xlfn.SUMIFS(" adds "_xlfn.SUMIFS" to `newer`, "SUM(" is built-in and
        // ignored, and an unknown "MYFUNC(" goes to `addIn`.
        if (j < formula.size() && formula[j] == '(' && (i == 0 || formula[i - 1] != '!')) {
            const Callee callee = calleeOf(formula.substr(i, j - i));
            if (!callee.def || callee.def->office.kind != calc::OfficeKind::Builtin) {
                std::vector<std::string> &list = callee.addIn ? addIn : newer;
                if (indexOf(list, callee.name) == SIZE_MAX && list.size() < 4096)
                    list.push_back(callee.name);
            }
        }
        i = j;
    }
}

// Parses with the workbook's sheet names and encodes from the root in value class. It fails on
// unparsable or empty text, and on a formula that uses names when no list is given. On failure
// `rgce` is left empty.
bool encodeXlsFormula(std::string_view text, int sheet, const std::vector<std::string> &sheetNames,
                      std::vector<uint8_t> &rgce, const NameList *names, const XlsCallNames *calls)
{
    rgce.clear();
    Lookup lookup(sheetNames);
    calc::Formula f;
    calc::ParseError err;
    if (!calc::parseFormula(text, lookup, f, err) || f.root == calc::kNoNode || (f.usesNames && !names))
        return false;
    Encoder enc(f, sheet, rgce, names, calls, sheetNames.size());
    if (!enc.node(f.root, false, 0)) {
        rgce.clear();
        return false;
    }
    markVolatile(f, rgce);
    return true;
}

// A defined name has no current sheet, so any reference without its sheet fails. Sheet -1 writes
// every reference as 3D, and the root is encoded in reference class.
bool encodeXlsNameFormula(std::string_view text, const std::vector<std::string> &sheetNames,
                          std::vector<uint8_t> &rgce, const NameList &names, const XlsCallNames *calls)
{
    rgce.clear();
    Lookup lookup(sheetNames);
    calc::Formula f;
    calc::ParseError err;
    if (!calc::parseFormula(text, lookup, f, err) || f.root == calc::kNoNode)
        return false;
    for (const calc::Node &nd : f.nodes)
        if ((nd.kind == calc::NodeKind::Cell || nd.kind == calc::NodeKind::Area) && nd.sheet == calc::kCurrentSheet)
            return false;
    // Sheet -1: every reference is written with its sheet.
    Encoder enc(f, -1, rgce, &names, calls, sheetNames.size());
    if (!enc.node(f.root, true, 0)) {
        rgce.clear();
        return false;
    }
    markVolatile(f, rgce);
    return true;
}

// Checks each reference against the xlsx grid (open ends allowed) and each name against `names`.
// Calls to newer functions are turned into calls by name that carry the "_xlfn." prefix. The
// printed text is returned without its leading "=".
bool xlsxFormulaText(std::string_view text, const std::vector<std::string> &sheetNames, const NameList &names,
                     std::string &out)
{
    Lookup lookup(sheetNames);
    calc::Formula f;
    calc::ParseError err;
    if (!calc::parseFormula(text, lookup, f, err) || f.root == calc::kNoNode)
        return false;
    for (calc::Node &nd : f.nodes) {
        switch (nd.kind) {
        case calc::NodeKind::Cell:
        case calc::NodeKind::Area: {
            const bool area = nd.kind == calc::NodeKind::Area;
            const int32_t c2 = area ? nd.ref.c2 : nd.ref.c1, r2 = area ? nd.ref.r2 : nd.ref.r1;
            if ((c2 != calc::kToEnd && c2 >= kXlsxMaxCols) || (r2 != calc::kToEnd && r2 >= kXlsxMaxRows))
                return false;
            break;
        }
        case calc::NodeKind::Name:
            if (indexOfName(names, f.strings[nd.str]) == SIZE_MAX)
                return false;
            break;
        case calc::NodeKind::Func: {
            // Newer functions carry their prefix in the file.
            std::string written;
            if (nd.op == 0) {
                const calc::FunctionDef &def = calc::functionTable()[nd.list.id];
                if (def.office.kind != calc::OfficeKind::NewerPrefixed)
                    break;
                written = "_xlfn." + std::string(def.name);
            } else {
                const std::string &name = f.strings[nd.list.id];
                if (!functionName(name))
                    return false;
                if (!startsNoCase(name, "_xlfn."))
                    break;
                written = "_xlfn." + name.substr(6);
            }
            // The node becomes a call by name whose name is a string appended to the formula, so
            // the printer writes the prefixed spelling.
            nd.op = 1;
            nd.list.id = uint32_t(f.strings.size());
            f.strings.push_back(std::move(written));
            break;
        }
        default: break;
        }
    }
    out = calc::printFormula(f, lookup);
    if (!out.empty() && out.front() == '=')
        out.erase(0, 1);
    return true;
}

// Moves every relative part by `rows` and `cols` and leaves absolute parts and open ends in place.
// B2 shifted by one row and one column becomes C3, while A1 shifted up by one fails because the
// row would fall below 0.
bool shiftFormula(std::string_view text, int rows, int cols, const std::vector<std::string> &sheetNames,
                  std::string &out)
{
    Lookup lookup(sheetNames);
    calc::Formula f;
    calc::ParseError err;
    if (!calc::parseFormula(text, lookup, f, err) || f.root == calc::kNoNode)
        return false;
    // Relative parts move; whole columns keep their rows, whole rows their columns.
    auto move = [](int32_t &v, int by, int32_t limit) {
        if (v == calc::kToEnd)
            return true;
        const int64_t m = int64_t(v) + by;
        if (m < 0 || m >= limit)
            return false;
        v = int32_t(m);
        return true;
    };
    for (calc::Node &nd : f.nodes) {
        if (nd.kind != calc::NodeKind::Cell && nd.kind != calc::NodeKind::Area)
            continue;
        const bool area = nd.kind == calc::NodeKind::Area;
        if (!(nd.flags & calc::kColAbs1) && !(nd.flags & calc::kWholeRows) && !move(nd.ref.c1, cols, calc::kMaxColumns))
            return false;
        if (!(nd.flags & calc::kRowAbs1) && !(nd.flags & calc::kWholeCols) && !move(nd.ref.r1, rows, calc::kMaxRows))
            return false;
        if (area && !(nd.flags & calc::kColAbs2) && !(nd.flags & calc::kWholeRows) &&
            !move(nd.ref.c2, cols, calc::kMaxColumns))
            return false;
        if (area && !(nd.flags & calc::kRowAbs2) && !(nd.flags & calc::kWholeCols) &&
            !move(nd.ref.r2, rows, calc::kMaxRows))
            return false;
    }
    out = calc::printFormula(f, lookup);
    if (!out.empty() && out.front() == '=')
        out.erase(0, 1);
    return true;
}

namespace {

// A name must start with a letter, "_" or "\" and contain only letters, digits, "_", "." and "\",
// at most 255 bytes. It must also not read as something else: a cell, TRUE or FALSE, or an R1C1
// form made of R or C followed only by digits and C's. "RC" and "R1C2" are refused, while "Rate"
// passes.
bool officeName(std::string_view name)
{
    if (name.empty() || name.size() > 255)
        return false;
    auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
    };
    if (!letter(name[0]) && name[0] != '_' && name[0] != '\\')
        return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '.' && c != '\\')
            return false;
    // Names that read as a cell (A1, R1C1) or a constant are not names there.
    int col, row;
    std::string upper;
    // Only ASCII letters are raised to upper case; other bytes are kept as they are.
    for (char c : name)
        upper += char(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (upper == "R" || upper == "C" || upper == "TRUE" || upper == "FALSE" || xlsx::parseCellRef(upper, col, row))
        return false;
    if (upper[0] == 'R' || upper[0] == 'C') {
        size_t i = 1;
        while (i < upper.size() && (std::isdigit(static_cast<unsigned char>(upper[i])) || upper[i] == 'C'))
            ++i;
        if (i == upper.size())
            return false;
    }
    return true;
}

} // namespace

// Spaces and tabs are trimmed first. Text that parses as a formula is kept only if every reference
// names its sheet, and is returned without "=". Text that does not parse becomes a quoted text
// constant with its quotes doubled (x"y becomes "x""y"). That happens only if the text does not
// start with "=", names no unknown sheet and is at most 255 bytes.
bool definedNameFormula(std::string_view name, std::string_view value, const std::vector<std::string> &sheetNames,
                        std::string &out)
{
    if (!officeName(name))
        return false;
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    if (value.empty())
        return false;
    Lookup lookup(sheetNames);
    calc::Formula f;
    calc::ParseError err;
    if (calc::parseFormula(value, lookup, f, err) && f.root != calc::kNoNode) {
        for (const calc::Node &nd : f.nodes)
            if ((nd.kind == calc::NodeKind::Cell || nd.kind == calc::NodeKind::Area) && nd.sheet == calc::kCurrentSheet)
                return false;
        out = calc::printFormula(f, lookup);
        if (!out.empty() && out.front() == '=')
            out.erase(0, 1);
        return true;
    }
    if (value.front() == '=' || err.unknownSheet || value.size() > 255)
        return false;
    out = "\"";
    for (char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return true;
}

#else

// Without the formula engine, no defined name is accepted.
bool definedNameFormula(std::string_view, std::string_view, const std::vector<std::string> &, std::string &)
{
    return false;
}

bool shiftFormula(std::string_view, int, int, const std::vector<std::string> &, std::string &)
{
    return false;
}

// Without the engine, no calls are gathered.
void XlsCallNames::collect(std::string_view) {}

bool encodeXlsFormula(std::string_view, int, const std::vector<std::string> &, std::vector<uint8_t> &rgce,
                      const NameList *, const XlsCallNames *)
{
    rgce.clear();   // without the formula engine every formula travels as its value
    return false;
}

bool encodeXlsNameFormula(std::string_view, const std::vector<std::string> &, std::vector<uint8_t> &rgce,
                          const NameList &, const XlsCallNames *)
{
    // Without the formula engine, no name formula is encoded.
    rgce.clear();
    return false;
}

// Without the engine, no formula is converted for xlsx.
bool xlsxFormulaText(std::string_view, const std::vector<std::string> &, const NameList &, std::string &)
{
    return false;
}

#endif

} // namespace grid::office
