/*
 * Renders a value as text under a spreadsheet number-format pattern. parsePattern turns the
 * pattern into at most four sections of tokens, with adjacent literal characters merged.
 * formatValue coerces the value to a number or keeps it as text, then picks a section by sign, or
 * the text section. Any date or time code sends the section to formatDateSection; otherwise
 * formatNumberSection lays out integer, fraction and exponent digits from the rounded digit
 * strings of roundedDigits. The parse is redone on each call, and no state is kept between calls.
 */
#include "grid/calc/format.h"

#include "grid/calc/convert.h"
#include "grid/calc/datetime.h"
#include "grid/calc/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace grid::calc {

namespace {

// One token of a section. Date codes are stored lower-cased and capped in length, for example
// "yyyy", "mm", "[h]" or "am/pm", so the formatter switches on the first character and the length.
struct Tok {
    enum Kind { Lit, Digit, Point, Comma, Percent, Exp, TextAt, Date, General } kind;
    std::string text;   // Lit: the text; Digit: "0" "#" "?"; Exp: "+" or "-"; Date: the code in lower case
};

using Section = std::vector<Tok>;

// Letters that begin a date or time code; whether an 'm' run means month or minutes is settled
// only at formatting time, from its neighbours.
bool isDateLetter(char c)
{
    switch (c) {
    case 'y': case 'Y': case 'm': case 'M': case 'd': case 'D': case 'h': case 'H': case 's': case 'S':
        return true;
    default:
        return false;
    }
}

// Only ASCII A-Z change, so bytes of multi-byte characters pass through untouched.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Matches `what` at position i without regard to ASCII case; false when fewer than what.size()
// characters remain.
bool startsWithNoCase(std::string_view s, size_t i, std::string_view what)
{
    if (i + what.size() > s.size())
        return false;
    for (size_t k = 0; k < what.size(); ++k) {
        if (lowerAscii(s[i + k]) != lowerAscii(what[k]))
            return false;
    }
    return true;
}

// Pattern parts with no meaning here, such as fill characters and bracketed tags other than
// elapsed time or currency, are consumed and give nothing. For example, "[Red]0" parses to the
// single Digit token "0".
std::vector<Section> parsePattern(std::string_view p)
{
    std::vector<Section> sections(1);
    // Appends to the current section's last token when that token is already literal, so "ab"
    // followed by a quoted "cd" becomes one Lit "abcd".
    auto lit = [&](std::string s) {
        Section &sec = sections.back();
        if (!sec.empty() && sec.back().kind == Tok::Lit)
            sec.back().text += s;
        else
            sec.push_back({Tok::Lit, std::move(s)});
    };
    size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        Section &sec = sections.back();
        if (c == ';') {
            // A fifth ';' ends parsing, so anything after the fourth section is ignored rather
            // than starting a new section.
            if (sections.size() == 4)
                break;
            sections.emplace_back();
            ++i;
        } else if (c == '"') {
            // An unclosed quote takes the rest of the pattern as literal; i then lands past the
            // end and the loop stops.
            const size_t e = p.find('"', i + 1);
            const size_t end = e == std::string_view::npos ? p.size() : e;
            lit(std::string(p.substr(i + 1, end - i - 1)));
            i = end + 1;
        } else if (c == '\\') {
            ++i;
            if (i < p.size()) {
                const size_t s = i;
                text::decode(p, i);
                lit(std::string(p.substr(s, i - s)));
            }
        } else if (c == '_') {
            // "_x": a space as wide as x.
            ++i;
            if (i < p.size())
                text::decode(p, i);
            lit(" ");
        } else if (c == '*') {
            ++i;
            if (i < p.size())
                text::decode(p, i);
        } else if (c == '[') {
            // A missing ']' takes the rest of the pattern as the bracket content.
            const size_t e = p.find(']', i);
            const size_t end = e == std::string_view::npos ? p.size() : e;
            std::string inside(p.substr(i + 1, end - i - 1));
            for (char &ch : inside)
                ch = lowerAscii(ch);
            // A bracket made only of h, m or s letters becomes an elapsed-time code keyed by the
            // letter alone, so "[hh]" and "[h]" both give "[h]".
            if (!inside.empty() && (inside.find_first_not_of('h') == std::string::npos
                                    || inside.find_first_not_of('m') == std::string::npos
                                    || inside.find_first_not_of('s') == std::string::npos))
                sec.push_back({Tok::Date, "[" + std::string(1, inside[0]) + "]"});
            else if (!inside.empty() && inside[0] == '$') {
                // Currency tag: the text between "[$" and the first '-' (or the ']') is shown as a
                // literal.
                std::string sym(p.substr(i + 2, end - i - 2));
                const size_t dash = sym.find('-');
                lit(sym.substr(0, dash));
            }
            i = end + 1;
        } else if (c == '0' || c == '#' || c == '?') {
            sec.push_back({Tok::Digit, std::string(1, c)});
            ++i;
        } else if (c == '.') {
            sec.push_back({Tok::Point, "."});
            ++i;
        } else if (c == ',') {
            sec.push_back({Tok::Comma, ","});
            ++i;
        } else if (c == '%') {
            sec.push_back({Tok::Percent, "%"});
            ++i;
        } else if ((c == 'E' || c == 'e') && i + 1 < p.size() && (p[i + 1] == '+' || p[i + 1] == '-')) {
            sec.push_back({Tok::Exp, std::string(1, p[i + 1])});
            i += 2;
        } else if (c == '@') {
            sec.push_back({Tok::TextAt, "@"});
            ++i;
        } else if (startsWithNoCase(p, i, "general")) {
            sec.push_back({Tok::General, ""});
            i += 7;
        } else if (startsWithNoCase(p, i, "am/pm")) {
            sec.push_back({Tok::Date, "am/pm"});
            i += 5;
        } else if (startsWithNoCase(p, i, "a/p")) {
            sec.push_back({Tok::Date, "a/p"});
            i += 3;
        } else if (isDateLetter(c)) {
            const char l = lowerAscii(c);
            size_t n = 0;
            // A run of one letter forms one code, capped at five letters: "yyyy" stays four,
            // "mmmmmmm" becomes "mmmmm".
            while (i < p.size() && lowerAscii(p[i]) == l) {
                ++i;
                ++n;
            }
            sec.push_back({Tok::Date, std::string(std::min<size_t>(n, 5), l)});
        } else {
            const size_t s = i;
            text::decode(p, i);
            lit(std::string(p.substr(s, i - s)));
        }
    }
    return sections;
}

