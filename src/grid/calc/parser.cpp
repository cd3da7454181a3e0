/*
 * Turns formula text into a flat tree of nodes stored in a Formula, and prints such a tree back as
 * text. parseFormula first checks the length, then runs a recursive-descent Parser. It goes
 * through comparison, concatenation, additive, multiplicative and power levels, then unary signs,
 * trailing percent signs and primaries: parentheses, strings, error literals, numbers, references,
 * names and calls. Every node is appended to f.nodes after its children. adopt links the children
 * through first and next indices and tracks tree depth in a side array. Errors are thrown as
 * Failure with a byte offset, and parseFormula turns that into a character position and resets the
 * Formula. printFormula walks the same nodes to rebuild the text.
 */
#include "grid/calc/parser.h"

#include "grid/calc/convert.h"
#include "grid/calc/functions.h"
#include "grid/calc/reference.h"
#include "grid/calc/text.h"
#include "grid/calc/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace grid::calc {

std::string ParseError::describe() const
{
    // `position` is a zero-based character index and is shown one-based, so position 0 is reported
    // as 1.
    return "Ошибка в формуле (позиция " + std::to_string(position + 1) + "): " + message;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Any byte at or above 0x80 counts as a name character. Names can therefore contain non-ASCII
// letters without decoding them.
bool isNameStart(char c) { return isAsciiLetter(c) || c == '_' || c == '\\' || (unsigned char)c >= 0x80; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c) || c == '.'; }

// unknownSheet lets the caller tell a missing sheet apart from other syntax errors.
struct Failure {
    size_t pos;
    std::string message;
    bool unknownSheet = false;
};

class Parser {
public:
    Parser(std::string_view s, const SheetLookup &sheets, Formula &f) : s_(s), sheets_(sheets), f_(f) {}

    uint32_t parseAll()
    {
        skipSpace();
        // The leading '=' is optional.
        if (p_ < s_.size() && s_[p_] == '=')
            ++p_;
        skipSpace();
        if (p_ >= s_.size())
            fail("пустая формула");
        const uint32_t root = parseLevel(0);
        skipSpace();
        if (p_ < s_.size()) {
            // A ',' or ';' right after a top-level number, as in "=1,5", most likely means a
            // decimal comma, so it gets its own message.
            if ((s_[p_] == ',' || s_[p_] == ';') && lastWasNumber_)
                fail("десятичный разделитель в формуле — точка, а аргументы разделяются запятой или точкой с запятой");
            // charLen is used so the quoted character is a whole multi-byte character rather than
            // a cut byte.
            fail("лишний символ «" + std::string(s_.substr(p_, charLen(p_))) + "»");
        }
        return root;
    }

    // Converts a byte offset, clamped to the text size, into a count of characters.
    size_t charPos(size_t bytePos) const { return text::length(s_.substr(0, std::min(bytePos, s_.size()))); }

private:
    std::string_view s_;
    const SheetLookup &sheets_;
    Formula &f_;
    size_t p_ = 0;
    int nesting_ = 0;
    bool lastWasNumber_ = false;
    // Indexed like f_.nodes and used only during parsing to enforce kMaxTreeDepth.
    std::vector<uint16_t> depth_;   // per node, while parsing

    [[noreturn]] void fail(std::string message) { throw Failure{p_, std::move(message)}; }
    [[noreturn]] void failAt(size_t pos, std::string message) { throw Failure{pos, std::move(message)}; }

    size_t charLen(size_t pos) const
    {
        size_t i = pos;
        // text::decode moves i past one character, so the difference is that character's byte
        // length.
        text::decode(s_, i);
        return i - pos;
    }

    void skipSpace()
    {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n'))
            ++p_;
    }

    uint32_t newNode(NodeKind kind)
    {
        f_.nodes.emplace_back();
        f_.nodes.back().kind = kind;
        // A new node counts as a leaf of depth 1 until adopt gives it children.
        depth_.push_back(1);
        return uint32_t(f_.nodes.size() - 1);
    }

