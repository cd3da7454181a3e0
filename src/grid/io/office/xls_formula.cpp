// BIFF8 formula tokens. Encoding walks the formula engine's parse tree and
// emits the tokens in reverse Polish order; decoding runs the tokens on a
// stack of texts.

#include "grid/io/office/xls_formula.h"

#include "grid/core/cell_format.h"
#include "grid/io/office/office_book.h"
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

// Functions with a BIFF8 function number; argc -1 for a variable count.
struct XlsFunc {
    const char *name;
    uint16_t id;
    int argc;
};

constexpr XlsFunc kFuncs[] = {
    {"COUNT", 0, -1},      {"IF", 1, -1},         {"ISNA", 2, 1},         {"ISERROR", 3, 1},
    {"SUM", 4, -1},        {"AVERAGE", 5, -1},    {"MIN", 6, -1},         {"MAX", 7, -1},
    {"ROW", 8, -1},        {"COLUMN", 9, -1},     {"NA", 10, 0},          {"NPV", 11, -1},
    {"STDEV", 12, -1},     {"DOLLAR", 13, -1},    {"FIXED", 14, -1},      {"SIN", 15, 1},
    {"COS", 16, 1},        {"TAN", 17, 1},        {"ATAN", 18, 1},        {"PI", 19, 0},
    {"SQRT", 20, 1},       {"EXP", 21, 1},        {"LN", 22, 1},          {"LOG10", 23, 1},
    {"ABS", 24, 1},        {"INT", 25, 1},        {"SIGN", 26, 1},        {"ROUND", 27, 2},
    {"LOOKUP", 28, -1},    {"INDEX", 29, -1},     {"REPT", 30, 2},        {"MID", 31, 3},
    {"LEN", 32, 1},        {"VALUE", 33, 1},      {"TRUE", 34, 0},        {"FALSE", 35, 0},
    {"AND", 36, -1},       {"OR", 37, -1},        {"NOT", 38, 1},         {"MOD", 39, 2},
    {"VAR", 46, -1},       {"TEXT", 48, 2},       {"PV", 56, -1},         {"FV", 57, -1},
    {"NPER", 58, -1},      {"PMT", 59, -1},       {"RATE", 60, -1},       {"RAND", 63, 0},
    {"MATCH", 64, -1},     {"DATE", 65, 3},       {"TIME", 66, 3},        {"DAY", 67, 1},
    {"MONTH", 68, 1},      {"YEAR", 69, 1},       {"WEEKDAY", 70, -1},    {"HOUR", 71, 1},
    {"MINUTE", 72, 1},     {"SECOND", 73, 1},     {"NOW", 74, 0},         {"ROWS", 76, 1},
    {"COLUMNS", 77, 1},    {"SEARCH", 82, -1},    {"TYPE", 86, 1},        {"ATAN2", 97, 2},
    {"ASIN", 98, 1},       {"ACOS", 99, 1},       {"CHOOSE", 100, -1},    {"HLOOKUP", 101, -1},
    {"VLOOKUP", 102, -1},  {"ISREF", 105, 1},     {"LOG", 109, -1},       {"CHAR", 111, 1},
    {"LOWER", 112, 1},     {"UPPER", 113, 1},     {"PROPER", 114, 1},     {"LEFT", 115, -1},
    {"RIGHT", 116, -1},    {"EXACT", 117, 2},     {"TRIM", 118, 1},       {"REPLACE", 119, 4},
    {"SUBSTITUTE", 120, -1}, {"CODE", 121, 1},    {"FIND", 124, -1},      {"ISERR", 126, 1},
    {"ISTEXT", 127, 1},    {"ISNUMBER", 128, 1},  {"ISBLANK", 129, 1},    {"T", 130, 1},
    {"N", 131, 1},         {"DATEVALUE", 140, 1}, {"TIMEVALUE", 141, 1},  {"INDIRECT", 148, -1},
    {"CLEAN", 162, 1},     {"COUNTA", 169, -1},   {"PRODUCT", 183, -1},   {"FACT", 184, 1},
    {"ISNONTEXT", 190, 1}, {"VARP", 194, -1},     {"STDEVP", 193, -1},    {"TRUNC", 197, -1},
    {"ISLOGICAL", 198, 1}, {"ROUNDUP", 212, 2},   {"ROUNDDOWN", 213, 2},  {"RANK", 216, -1},
    {"DAYS360", 220, -1},  {"TODAY", 221, 0},     {"MEDIAN", 227, -1},    {"SUMPRODUCT", 228, -1},
    {"SINH", 229, 1},      {"COSH", 230, 1},      {"TANH", 231, 1},       {"EVEN", 279, 1},
    {"FLOOR", 285, 2},     {"CEILING", 288, 2},   {"ODD", 298, 1},        {"SUMSQ", 321, -1},
    {"LARGE", 325, 2},     {"SMALL", 326, 2},     {"CONCATENATE", 336, -1}, {"POWER", 337, 2},
    {"RADIANS", 342, 1},   {"DEGREES", 343, 1},   {"SUBTOTAL", 344, -1},  {"SUMIF", 345, -1},
    {"COUNTIF", 346, 2},   {"COUNTBLANK", 347, 1}, {"AVERAGEA", 361, -1}, {"MAXA", 362, -1},
    {"MINA", 363, -1},
};

