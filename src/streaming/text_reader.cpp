/*
 * Parses the component text format into an ObjectNode tree. Parser keeps exactly one lookahead
 * token in tok_, produced by advance, with pos_ resting just past it; the recursive parseObject,
 * parseProperty and parseValue consume tokens, string runs are decoded through StringBuilder, and
 * binary data is read straight from the text. Every error throws a Failure carrying status, line
 * and message, which readComponentText turns into a ReadResult with an empty root. Depth and
 * element counts are checked against ReadOptions as parsing goes, and readComponentTextFile loads
 * a file under the same size limit before parsing it.
 */
#include "streaming/text_reader.h"

#include "streaming/text_encoding.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace streaming {

std::string lineMessage(std::string_view what, int line)
{
    std::string m(what);
    m += " on line ";
    m += std::to_string(line);
    return m;
}

namespace {

enum class Tok { End, Ident, Integer, Float, String, Char };

// A token holds offsets into the source, not a copy, so it is meaningful only while the text it
// came from is alive.
struct Token {
    Tok kind = Tok::End;
    size_t begin = 0;
    size_t end = 0;   // for numbers: the end of the digits, without the suffix
    // The line where the token starts, taken after the leading blanks have been skipped.
    int line = 1;
    char ch = 0;      // Char: the character; Float: the suffix letter or 0
};

// Thrown inside the parser only; readComponentText turns it into a result.
struct Failure {
    ReadStatus status;
    int line;
    std::string message;
};

// Appends the line to the message and unwinds the whole parse; no shown code catches it before
// readComponentText.
[[noreturn]] void failAt(ReadStatus status, std::string_view what, int line)
{
    throw Failure{status, line, lineMessage(what, line)};
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Every byte from 1 to 32 is a blank, tabs and CR included; NUL is not, so it is read as a Char
// token.
bool isSpace(char c) { return uint8_t(c) >= 1 && uint8_t(c) <= 32; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// '+' and '-' are included for exponents, so "1-2" scans as one Float token that floatValue then
// rejects.
bool isFloatChar(char c) { return isDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; }

// Letters other than C, D and S give None, which scanNumber takes to mean that no suffix follows.
FloatSuffix suffixOf(char c)
{
    switch (c) {
    case 'C': case 'c': return FloatSuffix::Currency;
    case 'D': case 'd': return FloatSuffix::Date;
    case 'S': case 's': return FloatSuffix::Single;
    default: return FloatSuffix::None;
    }
}

// A number or other text quoted for a message, shortened when long.
std::string quoteForMessage(std::string_view text)
{
    // Cuts after 40 bytes and marks the cut with "...", e.g. a 50-digit number shows only its
    // first 40 digits.
    constexpr size_t kMax = 40;
    std::string q = "'";
    q += text.substr(0, kMax);
    if (text.size() > kMax)
        q += "...";
    q += "'";
    return q;
}

constexpr std::string_view kInvalidString = "Invalid string constant";

// Builds the UTF-8 text of one string value from its quoted pieces and
// character codes, following the 8-bit / wide rule of the format.
class StringBuilder {
public:
    // A UTF-8 source starts wide; an 8-bit source starts narrow and gathers raw bytes for one
    // code-page decode at the end.
    explicit StringBuilder(bool utf8Source) : utf8Source_(utf8Source), wide_(utf8Source) {}

    // Empty pieces, as in '' or around a doubled quote, change nothing.
    void quoted(std::string_view bytes, int line)
    {
        if (bytes.empty())
            return;
        // Text between the two halves of a surrogate pair breaks the pair, so it fails.
        if (pendingHigh_)
            failAt(ReadStatus::SyntaxError, kInvalidString, line);
        if (utf8Source_) {
            if (!isValidUtf8(bytes))
                failAt(ReadStatus::SyntaxError, "Invalid UTF-8 text", line);
            out_.append(bytes);
        } else if (!wide_) {
            narrow_.append(bytes);
        } else {
            // Once the string is wide, each byte of an 8-bit source counts as the code point of
            // its own value, not as a code-page character.
            for (char c : bytes)
                appendUtf8(out_, uint8_t(c));
        }
    }

    // Handles one #number; in a wide string a high surrogate is held in pendingHigh_ until its low
    // half arrives.
    void code(uint32_t c, int line)
    {
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        if (pendingHigh_) {
            if (!low)
                failAt(ReadStatus::SyntaxError, kInvalidString, line);
            // E.g. #55357#56832 is 0xD83D then 0xDE00, combined into 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            appendUtf8(out_, 0x10000 + ((pendingHigh_ - 0xD800) << 10) + (c - 0xDC00));
            pendingHigh_ = 0;
            return;
        }
        if (c >= 128 && !wide_) {
            // The string turns wide: what was gathered so far counts as
            // code points of the same numbers.
            for (char b : narrow_)
                appendUtf8(out_, uint8_t(b));
            narrow_.clear();
            wide_ = true;
        }
        // Codes below 128 in a narrow string are stored as bytes and decoded with the rest; a
        // surrogate value is at least 128, so it reaches the branches below only when wide.
        if (!wide_) {
            narrow_ += char(c);
        } else if (high) {
            pendingHigh_ = c;
        } else if (low) {
            // A low half with no high half before it is an error.
            failAt(ReadStatus::SyntaxError, kInvalidString, line);
        } else {
            appendUtf8(out_, c);
        }
    }

    std::string finish(int line)
    {
        // A high surrogate left at the end of the whole value, after every '+' piece, fails with
        // the line of the last piece.
        if (pendingHigh_)
            failAt(ReadStatus::SyntaxError, kInvalidString, line);
        // Narrow text is decoded through the code page only here, once it is certain that no code
        // of 128 or more appeared.
        return wide_ ? std::move(out_) : decodeWindows1251(narrow_);
    }

private:
    bool utf8Source_;
    bool wide_;
    char32_t pendingHigh_ = 0;
    std::string narrow_; // bytes while the string is 8-bit
    std::string out_;    // UTF-8 once it is wide (or the source is UTF-8)
};

class Parser {
public:
    Parser(std::string_view text, const ReadOptions &options) : s_(text), opt_(options) {}

    ObjectNode run()
    {
        // A UTF-8 byte order mark is skipped and makes every string UTF-8 input; without it,
        // quoted text is treated as 8-bit.
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") {
            utf8Source_ = true;
            pos_ = 3;
        }
        advance();
        ObjectNode root;
        // The root is parsed at depth 1, and its closing 'end' is not consumed.
        parseObject(root, 1, true);
        return root;
    }

private:
    std::string_view s_;
    const ReadOptions &opt_;
    size_t pos_ = 0;
    int line_ = 1;
    bool utf8Source_ = false;
    // Running total checked against maxNodes: objects, properties, values, list elements,
    // collection items and set elements each add one.
    size_t nodes_ = 0;
    Token tok_;

    // ---- errors and limits ----

    [[noreturn]] void syntax(std::string_view what)
    {
        // At the end of input any expected-token message is replaced, so truncated text reports
        // the end of file.
        failAt(ReadStatus::SyntaxError, tok_.kind == Tok::End ? "Unexpected end of file" : what,
               tok_.line);
    }

    void enter(int depth)
    {
        // Depth 1 is the root object; a property value, list element, child object or collection
        // item goes one level deeper than its container.
        if (depth > opt_.maxDepth)
            failAt(ReadStatus::LimitExceeded, "Nesting too deep", tok_.line);
    }

    void countNode()
    {
        // E.g. an object with one property Left = 1 counts three: the object, the property and its
        // value.
        if (++nodes_ > opt_.maxNodes)
            failAt(ReadStatus::LimitExceeded, "Too many elements", tok_.line);
    }

    // ---- tokens ----

    std::string_view text(const Token &t) const { return s_.substr(t.begin, t.end - t.begin); }

    bool isChar(char c) const { return tok_.kind == Tok::Char && tok_.ch == c; }

    bool isKeyword(std::string_view kw) const
    {
        // Keywords match in any letter case, e.g. END or End.
        return tok_.kind == Tok::Ident && equalsIgnoreCase(text(tok_), kw);
    }

    bool isObjectKeyword() const
    {
        return isKeyword("object") || isKeyword("inherited") || isKeyword("inline");
    }

    void skipSpace()
    {
        // Only '\n' counts a line, so CRLF and LF each count once and a lone CR not at all.
        while (pos_ < s_.size() && isSpace(s_[pos_])) {
            if (s_[pos_] == '\n')
                ++line_;
            ++pos_;
        }
    }

    void advance()
    {
        skipSpace();
        // The token is reset before scanning so that ch and end from the previous token never
        // carry over.
        tok_ = Token{};
        tok_.begin = pos_;
        tok_.line = line_;
        const size_t n = s_.size();
        if (pos_ >= n) {
            tok_.kind = Tok::End;
            tok_.end = pos_;
            return;
        }
        const char c = s_[pos_];
        const char next = pos_ + 1 < n ? s_[pos_ + 1] : '\0';
        if (isLetter(c)) {
            while (pos_ < n && (isLetter(s_[pos_]) || isDigit(s_[pos_])))
                ++pos_;
            tok_.kind = Tok::Ident;
            tok_.end = pos_;
        } else if (isDigit(c) || (c == '-' && isDigit(next))) {
            scanNumber();
        } else if (c == '$' && hexValue(next) >= 0) {
            ++pos_;
            while (pos_ < n && hexValue(s_[pos_]) >= 0)
                ++pos_;
            tok_.kind = Tok::Integer;
            tok_.end = pos_;
        } else if (c == '\'' || c == '#') {
            scanStringRun();
            tok_.kind = Tok::String;
            tok_.end = pos_;
        } else {
            ++pos_;
            tok_.kind = Tok::Char;
            tok_.ch = c;
            tok_.end = pos_;
        }
    }

    void scanNumber()
    {
        const size_t n = s_.size();
        bool isFloat = false;
        ++pos_; // the first digit or the minus sign
        while (pos_ < n && isFloatChar(s_[pos_])) {
            if (!isDigit(s_[pos_]))
                isFloat = true;
            ++pos_;
        }
        tok_.end = pos_;
        // A C, D or S right after the digits marks a float even without a point, e.g. "5C" is
        // currency 5; end stays before the letter.
        if (pos_ < n && suffixOf(s_[pos_]) != FloatSuffix::None) {
            tok_.ch = s_[pos_];
            ++pos_;
            isFloat = true;
        }
        // Only digits make an Integer, e.g. "12", while "1e5" and "1.0" are Float.
        tok_.kind = isFloat ? Tok::Float : Tok::Integer;
    }

    // Finds the end of a run of quoted pieces and character codes and checks
    // its form; the characters are decoded later by feedRun.
    void scanStringRun()
    {
        // Adjacent pieces with no blank between them form one token, e.g. 'a'#13#10'b'; the first
        // other byte ends the run.
        const size_t n = s_.size();
        while (pos_ < n) {
            if (s_[pos_] == '\'') {
                ++pos_;
                while (true) {
                    // A quoted piece must close on its own line.
                    if (pos_ >= n || s_[pos_] == '\n' || s_[pos_] == '\r')
                        failAt(ReadStatus::SyntaxError, kInvalidString, line_);
                    if (s_[pos_] == '\'') {
                        // Two quotes in a row stand for one quote inside the text.
                        if (pos_ + 1 < n && s_[pos_ + 1] == '\'') {
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    ++pos_;
                }
            } else if (s_[pos_] == '#') {
                ++pos_;
                // '#' without a digit fails; checking code against 0x10FFFF after each digit keeps
                // code * 10 well inside 32 bits.
                if (pos_ >= n || !isDigit(s_[pos_]))
                    failAt(ReadStatus::SyntaxError, kInvalidString, line_);
                uint32_t code = 0;
                while (pos_ < n && isDigit(s_[pos_])) {
                    code = code * 10 + uint32_t(s_[pos_] - '0');
                    if (code > 0x10FFFF)
                        failAt(ReadStatus::SyntaxError, kInvalidString, line_);
                    ++pos_;
                }
            } else {
                break;
            }
        }
    }

    void feedRun(StringBuilder &b, const Token &t) const
    {
        size_t p = t.begin;
        while (p < t.end) {
            if (s_[p] == '\'') {
                ++p;
                while (true) {
                    size_t q = s_.find('\'', p); // the run was checked: q < t.end
                    b.quoted(s_.substr(p, q - p), t.line);
                    // A quote followed by another one is an escaped quote, e.g. 'it''s' feeds
                    // "it", "'" and "s".
                    if (q + 1 < t.end && s_[q + 1] == '\'') {
                        b.quoted("'", t.line);
                        p = q + 2;
                    } else {
                        p = q + 1;
                        break;
                    }
                }
            } else { // '#' and digits
                // Codes were range-checked by scanStringRun, so no check is repeated here.
                ++p;
                uint32_t code = 0;
                while (p < t.end && isDigit(s_[p]))
                    code = code * 10 + uint32_t(s_[p++] - '0');
                b.code(code, t.line);
            }
        }
    }

    // ---- numbers ----

    int64_t integerValue(const Token &t) const
    {
        const std::string_view digits = text(t);
        uint64_t v = 0;
        if (digits[0] == '$') {
            size_t i = 1;
            // Leading zeros are skipped but the last digit is kept, so $0 still has one digit;
            // more than 16 digits left cannot fit in 64 bits.
            while (i + 1 < digits.size() && digits[i] == '0')
                ++i;
            if (digits.size() - i > 16)
                failAt(ReadStatus::SyntaxError, quoteForMessage(digits) + " is not a valid integer value",
                       t.line);
            for (; i < digits.size(); ++i)
                v = (v << 4) | uint64_t(hexValue(digits[i]));
            return int64_t(v); // two's complement: $FFFFFFFFFFFFFFFF is -1
        }
        const bool negative = digits[0] == '-';
        // Negative numbers may reach 2^63 in magnitude, positive ones 2^63 - 1.
        const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
        for (size_t i = negative ? 1 : 0; i < digits.size(); ++i) {
            const uint64_t d = uint64_t(digits[i] - '0');
            // Rejects v * 10 + d > limit without overflowing. E.g. for 9223372036854775808, at the
            // last digit v = 922337203685477580 and d = 8; (limit - 8) / 10 is 922337203685477579,
            // so it fails, while with a minus sign the bound is 922337203685477580 and it reads as
            // the minimum int64.
            if (v > (limit - d) / 10)
                failAt(ReadStatus::SyntaxError, quoteForMessage(digits) + " is not a valid integer value",
                       t.line);
            v = v * 10 + d;
        }
        // 0 - v wraps in unsigned arithmetic, and converting it gives the negative value,
        // including the minimum.
        return negative ? int64_t(0 - v) : int64_t(v);
    }

    Value floatValue(const Token &t) const
    {
        const std::string_view digits = text(t);
        const FloatSuffix suffix = suffixOf(t.ch);
        double d = 0;
        bool valid;
        if (suffix == FloatSuffix::Single) {
            // Straight to float: going through double could round twice.
            float f = 0;
            auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), f,
                                             std::chars_format::general);
            // The whole text must be consumed and the result finite; from_chars reports values out
            // of range as an error, so a Single value of 1e40 fails.
            valid = ec == std::errc() && ptr == digits.data() + digits.size() && std::isfinite(f);
            d = f;
        } else {
            auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), d,
                                             std::chars_format::general);
            valid = ec == std::errc() && ptr == digits.data() + digits.size() && std::isfinite(d);
        }
        if (!valid)
            failAt(ReadStatus::SyntaxError, quoteForMessage(digits) + " is not a valid floating point value",
                   t.line);
        // The currency type holds +-922337203685477.5807.
        if (suffix == FloatSuffix::Currency && std::fabs(d) >= 922337203685477.0)
            failAt(ReadStatus::SyntaxError, quoteForMessage(digits) + " is not a valid currency value",
                   t.line);
        // Currency values are rounded to four decimals inside Value::floating; Date values pass
        // through unchanged.
        return Value::floating(d, suffix);
    }