    // Links children under a parent and checks the depth of the tree.
    void adopt(uint32_t parent, const uint32_t *children, size_t n)
    {
        // Children are chained through next, and the parent stores the first child and the count.
        // The count is uint16_t, so callers cap n. The parent's depth is one more than its deepest
        // child's: children of depth 1 and 3 give a parent of depth 4.
        uint16_t d = 0;
        for (size_t i = 0; i < n; ++i) {
            if (i + 1 < n)
                f_.nodes[children[i]].next = children[i + 1];
            d = std::max(d, depth_[children[i]]);
        }
        f_.nodes[parent].list.first = n ? children[0] : kNoNode;
        f_.nodes[parent].count = uint16_t(n);
        if (d + 1 > kMaxTreeDepth)
            fail("формула слишком сложная");
        depth_[parent] = uint16_t(d + 1);
    }

    uint32_t addString(std::string s)
    {
        f_.strings.push_back(std::move(s));
        return uint32_t(f_.strings.size() - 1);
    }

    // ---- operators -------------------------------------------------------

    static int levelOf(Op op)
    {
        // Level 0 binds loosest and level 4 tightest. The -1 for any other op ends every operator
        // loop.
        switch (op) {
        case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge: return 0;
        case Op::Concat: return 1;
        case Op::Add: case Op::Sub: return 2;
        case Op::Mul: case Op::Div: return 3;
        case Op::Pow: return 4;
        default: return -1;
        }
    }

    // The binary operator at the current position (without consuming it).
    Op peekOp(size_t &len)
    {
        skipSpace();
        // Nothing is consumed here. len is 1 unless a two-character operator is found, and the
        // caller advances by it.
        len = 1;
        if (p_ >= s_.size())
            return Op::None;
        switch (s_[p_]) {
        case '+': return Op::Add;
        case '-': return Op::Sub;
        case '*': return Op::Mul;
        case '/': return Op::Div;
        case '^': return Op::Pow;
        case '&': return Op::Concat;
        case '=': return Op::Eq;
        case '<':
            if (p_ + 1 < s_.size() && s_[p_ + 1] == '>') { len = 2; return Op::Ne; }
            if (p_ + 1 < s_.size() && s_[p_ + 1] == '=') { len = 2; return Op::Le; }
            return Op::Lt;
        case '>':
            if (p_ + 1 < s_.size() && s_[p_ + 1] == '=') { len = 2; return Op::Ge; }
            return Op::Gt;
        default: return Op::None;
        }
    }

    uint32_t parseLevel(int level)
    {
        // Signs are parsed below the power level, so "-2^2" groups as (-2)^2.
        if (level > 4)
            return parseUnary();
        uint32_t first = parseLevel(level + 1);
        size_t len;
        Op op = peekOp(len);
        if (levelOf(op) != level)
            return first;
        // All operators of one level collect into one Chain node, left to right, rather than
        // nested binary nodes. For "1+2-3", the children are 1, 2 (join Add) and 3 (join Sub). The
        // first operand's join is never set.
        std::vector<uint32_t> operands{first};
        while (levelOf(op) == level) {
            p_ += len;
            const uint32_t next = parseLevel(level + 1);
            f_.nodes[next].join = op;
            operands.push_back(next);
            // Node counts are 16-bit, hence the cap of 0xFFFF operands.
            if (operands.size() > 0xFFFF)
                fail("формула слишком длинная");
            op = peekOp(len);
        }
        const uint32_t chain = newNode(NodeKind::Chain);
        adopt(chain, operands.data(), operands.size());
        return chain;
    }

