/*
 * Turns text into numbers, day serials and fractions of a day, and turns doubles back into text.
 * textToNumber tries a plain number first (a trailing "%" divides it by 100), then a date with an
 * optional time after it, then a time alone. textToDate and textToTime use the same readDate and
 * readTime scanners, which move the caller's index only when they succeed. formatGeneral gives the
 * display form with the locale's decimal mark, and formatRoundTrip gives the shortest form that
 * reads back exactly.
 */
#include "grid/calc/convert.h"

#include "grid/calc/datetime.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace grid::calc {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only spaces and tabs are stripped, not other whitespace.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Reads up to `maxDigits` digits as an integer; false when there are none.
bool readInt(std::string_view s, size_t &i, int maxDigits, int64_t &out)
{
    size_t start = i;
    out = 0;
    // The digit cap limits how much is read, so "12345" with a cap of 4 reads 1234 and stops at
    // the '5'. The caller then checks what follows, and the cap also keeps `out` far from
    // overflow.
    while (i < s.size() && isDigit(s[i]) && int(i - start) < maxDigits)
        out = out * 10 + (s[i++] - '0');
    return i > start;
}

bool validDate(int64_t y, int64_t m, int64_t d)
{
    // February allows 29 days here; the next check rejects it outside leap years, except in 1900,
    // which the day serials count as serial 60.
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1])
        return false;
    if (m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0 || y == 1900))
        return false;
    return true;
}

// "dd.mm.yyyy" (or with "/" separators) and "yyyy-mm-dd".
bool readDate(std::string_view s, size_t &i, double &out)
{
    size_t p = i;
    int64_t a, b, c;
    if (!readInt(s, p, 4, a))
        return false;
    // Exactly four digits followed by '-' select yyyy-mm-dd. Otherwise the first field is a day of
    // at most two digits.
    if (p - i == 4 && p < s.size() && s[p] == '-') {
        ++p;
        if (!readInt(s, p, 2, b) || p >= s.size() || s[p] != '-')
            return false;
        ++p;
        if (!readInt(s, p, 2, c) || !validDate(a, b, c))
            return false;
        out = dates::serialFromDate(a, b, c);
        i = p;
        return true;
    }
    // For "15.03.2024": a = 15, sep = '.', b = 3 and c = 2024. Both later separators must match
    // the first.
    if (p - i > 2 || p >= s.size() || (s[p] != '.' && s[p] != '/'))
        return false;
    const char sep = s[p++];
    if (!readInt(s, p, 2, b) || p >= s.size() || s[p] != sep)
        return false;
    ++p;
    size_t ys = p;
    // The year must have exactly 2 or 4 digits. With "15.03.20245" the scan stops after 2024, and
    // the callers reject the leftover '5'.
    if (!readInt(s, p, 4, c) || (p - ys != 4 && p - ys != 2))
        return false;
    if (p - ys == 2)
        c += c < 30 ? 2000 : 1900;
    if (!validDate(c, b, a))
        return false;
    out = dates::serialFromDate(c, b, a);
    i = p;
    return true;
}

// "hh:mm" or "hh:mm:ss".
bool readTime(std::string_view s, size_t &i, double &out)
{
    size_t p = i;
    int64_t h, m, sec = 0;
    // Hours may have one or two digits; minutes and seconds need exactly two.
    if (!readInt(s, p, 2, h) || p >= s.size() || s[p] != ':')
        return false;
    ++p;
    size_t ms = p;
    if (!readInt(s, p, 2, m) || p - ms != 2)
        return false;
    if (p < s.size() && s[p] == ':') {
        ++p;
        size_t ss = p;
        if (!readInt(s, p, 2, sec) || p - ss != 2)
            return false;
    }
    if (h > 23 || m > 59 || sec > 59)
        return false;
    // For 13:30:15 this gives 48615 / 86400, about 0.5627.
    out = double(h * 3600 + m * 60 + sec) / 86400.0;
    i = p;
    return true;
}

bool readPlainNumber(std::string_view s, double &out)
{
    // Sign, digits, one decimal mark ("." or ","), exponent.
    std::string buf;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        buf.push_back(s[i++]);
    bool digits = false, mark = false;
    while (i < s.size()) {
        const char c = s[i];
        if (isDigit(c)) {
            digits = true;
            buf.push_back(c);
        } else if ((c == '.' || c == ',') && !mark) {
            mark = true;
            buf.push_back('.');
        } else {
            break;
        }
        ++i;
    }
    if (!digits)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        buf.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            buf.push_back(s[i++]);
        bool expDigits = false;
        while (i < s.size() && isDigit(s[i])) {
            expDigits = true;
            buf.push_back(s[i++]);
        }
        if (!expDigits)
            return false;
    }
    if (i != s.size())
        return false;
    const char *b = buf.c_str();
    // from_chars does not accept a leading '+', so it is skipped.
    if (*b == '+')
        ++b;
    auto res = std::from_chars(b, buf.c_str() + buf.size(), out);
    // Values out of double range fail here through the error code or the isfinite check.
    return res.ec == std::errc() && res.ptr == buf.c_str() + buf.size() && std::isfinite(out);
}

} // namespace

