#pragma once
// Character helpers of the component text format: the Windows Cyrillic code
// page (1251) that 8-bit strings are written in, and UTF-8, which is what
// every text inside the program is.

#include <cstdint>
#include <string>
#include <string_view>

namespace streaming {

// The code point of one Windows-1251 byte. The one unassigned byte (0x98)
// maps to U+0098, so that every byte string converts without loss.
char32_t windows1251ToUnicode(uint8_t byte);

// Converts Windows-1251 bytes to UTF-8.
std::string decodeWindows1251(std::string_view bytes);

// Converts UTF-8 to Windows-1251. Characters the code page lacks, and bytes
// that are not valid UTF-8, become '?'; the result tells whether everything
// converted exactly.
bool encodeWindows1251(std::string_view utf8, std::string &out);

// Appends one code point as UTF-8 (no check: callers pass scalar values).
void appendUtf8(std::string &out, char32_t cp);

// Decodes the code point starting at `pos` and advances `pos` past it.
// Returns false, leaving `pos` unchanged, for an invalid, overlong,
// surrogate or truncated sequence.
bool nextUtf8(std::string_view s, size_t &pos, char32_t &cp);

bool isValidUtf8(std::string_view s);

} // namespace streaming