    uint32_t parseUnary()
    {
        // Bit i is set when the i-th sign is '-', which is why at most 64 signs fit. For example,
        // "-+-x" gives count 3 and signs 0b101.
        uint64_t signs = 0;
        int count = 0;
        skipSpace();
        while (p_ < s_.size() && (s_[p_] == '-' || s_[p_] == '+')) {
            if (count == 64)
                fail("слишком много знаков подряд");
            if (s_[p_] == '-')
                signs |= uint64_t(1) << count;
            ++count;
            ++p_;
            skipSpace();
        }
        const uint32_t operand = parsePercent();
        if (count == 0)
            return operand;
        const uint32_t n = newNode(NodeKind::Unary);
        adopt(n, &operand, 1);
        f_.nodes[n].list.signs = signs;
        f_.nodes[n].count = uint16_t(count);
        return n;
    }

    uint32_t parsePercent()
    {
        const uint32_t operand = parsePrimary();
        int count = 0;
        skipSpace();
        while (p_ < s_.size() && s_[p_] == '%') {
            ++count;
            ++p_;
            skipSpace();
        }
        if (count == 0)
            return operand;
        // The count is capped at 64 like the sign count, although it is stored in 16 bits.
        if (count > 64)
            fail("слишком много знаков подряд");
        const uint32_t n = newNode(NodeKind::Percent);
        adopt(n, &operand, 1);
        f_.nodes[n].count = uint16_t(count);
        return n;
    }

    // ---- primary ---------------------------------------------------------

    uint32_t parsePrimary()
    {
        skipSpace();
        // Reset for every primary, so the flag only holds if a number was the last primary parsed.
        lastWasNumber_ = false;
        if (p_ >= s_.size())
            fail("ожидается значение");
        const char c = s_[p_];
        if (c == '(') {
            // Parentheses and function calls share the nesting_ limit, and the closing parenthesis
            // undoes the increment.
            enter();
            ++p_;
            const uint32_t inner = parseLevel(0);
            skipSpace();
            if (p_ >= s_.size() || s_[p_] != ')')
                fail("не хватает закрывающей скобки");
            ++p_;
            --nesting_;
            const uint32_t n = newNode(NodeKind::Paren);
            adopt(n, &inner, 1);
            return n;
        }
        if (c == '"')
            return parseString();
        if (c == '#')
            return parseErrorLiteral();
        if (c == '{')
            fail("константы-массивы не поддерживаются");
        if (c == '\'')
            return parseQualified();
        if (isDigit(c) || c == '.') {
            uint32_t ref;
            // A leading digit may start a whole-row reference such as "1:3", so a reference is
            // tried before a number.
            if (tryReference(kCurrentSheet, 0, ref))
                return ref;
            return parseNumber();
        }
        if (c == '$' || isNameStart(c)) {
            // A sheet name before "!"?
            size_t e = p_;
            // A run of name characters followed by '!' is an unquoted sheet prefix, as in
            // "Sales!B3".
            while (e < s_.size() && isNameChar(s_[e]))
                ++e;
            if (e > p_ && e < s_.size() && s_[e] == '!')
                return parseQualified();
            uint32_t ref;
            if (tryReference(kCurrentSheet, 0, ref))
                return ref;
            // A '$' that does not start a valid reference cannot start a name either.
            if (c == '$')
                fail("неверная ссылка");
            return parseIdentifier();
        }
        fail("ожидается значение");
    }

    void enter()
    {
        if (++nesting_ > kMaxNesting)
            fail("слишком глубокая вложенность скобок и функций");
    }

    uint32_t parseString()
    {
        std::string value;
        ++p_;
        while (true) {
            if (p_ >= s_.size())
                fail("не закрыта строка в кавычках");
            // A doubled quote stands for one quote character. Other bytes are copied unchanged, so
            // multi-byte characters pass through intact.
            if (s_[p_] == '"') {
                if (p_ + 1 < s_.size() && s_[p_ + 1] == '"') {
                    value.push_back('"');
                    p_ += 2;
                    continue;
                }
                ++p_;
                break;
            }
            value.push_back(s_[p_++]);
        }
        const uint32_t n = newNode(NodeKind::String);
        f_.nodes[n].str = addString(std::move(value));
        return n;
    }

