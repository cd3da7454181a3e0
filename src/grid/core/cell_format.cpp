/*
 * Text conversions for cell contents: column letters, office-style day serials with the stored
 * date ("mmddyyyy") and time ("hhnnss") forms, locale-aware reading and writing of numbers,
 * reading of dates and times as people type them, and letter case. The serial helpers lie under
 * everything date-related. parseStoredDate, parseDisplayDate and formatDate all pass through
 * serialFromDate or dateFromSerial. formatTime builds on formatStoredTime, so displayed and stored
 * times cut seconds the same way. Case mapping changes only ASCII letters and two-byte Cyrillic
 * letters, and tokenize uses foldCase to lower the month words it reads.
 */
#include "grid/core/cell_format.h"

#include "charset/utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace grid {

// A function-local static, built once on first use and shared by every caller. It is a
// default-constructed NumberLocale, so its marks are the struct's defaults.
const NumberLocale &NumberLocale::russian()
{
    static const NumberLocale loc;
    return loc;
}

// --- column names ---------------------------------------------------------------

std::string columnName(int number)
{
    // This is bijective base 26 with no zero digit, hence the -1 before each step. For 28: rem 27
    // % 26 = 1 gives 'B' and number becomes 27 / 26 = 1, then rem 0 gives 'A', so "AB". 26 gives
    // "Z". Zero or a negative number gives an empty string.
    std::string s;
    while (number > 0) {
        int rem = (number - 1) % 26;
        s.insert(s.begin(), char('A' + rem));
        number = (number - 1) / 26;
    }
    return s;
}

int columnNumber(std::string_view letters)
{
    // Six letters at most keep the sum within int: "ZZZZZZ" is 321272406. Letters fold to upper
    // case. Zero is returned for empty, too long or non-letter input, so zero means "not a
    // column".
    if (letters.empty() || letters.size() > 6)
        return 0;
    int n = 0;
    for (char ch : letters) {
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
        if (ch < 'A' || ch > 'Z')
            return 0;
        n = n * 26 + (ch - 'A' + 1);
    }
    return n;
}

// --- calendar -------------------------------------------------------------------

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // The year is counted from March, so February with its leap day is the last month; January and
    // February belong to the year before.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468;
}

void civilFromDays(long long z, int &y, int &m, int &d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = (long long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2));
}

// Serial day 0 expressed in the same day count. A serial is a day number minus kEpoch, with the
// 1900 correction applied in serialFromDate.
const long long kEpoch = daysFromCivil(1899, 12, 30);

