#pragma once
// Number and date patterns of the TEXT function.
//
// Patterns are written with "." as the decimal point and "," as the
// thousands separator whatever the locale; the output uses the locale's
// marks. Supported: up to four sections separated by ";" (positive,
// negative, zero, text); digit places 0 # ?; thousands "," and scaling ","
// after the digits; % ; exponents E+00 / E-00; "@" for the text; literal
// text in quotes, after a backslash, and the usual punctuation; "General";
// date and time codes d dd ddd dddd, m mm mmm mmmm mmmmm, yy yyyy, h hh,
// m mm as minutes (after h or before s), s ss with fractions (ss.00),
// [h] [m] [s] for elapsed time, AM/PM and A/P. Colours and conditions in
// brackets are skipped.

#include "grid/calc/locale.h"
#include "grid/calc/value.h"

#include <string>
#include <string_view>

namespace grid::calc {

// False when the pattern cannot format the value (a date pattern for a
// negative number or a date beyond the year 9999).
bool formatValue(const Value &v, std::string_view pattern, const Locale &locale, std::string &out);

} // namespace grid::calc