    bool matchError(ErrorCode &code)
    {
        for (auto e : {ErrorCode::Null, ErrorCode::Div0, ErrorCode::Value, ErrorCode::Ref,
                       ErrorCode::Name, ErrorCode::Num, ErrorCode::NA}) {
            const std::string_view t = errorText(e);
            // Error texts are tried in the listed order and compared case-insensitively. The first
            // one that matches is consumed.
            if (p_ + t.size() <= s_.size() && text::equalNoCase(s_.substr(p_, t.size()), t)) {
                p_ += t.size();
                code = e;
                return true;
            }
        }
        return false;
    }

    uint32_t parseErrorLiteral()
    {
        ErrorCode code;
        if (!matchError(code))
            fail("неизвестное значение ошибки");
        const uint32_t n = newNode(NodeKind::Error);
        f_.nodes[n].op = uint8_t(code);
        return n;
    }

    uint32_t parseNumber()
    {
        const size_t start = p_;
        while (p_ < s_.size() && isDigit(s_[p_]))
            ++p_;
        if (p_ < s_.size() && s_[p_] == '.') {
            ++p_;
            while (p_ < s_.size() && isDigit(s_[p_]))
                ++p_;
        }
        // A lone "." is not a number.
        if (p_ - start == 1 && s_[start] == '.')
            failAt(start, "ожидается значение");
        // The exponent is taken only if digits follow it. In "2e", the 'e' is left over and
        // rejected below as a stray character.
        if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
            size_t q = p_ + 1;
            if (q < s_.size() && (s_[q] == '+' || s_[q] == '-'))
                ++q;
            if (q < s_.size() && isDigit(s_[q])) {
                while (q < s_.size() && isDigit(s_[q]))
                    ++q;
                p_ = q;
            }
        }
        double v = 0;
        // from_chars reads exactly the scanned span. A value that overflows, such as "1e999", is
        // reported as out of range.
        const auto res = std::from_chars(s_.data() + start, s_.data() + p_, v);
        if (res.ec != std::errc() || !std::isfinite(v))
            failAt(start, "число вне допустимого диапазона");
        // A number glued to a name, such as "12abc", is an error rather than being split.
        if (p_ < s_.size() && isNameStart(s_[p_]))
            fail("лишний символ «" + std::string(s_.substr(p_, charLen(p_))) + "»");
        const uint32_t n = newNode(NodeKind::Number);
        f_.nodes[n].number = v;
        lastWasNumber_ = true;
        return n;
    }

    // 'Лист 2'!B3 or Лист2!B3
    uint32_t parseQualified()
    {
        const size_t start = p_;
        std::string name;
        // Inside quotes, a doubled apostrophe stands for one apostrophe. The unquoted branch is
        // reached only after parsePrimary has seen the '!', so both branches stop at that
        // character.
        if (s_[p_] == '\'') {
            ++p_;
            while (true) {
                if (p_ >= s_.size())
                    failAt(start, "не закрыты кавычки в имени листа");
                if (s_[p_] == '\'') {
                    if (p_ + 1 < s_.size() && s_[p_ + 1] == '\'') {
                        name.push_back('\'');
                        p_ += 2;
                        continue;
                    }
                    ++p_;
                    break;
                }
                name.push_back(s_[p_++]);
            }
            if (p_ >= s_.size() || s_[p_] != '!')
                fail("после имени листа ожидается «!»");
        } else {
            while (p_ < s_.size() && isNameChar(s_[p_]))
                name.push_back(s_[p_++]);
        }
        ++p_;   // '!'
        const int sheet = sheets_.findSheet(name);
        // kCurrentSheet marks references with no sheet, so no real sheet index may reach it.
        if (sheet < 0 || sheet >= kCurrentSheet)
            throw Failure{start, "нет листа «" + name + "»", true};
        if (p_ < s_.size() && s_[p_] == '#') {
            // A reference that was deleted: Лист2!#REF!
            ErrorCode code;
            // "Sheet!#REF!" becomes a plain Ref error node and the sheet is dropped. Any other
            // error code after '!' is rejected.
            if (matchError(code) && code == ErrorCode::Ref) {
                const uint32_t n = newNode(NodeKind::Error);
                f_.nodes[n].op = uint8_t(code);
                return n;
            }
            fail("ожидается ссылка на ячейку");
        }
        uint32_t ref;
        // kExplicitSheet makes the printer write the sheet prefix and turns invalid reference
        // parts into hard errors.
        if (!tryReference(uint16_t(sheet), kExplicitSheet, ref))
            fail("ожидается ссылка на ячейку");
        return ref;
    }

    // One part of a reference: "$AB", "$12" or "$AB$12". Returns what it
    // read; `end` is past it.
    struct Part {
        bool hasCol = false, hasRow = false, colAbs = false, rowAbs = false;
        int32_t col = 0, row = 0;
        bool valid = true;
    };

    bool readPart(size_t pos, Part &part, size_t &end) const
    {
        // Reads at most 4 letters and 11 digits, so the row value fits easily in int64. Rows are
        // stored zero-based: "B3" gives row 2. An out-of-range part is marked invalid instead of
        // failing, so the caller can still read the text as a name.
        size_t i = pos;
        bool abs1 = false;
        if (i < s_.size() && s_[i] == '$') {
            abs1 = true;
            ++i;
        }
        const size_t ls = i;
        while (i < s_.size() && isAsciiLetter(s_[i]) && i - ls < 4)
            ++i;
        const size_t le = i;
        bool abs2 = false;
        if (le > ls && i < s_.size() && s_[i] == '$') {
            abs2 = true;
            ++i;
        }
        const size_t ds = i;
        while (i < s_.size() && isDigit(s_[i]) && i - ds < 11)
            ++i;
        const size_t de = i;
        if (le == ls && de == ds)
            return false;
        if (le > ls) {
            part.hasCol = true;
            part.colAbs = abs1;
            if (!parseColumnName(s_.substr(ls, le - ls), part.col))
                part.valid = false;
        }
        if (de > ds) {
            part.hasRow = true;
            // Without letters, a leading '$' belongs to the row, so "$12" is an absolute row.
            part.rowAbs = le > ls ? abs2 : abs1;
            int64_t r = 0;
            for (size_t k = ds; k < de; ++k)
                r = r * 10 + (s_[k] - '0');
            if (r < 1 || r > kMaxRows)
                part.valid = false;
            part.row = int32_t(r - 1);
        } else if (abs2) {
            return false;     // "A$" alone
        }
        end = i;
        return true;
    }

    // A reference at the current position: a cell, an area, whole columns or
    // whole rows. Leaves the position alone and returns false when the text
    // there is not a reference (a name, a function, a number).
    bool tryReference(uint16_t sheet, uint8_t flags, uint32_t &out)
    {
        Part a;
        size_t end;
        if (!readPart(p_, a, end))
            return false;
        Part b;
        bool area = false;
        size_t end2 = end;
        // Both sides must be of the same kind ("A1:B2", "A:C", "1:3"). For a mixed pair such as
        // "A1:B", only the first part is taken.
        if (end < s_.size() && s_[end] == ':' && readPart(end + 1, b, end2)) {
            const bool sameKind = a.hasCol == b.hasCol && a.hasRow == b.hasRow;
            if (sameKind)
                area = true;
        }
        const size_t stop = area ? end2 : end;
        // Followed by a name character or "(": a name or a function, not a reference.
        if (stop < s_.size() && (isNameChar(s_[stop]) || s_[stop] == '(' || s_[stop] == '$'))
            return false;
        if (!area && !(a.hasCol && a.hasRow))
            return false;          // "A" or "12" alone
        // After a sheet prefix or a leading '$', the text cannot be a name, so an invalid part is
        // an error there.
        if (!a.valid || (area && !b.valid)) {
            if (flags & kExplicitSheet || s_[p_] == '$')
                fail("неверная ссылка");
            return false;          // read as a name ("A0", "ABCD1")
        }
        const uint32_t n = newNode(area ? NodeKind::Area : NodeKind::Cell);
        Node &node = f_.nodes[n];
        node.sheet = sheet;
        node.flags = flags;
        if (!area) {
            node.ref.c1 = node.ref.c2 = a.col;
            node.ref.r1 = node.ref.r2 = a.row;
            node.flags |= (a.colAbs ? kColAbs1 : 0) | (a.rowAbs ? kRowAbs1 : 0);
        } else if (a.hasCol && a.hasRow) {
            // Corners are normalized so that c1 <= c2 and r1 <= r2. For "$B1:A$3", this gives c1 =
            // A, c2 = $B, r1 = 1 and r2 = $3, and it prints as "A1:$B$3".
            node.ref.c1 = std::min(a.col, b.col);
            node.ref.c2 = std::max(a.col, b.col);
            node.ref.r1 = std::min(a.row, b.row);
            node.ref.r2 = std::max(a.row, b.row);
            // The flags follow the corner they were written with.
            const bool colSwap = a.col > b.col, rowSwap = a.row > b.row;
            node.flags |= ((colSwap ? b.colAbs : a.colAbs) ? kColAbs1 : 0)
                        | ((rowSwap ? b.rowAbs : a.rowAbs) ? kRowAbs1 : 0)
                        | ((colSwap ? a.colAbs : b.colAbs) ? kColAbs2 : 0)
                        | ((rowSwap ? a.rowAbs : b.rowAbs) ? kRowAbs2 : 0);
        } else if (a.hasCol) {
            // Whole columns span rows 0 to kToEnd, and whole rows below likewise span columns 0 to
            // kToEnd.
            node.flags |= kWholeCols;
            node.ref.c1 = std::min(a.col, b.col);
            node.ref.c2 = std::max(a.col, b.col);
            node.ref.r1 = 0;
            node.ref.r2 = kToEnd;
            const bool swap = a.col > b.col;
            node.flags |= ((swap ? b.colAbs : a.colAbs) ? kColAbs1 : 0)
                        | ((swap ? a.colAbs : b.colAbs) ? kColAbs2 : 0);
        } else {
            node.flags |= kWholeRows;
            node.ref.r1 = std::min(a.row, b.row);
            node.ref.r2 = std::max(a.row, b.row);
            node.ref.c1 = 0;
            node.ref.c2 = kToEnd;
            const bool swap = a.row > b.row;
            node.flags |= ((swap ? b.rowAbs : a.rowAbs) ? kRowAbs1 : 0)
                        | ((swap ? a.rowAbs : b.rowAbs) ? kRowAbs2 : 0);
        }
        // The position advances only here. Every earlier false return leaves it unchanged, so the
        // text can be re-read as a number or a name.
        p_ = stop;
        out = n;
        return true;
    }

    uint32_t parseIdentifier()
    {
        const size_t start = p_;
        while (p_ < s_.size() && isNameChar(s_[p_]))
            ++p_;
        const std::string_view name = s_.substr(start, p_ - start);
        // A call needs the '(' immediately after the name, with no space in between.
        if (p_ < s_.size() && s_[p_] == '(')
            return parseCall(name, start);
        if (text::equalNoCase(name, "TRUE") || text::equalNoCase(name, "FALSE")) {
            const uint32_t n = newNode(NodeKind::Bool);
            // Of the two words only "TRUE" has four characters.
            f_.nodes[n].op = (name.size() == 4) ? 1 : 0;
            return n;
        }
        const uint32_t n = newNode(NodeKind::Name);
        f_.nodes[n].str = addString(std::string(name));
        f_.usesNames = true;
        return n;
    }

    uint32_t parseCall(std::string_view name, size_t start)
    {
        enter();
        ++p_;   // '('
        std::vector<uint32_t> args;
        skipSpace();
        // Empty argument slots become Missing nodes. "F()" has no arguments, "F(1,)" has two and
        // "IF(A1,,2)" has a Missing second argument. Both ',' and ';' separate arguments.
        if (p_ < s_.size() && s_[p_] == ')') {
            ++p_;
        } else {
            while (true) {
                skipSpace();
                if (p_ < s_.size() && (s_[p_] == ',' || s_[p_] == ';' || s_[p_] == ')'))
                    args.push_back(newNode(NodeKind::Missing));
                else
                    args.push_back(parseLevel(0));
                // Stops at 255 arguments, which keeps the count within the 16-bit child count.
                if (args.size() > 255)
                    fail("слишком много аргументов");
                skipSpace();
                if (p_ >= s_.size())
                    fail("не хватает закрывающей скобки");
                if (s_[p_] == ',' || s_[p_] == ';') {
                    ++p_;
                    continue;
                }
                if (s_[p_] == ')') {
                    ++p_;
                    break;
                }
                fail("ожидается «;» или «)»");
            }
        }
        --nesting_;
        // Like every parent here, the call node is created after its children, so its index is
        // larger than theirs.
        const uint32_t n = newNode(NodeKind::Func);
        // Newer functions carry a prefix in the office files: "_xlfn.IFS".
        int id = findFunction(name);
        // The retry looks the name up again without its 6-byte prefix.
        if (id < 0 && name.size() > 6 && text::equalNoCase(name.substr(0, 6), "_xlfn."))
            id = findFunction(name.substr(6));
        if (id >= 0 && functionTable()[size_t(id)].impl) {
            const FunctionDef &def = functionTable()[size_t(id)];
            if (args.size() < def.minArgs || (def.maxArgs != kVariadic && args.size() > def.maxArgs)) {
                std::string expected;
                if (def.minArgs == def.maxArgs)
                    expected = std::to_string(def.minArgs);
                else if (def.maxArgs == kVariadic)
                    expected = "не меньше " + std::to_string(def.minArgs);
                else
                    expected = "от " + std::to_string(def.minArgs) + " до " + std::to_string(def.maxArgs);
                // The error points at the start of the function name, not at the arguments.
                failAt(start, "функции " + std::string(def.name) + " нужно аргументов: " + expected);
            }
            f_.nodes[n].list.id = uint32_t(id);
            if (def.isVolatile)
                f_.isVolatile = true;
        } else {
            // op = 1 tells the printer that list.id indexes f_.strings, holding the upper-cased
            // name, rather than the function table. The same applies to a table entry with no
            // implementation.
            f_.nodes[n].op = 1;
            f_.nodes[n].list.id = addString(text::upper(name));
            f_.callsUnknown = true;
        }
        adopt(n, args.data(), args.size());
        return n;
    }
};

} // namespace