    // ---- structure ----

    std::string expectIdentifier()
    {
        if (tok_.kind != Tok::Ident)
            syntax("Identifier expected");
        // The identifier keeps its letter case as written.
        std::string id(text(tok_));
        advance();
        return id;
    }

    int64_t parseIndex()
    {
        // Any Integer token is accepted, so the index may be negative or hexadecimal.
        advance(); // '['
        if (tok_.kind != Tok::Integer)
            syntax("Integer expected");
        const int64_t index = integerValue(tok_);
        advance();
        if (!isChar(']'))
            syntax("']' expected");
        advance();
        return index;
    }

    void parseObject(ObjectNode &node, int depth, bool outermost)
    {
        enter(depth);
        countNode();
        if (isKeyword("object"))
            node.kind = ObjectKind::Object;
        else if (isKeyword("inherited"))
            node.kind = ObjectKind::Inherited;
        else if (isKeyword("inline"))
            node.kind = ObjectKind::Inline;
        else
            syntax("Object expected");
        // The node's line is the line of its object keyword.
        node.line = tok_.line;
        advance();
        std::string first = expectIdentifier();
        // With "name: Class" both fields are set; a lone identifier is the class, and name stays
        // empty.
        if (isChar(':')) {
            advance();
            node.name = std::move(first);
            node.className = expectIdentifier();
        } else {
            node.className = std::move(first);
        }
        if (isChar('['))
            node.index = parseIndex();

        // All properties must come before the first nested object; a property after a child makes
        // the loop below report "'end' expected".
        while (!isKeyword("end") && !isObjectKeyword())
            parseProperty(node.properties, depth);
        while (!isKeyword("end")) {
            if (!isObjectKeyword())
                syntax("'end' expected");
            // The child is appended first and filled in place; its own parse changes only its own
            // vectors, so the reference from back() stays valid.
            node.children.emplace_back();
            parseObject(node.children.back(), depth + 1, false);
        }
        // Nothing after the outermost end is read, not even the next token.
        if (!outermost)
            advance();
    }

