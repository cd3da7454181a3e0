// Date functions beyond the basic ones: dates and times from texts, month
// arithmetic, differences in calendar units, working days and fractions
// of years.

#include "grid/calc/datetime.h"
#include "grid/calc/function_support.h"
#include "grid/calc/text.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace grid::calc::fn {

namespace {

bool leapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int64_t y, int m)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

// The date `months` months after the serial's date, on the same day or
// the last of its month; the month's last day with `endOfMonth`.
Value shiftMonths(Call &c, bool endOfMonth)
{
    auto start = serialArg(c, 0);
    if (!start)
        return c.failure();
    auto m = c.number(1);
    if (!m)
        return c.failure();
    if (std::fabs(*m) > 120000)
        return err(ErrorCode::Num);
    const dates::Ymd d = dates::dateFromSerial(*start);
    const int64_t total = d.year * 12 + (d.month - 1) + int64_t(std::trunc(*m));
    const int64_t y = total >= 0 ? total / 12 : -((11 - total) / 12);
    const int month = int(total - y * 12) + 1;
    if (y < 1900 || y > 9999)
        return err(ErrorCode::Num);
    const int last = daysInMonth(y, month);
    return num(dates::serialFromDate(y, month, endOfMonth ? last : std::min(d.day, last)));
}

// Serials of the holidays argument: numbers of a reference or values.
bool holidays(Call &c, size_t arg, std::set<int64_t> &out, Value &error)
{
    if (c.isMissing(arg))
        return true;
    std::vector<double> xs;
    if (!collectNumbers(c, xs, error, arg))
        return false;
    for (double x : xs) {
        if (x < 0 || x > dates::maxSerial()) {
            error = err(ErrorCode::Num);
            return false;
        }
        out.insert(int64_t(std::floor(x)));
    }
    return true;
}

bool workingDay(int64_t day, const std::set<int64_t> &off)
{
    const int w = dates::weekday(double(day));
    return w != 0 && w != 6 && !off.count(day);
}

} // namespace

Operand fnDateValue(Call &c)
{
    const Value v = c.value(0);
    if (v.isError())
        return v;
    double serial;
    if (!v.isText() || !textToDate(v.asText(), serial))
        return err(ErrorCode::Value);
    return num(serial);
}

Operand fnTimeValue(Call &c)
{
    const Value v = c.value(0);
    if (v.isError())
        return v;
    double fraction;
    if (!v.isText() || !textToTime(v.asText(), fraction))
        return err(ErrorCode::Value);
    return num(fraction);
}

Operand fnEDate(Call &c) { return shiftMonths(c, false); }
Operand fnEOMonth(Call &c) { return shiftMonths(c, true); }

// DATEDIF(start; end; unit): whole years "Y", months "M", days "D", and
// the days "MD", months "YM" and days "YD" left over by the larger units.
Operand fnDateDif(Call &c)
{
    auto a = serialArg(c, 0);
    if (!a)
        return c.failure();
    auto b = serialArg(c, 1);
    if (!b)
        return c.failure();
    auto unit = c.string(2);
    if (!unit)
        return c.failure();
    const double s = std::floor(*a), e = std::floor(*b);
    if (s > e)
        return err(ErrorCode::Num);
    const dates::Ymd d1 = dates::dateFromSerial(s), d2 = dates::dateFromSerial(e);
    int64_t months = (d2.year - d1.year) * 12 + (d2.month - d1.month);
    if (d2.day < d1.day)
        --months;
    const std::string u = text::upper(*unit);
    if (u == "D")
        return num(e - s);
    if (u == "M")
        return num(double(months));
    if (u == "Y")
        return num(double(months / 12));
    if (u == "YM")
        return num(double(months % 12));
    if (u == "MD") {
        if (d2.day >= d1.day)
            return num(d2.day - d1.day);
        // The days from the same day of the month before the end.
        const int64_t py = d2.month == 1 ? d2.year - 1 : d2.year;
        const int pm = d2.month == 1 ? 12 : d2.month - 1;
        return num(e - dates::serialFromDate(py, pm, d1.day));
    }
    if (u == "YD") {
        double from = dates::serialFromDate(d2.year, d1.month, d1.day);
        if (from > e)
            from = dates::serialFromDate(d2.year - 1, d1.month, d1.day);
        return num(e - from);
    }
    return err(ErrorCode::Num);
}