bool parseFormula(std::string_view text, const SheetLookup &sheets, Formula &out, ParseError &error)
{
    out = Formula();
    // The byte check (4 bytes per character) rejects huge input before counting characters.
    if (text.size() > kMaxFormulaLength * 4 || text::length(text) > kMaxFormulaLength) {
        error = {0, "формула длиннее " + std::to_string(kMaxFormulaLength) + " символов"};
        return false;
    }
    Parser parser(text, sheets, out);
    try {
        out.root = parser.parseAll();
        return true;
    } catch (const Failure &f) {
        // The thrown byte offset is converted to a character position. The Formula is cleared so
        // that no partly built nodes remain.
        error = {parser.charPos(f.pos), f.message, f.unknownSheet};
        out = Formula();
        return false;
    }
}

// ---- printing -------------------------------------------------------------

namespace {

const char *opText(Op op)
{
    switch (op) {
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
    case Op::Pow: return "^";
    case Op::Concat: return "&";
    case Op::Eq: return "=";
    case Op::Ne: return "<>";
    case Op::Lt: return "<";
    case Op::Le: return "<=";
    case Op::Gt: return ">";
    case Op::Ge: return ">=";
    default: return "";
    }
}

void printNode(const Formula &f, uint32_t n, const SheetLookup &sheets, std::string &out)
{
    const Node &node = f.nodes[n];
    switch (node.kind) {
    case NodeKind::Number:
        // Whitespace and the original spelling of the text are not kept. Numbers print via
        // formatRoundTrip and strings with their quotes doubled again.
        out += formatRoundTrip(node.number);
        break;
    case NodeKind::String:
        out += '"';
        for (char c : f.strings[node.str]) {
            if (c == '"')
                out += "\"\"";
            else
                out.push_back(c);
        }
        out += '"';
        break;
    case NodeKind::Bool:
        out += node.op ? "TRUE" : "FALSE";
        break;
    case NodeKind::Error:
        out += errorText(ErrorCode(node.op));
        break;
    case NodeKind::Missing:
        // An empty argument slot prints as nothing, so "IF(A1,,2)" comes back with its empty slot.
        break;
    case NodeKind::Cell:
    case NodeKind::Area: {
        if (node.flags & kExplicitSheet)
            out += sheetPrefix(sheets.sheetName(node.sheet));
        const auto &r = node.ref;
        if (node.kind == NodeKind::Cell) {
            out += cellText(r.c1, r.r1, node.flags & kColAbs1, node.flags & kRowAbs1);
        } else if (node.flags & kWholeCols) {
            out += (node.flags & kColAbs1) ? "$" : "";
            out += columnName(r.c1);
            out += (node.flags & kColAbs2) ? ":$" : ":";
            out += columnName(r.c2);
        } else if (node.flags & kWholeRows) {
            out += (node.flags & kRowAbs1) ? "$" : "";
            // Rows are printed one-based, and widening to 64 bits keeps the +1 from overflowing.
            out += std::to_string(int64_t(r.r1) + 1);
            out += (node.flags & kRowAbs2) ? ":$" : ":";
            out += std::to_string(int64_t(r.r2) + 1);
        } else {
            out += cellText(r.c1, r.r1, node.flags & kColAbs1, node.flags & kRowAbs1);
            out += ':';
            out += cellText(r.c2, r.r2, node.flags & kColAbs2, node.flags & kRowAbs2);
        }
        break;
    }
    case NodeKind::Name:
        out += f.strings[node.str];
        break;
    case NodeKind::Func: {
        if (node.op)
            out += f.strings[node.list.id];
        else
            out += functionTable()[node.list.id].name;
        out += '(';
        bool first = true;
        f.forEachChild(n, [&](uint32_t c) {
            if (!first)
                out += ',';
            first = false;
            printNode(f, c, sheets, out);
        });
        out += ')';
        break;
    }
    case NodeKind::Chain: {
        f.forEachChild(n, [&](uint32_t c) {
            // Each child is preceded by its join operator. The parser sets a join only on the
            // second and later operands.
            out += opText(f.nodes[c].join);
            printNode(f, c, sheets, out);
        });
        break;
    }
    case NodeKind::Unary:
        // Signs are printed from bit 0 upward, the same order in which parseUnary recorded them.
        for (int i = 0; i < node.count; ++i)
            out += (node.list.signs >> i) & 1 ? '-' : '+';
        printNode(f, node.list.first, sheets, out);
        break;
    case NodeKind::Percent:
        printNode(f, node.list.first, sheets, out);
        out.append(node.count, '%');
        break;
    case NodeKind::Paren:
        out += '(';
        printNode(f, node.list.first, sheets, out);
        out += ')';
        break;
    }
}

} // namespace

std::string printFormula(const Formula &f, const SheetLookup &sheets)
{
    // The result always starts with "=". A formula without a root prints as just "=".
    std::string out = "=";
    if (f.root != kNoNode)
        printNode(f, f.root, sheets, out);
    return out;
}

} // namespace grid::calc