bool textToNumber(std::string_view text, double &out)
{
    std::string_view s = trim(text);
    if (s.empty() || s.size() > 400)
        return false;
    // For "50 %" the inner text "50" is trimmed and read, giving 0.5. A date or time followed by
    // "%" is not accepted.
    if (s.back() == '%') {
        double v;
        if (!readPlainNumber(trim(s.substr(0, s.size() - 1)), v))
            return false;
        out = v / 100.0;
        return true;
    }
    if (readPlainNumber(s, out))
        return true;
    size_t i = 0;
    double date = 0, time = 0;
    if (readDate(s, i, date)) {
        if (i == s.size()) {
            out = date;
            return true;
        }
        // Only spaces, not tabs, may separate the date from the time.
        while (i < s.size() && s[i] == ' ')
            ++i;
        // For "15.03.2024 12:00" the result is the serial of that day plus 0.5.
        if (readTime(s, i, time) && i == s.size()) {
            out = date + time;
            return true;
        }
        return false;
    }
    i = 0;
    if (readTime(s, i, time) && i == s.size()) {
        out = time;
        return true;
    }
    return false;
}

bool textToDate(std::string_view text, double &serial)
{
    const std::string_view s = trim(text);
    size_t i = 0;
    double date = 0, time = 0;
    if (s.size() > 400 || !readDate(s, i, date))
        return false;
    // The time after the date must be well formed but is dropped, so the serial is always a whole
    // day.
    if (i != s.size()) {
        while (i < s.size() && s[i] == ' ')
            ++i;
        if (!readTime(s, i, time) || i != s.size())
            return false;
    }
    serial = date;
    return true;
}

bool textToTime(std::string_view text, double &fraction)
{
    const std::string_view s = trim(text);
    size_t i = 0;
    double date = 0, time = 0;
    if (s.size() > 400)
        return false;
    // A date alone gives 0; a date with a time gives only the time's fraction.
    if (readDate(s, i, date)) {
        while (i < s.size() && s[i] == ' ')
            ++i;
        if (i == s.size()) {
            fraction = 0;
            return true;
        }
    } else {
        i = 0;
    }
    if (!readTime(s, i, time) || i != s.size())
        return false;
    fraction = time;
    return true;
}

std::string formatGeneral(double v, const Locale &locale)
{
    // Both +0 and -0 print as "0".
    if (v == 0)
        return "0";
    if (!std::isfinite(v))
        return "#NUM!";
    char buf[64];
    const double a = std::fabs(v);
    // Inside this range the plain decimal form is used; outside it the exponent form below is
    // used.
    if (a >= 1e-9 && a < 1e15) {
        std::snprintf(buf, sizeof buf, "%.15g", v);
        // %.15g may still choose an exponent for small numbers; redo plainly.
        if (std::strchr(buf, 'e')) {
            // For v = 1.5e-7, %.15g picks an exponent. floor(log10) is -7, so decimals = 21, which
            // gives "0.000000150000000000000" and, once the zeros are stripped, "0.00000015".
            const int decimals = 15 - 1 - int(std::floor(std::log10(a)));
            std::snprintf(buf, sizeof buf, "%.*f", decimals > 0 ? decimals : 0, v);
        }
        std::string s(buf);
        // Zeros are stripped only when there is a fraction, so "100" keeps its zeros.
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0')
                s.pop_back();
            if (s.back() == '.')
                s.pop_back();
        }
        const size_t dot = s.find('.');
        if (dot != std::string::npos)
            s.replace(dot, 1, locale.decimal);
        return s;
    }
    // Fourteen decimals give 15 significant digits. For 1e20 the mantissa "1.00000000000000" trims
    // to "1", which yields "1E+20".
    std::snprintf(buf, sizeof buf, "%.14E", v);
    std::string s(buf);
    const size_t e = s.find('E');
    std::string mant = s.substr(0, e), exp = s.substr(e + 1);
    if (mant.find('.') != std::string::npos) {
        while (mant.back() == '0')
            mant.pop_back();
        if (mant.back() == '.')
            mant.pop_back();
    }
    const size_t dot = mant.find('.');
    if (dot != std::string::npos)
        mant.replace(dot, 1, locale.decimal);
    // Exponent as E+20 / E-05 (at least two digits).
    const char sign = exp[0];
    std::string digits = exp.substr(1);
    // Leading exponent zeros are dropped down to two digits, so "E+005" becomes "E+05".
    while (digits.size() > 2 && digits[0] == '0')
        digits.erase(0, 1);
    return mant + "E" + sign + digits;
}

std::string formatRoundTrip(double v)
{
    char buf[64];
    // to_chars without a format gives the shortest text that round-trips, in fixed or exponent
    // form, whichever is shorter.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    for (char &c : s) {
        if (c == 'e')
            c = 'E';
    }
    return s;
}

} // namespace grid::calc