    void parseProperty(std::vector<Property> &props, int depth)
    {
        Property p;
        p.line = tok_.line;
        // Path pieces are separate tokens, so blanks around the dots are accepted and dropped,
        // e.g. "Font . Name" gives "Font.Name".
        p.path = expectIdentifier();
        while (isChar('.')) {
            advance();
            p.path += '.';
            p.path += expectIdentifier();
        }
        if (!isChar('='))
            syntax("'=' expected");
        advance();
        // The property counts once here and its value once more in parseValue.
        countNode();
        p.value = parseValue(depth + 1);
        props.push_back(std::move(p));
    }

    Value parseValue(int depth)
    {
        enter(depth);
        countNode();
        switch (tok_.kind) {
        case Tok::Ident: {
            // Only True and False, in any case, become booleans; every other identifier is kept as
            // text with its case.
            Value v = isKeyword("true")    ? Value::boolean(true)
                      : isKeyword("false") ? Value::boolean(false)
                                           : Value::identifier(std::string(text(tok_)));
            advance();
            return v;
        }
        case Tok::Integer: {
            Value v = Value::integer(integerValue(tok_));
            advance();
            return v;
        }
        case Tok::Float: {
            Value v = floatValue(tok_);
            advance();
            return v;
        }
        case Tok::String:
            return parseString();
        case Tok::Char:
            switch (tok_.ch) {
            case '(': return parseList(depth);
            case '<': return parseCollection(depth);
            case '[': return parseSet();
            case '{': return parseBinary();
            default: break;
            }
            break;
        case Tok::End:
            break;
        }
        // Reached for a token no value can start with, such as ')' or the end of input; syntax
        // does not return.
        syntax("Invalid property value");
    }