bool hasKind(const Section &s, Tok::Kind k)
{
    for (const Tok &t : s) {
        if (t.kind == k)
            return true;
    }
    return false;
}

// Digits of x rounded to `decimals` places, halves away from zero, with the
// binary representation error removed first (2.675 gives 2.68).
void roundedDigits(double x, int decimals, std::string &intPart, std::string &fracPart)
{
    // Printing with %.15g first drops binary noise, then std::round rounds halves away from zero.
    // For 2.675 with 2 decimals, y is 267.49999999999997, printed as "267.5", rounded to 268,
    // giving "2" and "68".
    const double scale = std::pow(10.0, decimals);
    const double y = x * scale;
    std::string all;
    if (y < 1e15) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", y);
        const double r = std::round(std::strtod(buf, nullptr));
        std::snprintf(buf, sizeof buf, "%.0f", r);
        all = buf;
        // Left-pads so at least one integer digit exists: 0.05 with 2 decimals gives "5", padded
        // to "005", split into "0" and "05".
        while (all.size() < size_t(decimals) + 1)
            all.insert(all.begin(), '0');
        intPart = all.substr(0, all.size() - size_t(decimals));
        fracPart = all.substr(all.size() - size_t(decimals));
    } else {
        // Beyond 1e15 the scaled value is no longer exact in a double, so %.*f formats x directly.
        // The largest finite double has 309 integer digits; with a point and at most 30 decimals,
        // that is about 340 characters.
        std::vector<char> buf(400);
        std::snprintf(buf.data(), buf.size(), "%.*f", decimals, x);
        all = buf.data();
        const size_t dot = all.find('.');
        intPart = all.substr(0, dot);
        fracPart = dot == std::string::npos ? "" : all.substr(dot + 1);
    }
    // Strips leading zeros, keeping one digit; a lone "0" then becomes empty, so an empty integer
    // part means zero and callers decide whether a '0' placeholder shows it.
    size_t nz = 0;
    while (nz + 1 < intPart.size() && intPart[nz] == '0')
        ++nz;
    intPart.erase(0, nz);
    if (intPart == "0")
        intPart.clear();
}

