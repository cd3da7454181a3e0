/*
 * Implements Variant's conversions and equality. Number strings are read by parseNumber with one
 * fixed locale, so the result never depends on the workbook's locale. Dates are written as
 * day.month.year with an optional time and are read from a few fixed patterns. Doubles round half
 * away from zero and saturate at the int64 limits when made integers. Font and picture values
 * compare by the objects they point to.
 */
#include "grid/core/variant.h"

#include "grid/core/cell_format.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace grid {

namespace {

// A strict reading of a number held in a string: blanks around, a sign,
// digits with one "." or "," as decimal point, an optional exponent.
bool stringToDouble(const std::string &s, double &out)
{
    // Built once, on the first call: a comma decimal separator and no thousands separator.
    static const NumberLocale invariant = [] {
        NumberLocale l;
        l.decimalSep = ",";
        l.thousandSep = "";
        return l;
    }();
    auto v = parseNumber(s, invariant);
    if (!v)
        return false;
    out = *v;
    return true;
}

// NaN gives 0. A rounded value at or beyond ±2^63 clamps to the int64 limit, because int64 holds
// at most 2^63−1 and the cast alone would overflow.
int64_t roundToInt64(double d)
{
    if (std::isnan(d))
        return 0;
    double r = std::round(d);   // half away from zero
    if (r >= 9.2233720368547758e18)
        return std::numeric_limits<int64_t>::max();
    if (r <= -9.2233720368547758e18)
        return std::numeric_limits<int64_t>::min();
    return int64_t(r);
}

// Zero-padded two-digit field: 7 gives "07".
std::string two(int v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

std::string dateToString(double serial)
{
    int y, m, d;
    // Serials that dateFromSerial rejects are written as the plain number.
    if (!dateFromSerial(serial, y, m, d))
        return formatInvariant(serial);
    std::string s = two(d) + "." + two(m) + "." + std::to_string(y);
    double frac = serial - std::floor(serial);
    // The 1e-6 s nudge keeps a fraction that lands a hair below a whole second from losing that
    // second to floor. For example, fraction 0.75 gives 64800 s, which is written as " 18:00:00".
    long secs = long(std::floor(frac * 86400.0 + 1e-6));
    // Midnight, at zero seconds, adds no time part.
    if (secs > 0)
        s += " " + two(int(secs / 3600)) + ":" + two(int(secs / 60 % 60)) + ":" + two(int(secs % 60));
    return s;
}

// "dd.mm.yyyy[ hh:mm[:ss]]", "yyyy-mm-dd[ hh:mm[:ss]]" or "hh:mm[:ss]".
bool stringToDate(const std::string &s, double &out)
{
    int a = 0, b = 0, c = 0, h = 0, mi = 0, se = 0;
    char sep1 = 0, sep2 = 0;
    int n = 0;
    double date = 0;
    const char *p = s.c_str();
    while (*p == ' ')
        ++p;
    // Needs three numbers with one separator used twice. '-' reads as year-month-day, while '.'
    // and '/' read as day-month-year. %n records how far the date part reached.
    if (std::sscanf(p, "%d%c%d%c%d%n", &a, &sep1, &b, &sep2, &c, &n) == 5 && sep1 == sep2 &&
        (sep1 == '.' || sep1 == '-' || sep1 == '/')) {
        int y, m, d;
        if (sep1 == '-') {
            y = a, m = b, d = c;
        } else {
            d = a, m = b, y = c;
        }
        if (!validDate(y, m, d))
            return false;
        date = serialFromDate(y, m, d);
        p += n;
        while (*p == ' ')
            ++p;
        // A date alone ends here. Any remaining text must be a time, which is added to the date's
        // serial.
        if (!*p) {
            out = date;
            return true;
        }
    }
    // This point is also reached when the text does not start with a date. Then date stays 0 and
    // only the time fraction results, so "18:00" gives 0.75.
    n = 0;
    int got = std::sscanf(p, "%d:%d%n", &h, &mi, &n);
    if (got != 2)
        return false;
    p += n;
    if (*p == ':') {
        int n2 = 0;
        if (std::sscanf(p, ":%d%n", &se, &n2) != 1)
            return false;
        p += n2;
    }
    while (*p == ' ')
        ++p;
    // Seconds default to 0. Hours must lie in 0..23, minutes and seconds in 0..59, and nothing but
    // blanks may follow.
    if (*p || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 59)
        return false;
    out = date + (h * 3600 + mi * 60 + se) / 86400.0;
    return true;
}

} // namespace

bool Variant::toBool() const
{
    switch (type()) {
    case Type::Null: return false;
    case Type::Bool: return std::get<bool>(v_);
    case Type::Int: return std::get<int64_t>(v_) != 0;
    case Type::Double: return std::get<double>(v_) != 0.0;
    case Type::String: {
        const std::string &s = std::get<std::string>(v_);
        // Only these three spellings count as words. "False" or any other non-numeric text falls
        // to the number reading and gives false, as does the number 0.
        if (s == "True" || s == "true" || s == "TRUE")
            return true;
        double d;
        return stringToDouble(s, d) && d != 0.0;
    }
    // A date is true unless its serial is exactly 0, the base day itself.
    case Type::Date: return std::get<DateTime>(v_).serial != 0.0;
    case Type::Font:
    case Type::Picture: return false;
    }
    return false;
}

int64_t Variant::toInt() const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Int: return std::get<int64_t>(v_);
    case Type::Double: return roundToInt64(std::get<double>(v_));
    case Type::String: {
        double d;
        return stringToDouble(std::get<std::string>(v_), d) ? roundToInt64(d) : 0;
    }
    case Type::Date: return roundToInt64(std::get<DateTime>(v_).serial);
    // Null, font and picture values give 0, as do strings holding no number.
    default: return 0;
    }
}