    Value parseString()
    {
        // One builder spans every piece joined by '+', so the 8-bit or wide choice covers the
        // whole value, and a surrogate pair may be split across a '+' between two codes.
        StringBuilder b(utf8Source_);
        int lastLine = tok_.line;
        feedRun(b, tok_);
        advance();
        while (isChar('+')) {
            advance();
            if (tok_.kind != Tok::String)
                syntax("String expected");
            lastLine = tok_.line;
            feedRun(b, tok_);
            advance();
        }
        // Errors from finish are reported on the line of the last piece.
        return Value::string(b.finish(lastLine));
    }

    Value parseList(int depth)
    {
        advance(); // '('
        std::vector<Value> values;
        // An element that no value can start with, the end of input included, fails in parseValue,
        // so an unclosed list stops with an error.
        while (!isChar(')'))
            values.push_back(parseValue(depth + 1));
        advance();
        return Value::list(std::move(values));
    }

    Value parseCollection(int depth)
    {
        advance(); // '<'
        std::vector<CollectionItem> items;
        // Each item has an optional [index] and properties up to 'end', with no nested objects;
        // "<>" gives an empty collection.
        while (!isChar('>')) {
            if (!isKeyword("item"))
                syntax("'item' expected");
            // An item sits one level below the collection value, and its property values one level
            // further down.
            enter(depth + 1);
            countNode();
            CollectionItem item;
            item.line = tok_.line;
            advance();
            if (isChar('['))
                item.index = parseIndex();
            // At the end of input parseProperty fails on the missing identifier, which ends the
            // loop.
            while (!isKeyword("end"))
                parseProperty(item.properties, depth + 1);
            advance();
            items.push_back(std::move(item));
        }
        advance();
        return Value::collection(std::move(items));
    }