std::string formatNumberSection(const Section &sec, double x, const Locale &loc)
{
    // Regions: integer tokens, then after the point the fraction, then after
    // the exponent its digits.
    size_t point = sec.size(), exp = sec.size();
    for (size_t i = 0; i < sec.size(); ++i) {
        if (sec[i].kind == Tok::Point && point == sec.size() && exp == sec.size())
            point = i;
        if (sec[i].kind == Tok::Exp && exp == sec.size())
            exp = i;
    }
    const size_t intEnd = std::min(point, exp);
    int intDigits = 0, fracDigits = 0, expDigits = 0, percents = 0, scaleCommas = 0;
    bool grouping = false;
    for (size_t i = 0; i < sec.size(); ++i) {
        const Tok &t = sec[i];
        if (t.kind == Tok::Digit) {
            if (i < intEnd) ++intDigits;
            else if (i < exp) ++fracDigits;
            else ++expDigits;
        } else if (t.kind == Tok::Percent) {
            ++percents;
        } else if (t.kind == Tok::Comma && i < intEnd) {
            // A comma between integer placeholders turns on grouping; a comma after the last
            // integer placeholder divides by 1000 each time, so "0,," shows 1234567 as "1". A
            // comma before any placeholder does neither.
            bool digitBefore = false, digitAfter = false;
            for (size_t k = 0; k < i; ++k)
                digitBefore |= sec[k].kind == Tok::Digit;
            for (size_t k = i + 1; k < intEnd; ++k)
                digitAfter |= sec[k].kind == Tok::Digit;
            if (digitBefore && digitAfter)
                grouping = true;
            else if (digitBefore)
                ++scaleCommas;
        }
    }
    // Caps fraction places at 30, which bounds the roundedDigits buffer.
    fracDigits = std::min(fracDigits, 30);
    for (int k = 0; k < percents; ++k)
        x *= 100;
    for (int k = 0; k < scaleCommas; ++k)
        x /= 1000;

    int exponent = 0;
    // Chooses the exponent so the mantissa has as many integer digits as there are integer
    // placeholders: 12345 with "0.00E+00" gives 1.2345, exponent 4.
    if (exp < sec.size() && x != 0 && std::isfinite(x)) {
        const int lead = std::max(intDigits, 1);
        exponent = int(std::floor(std::log10(x))) - (lead - 1);
        double m = x / std::pow(10.0, exponent);
        std::string ip, fp;
        roundedDigits(m, fracDigits, ip, fp);
        // Rounding can add a digit: 9.996 with "0.00E+00" rounds to "10.00", so the exponent goes
        // to 1 and the mantissa to 0.9996, later shown as "1.00E+01".
        if (ip.size() > size_t(lead)) {
            ++exponent;
            m = x / std::pow(10.0, exponent);
        }
        x = m;
    }
    std::string ip, fp;
    roundedDigits(x, fracDigits, ip, fp);

    // Integer part, right to left.
    std::vector<std::string> pieces;
    size_t used = 0;           // digits of ip placed
    int placed = 0;            // digits and zero places written, for grouping
    int digitTokensLeft = intDigits;
    auto putDigit = [&](char d) {
        // The separator goes before every third digit written, counting padding zeros. "#,##0"
        // renders 1234567 as "1,234,567" with the locale's separator.
        if (grouping && placed > 0 && placed % 3 == 0)
            pieces.push_back(loc.thousands);
        pieces.push_back(std::string(1, d));
        ++placed;
    };
    // Integer placeholders fill right to left from the last digit of ip. '0' pads with zeros, '?'
    // with spaces, and '#' with nothing. The leftmost placeholder takes every remaining high
    // digit, so "0" shows 12345 whole.
    for (size_t i = intEnd; i-- > 0;) {
        const Tok &t = sec[i];
        if (t.kind == Tok::Digit) {
            --digitTokensLeft;
            if (used < ip.size()) {
                putDigit(ip[ip.size() - 1 - used]);
                ++used;
            } else if (t.text == "0") {
                putDigit('0');
            } else if (t.text == "?") {
                pieces.push_back(" ");
            }
            if (digitTokensLeft == 0) {
                while (used < ip.size()) {
                    putDigit(ip[ip.size() - 1 - used]);
                    ++used;
                }
            }
        } else if (t.kind == Tok::Lit) {
            pieces.push_back(t.text);
        } else if (t.kind == Tok::Percent) {
            pieces.push_back("%");
        } else if (t.kind == Tok::General) {
            // A General token among other tokens formats x after percent and comma scaling.
            pieces.push_back(formatGeneral(x, loc));
        }
    }
    std::string out;
    // With no integer placeholders, as in ".00", the integer digits still show: 12.5 gives
    // "12.50", while 0.5 gives ".50".
    if (intDigits == 0 && !ip.empty() && !hasKind(sec, Tok::General)) {
        // No integer places at all (".00"): the integer digits still show.
        out += ip;
    }
    for (size_t i = pieces.size(); i-- > 0;)
        out += pieces[i];

    // Fraction and exponent, left to right.
    int lastZero = -1, fi = 0;
    for (size_t i = intEnd; i < exp; ++i) {
        if (sec[i].kind == Tok::Digit) {
            if (sec[i].text == "0")
                lastZero = fi;
            ++fi;
        }
    }
    fi = 0;
    for (size_t i = intEnd; i < sec.size(); ++i) {
        const Tok &t = sec[i];
        if (i == point) {
            out += loc.decimal;
        } else if (t.kind == Tok::Digit && i < exp) {
            const char d = fi < int(fp.size()) ? fp[size_t(fi)] : '0';
            bool trailingZero = fi > lastZero;
            for (int k = fi; k < int(fp.size()) && trailingZero; ++k)
                trailingZero = fp[size_t(k)] == '0';
            // A trailing zero is dropped for '#' and becomes a space for '?', so "0.0#" shows 1.5
            // as "1.5" and 1.25 as "1.25".
            if (trailingZero && t.text == "#")
                ;
            else if (trailingZero && t.text == "?")
                out += ' ';
            else
                out += d;
            ++fi;
        } else if (i == exp) {
            out += 'E';
            if (exponent < 0)
                out += '-';
            else if (t.text == "+")
                out += '+';
            std::string e = std::to_string(std::abs(exponent));
            while (int(e.size()) < expDigits)
                e.insert(e.begin(), '0');
            out += e;
        } else if (t.kind == Tok::Digit) {
            // exponent digits were written with the exponent
        } else if (t.kind == Tok::Lit) {
            out += t.text;
        } else if (t.kind == Tok::Percent) {
            out += '%';
        } else if (t.kind == Tok::Comma) {
            // grouping and scaling only
        } else if (t.kind == Tok::Point) {
            out += '.';
        }
    }
    return out;
}

