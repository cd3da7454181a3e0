#pragma once
// The Windows Cyrillic code page (1251): 8-bit texts of older programs and
// of the component text format.

#include <cstdint>
#include <string>
#include <string_view>

namespace charset {

// The code point of one Windows-1251 byte. The one unassigned byte (0x98)
// maps to U+0098, so that every byte string converts without loss.
char32_t windows1251ToUnicode(uint8_t byte);

// The Windows-1251 byte of a code point, -1 for one the code page lacks.
int unicodeToWindows1251(char32_t cp);

// Converts Windows-1251 bytes to UTF-8.
std::string decodeWindows1251(std::string_view bytes);

// Converts UTF-8 to Windows-1251. Characters the code page lacks, and bytes
// that are not valid UTF-8, become '?'; the result tells whether everything
// converted exactly.
bool encodeWindows1251(std::string_view utf8, std::string &out);

} // namespace charset