    Value parseSet()
    {
        advance(); // '['
        std::vector<std::string> elements;
        // "[]" gives an empty set; after a comma another element is required, so "[a,]" fails.
        if (!isChar(']')) {
            while (true) {
                countNode();
                if (tok_.kind == Tok::Ident)
                    elements.emplace_back(text(tok_));
                else if (tok_.kind == Tok::Integer)
                    elements.push_back(std::to_string(integerValue(tok_)));
                else
                    syntax("Identifier expected");
                advance();
                if (isChar(','))
                    advance();
                else if (isChar(']'))
                    break;
                else
                    syntax("']' expected");
            }
        }
        advance();
        return Value::set(std::move(elements));
    }

    // The current token is "{"; the hexadecimal digits are read straight
    // from the text (they would not split into tokens), blanks and line
    // breaks between them allowed.
    Value parseBinary()
    {
        // pos_ sits right after '{' because the parser holds only that token; the capacity is half
        // the bytes up to the first '}'.
        const size_t close = s_.find('}', pos_);
        std::vector<uint8_t> bytes;
        if (close != std::string_view::npos)
            bytes.reserve((close - pos_) / 2);
        int high = -1;
        while (true) {
            if (pos_ >= s_.size())
                failAt(ReadStatus::SyntaxError, "Unexpected end of file", line_);
            const char c = s_[pos_];
            if (c == '}')
                break;
            // Blanks are allowed between any two digits, even inside one byte, and line breaks
            // keep line_ counting.
            if (isSpace(c)) {
                if (c == '\n')
                    ++line_;
                ++pos_;
                continue;
            }
            const int h = hexValue(c);
            if (h < 0)
                failAt(ReadStatus::SyntaxError, "Invalid binary value", line_);
            if (high < 0) {
                high = h;
            } else {
                // Two digits make one byte, high half first, e.g. 'A' then '3' gives 0xA3.
                bytes.push_back(uint8_t((high << 4) | h));
                high = -1;
            }
            ++pos_;
        }
        // An odd number of digits leaves half a byte and fails.
        if (high >= 0)
            failAt(ReadStatus::SyntaxError, "Invalid binary value", line_);
        ++pos_; // '}'
        // Normal tokens resume after the '}'.
        advance();
        return Value::binary(std::move(bytes));
    }
};

} // namespace