bool formatDateSection(const Section &sec, double v, const Locale &loc, std::string &out)
{
    // Negative or NaN serials and serials past dates::maxSerial() + 1 are refused, and the caller
    // then reports failure.
    if (!(v >= 0) || v > dates::maxSerial() + 1)
        return false;
    // Precision: fractions of a second shown after s / ss.
    int fracDigits = 0;
    // Fractional seconds come from the '0' placeholders right after the first "s." in the section,
    // up to three.
    for (size_t i = 0; i + 1 < sec.size(); ++i) {
        if (sec[i].kind == Tok::Date && sec[i].text[0] == 's' && sec[i + 1].kind == Tok::Point) {
            for (size_t k = i + 2; k < sec.size() && sec[k].kind == Tok::Digit && sec[k].text == "0"; ++k)
                ++fracDigits;
            break;
        }
    }
    fracDigits = std::min(fracDigits, 3);
    const int64_t unit = fracDigits == 0 ? 1 : (fracDigits == 1 ? 10 : (fracDigits == 2 ? 100 : 1000));
    const int64_t perDay = 86400 * unit;
    // Rounds the whole serial to the shown precision before splitting it, so a time just short of
    // a minute carries into the next minute instead of showing 60 seconds. For example, 1.5 with
    // no fraction gives 129600 seconds, day 1, 12:00:00.
    const int64_t units = std::llround(v * double(perDay));
    const int64_t day = units / perDay;
    const int64_t rem = units % perDay;
    const int64_t secs = rem / unit;
    const int64_t frac = rem % unit;
    const dates::Ymd ymd = dates::dateFromSerial(double(day));
    const int hour = int(secs / 3600), minute = int(secs / 60 % 60), second = int(secs % 60);
    const int weekday = dates::weekday(double(day));
    bool ampm = false;
    for (const Tok &t : sec)
        ampm |= t.kind == Tok::Date && (t.text == "am/pm" || t.text == "a/p");

    auto pad2 = [](int64_t n) {
        std::string s = std::to_string(n);
        return s.size() < 2 ? "0" + s : s;
    };
    // Is the m-code at i minutes? After an hour code, or before a seconds code.
    auto isMinutes = [&](size_t i) {
        for (size_t k = i; k-- > 0;) {
            if (sec[k].kind != Tok::Date)
                continue;
            if (sec[k].text[0] == 'h' || sec[k].text == "[h]")
                return true;
            break;
        }
        for (size_t k = i + 1; k < sec.size(); ++k) {
            if (sec[k].kind != Tok::Date)
                continue;
            return sec[k].text[0] == 's' || sec[k].text == "[s]";
        }
        return false;
    };
    // Set once a day number (d or dd) has appeared, so a later "mmmm" takes its name from
    // loc.monthsOf instead of loc.months.
    bool dayBefore = false;
    for (size_t i = 0; i < sec.size(); ++i) {
        const Tok &t = sec[i];
        if (t.kind != Tok::Date) {
            // The point after a seconds code writes the locale decimal and the fraction,
            // zero-padded, then skips the '0' tokens it stood for.
            if (t.kind == Tok::Point && i > 0 && sec[i - 1].kind == Tok::Date && sec[i - 1].text[0] == 's'
                && fracDigits > 0) {
                std::string f = std::to_string(frac);
                while (int(f.size()) < fracDigits)
                    f.insert(f.begin(), '0');
                out += loc.decimal + f;
                i += size_t(fracDigits);
                continue;
            }
            // Other non-date tokens write their own text; "@" gives nothing in a date section.
            if (t.kind == Tok::General)
                out += formatGeneral(v, loc);
            else if (t.kind != Tok::TextAt)
                out += t.text;
            continue;
        }
        const std::string &code = t.text;
        const size_t n = code.size();
        switch (code[0]) {
        case 'y':
            // One or two y's give the last two digits of the year, zero-padded; three or more give
            // the full year.
            out += n <= 2 ? pad2(ymd.year % 100) : std::to_string(ymd.year);
            break;
        case 'm':
            if (n <= 2 && isMinutes(i))
                out += n == 1 ? std::to_string(minute) : pad2(minute);
            else if (n == 1)
                out += std::to_string(ymd.month);
            else if (n == 2)
                out += pad2(ymd.month);
            else if (n == 3)
                out += loc.monthsShort[size_t(ymd.month - 1)];
            else if (n == 4)
                out += dayBefore ? loc.monthsOf[size_t(ymd.month - 1)] : loc.months[size_t(ymd.month - 1)];
            else
                out += std::string(text::slice(loc.months[size_t(ymd.month - 1)], 0, 1));
            break;
        case 'd':
            if (n == 1)
                out += std::to_string(ymd.day);
            else if (n == 2)
                out += pad2(ymd.day);
            else if (n == 3)
                out += loc.daysShort[size_t(weekday)];
            else
                out += loc.days[size_t(weekday)];
            if (n <= 2)
                dayBefore = true;
            break;
        case 'h': {
            int h = hour;
            // In a section with an AM/PM marker, hours run 1 to 12, and hour 0 shows as 12.
            if (ampm) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += n == 1 ? std::to_string(h) : pad2(h);
            break;
        }
        case 's':
            out += n == 1 ? std::to_string(second) : pad2(second);
            break;
        case '[':
            // Elapsed codes give totals counted from serial zero, at least two digits wide: 1.25
            // with "[h]:mm" shows "30:00".
            if (code[1] == 'h')
                out += pad2(day * 24 + hour);
            else if (code[1] == 'm')
                out += pad2((day * 24 + hour) * 60 + minute);
            else
                out += pad2(((day * 24 + hour) * 60 + minute) * 60 + second);
            break;
        case 'a':
            // The markers are always the fixed letters AM/PM or A/P, not taken from the locale.
            if (code == "am/pm")
                out += hour < 12 ? "AM" : "PM";
            else
                out += hour < 12 ? "A" : "P";
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace

bool formatValue(const Value &v, std::string_view pattern, const Locale &loc, std::string &out)
{
    out.clear();
    const std::vector<Section> sections = parsePattern(pattern);
    double x = 0;
    switch (v.type()) {
    case Value::Type::Number: x = v.asNumber(); break;
    case Value::Type::Empty: x = 0; break;
    // Booleans ignore the pattern; errors make the call fail.
    case Value::Type::Bool: out = v.asBool() ? "TRUE" : "FALSE"; return true;
    case Value::Type::Error: return false;
    case Value::Type::Text:
        // Text that reads as a number is formatted as a number. Other text uses the fourth
        // section, or the first when it holds "@". In it, "@" becomes the text, literals stay and
        // every other token is dropped.
        if (!textToNumber(v.asText(), x)) {
            // A text: the fourth section, or a first section with "@".
            const Section *sec = nullptr;
            if (sections.size() >= 4)
                sec = &sections[3];
            else if (hasKind(sections[0], Tok::TextAt))
                sec = &sections[0];
            if (!sec) {
                out = v.asText();
                return true;
            }
            for (const Tok &t : *sec)
                out += t.kind == Tok::TextAt ? v.asText() : (t.kind == Tok::Lit ? t.text : "");
            return true;
        }
        break;
    }
    if (!std::isfinite(x))
        return false;
    size_t index = 0;
    bool minus = false;
    // With one section the sign is added later; with two, negatives use the second section
    // unsigned; with three or more, zero uses the third. So "0;(0)" shows -5 as "(5)".
    if (sections.size() == 1) {
        minus = x < 0;
    } else if (sections.size() == 2) {
        index = x < 0 ? 1 : 0;
    } else {
        index = x > 0 ? 0 : (x < 0 ? 1 : 2);
    }
    const Section &sec = sections[index];
    bool isDate = false;
    for (const Tok &t : sec)
        isDate |= t.kind == Tok::Date;
    if (isDate)
        return formatDateSection(sec, x, loc, out);
    // A lone General token formats the signed value directly, so it brings its own minus.
    if (sec.size() == 1 && sec[0].kind == Tok::General) {
        out = formatGeneral(x, loc);
        return true;
    }
    bool anyDigits = false;
    for (const Tok &t : sec)
        anyDigits |= t.kind == Tok::Digit || t.kind == Tok::General;
    // A section without placeholders shows its literals; "@" shows the magnitude, and a minus is
    // added only when "@" is present and the pattern has one section.
    if (!anyDigits) {
        // A literal-only (or "@") section shows its text; "@" the number.
        for (const Tok &t : sec)
            out += t.kind == Tok::TextAt ? formatGeneral(std::fabs(x), loc) : (t.kind == Tok::Lit ? t.text : "");
        if (minus && !out.empty() && hasKind(sec, Tok::TextAt))
            out = "-" + out;
        return true;
    }
    std::string body = formatNumberSection(sec, std::fabs(x), loc);
    // The minus is added only when a non-zero digit shows, so -0.001 under "0.00" gives "0.00"
    // rather than "-0.00".
    if (minus && body.find_first_of("123456789") != std::string::npos)
        body = "-" + body;
    out = body;
    return true;
}

} // namespace grid::calc