// Working days (Monday to Friday, not a holiday) from start to end, both
// counted; negative when the end comes first.
Operand fnNetworkDays(Call &c)
{
    auto a = serialArg(c, 0);
    if (!a)
        return c.failure();
    auto b = serialArg(c, 1);
    if (!b)
        return c.failure();
    std::set<int64_t> off;
    Value e;
    if (!holidays(c, 2, off, e))
        return e;
    int64_t from = int64_t(std::floor(*a)), to = int64_t(std::floor(*b));
    const int sign = from <= to ? 1 : -1;
    if (sign < 0)
        std::swap(from, to);
    // Whole weeks at once, the rest day by day.
    const int64_t days = to - from + 1;
    int64_t count = days / 7 * 5;
    for (int64_t d = from + days / 7 * 7; d <= to; ++d)
        count += workingDay(d, {});
    for (int64_t h : off)
        if (h >= from && h <= to && workingDay(h, {}))
            --count;
    return num(double(sign * count));
}

// The working day `days` working days after (before, when negative) start.
Operand fnWorkDay(Call &c)
{
    auto a = serialArg(c, 0);
    if (!a)
        return c.failure();
    auto n = c.number(1);
    if (!n)
        return c.failure();
    std::set<int64_t> off;
    Value e;
    if (!holidays(c, 2, off, e))
        return e;
    int64_t left = int64_t(std::trunc(*n));
    if (std::fabs(double(left)) > 3000000)
        return err(ErrorCode::Num);
    const int step = left >= 0 ? 1 : -1;
    left = std::abs(left);
    int64_t day = int64_t(std::floor(*a));
    // Whole weeks of five working days at once while no holiday is near.
    while (left > 0) {
        if (left > 10 && off.empty()) {
            const int64_t weeks = (left - 5) / 5;
            day += step * weeks * 7;
            left -= weeks * 5;
            continue;
        }
        day += step;
        if (workingDay(day, off))
            --left;
    }
    if (day < 0 || double(day) > dates::maxSerial())
        return err(ErrorCode::Num);
    return num(double(day));
}

// YEARFRAC(start; end; basis): the part of a year between two dates by the
// day-count conventions 0 (US 30/360), 1 (actual/actual), 2 (actual/360),
// 3 (actual/365) and 4 (European 30/360).
Operand fnYearFrac(Call &c)
{
    auto a = serialArg(c, 0);
    if (!a)
        return c.failure();
    auto b = serialArg(c, 1);
    if (!b)
        return c.failure();
    auto basisArg = c.number(2, 0);
    if (!basisArg)
        return c.failure();
    const double basis = std::trunc(*basisArg);
    if (basis < 0 || basis > 4)
        return err(ErrorCode::Num);
    double s = std::floor(*a), e = std::floor(*b);
    if (s > e)
        std::swap(s, e);
    const dates::Ymd d1 = dates::dateFromSerial(s), d2 = dates::dateFromSerial(e);
    const double days = e - s;
    switch (int(basis)) {
    case 0: {
        int x = d1.day, y = d2.day;
        const bool lastFeb1 = d1.month == 2 && x == daysInMonth(d1.year, 2);
        const bool lastFeb2 = d2.month == 2 && y == daysInMonth(d2.year, 2);
        if (x == 31 && y == 31) {
            x = 30;
            y = 30;
        } else if (x == 31) {
            x = 30;
        } else if (x == 30 && y == 31) {
            y = 30;
        } else if (lastFeb1 && lastFeb2) {
            x = 30;
            y = 30;
        } else if (lastFeb1) {
            x = 30;
        }
        return num(double((d2.year - d1.year) * 360 + (d2.month - d1.month) * 30 + (y - x)) / 360.0);
    }
    case 1: {
        const bool withinYear = d1.year == d2.year ||
                                (d1.year + 1 == d2.year &&
                                 (d1.month > d2.month || (d1.month == d2.month && d1.day >= d2.day)));
        if (withinYear) {
            double length = 365;
            if (d1.year == d2.year) {
                if (leapYear(d1.year))
                    length = 366;
            } else if ((leapYear(d1.year) && s <= dates::serialFromDate(d1.year, 2, 29)) ||
                       (leapYear(d2.year) && e >= dates::serialFromDate(d2.year, 2, 29))) {
                length = 366;
            }
            return num(days / length);
        }
        const double years = double(d2.year - d1.year + 1);
        const double total = dates::serialFromDate(d2.year + 1, 1, 1) - dates::serialFromDate(d1.year, 1, 1);
        return num(days / (total / years));
    }
    case 2: return num(days / 360.0);
    case 3: return num(days / 365.0);
    default: {
        const int x = std::min(d1.day, 30), y = std::min(d2.day, 30);
        return num(double((d2.year - d1.year) * 360 + (d2.month - d1.month) * 30 + (y - x)) / 360.0);
    }
    }
}

} // namespace grid::calc::fn
