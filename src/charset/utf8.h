#pragma once
// UTF-8, the encoding of every text inside the programs: the one encoder and
// the strict decoder.

#include <cstdint>
#include <string>
#include <string_view>

namespace charset {

// Appends one code point as UTF-8; surrogates and values beyond Unicode
// become U+FFFD, so that the result is always valid UTF-8.
void appendUtf8(std::string &out, char32_t cp);

// Decodes the code point starting at `pos` and advances `pos` past it.
// Returns false, leaving `pos` unchanged, for an invalid, overlong,
// surrogate or truncated sequence.
bool nextUtf8(std::string_view s, size_t &pos, char32_t &cp);

bool isValidUtf8(std::string_view s);

} // namespace charset
