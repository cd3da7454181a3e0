#pragma once
// Tab-separated text as a workbook: one row per line, one cell per tab; a
// field beginning with "=" becomes a formula, a field that numericText
// accepts ("10", "-2,5") a number, anything else a text as it stands. UTF-8 (with or without a byte
// order mark) is read as such; text that is not valid UTF-8 is taken as
// Windows-1251, the code page such files come in from older programs.

#include "grid/io/ss7_file.h"

namespace grid::io {

// True when the bytes look like text: no NUL and no control characters
// other than tab, line feed, carriage return and form feed.
bool looksLikeText(std::span<const uint8_t> bytes);
// Loads into one sheet of a fresh workbook and hands it to `target`.
LoadResult loadTabText(std::span<const uint8_t> bytes, Workbook &target);
// Converts Windows-1251 bytes to UTF-8.
std::string cp1251ToUtf8(std::string_view bytes);
bool validUtf8(std::string_view bytes);

} // namespace grid::io