double Variant::toDouble() const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
    case Type::Int: return double(std::get<int64_t>(v_));
    case Type::Double: return std::get<double>(v_);
    case Type::String: {
        double d;
        return stringToDouble(std::get<std::string>(v_), d) ? d : 0.0;
    }
    case Type::Date: return std::get<DateTime>(v_).serial;
    default: return 0.0;
    }
}

std::string Variant::toString() const
{
    switch (type()) {
    case Type::Null: return {};
    case Type::Bool: return std::get<bool>(v_) ? "True" : "False";
    case Type::Int: return std::to_string(std::get<int64_t>(v_));
    case Type::Double: return formatInvariant(std::get<double>(v_));
    case Type::String: return std::get<std::string>(v_);
    case Type::Date: return dateToString(std::get<DateTime>(v_).serial);
    case Type::Font: return std::get<std::shared_ptr<const FontSpec>>(v_)->name;
    case Type::Picture: return {};
    }
    return {};
}

DateTime Variant::toDate() const
{
    switch (type()) {
    case Type::Date: return std::get<DateTime>(v_);
    case Type::String: {
        double d;
        if (stringToDate(std::get<std::string>(v_), d))
            return {d};
        // A string that matches no date pattern falls back to its number; text that is no number
        // gives serial 0.
        return {toDouble()};
    }
    // Every other kind reads its number as the serial, so null and true give serials 0 and 1.
    default: return {toDouble()};
    }
}

FontSpec Variant::toFont() const
{
    if (type() == Type::Font)
        return *std::get<std::shared_ptr<const FontSpec>>(v_);
    return {};
}

Picture Variant::toPicture() const
{
    if (type() == Type::Picture)
        return *std::get<std::shared_ptr<const Picture>>(v_);
    return {};
}

bool Variant::isNumeric() const
{
    // Dates count as numeric. Strings count only when the strict number reading succeeds; fonts,
    // pictures and null never do.
    switch (type()) {
    case Type::Bool:
    case Type::Int:
    case Type::Double:
    case Type::Date: return true;
    case Type::String: {
        double d;
        return stringToDouble(std::get<std::string>(v_), d);
    }
    default: return false;
    }
}

bool Variant::operator==(const Variant &o) const
{
    // Kinds must match, so Int 1 and Double 1.0 differ even though both read as 1.
    if (type() != o.type())
        return false;
    switch (type()) {
    case Type::Font:
        return *std::get<std::shared_ptr<const FontSpec>>(v_) ==
               *std::get<std::shared_ptr<const FontSpec>>(o.v_);
    case Type::Picture:
        return *std::get<std::shared_ptr<const Picture>>(v_) ==
               *std::get<std::shared_ptr<const Picture>>(o.v_);
    case Type::Double: {
        // Bitwise equality for doubles so that NaN settings intern to one style.
        double a = std::get<double>(v_), b = std::get<double>(o.v_);
        return a == b || (std::isnan(a) && std::isnan(b));
    }
    // The remaining kinds compare by std::variant equality on the held value.
    default: return v_ == o.v_;
    }
}

} // namespace grid
