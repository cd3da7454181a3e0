#pragma once
// Text forms of cell values: column names, the stored forms of date and time
// cells ("mmddyyyy", "hhnnss"), number parsing and display formatting by cell
// type. The system's number and date conventions come in as a NumberLocale,
// so nothing here depends on the machine's locale.

#include "grid/core/cell_types.h"

#include <optional>
#include <string>
#include <string_view>

namespace grid {

struct NumberLocale {
    std::string decimalSep = ",";
    std::string thousandSep = "\xC2\xA0";   // no-break space
    std::string dateSep = ".";              // short date dd.mm.yyyy
    std::string timeSep = ":";              // hh:mm:ss, 24-hour
    std::string currencySymbol = "\xE2\x82\xBD";   // rouble sign
    bool currencyAfter = true;              // "1 234,50 ₽"
    static const NumberLocale &russian();
    bool operator==(const NumberLocale &) const = default;
};

// 1 -> "A", 26 -> "Z", 27 -> "AA"; "" for numbers below 1.
std::string columnName(int number);
// "AA" -> 27 (letters in either case); 0 when not a column name.
int columnNumber(std::string_view letters);

// Calendar conversions on serial days as the office programs count them:
// serial 1 is 1 January 1900, serial 60 the 29 February 1900 they count
// (validDate takes it), serial 61 is 1 March 1900, and from there on day 0
// is 30 December 1899. Days before 1900 continue below serial 1.
double serialFromDate(int year, int month, int day);
bool dateFromSerial(double serial, int &year, int &month, int &day);
bool validDate(int year, int month, int day);

// "mmddyyyy" <-> serial; nullopt when the text is not that form or no date.
std::optional<double> parseStoredDate(std::string_view text);
std::string formatStoredDate(double serial);
// "hhnnss" <-> fraction of a day; seconds are cut, not rounded.
std::optional<double> parseStoredTime(std::string_view text);
std::string formatStoredTime(double fraction);

// Reads a number typed by a person or written by a program: optional sign,
// digits with either "." or the locale's separator as decimal point, spaces
// or the locale's thousands separator between digit groups, an exponent.
// Leading and trailing blanks are allowed. Nothing else.
std::optional<double> parseNumber(std::string_view text, const NumberLocale &loc);
// The one rule for a text that stands for a number although it was kept as
// text (a number typed or imported into an edit cell): an optional minus,
// digits without leading zeros (a single 0 before the decimal mark is
// fine), an optional decimal comma or point followed by digits, and at most
// 15 significant digits (from the first non-zero digit on), so that the
// double holds it exactly. Formulas count such texts as numbers, the text
// import keeps them as numbers and the exports write them as numbers;
// everything else ("007", "+5", "1e3", " 10", "1 000", "01.02.2024", a
// 20-digit account number) stays text everywhere.
std::optional<double> numericText(std::string_view text);
// Shortest text that reads back as the same double, with the locale's
// decimal separator ("1,5", "1E+20", "-0,001").
std::string formatGeneral(double v, const NumberLocale &loc);
// Invariant shortest form with "." (file formats, formulas).
std::string formatInvariant(double v);

// A percent cell keeps the fraction (0.125) and shows and takes the percent
// number (12.5). Both conversions move the decimal point of the number's
// shortest decimal form and round once, so 0.07 shows as exactly 7 and a
// typed 12,345 becomes the double nearest to 0.12345 (multiplying or
// dividing by 100 in binary would round twice and could miss both).
double percentFromFraction(double fraction);
double fractionFromPercent(double percent);

// The settings that shape a displayed number; read from the cell by the
// workbook, filled with the member defaults otherwise.
struct NumberStyle {
    int cellType = celltype::Edit;
    int decimals = 2;
    std::string decimalSep;       // empty: the locale's
    std::string thousandSep;      // empty: the locale's
    bool showThousandSep = false;
    int negFormat = 0;            // 0: the locale's ("-1,1")
    int posFormat = 0;            // currency only
    std::string currencySymbol;   // empty: the locale's
    bool showCurrencySymbol = true;
    int leadingZero = 0;          // 0 system (shown), 1 drop, 2 show
};
// The displayed text of a number in a cell of a number-like type.
std::string formatNumber(double v, const NumberStyle &style, const NumberLocale &loc);

struct DateStyle {
    int format = 99;              // 99 system, 0 DDMONYY, 1 DDMMYY, 2 MMDDYY, 3 YYMMDD
    bool century = true;
    int separator = 0;            // character code, 0: the locale's
};
std::string formatDate(double serial, const DateStyle &style, const NumberLocale &loc);

struct TimeStyle {
    int format = 2;               // 2 system (24-hour), 0 12-hour, 1 24-hour
    bool showSeconds = true;
    int separator = 0;
};
std::string formatTime(double fraction, const TimeStyle &style, const NumberLocale &loc);

// A date as a person types or reads it: day, month and year in the order of
// the date format (99, 0 and 1 day first, 2 month first, 3 year first),
// separated by anything that is not a digit or a letter. The month may be a
// name ("05.мар.2024", Russian or English, its first three letters or more).
// A run of 6 or 8 digits without separators is split in the same order.
// Two-digit years fall into 1950..2049. Nullopt when no such date exists.
std::optional<double> parseDisplayDate(std::string_view text, int format);
// "h:mm[:ss]" with any separator, optionally followed by AM or PM; also
// "hhmm" and "hhmmss" without separators. Nullopt when no such time exists.
std::optional<double> parseDisplayTime(std::string_view text);

// Letter case of UTF-8 text (Latin and Cyrillic letters; others unchanged).
std::string lowerCase(std::string_view utf8);
std::string upperCase(std::string_view utf8);

// Case folding for names (sheet names, named variables): ASCII and Cyrillic
// letters compare without regard to case.
std::string foldCase(std::string_view utf8);
// Appends one code point as UTF-8; surrogates and values beyond Unicode
// become U+FFFD.
void appendUtf8(std::string &out, char32_t cp);
bool equalsNoCase(std::string_view a, std::string_view b);

} // namespace grid
