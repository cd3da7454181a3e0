#include "grid/calc/datetime.h"

#include <cmath>

namespace grid::calc::dates {

namespace {
// Days since 1 January 1970 of a Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t &y, int &m, int &d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y += m <= 2;
}

const int64_t kEpoch = daysFromCivil(1899, 12, 30);
} // namespace

double serialFromDate(int64_t year, int64_t month, int64_t day)
{
    // Carry months into years first, then count the days from the first of
    // the resulting month.
    int64_t m0 = month - 1;
    int64_t y = year + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
    m0 -= (y - year) * 12;
    // Before March 1900 the serials count a 29 February 1900 (serial 60),
    // as the office formats do: months before it start one serial lower.
    int64_t first = daysFromCivil(y, m0 + 1, 1) - kEpoch;
    if (first < 61)
        --first;
    return double(first + day - 1);
}

Ymd dateFromSerial(double serial)
{
    int64_t y;
    int m, d;
    if (!(serial >= -1e9 && serial <= 1e9))        // callers check the range; never overflow here
        serial = serial > 0 ? 1e9 : -1e9;
    const int64_t n = int64_t(std::floor(serial));
    if (n == 60)
        return {1900, 2, 29};
    civilFromDays(n + kEpoch + (n < 60 ? 1 : 0), y, m, d);
    return {y, m, d};
}

Hms timeFromSerial(double serial)
{
    double frac = std::isfinite(serial) ? serial - std::floor(serial) : 0.0;
    int64_t ms = int64_t(std::llround(frac * 86400000.0));
    if (ms >= 86400000)
        ms = 0;
    Hms t;
    t.hour = int(ms / 3600000);
    t.minute = int(ms / 60000 % 60);
    t.second = int(ms / 1000 % 60);
    t.fraction = double(ms % 1000) / 1000.0;
    return t;
}

int weekday(double serial)
{
    // Counted on from serial 61 (1 March 1900, a Thursday), as the office
    // programs do, so that serials below 61 get their weekdays too.
    if (!(serial >= -1e9 && serial <= 1e9))
        serial = 0;
    int64_t d = int64_t(std::floor(serial));
    int64_t w = (d + 6) % 7;
    if (w < 0)
        w += 7;
    return int(w);
}

double maxSerial()
{
    return serialFromDate(9999, 12, 31);
}

} // namespace grid::calc::dates
