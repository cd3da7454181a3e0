#pragma once
// Conversions between numbers and text inside formulas.

#include "grid/calc/locale.h"

#include <string>
#include <string_view>

namespace grid::calc {

// Reads a text as a number the way arithmetic on text cells does: an
// optional sign, digits with "." or "," as the decimal mark, an exponent, a
// trailing "%"; also dates "dd.mm.yyyy" and "yyyy-mm-dd", times "hh:mm" and
// "hh:mm:ss", and a date followed by a time. Spaces around are ignored.
bool textToNumber(std::string_view text, double &out);
// The day serial of a text that reads as a date ("15.03.2024",
// "2024-03-15", "15.03.24"), a time after it left out. False otherwise.
bool textToDate(std::string_view text, double &serial);
// The fraction of a day of a text that reads as a time ("13:30",
// "13:30:15"), alone or after a date (a date alone is 0). False otherwise.
bool textToTime(std::string_view text, double &fraction);

// The general number form of text results: at most 15 significant digits,
// no trailing zeros, an exponent (1E+20) for very large and very small
// numbers, the locale's decimal mark.
std::string formatGeneral(double v, const Locale &locale);

// The shortest text that reads back as exactly the same double, with "." and
// an upper-case "E": the form numbers take in stored formulas.
std::string formatRoundTrip(double v);

} // namespace grid::calc
