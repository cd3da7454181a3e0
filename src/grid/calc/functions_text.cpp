// Text functions beyond the basic ones: character codes of the Russian
// code page, proper case, numbers as fixed and money texts, replacing and
// cleaning.

#include "charset/utf8.h"
#include "charset/windows1251.h"
#include "grid/calc/function_support.h"
#include "grid/calc/text.h"

#include <cmath>
#include <cstdio>

namespace grid::calc::fn {

namespace {

// CODE and CHAR give and take the codes of Windows-1251, the code page of
// Russian Windows (0x98 is unassigned and kept as U+0098).
char32_t fromCp1251(int code) { return charset::windows1251ToUnicode(uint8_t(code)); }

// The code of a character in Windows-1251; '?' for one it cannot hold.
int toCp1251(char32_t c)
{
    const int code = charset::unicodeToWindows1251(c);
    return code < 0 ? '?' : code;
}

bool cased(char32_t c) { return text::toLower(c) != text::toUpper(c); }

// Digits of |x| rounded to `decimals` places (negative: tens, hundreds),
// with the locale's decimal mark and, when `group`, its thousands
// separator.
std::string fixedText(double x, int decimals, bool group, const Locale &loc)
{
    const double r = roundDecimal(x, decimals);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(decimals, 0), std::fabs(r));
    std::string digits(buf);
    const size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot), frac = dot == std::string::npos ? "" : digits.substr(dot + 1);
    std::string out;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (group && i > 0 && (whole.size() - i) % 3 == 0)
            out += loc.thousands;
        out += whole[i];
    }
    if (!frac.empty())
        out += loc.decimal + frac;
    return (r < 0 ? "-" : "") + out;
}

} // namespace

Operand fnCode(Call &c)
{
    auto s = c.string(0);
    if (!s)
        return c.failure();
    if (s->empty())
        return err(ErrorCode::Value);
    size_t i = 0;
    return num(toCp1251(text::decode(*s, i)));
}

Operand fnChar(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    const double n = std::trunc(*x);
    if (n < 1 || n > 255)
        return err(ErrorCode::Value);
    std::string out;
    charset::appendUtf8(out, fromCp1251(int(n)));
    return Value::text(std::move(out));
}

// The first letter of every word upper case, the others lower case; a word
// begins after anything that is not a letter.
Operand fnProper(Call &c)
{
    auto s = c.string(0);
    if (!s)
        return c.failure();
    std::string out;
    out.reserve(s->size());
    bool inWord = false;
    for (size_t i = 0; i < s->size();) {
        const char32_t ch = text::decode(*s, i);
        const bool letter = cased(ch);
        charset::appendUtf8(out, letter ? (inWord ? text::toLower(ch) : text::toUpper(ch)) : ch);
        inWord = letter;
    }
    return Value::text(std::move(out));
}

// FIXED(number; decimals = 2; no separators = FALSE): the number rounded,
// as text with the locale's marks.
Operand fnFixed(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    auto d = c.number(1, 2);
    if (!d)
        return c.failure();
    auto plain = c.boolean(2, false);
    if (!plain)
        return c.failure();
    const double decimals = std::trunc(*d);
    if (decimals > 127)
        return err(ErrorCode::Value);
    if (std::fabs(*x) >= 1e300)
        return err(ErrorCode::Num);
    return textResult(fixedText(*x, int(std::max(decimals, -400.0)), !*plain, c.locale()));
}

// DOLLAR(number; decimals = 2): the number as money in the locale's
// currency ("1 234,57 ₽").
Operand fnDollar(Call &c)
{
    auto x = c.number(0);
    if (!x)
        return c.failure();
    auto d = c.number(1, 2);
    if (!d)
        return c.failure();
    const double decimals = std::trunc(*d);
    if (decimals > 127)
        return err(ErrorCode::Value);
    if (std::fabs(*x) >= 1e300)
        return err(ErrorCode::Num);
    const Locale &loc = c.locale();
    std::string amount = fixedText(*x, int(std::max(decimals, -400.0)), true, loc);
    const bool negative = !amount.empty() && amount[0] == '-';
    if (negative)
        amount.erase(0, 1);
    std::string out = loc.currencyAfter ? amount + " " + loc.currency : loc.currency + amount;
    return textResult((negative ? "-" : "") + out);
}

Operand fnReplace(Call &c)
{
    auto s = c.string(0);
    if (!s)
        return c.failure();
    auto start = c.number(1);
    if (!start)
        return c.failure();
    auto n = c.number(2);
    if (!n)
        return c.failure();
    auto with = c.string(3);
    if (!with)
        return c.failure();
    if (*start < 1 || *n < 0)
        return err(ErrorCode::Value);
    const size_t len = text::length(*s);
    const size_t first = *start > double(len) ? len : size_t(*start) - 1;
    const size_t count = *n > double(len) ? len : size_t(*n);
    const size_t a = text::offsetOf(*s, first), b = text::offsetOf(*s, first + count);
    return textResult(s->substr(0, a) + *with + s->substr(b));
}

// The text without control characters (codes 0 to 31).
Operand fnClean(Call &c)
{
    auto s = c.string(0);
    if (!s)
        return c.failure();
    std::string out;
    for (char ch : *s)
        if (static_cast<unsigned char>(ch) >= 32)
            out += ch;
    return Value::text(std::move(out));
}

} // namespace grid::calc::fn
