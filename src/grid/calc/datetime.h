#pragma once
// Day serials as the office programs count them: from serial 61 (1 March
// 1900) on, day 0 is 30 December 1899; serial 60 is a 29 February 1900 that
// never was, serial 1 is 1 January 1900 and earlier days lie one lower. The
// fraction is the time of day. The proleptic Gregorian calendar otherwise.

#include <cstdint>

namespace grid::calc::dates {

// Serial of a calendar date; months and days outside their range carry over
// (month 13 is January of the next year, day 0 the last day of the month
// before).
double serialFromDate(int64_t year, int64_t month, int64_t day);

struct Ymd {
    int64_t year;
    int month;   // 1..12
    int day;     // 1..31
};
// The date of the serial's day (its integer part, rounded down).
Ymd dateFromSerial(double serial);

struct Hms {
    int hour, minute, second;
    double fraction;   // of a second, 0 <= fraction < 1
};
// Time of day of the serial, rounded to the nearest millisecond so that
// 0.5 / 86400 steps do not come out as 59.999 seconds.
Hms timeFromSerial(double serial);

// 0 = Sunday ... 6 = Saturday.
int weekday(double serial);

// Largest serial the date functions accept (31 December 9999).
double maxSerial();

} // namespace grid::calc::dates