bool allDigits(std::string_view s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

int digitsValue(std::string_view s)
{
    int v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

std::string pad2(int v)
{
    // Only the two lowest decimal digits of a non-negative value are written: 2024 gives "24" and
    // 7 gives "07". pad4 joins the hundreds and the rest, so 7 becomes "0007".
    char b[3] = {char('0' + v / 10 % 10), char('0' + v % 10), 0};
    return b;
}

std::string pad4(int v)
{
    return pad2(v / 100) + pad2(v % 100);
}

} // namespace

bool validDate(int year, int month, int day)
{
    // The accepted years 1 to 9999 match the serial range that dateFromSerial accepts.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 1900 counts as a leap year: the day serials of the office formats
    // have a 29 February 1900 (serial 60).
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 || year == 1900;
    return day <= len[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Day serials as the office programs count them: serial 61 is 1 March 1900
// and every later day follows from day 0 = 30 December 1899; before it they
// count a 29 February 1900 that never was (serial 60), so serial 1 is
// 1 January 1900 and earlier days lie one serial lower.
double serialFromDate(int year, int month, int day)
{
    // daysFromCivil would count this day as 1 March, so its serial is fixed here.
    if (year == 1900 && month == 2 && day == 29)
        return 60;
    // Day counts run from 30 December 1899. 1 January 1900 is day 2 and becomes serial 1. 28
    // February 1900 is day 60 and becomes serial 59. 1 March 1900 is day 61 and stays 61.
    const long long days = daysFromCivil(year, unsigned(month), unsigned(day)) - kEpoch;
    return double(days < 61 ? days - 1 : days);
}

bool dateFromSerial(double serial, int &year, int &month, int &day)
{
    if (!std::isfinite(serial) || serial < -693594 || serial > 2958465)   // years 1..9999
        return false;
    // Floor drops the time of day, negative serials included, so -0.5 is day -1.
    const long long n = (long long)std::floor(serial);
    if (n == 60) {
        year = 1900, month = 2, day = 29;
        return true;
    }
    // Serials below 60 get back the day the phantom 29 February took: serial 1 becomes day 2,
    // which is 1 January 1900.
    civilFromDays(n + kEpoch + (n < 60 ? 1 : 0), year, month, day);
    return true;
}

std::optional<double> parseStoredDate(std::string_view text)
{
    // Exactly eight ASCII digits, month first: "03011900" is 1 March 1900, serial 61. Signs,
    // blanks or impossible dates give nothing.
    if (text.size() != 8 || !allDigits(text))
        return std::nullopt;
    int m = digitsValue(text.substr(0, 2)), d = digitsValue(text.substr(2, 2)), y = digitsValue(text.substr(4, 4));
    if (!validDate(y, m, d))
        return std::nullopt;
    return serialFromDate(y, m, d);
}

std::string formatStoredDate(double serial)
{
    int y, m, d;
    if (!dateFromSerial(serial, y, m, d))
        return {};
    // Writes the same month-day-year order that parseStoredDate reads. The result is empty when
    // the serial lies outside years 1 to 9999.
    return pad2(m) + pad2(d) + pad4(y);
}

std::optional<double> parseStoredTime(std::string_view text)
{
    if (text.size() != 6 || !allDigits(text))
        return std::nullopt;
    int h = digitsValue(text.substr(0, 2)), n = digitsValue(text.substr(2, 2)), s = digitsValue(text.substr(4, 2));
    if (h > 23 || n > 59 || s > 59)
        return std::nullopt;
    // For example, "123000" gives 45000 / 86400, just over 0.52.
    return (h * 3600 + n * 60 + s) / 86400.0;
}

std::string formatStoredTime(double fraction)
{
    if (!std::isfinite(fraction))
        return {};
    // Whole days are dropped first, so 1.75 is written as "180000". The small nudge keeps a
    // fraction sitting a hair under a whole second from being cut to the second before. The clamp
    // catches a fraction just under 1 that the nudge pushes to 86400.
    fraction -= std::floor(fraction);
    long secs = long(std::floor(fraction * 86400.0 + 1e-7));   // cut, not rounded
    if (secs >= 86400)
        secs = 86399;
    return pad2(int(secs / 3600)) + pad2(int(secs / 60 % 60)) + pad2(int(secs % 60));
}

// --- numbers --------------------------------------------------------------------

namespace {

bool startsWith(std::string_view s, size_t pos, std::string_view what)
{
    // An empty needle would match at every position, so a locale with an empty separator would
    // otherwise let any character count as one.
    return !what.empty() && s.substr(pos, what.size()) == what;
}

// Returns the byte width of a blank at pos: 1 for a space or tab, 2 or 3 for the two no-break
// spaces, and 0 when there is none. parseNumber also takes these blanks as group separators.
size_t blankAt(std::string_view s, size_t pos)
{
    if (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
        return 1;
    if (startsWith(s, pos, "\xC2\xA0"))   // no-break space
        return 2;
    if (startsWith(s, pos, "\xE2\x80\xAF"))   // narrow no-break space
        return 3;
    return 0;
}

} // namespace

std::optional<double> parseNumber(std::string_view text, const NumberLocale &loc)
{
    size_t pos = 0, end = text.size();
    while (pos < end && blankAt(text, pos))
        pos += blankAt(text, pos);
    while (end > pos) {
        // trailing blanks (ASCII only is enough for trimming from the right,
        // plus the two-byte no-break space)
        if (text[end - 1] == ' ' || text[end - 1] == '\t')
            --end;
        else if (end - pos >= 2 && text.substr(end - 2, 2) == "\xC2\xA0")
            end -= 2;
        else
            break;
    }
    std::string clean;
    clean.reserve(end - pos);
    // The text is rebuilt as plain digits for from_chars. A minus is kept and a plus dropped, the
    // locale's decimal mark becomes '.', and group separators vanish. With "," as the decimal
    // mark, " -1 234,5 " gives -1234.5.
    if (pos < end && (text[pos] == '-' || text[pos] == '+')) {
        if (text[pos] == '-')
            clean += '-';
        ++pos;
    }
    bool digits = false, point = false;
    while (pos < end) {
        char c = text[pos];
        if (c >= '0' && c <= '9') {
            clean += c;
            digits = true;
            ++pos;
        } else if (!point && (c == '.' || startsWith(text, pos, loc.decimalSep))) {
            clean += '.';
            point = true;
            pos += c == '.' ? 1 : loc.decimalSep.size();
        } else if (digits && !point && (blankAt(text, pos) || startsWith(text, pos, loc.thousandSep))) {
            // a group separator must be followed by three digits
            size_t w = blankAt(text, pos) ? blankAt(text, pos) : loc.thousandSep.size();
            if (pos + w + 3 > end || !allDigits(text.substr(pos + w, 3)))
                return std::nullopt;
            pos += w;
        } else {
            break;
        }
    }
    if (!digits)
        return std::nullopt;
    // An exponent needs at least one digit, so "1e" and "1e+" are refused.
    if (pos < end && (text[pos] == 'e' || text[pos] == 'E')) {
        clean += 'e';
        ++pos;
        if (pos < end && (text[pos] == '-' || text[pos] == '+'))
            clean += text[pos++];
        bool expDigits = false;
        while (pos < end && text[pos] >= '0' && text[pos] <= '9') {
            clean += text[pos++];
            expDigits = true;
        }
        if (!expDigits)
            return std::nullopt;
    }
    if (pos != end)
        return std::nullopt;
    double v = 0;
    auto res = std::from_chars(clean.data(), clean.data() + clean.size(), v);
    // from_chars reports overflow as an error, so "1e400" gives nothing rather than infinity.
    if (res.ec != std::errc() || res.ptr != clean.data() + clean.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> numericText(std::string_view text)
{
    // Stricter than parseNumber: an optional minus, digits without a leading zero (a single "0" is
    // allowed), an optional '.' or ',' followed by at least one digit, and nothing else. "007" and
    // "+1" give nothing, and "0,50" gives 0.5.
    constexpr int kMaxSignificant = 15;
    if (text.empty())
        return std::nullopt;
    size_t pos = 0;
    std::string clean;
    if (text[0] == '-') {
        clean += '-';
        ++pos;
    }
    const size_t intStart = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
        clean += text[pos++];
    const size_t intDigits = pos - intStart;
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == '0'))
        return std::nullopt;
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
        clean += '.';
        const size_t fracStart = ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            clean += text[pos++];
        if (pos == fracStart)
            return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;
    // Significant digits: from the first non-zero digit to the end.
    int significant = 0;
    // More than 15 significant digits cannot be relied on to survive a double, so such texts stay
    // texts. "0.0012" has 2, "1.500" has 4 because trailing zeros count, and a sixteen-digit
    // integer is refused.
    bool started = false;
    for (char c : clean) {
        if (c < '0' || c > '9')
            continue;
        started = started || c != '0';
        significant += started;
    }
    if (significant > kMaxSignificant)
        return std::nullopt;
    double v = 0;
    auto res = std::from_chars(clean.data(), clean.data() + clean.size(), v);
    if (res.ec != std::errc() || res.ptr != clean.data() + clean.size())
        return std::nullopt;
    return v == 0 ? 0.0 : v;   // "-0" is plain zero
}

namespace {

std::string replacePoint(std::string s, const std::string &sep)
{
    // Only the first '.' is replaced. The exponent letter is upper-cased here, after tidyExponent
    // has worked on the lower-case 'e' that to_chars writes.
    auto p = s.find('.');
    if (p != std::string::npos)
        s.replace(p, 1, sep);
    for (char &c : s)
        if (c == 'e')
            c = 'E';
    return s;
}

// Exponent written with at least two digits and a sign: "1E+20", "1E-07".
std::string tidyExponent(std::string s)
{
    auto e = s.find('e');
    if (e == std::string::npos)
        return s;
    std::string mant = s.substr(0, e), exp = s.substr(e + 1);
    char sign = '+';
    if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) {
        sign = exp[0];
        exp.erase(0, 1);
    }
    // Leading zeros are cut down to two digits, and a single digit gets a zero in front: "1e-7"
    // becomes "1e-07", and "1e+100" stays as it is.
    while (exp.size() > 2 && exp[0] == '0')
        exp.erase(0, 1);
    if (exp.size() < 2)
        exp.insert(0, "0");
    return mant + "e" + sign + exp;
}

} // namespace

std::string formatInvariant(double v)
{
    // The result is the shortest text that reads back as the same double, always with '.'.
    // Non-finite values are spelled out.
    if (!std::isfinite(v))
        return std::isnan(v) ? "NaN" : (v > 0 ? "INF" : "-INF");
    if (v == 0)
        return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

namespace {

// The double nearest to v * 10^places, taken from v's shortest decimal form.
double shiftDecimal(double v, int places)
{
    if (!std::isfinite(v) || v == 0)
        return v;
    char buf[64];
    // Working on the decimal digits moves the point exactly. 0.07 is "7e-02", its exponent becomes
    // 0, and "7e0" reads as 7, whereas 0.07 * 100 in binary gives 7.000000000000001.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    const size_t e = s.find('e');
    if (e == std::string::npos)
        return v;
    const int exp = std::atoi(s.c_str() + e + 1) + places;
    s.resize(e);
    s += "e" + std::to_string(exp);
    double out = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    // A shift too far up gives a signed infinity, and one too far down a signed zero, rather than
    // failing.
    if (res.ec == std::errc::result_out_of_range)
        return exp > 0 ? std::copysign(HUGE_VAL, v) : std::copysign(0.0, v);
    return res.ec == std::errc() ? out : v;
}

} // namespace

double percentFromFraction(double fraction)
{
    return shiftDecimal(fraction, 2);
}

double fractionFromPercent(double percent)
{
    return shiftDecimal(percent, -2);
}

std::string formatGeneral(double v, const NumberLocale &loc)
{
    if (!std::isfinite(v))
        return formatInvariant(v);
    if (v == 0)
        return "0";
    char buf[64];
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as "0.3". Very large or
    // small values switch to exponent form, with 1e20 giving "1E+20", and the locale's decimal
    // mark replaces the point.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    return replacePoint(tidyExponent(std::string(buf, r.ptr)), loc.decimalSep);
}

namespace {

// Fixed notation with `decimals` places, digits grouped when `group` is set.
std::string fixedDigits(double av, int decimals, bool group, const std::string &gsep, const std::string &dsep,
                        bool leadingZero)
{
    // 400 bytes hold the fixed form of the largest double, over 300 integer digits, plus up to 15
    // decimals. A failure still falls back to formatInvariant.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, av, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return formatInvariant(av);
    std::string s(buf, r.ptr);
    std::string ip = s, fp;
    auto dot = s.find('.');
    if (dot != std::string::npos) {
        ip = s.substr(0, dot);
        fp = s.substr(dot + 1);
    }
    // A separator goes wherever the count of digits to its right is a multiple of three, so
    // "1234567" with a blank becomes "1 234 567".
    if (group && ip.size() > 3) {
        std::string g;
        int n = int(ip.size());
        for (int i = 0; i < n; ++i) {
            g += ip[size_t(i)];
            int left = n - i - 1;
            if (left > 0 && left % 3 == 0)
                g += gsep;
        }
        ip = g;
    }
    // Without the leading zero, 0.5 shows as ".5". A bare "0" with no decimals keeps its zero.
    if (!leadingZero && ip == "0" && !fp.empty())
        ip.clear();
    return fp.empty() ? ip : ip + dsep + fp;
}

// Applies a template: N the number, $ the currency symbol, - the minus sign,
// % the percent sign; everything else literally.
std::string applyPattern(std::string_view pattern, const std::string &num, const std::string &symbol)
{
    std::string out;
    for (char c : pattern) {
        if (c == 'N')
            out += num;
        else if (c == '$')
            out += symbol;
        else
            out += c;
    }
    return out;
}

// Each table is indexed by the style's negFormat or posFormat. pick falls back to the given
// default for an out-of-range index or a null entry, so entry 0 of the currency tables selects the
// locale's own placement.
const char *const kNumberNeg[] = {"-N", "(N)", "-N", "- N", "N-", "N -"};
const char *const kPercentNeg[] = {"-N%", "(N%)", "-N%", "N-%", "N%-", "-N %", "N %-", "N- %", "(N %)"};
const char *const kPercentPos = "N%";
const char *const kCurrencyPos[] = {nullptr, "$N", "N$", "$ N", "N $"};
const char *const kCurrencyNeg[] = {nullptr, "($N)", "-$N", "$-N", "$N-", "(N$)", "-N$", "N-$", "N$-",
                                    "-N $", "-$ N", "N $-", "$ N-", "$ -N", "N- $", "($ N)", "(N $)"};

template <size_t K>
const char *pick(const char *const (&table)[K], int i, const char *fallback)
{
    return i >= 0 && size_t(i) < K && table[i] ? table[i] : fallback;
}

} // namespace

std::string formatNumber(double v, const NumberStyle &st, const NumberLocale &loc)
{
    // Percent cells hold fractions, so 0.125 becomes 12.5 before rounding.
    if (st.cellType == celltype::Percent)
        v = percentFromFraction(v);
    if (!std::isfinite(v))
        return formatInvariant(v);
    const int decimals = std::clamp(st.decimals, 0, 15);
    const std::string dsep = st.decimalSep.empty() ? loc.decimalSep : st.decimalSep;
    const std::string gsep = st.thousandSep.empty() ? loc.thousandSep : st.thousandSep;
    // Halves round away from zero, as people expect of a displayed number.
    double av = std::fabs(v);
    const double scale = std::pow(10.0, decimals);
    // Rounding happens once here for the fixed forms. Values whose scaled size reaches 1e15 are
    // left to the rounding that to_chars does.
    if (st.cellType != celltype::Scientific && av * scale < 1e15)
        av = std::round(av * scale) / scale;
    // The sign is taken after rounding, so -0.004 with two decimals shows "0.00" and never goes
    // through a negative pattern.
    const bool neg = v < 0 && av != 0;
    // The leading zero is shown unless the setting is exactly 1.
    const bool lead = st.leadingZero != 1;

    switch (st.cellType) {
    // This branch ignores negFormat and grouping and always puts a plain minus in front.
    case celltype::Scientific: {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, av, std::chars_format::scientific, decimals);
        std::string s = replacePoint(tidyExponent(std::string(buf, r.ptr)), dsep);
        return neg ? "-" + s : s;
    }
    // Percents are never grouped, and positive values always use "N%".
    case celltype::Percent: {
        std::string num = fixedDigits(av, decimals, false, gsep, dsep, lead);
        return applyPattern(neg ? pick(kPercentNeg, st.negFormat, "-N%") : kPercentPos, num, "");
    }
    case celltype::Currency: {
        std::string num = fixedDigits(av, decimals, st.showThousandSep, gsep, dsep, lead);
        std::string sym = st.showCurrencySymbol ? (st.currencySymbol.empty() ? loc.currencySymbol
                                                                             : st.currencySymbol)
                                                : std::string();
        // Without a chosen pattern, the symbol goes before the number, or after it with a blank
        // when the locale puts the currency after.
        const char *sysPos = loc.currencyAfter ? "N $" : "$N";
        const char *sysNeg = loc.currencyAfter ? "-N $" : "-$N";
        std::string out = applyPattern(neg ? pick(kCurrencyNeg, st.negFormat, sysNeg)
                                           : pick(kCurrencyPos, st.posFormat, sysPos),
                                       num, sym);
        // Only blanks at the ends are removed. Pattern "N $" with no symbol leaves "5 " and
        // becomes "5", while "$ -N" leaves " -N" and becomes "-N".
        if (sym.empty()) {   // no symbol: drop the blank that stood beside it
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
            while (!out.empty() && out.front() == ' ')
                out.erase(0, 1);
        }
        return out;
    }
    default: {
        std::string num = fixedDigits(av, decimals, st.showThousandSep, gsep, dsep, lead);
        return neg ? applyPattern(pick(kNumberNeg, st.negFormat, "-N"), num, "") : num;
    }
    }
}

std::string formatDate(double serial, const DateStyle &st, const NumberLocale &loc)
{
    int y, m, d;
    if (!dateFromSerial(serial, y, m, d))
        return {};
    // A separator code from 1 to 127 is used as one ASCII character. Zero or any other value takes
    // the locale's date mark.
    std::string sep = st.separator > 0 && st.separator < 128 ? std::string(1, char(st.separator)) : loc.dateSep;
    std::string yy = st.century ? pad4(y) : pad2(y % 100);
    static const char *const months[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                         "июл", "авг", "сен", "окт", "ноя", "дек"};
    // Format 0 is day, abbreviated Russian month, year. Formats 1, 2 and 3 give day-month-year,
    // month-day-year and year-month-day, and any other value gives the order of format 1. Serial
    // 61 with format 1, "." and two-digit years gives "01.03.00".
    switch (st.format) {
    case 0: return pad2(d) + sep + months[m - 1] + sep + yy;
    case 1: return pad2(d) + sep + pad2(m) + sep + yy;
    case 2: return pad2(m) + sep + pad2(d) + sep + yy;
    case 3: return yy + sep + pad2(m) + sep + pad2(d);
    default: return pad2(d) + sep + pad2(m) + sep + (st.century ? pad4(y) : pad2(y % 100));
    }
}

std::string formatTime(double fraction, const TimeStyle &st, const NumberLocale &loc)
{
    // Built from the stored form, so displayed seconds are cut exactly as stored seconds are.
    std::string stored = formatStoredTime(fraction);
    if (stored.empty())
        return {};
    int h = digitsValue(stored.substr(0, 2)), n = digitsValue(stored.substr(2, 2)),
        s = digitsValue(stored.substr(4, 2));
    std::string sep = st.separator > 0 && st.separator < 128 ? std::string(1, char(st.separator)) : loc.timeSep;
    std::string suffix;
    // Format 0 is the 12-hour clock: hour 0 shows as "12 AM", 12 as "12 PM" and 13 as "01 PM".
    if (st.format == 0) {
        suffix = h < 12 ? " AM" : " PM";
        h = h % 12 == 0 ? 12 : h % 12;
    }
    std::string out = pad2(h) + sep + pad2(n);
    if (st.showSeconds)
        out += sep + pad2(s);
    return out + suffix;
}

// --- reading displayed dates and times ----------------------------------------

namespace {

// A number token keeps its digit count as well as its value, which tells a two-digit year from a
// four-digit one. A word token keeps its letters lowered by foldCase.
struct Token {
    bool number = false;
    int value = 0;
    int digits = 0;
    std::string word;   // folded letters
};

bool isLetterByte(unsigned char c)
{
    // Every byte from 0x80 up counts as a letter, so multi-byte UTF-8 letters, Cyrillic month
    // names included, stay in one word.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

// Splits into runs of digits and runs of letters; everything else separates.
// At most 8 tokens and 9 digits per number, so nothing overflows.
bool tokenize(std::string_view text, std::vector<Token> &out)
{
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= '0' && c <= '9') {
            Token t;
            t.number = true;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                // Nine digits at most keep the value below 10^9, within int.
                if (++t.digits > 9)
                    return false;
                t.value = t.value * 10 + (text[i] - '0');
                ++i;
            }
            out.push_back(t);
        } else if (isLetterByte(c) && !(c == 0xC2 && i + 1 < text.size() &&
                                         static_cast<unsigned char>(text[i + 1]) == 0xA0)) {
            // The two-byte no-break space is excluded both where a word starts and inside it, so
            // it separates tokens like a blank.
            size_t start = i;
            while (i < text.size() && isLetterByte(static_cast<unsigned char>(text[i])) &&
                   !(text[i] == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0'))
                ++i;
            Token t;
            t.word = foldCase(text.substr(start, i - start));
            out.push_back(std::move(t));
        } else {
            ++i;
        }
        // Checked after each token, so a ninth token fails the whole text.
        if (out.size() > 8)
            return false;
    }
    return true;
}

// 1..12 for a month name: Russian words that start with the month's
// three-letter abbreviation ("мар", "март", "марта"; "май", "мая"), or three
// letters or more of the English name.
int monthFromWord(const std::string &w)
{
    static const char *const ru[12] = {"янв", "фев", "мар", "апр", "ма", "июн",
                                       "июл", "авг", "сен", "окт", "ноя", "дек"};
    static const char *const en[12] = {"january", "february", "march",     "april",   "may",      "june",
                                       "july",    "august",   "september", "october", "november", "december"};
    // For the fifth month only the exact words "май" and "мая" match, not any word beginning with
    // its entry. An English word must have at least three letters and be a prefix of the full
    // name: "sep" and "sept" give 9, "mar" gives 3, and "ma" gives 0.
    for (int m = 0; m < 12; ++m) {
        const std::string_view r = ru[m], e = en[m];
        if (m == 4 ? (w == "май" || w == "мая") : w.compare(0, r.size(), r) == 0)
            return m + 1;
        if (w.size() >= 3 && w.size() <= e.size() && e.compare(0, w.size(), w) == 0)
            return m + 1;
    }
    return 0;
}

int fullYear(int y, int digits)
{
    // One- and two-digit years land in 1950 to 2049: "49" is 2049, "50" is 1950 and "5" is 2005.
    // Longer years are taken as written.
    return digits <= 2 ? y + (y < 50 ? 2000 : 1900) : y;
}

} // namespace

std::optional<double> parseDisplayDate(std::string_view text, int format)
{
    std::vector<Token> toks;
    if (!tokenize(text, toks))
        return std::nullopt;
    // A run of digits without separators: split by the format's order.
    if (toks.size() == 1 && toks[0].number && (toks[0].digits == 6 || toks[0].digits == 8)) {
        // The digits are found again in the text itself, skipping anything before them, and yd is
        // the year's length, 2 or 4. With format 1, "31122024" splits into 31, 12 and 2024. With
        // format 3, "20241231" splits into 2024, 12 and 31.
        std::string_view digits = text;
        while (!digits.empty() && (digits.front() < '0' || digits.front() > '9'))
            digits.remove_prefix(1);
        digits = digits.substr(0, size_t(toks[0].digits));
        const int yd = toks[0].digits - 4;
        std::vector<Token> parts;
        auto part = [&](size_t pos, size_t len) {
            Token t;
            t.number = true;
            t.digits = int(len);
            t.value = digitsValue(digits.substr(pos, len));
            parts.push_back(t);
        };
        if (format == 3) {
            part(0, size_t(yd));
            part(size_t(yd), 2);
            part(size_t(yd) + 2, 2);
        } else {
            part(0, 2);
            part(2, 2);
            part(4, size_t(yd));
        }
        toks = std::move(parts);
    }
    if (toks.size() != 3)
        return std::nullopt;
    // Slots in the format's order: d m y, m d y or y m d.
    int order[3] = {0, 1, 2};   // positions of day, month, year
    // order holds the token positions of day, month and year. Format 2 reads the month first,
    // format 3 the year first, and every other format the day first.
    if (format == 2)
        order[0] = 1, order[1] = 0, order[2] = 2;
    else if (format == 3)
        order[0] = 2, order[1] = 1, order[2] = 0;
    // A month name takes the month's place wherever it stands.
    int named = -1;
    // At most one word may stand among the three tokens; a second word refuses the text.
    for (int i = 0; i < 3; ++i)
        if (!toks[size_t(i)].number) {
            if (named >= 0)
                return std::nullopt;
            named = i;
        }
    int d = 0, m = 0, y = 0, ydigits = 0;
    if (named >= 0) {
        m = monthFromWord(toks[size_t(named)].word);
        if (!m)
            return std::nullopt;
        int rest[2], k = 0;
        for (int i = 0; i < 3; ++i)
            if (i != named)
                rest[k++] = i;
        // Year first when the format says so or the first number has four digits.
        const Token &a = toks[size_t(rest[0])], &b = toks[size_t(rest[1])];
        // With a month name, the two numbers are placed by their size and the format. "2024 мар 5"
        // reads year first because 2024 has four digits. "5 марта 24" reads day first and gives 5
        // March 2024.
        const bool yearFirst = format == 3 || a.digits == 4 || a.value > 31;
        const Token &dt = yearFirst ? b : a, &yt = yearFirst ? a : b;
        d = dt.value, y = yt.value, ydigits = yt.digits;
        if (dt.digits > 2)
            return std::nullopt;
    } else {
        const Token &dt = toks[size_t(order[0])], &mt = toks[size_t(order[1])], &yt = toks[size_t(order[2])];
        // The day and the month take at most two digits each, and the year at most four.
        if (dt.digits > 2 || mt.digits > 2 || yt.digits > 4)
            return std::nullopt;
        d = dt.value, m = mt.value, y = yt.value, ydigits = yt.digits;
    }
    // This check is needed for the month-name branch, which has not yet checked the year's length.
    // A three-digit year is refused in both branches.
    if (ydigits > 4 || ydigits == 3)
        return std::nullopt;
    y = fullYear(y, ydigits);
    if (!validDate(y, m, d))
        return std::nullopt;
    return serialFromDate(y, m, d);
}

std::optional<double> parseDisplayTime(std::string_view text)
{
    std::vector<Token> toks;
    if (!tokenize(text, toks))
        return std::nullopt;
    bool am = false, pm = false;
    // A trailing word must be an am or pm marker, in any letter case because words are lowered by
    // foldCase. Any other word refuses the text.
    if (!toks.empty() && !toks.back().number) {
        const std::string &w = toks.back().word;
        if (w == "am" || w == "a")
            am = true;
        else if (w == "pm" || w == "p")
            pm = true;
        else
            return std::nullopt;
        toks.pop_back();
    }
    int hms[3] = {0, 0, 0};
    // Compact forms are also read: "1430" is 14:30 and "143005" is 14:30:05. Otherwise the text
    // needs two or three numbers of at most two digits each, and missing seconds count as zero.
    if (toks.size() == 1 && toks[0].number && (toks[0].digits == 4 || toks[0].digits == 6)) {
        int v = toks[0].value;
        if (toks[0].digits == 6) {
            hms[2] = v % 100;
            v /= 100;
        }
        hms[1] = v % 100;
        hms[0] = v / 100;
    } else {
        if (toks.size() < 2 || toks.size() > 3)
            return std::nullopt;
        for (size_t i = 0; i < toks.size(); ++i) {
            if (!toks[i].number || toks[i].digits > 2)
                return std::nullopt;
            hms[i] = toks[i].value;
        }
    }
    int h = hms[0];
    if (am || pm) {
        if (h < 1 || h > 12)
            return std::nullopt;
        // Only hours 1 to 12 are allowed here. 12 AM becomes 0 and 12 PM stays 12, so "12:30 am"
        // is half past midnight.
        h = h % 12 + (pm ? 12 : 0);
    }
    if (h > 23 || hms[1] > 59 || hms[2] > 59)
        return std::nullopt;
    return (h * 3600 + hms[1] * 60 + hms[2]) / 86400.0;
}

// --- letter case ----------------------------------------------------------------

namespace {

std::string mapCase(std::string_view s, bool upper)
{
    std::string out;
    out.reserve(s.size());
    // ASCII letters flip by 32. A two-byte sequence is decoded and changed only inside the
    // Cyrillic ranges below. Bytes of longer sequences, and stray bytes, are copied one by one
    // unchanged.
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (upper && c >= 'a' && c <= 'z')
                c = static_cast<unsigned char>(c - 32);
            else if (!upper && c >= 'A' && c <= 'Z')
                c = static_cast<unsigned char>(c + 32);
            out += char(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
            unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            if (upper) {
                // а to я (U+0430 to U+044F) lie 0x20 above А to Я. The block U+0450 to U+045F, ё
                // among it, lies 0x50 above U+0400 to U+040F. The lower-case branch undoes the
                // same shifts, and every mapped code point stays two bytes long, so a byte length
                // never changes.
                if (cp >= 0x430 && cp <= 0x44F)
                    cp -= 0x20;
                else if (cp >= 0x450 && cp <= 0x45F)
                    cp -= 0x50;
            } else {
                if (cp >= 0x410 && cp <= 0x42F)
                    cp += 0x20;
                else if (cp >= 0x400 && cp <= 0x40F)
                    cp += 0x50;
            }
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
            i += 2;
        } else {
            out += char(c);
            ++i;
        }
    }
    return out;
}

} // namespace

std::string lowerCase(std::string_view utf8)
{
    return mapCase(utf8, false);
}

std::string upperCase(std::string_view utf8)
{
    return mapCase(utf8, true);
}

// --- case folding ---------------------------------------------------------------

std::string foldCase(std::string_view s)
{
    // Folding is the same mapping as lowerCase.
    return mapCase(s, false);
}

void appendUtf8(std::string &out, char32_t cp) { charset::appendUtf8(out, cp); }

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // Mapping never changes a byte length, so texts of different sizes can never fold equal, and
    // the size check is a shortcut before both are folded.
    return a.size() == b.size() && foldCase(a) == foldCase(b);
}

} // namespace grid