const XlsFunc *funcByName(std::string_view name)
{
    for (const XlsFunc &f : kFuncs)
        if (name == f.name)
            return &f;
    return nullptr;
}

const XlsFunc *funcById(uint16_t id)
{
    for (const XlsFunc &f : kFuncs)
        if (id == f.id)
            return &f;
    return nullptr;
}

uint16_t u16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }

std::string colName(int col) { return columnName(col + 1); }

std::string cellText(int row, int col, bool rowRel, bool colRel)
{
    return (colRel ? "" : "$") + colName(col) + (rowRel ? "" : "$") + std::to_string(row + 1);
}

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

bool decodeXlsFormula(std::span<const uint8_t> rgce, const std::vector<int> &externSheets,
                      const std::vector<std::string> &sheetNames, std::string &text,
                      const std::vector<std::string> *names, int baseRow, int baseCol)
{
    std::vector<std::string> st;
    size_t i = 0;
    const size_t n = rgce.size();
    const uint8_t *p = rgce.data();
    auto need = [&](size_t k) { return i + k <= n; };
    auto sheetOf = [&](uint16_t ixti, std::string &prefix) -> bool {
        if (ixti >= externSheets.size())
            return false;
        const int s = externSheets[ixti];
        if (s < 0 || size_t(s) >= sheetNames.size())
            return false;
        prefix = sheetPrefix(sheetNames[size_t(s)]);
        return true;
    };
    while (i < n) {
        const uint8_t t = p[i++];
        const uint8_t base = t >= 0x20 ? uint8_t((t & 0x1F) | 0x20) : t;
        if (st.size() > 4096)
            return false;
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
        case 0x15:
            if (st.empty())
                return false;
            st.back() = "(" + st.back() + ")";
            break;
        case 0x16: st.emplace_back(); break;
        case 0x17: {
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
        case 0x1E:
            if (!need(2))
                return false;
            st.push_back(std::to_string(u16(p + i)));
            i += 2;
            break;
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
        case 0x21:
        case 0x22: {
            size_t argc;
            uint16_t id;
            if (base == 0x21) {
                if (!need(2))
                    return false;
                id = u16(p + i);
                i += 2;
                const XlsFunc *f = funcById(id);
                if (!f || f->argc < 0)
                    return false;
                argc = size_t(f->argc);
            } else {
                if (!need(3))
                    return false;
                argc = p[i] & 0x7F;
                id = u16(p + i + 1);
                i += 3;
            }
            const XlsFunc *f = funcById(id & 0x7FFF);
            if (!f || (id & 0x8000) || argc > st.size())
                return false;
            std::string call = std::string(f->name) + "(";
            for (size_t k = st.size() - argc; k < st.size(); ++k) {
                if (k > st.size() - argc)
                    call += ",";
                call += st[k];
            }
            st.resize(st.size() - argc);
            st.push_back(call + ")");
            break;
        }
        case 0x24:
        case 0x3A: {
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
        case 0x25:
        case 0x3B: {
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
        case 0x2A:
            if (!need(4))
                return false;
            i += 4;
            st.push_back("#REF!");
            break;
        case 0x2B:
            if (!need(8))
                return false;
            i += 8;
            st.push_back("#REF!");
            break;
        case 0x3C:
            if (!need(6))
                return false;
            i += 6;
            st.push_back("#REF!");
            break;
        case 0x3D:
            if (!need(10))
                return false;
            i += 10;
            st.push_back("#REF!");
            break;
        case 0x23: {   // a defined name
            if (!need(4) || !names)
                return false;
            const uint32_t k = uint32_t(u16(p + i)) | (uint32_t(u16(p + i + 2)) << 16);
            i += 4;
            if (k == 0 || k > names->size() || (*names)[k - 1].empty())
                return false;
            st.push_back((*names)[k - 1]);
            break;
        }
        case 0x2C:     // references relative to the cell (shared formulas)
        case 0x2D: {
            const bool area = base == 0x2D;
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
        default: return false;   // array formulas, external names, memory tokens
        }
    }
    if (st.size() != 1)
        return false;
    text = std::move(st.back());
    return true;
}

#ifdef GRID_OFFICE_HAVE_CALC

namespace {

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

class Encoder {
public:
    Encoder(const calc::Formula &f, int sheet, std::vector<uint8_t> &out, const NameList *names)
        : f_(f), sheet_(sheet), out_(out), names_(names)
    {
    }

    bool node(uint32_t n, bool refArg, int depth)
    {
        if (n >= f_.nodes.size() || depth > 200)
            return false;
        const calc::Node &nd = f_.nodes[n];
        switch (nd.kind) {
        case calc::NodeKind::Number: {
            const double d = nd.number;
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
            static const uint8_t codes[] = {0x0F, 0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A};
            put8(0x1C);
            put8(nd.op < 8 ? codes[nd.op] : 0x0F);
            return true;
        }
        case calc::NodeKind::Missing: put8(0x16); return true;
        case calc::NodeKind::Cell:
        case calc::NodeKind::Area: return reference(nd, refArg);
        case calc::NodeKind::Func: {
            if (nd.op != 0 || nd.list.id >= calc::functionTable().size())
                return false;
            const XlsFunc *xf = funcByName(calc::functionTable()[nd.list.id].name);
            if (!xf || (xf->argc >= 0 && xf->argc != nd.count))
                return false;
            bool ok = true;
            f_.forEachChild(n, [&](uint32_t c) { ok = ok && node(c, true, depth + 1); });
            if (!ok)
                return false;
            if (xf->argc >= 0) {
                put8(0x41);
                put16(xf->id);
            } else {
                put8(0x42);
                put8(uint8_t(nd.count));
                put16(xf->id);
            }
            return true;
        }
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
        case calc::NodeKind::Paren:
            if (!node(nd.list.first, refArg, depth + 1))
                return false;
            put8(0x15);
            return true;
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
        const bool other = nd.sheet != calc::kCurrentSheet && int(nd.sheet) != sheet_;
        const bool area = nd.kind == calc::NodeKind::Area;
        int32_t c1 = nd.ref.c1, r1 = nd.ref.r1, c2 = area ? nd.ref.c2 : c1, r2 = area ? nd.ref.r2 : r1;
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
    void put16(uint16_t v)
    {
        out_.push_back(uint8_t(v));
        out_.push_back(uint8_t(v >> 8));
    }
    const calc::Formula &f_;
    int sheet_;
    std::vector<uint8_t> &out_;
    const NameList *names_;
};

} // namespace

bool encodeXlsFormula(std::string_view text, int sheet, const std::vector<std::string> &sheetNames,
                      std::vector<uint8_t> &rgce, const NameList *names)
{
    rgce.clear();
    Lookup lookup(sheetNames);
    calc::Formula f;
    calc::ParseError err;
    if (!calc::parseFormula(text, lookup, f, err) || f.root == calc::kNoNode || (f.usesNames && !names))
        return false;
    Encoder enc(f, sheet, rgce, names);
    if (!enc.node(f.root, false, 0)) {
        rgce.clear();
        return false;
    }
    return true;
}

bool encodeXlsNameFormula(std::string_view text, const std::vector<std::string> &sheetNames,
                          std::vector<uint8_t> &rgce, const NameList &names)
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
    Encoder enc(f, -1, rgce, &names);
    if (!enc.node(f.root, true, 0)) {
        rgce.clear();
        return false;
    }
    return true;
}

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

bool definedNameFormula(std::string_view, std::string_view, const std::vector<std::string> &, std::string &)
{
    return false;
}

bool shiftFormula(std::string_view, int, int, const std::vector<std::string> &, std::string &)
{
    return false;
}

bool encodeXlsFormula(std::string_view, int, const std::vector<std::string> &, std::vector<uint8_t> &rgce,
                      const NameList *)
{
    rgce.clear();   // without the formula engine every formula travels as its value
    return false;
}

bool encodeXlsNameFormula(std::string_view, const std::vector<std::string> &, std::vector<uint8_t> &rgce,
                          const NameList &)
{
    rgce.clear();
    return false;
}

#endif

} // namespace grid::office