ReadResult readComponentText(std::string_view text, const ReadOptions &options)
{
    ReadResult r;
    // An oversized text is rejected before parsing and reports no line.
    if (text.size() > options.maxInputBytes) {
        r.status = ReadStatus::LimitExceeded;
        r.message = "Text is too large (" + std::to_string(text.size()) + " bytes, the limit is "
            + std::to_string(options.maxInputBytes) + ")";
        return r;
    }
    try {
        Parser parser(text, options);
        // Only Failure is caught; other exceptions, such as allocation failures, leave the
        // function.
        r.root = parser.run();
    } catch (Failure &f) {
        r.status = f.status;
        r.line = f.line;
        r.message = std::move(f.message);
        // A failed parse returns an empty root, never a partial tree.
        r.root = ObjectNode{};
    }
    return r;
}

ReadResult readComponentTextFile(const std::string &path, const ReadOptions &options)
{
    ReadResult r;
    // Sets the status and a message naming the path and the system error text, then returns a copy
    // of r.
    auto ioError = [&](const char *what, int err) {
        r.status = ReadStatus::IoError;
        r.message = std::string(what) + " \"" + path + "\": " + std::strerror(err);
        return r;
    };
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return ioError("Cannot open file", errno);
    std::string data;
    char buf[65536];
    bool tooLarge = false;
    while (true) {
        size_t got = std::fread(buf, 1, sizeof buf, f);
        // fread returns 0 both at end of file and on error; ferror below tells the two apart.
        if (got == 0)
            break;
        // A file of exactly maxInputBytes is accepted; reading stops at the first chunk that would
        // go past it.
        if (data.size() + got > options.maxInputBytes) {
            tooLarge = true;
            break;
        }
        data.append(buf, got);
    }
    const bool readFailed = std::ferror(f) != 0;
    // errno is saved before fclose, which may change it.
    const int readErrno = errno;
    std::fclose(f);
    // A read error takes precedence over the size limit.
    if (readFailed)
        return ioError("Cannot read file", readErrno);
    if (tooLarge) {
        r.status = ReadStatus::LimitExceeded;
        r.message = "File \"" + path + "\" is too large (the limit is "
            + std::to_string(options.maxInputBytes) + " bytes)";
        return r;
    }
    // readComponentText checks the size again, which passes here since data never exceeds the
    // limit.
    return readComponentText(data, options);
}

} // namespace streaming
