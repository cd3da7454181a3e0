#pragma once
// A1 notation: column letters, sheet-name quoting.

#include <cstdint>
#include <string>
#include <string_view>

namespace grid::calc {

// 0 -> "A", 25 -> "Z", 26 -> "AA".
std::string columnName(int32_t col);
// "A" -> 0; letters in any case; false for anything else or beyond ZZZ.
bool parseColumnName(std::string_view letters, int32_t &col);

// True when a sheet name must be quoted in a reference: anything but
// letters, digits, "_" and ".", a leading digit, or a name that reads as a
// cell, a column, a row or TRUE/FALSE.
bool sheetNameNeedsQuotes(std::string_view name);
// The sheet name as written before "!": quoted with '' doubling when needed.
std::string sheetPrefix(std::string_view name);

// "B3", "$B$3", "A:A", "1:1" style text of a cell or an area (no sheet).
std::string cellText(int32_t col, int32_t row, bool colAbs, bool rowAbs);

} // namespace grid::calc
