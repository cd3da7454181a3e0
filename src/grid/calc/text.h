#pragma once
// UTF-8 helpers of the formula engine: characters (not bytes) for LEN, LEFT,
// MID and friends, letter case for Latin and Cyrillic, comparisons without
// regard to case, and the wildcard patterns of SEARCH, MATCH and COUNTIF.
// Malformed UTF-8 never fails: each stray byte counts as one character.

#include <cstddef>
#include <string>
#include <string_view>

namespace grid::calc::text {

// Decodes the character at `i` and advances `i` past it.
char32_t decode(std::string_view s, size_t &i);
void append(std::string &out, char32_t c);

size_t length(std::string_view s);                   // in characters
// Byte offset of character `index` (clamped to the end).
size_t offsetOf(std::string_view s, size_t index);
// Characters [first, first + count) of s, clamped.
std::string_view slice(std::string_view s, size_t first, size_t count);

char32_t toLower(char32_t c);
char32_t toUpper(char32_t c);
std::string lower(std::string_view s);
std::string upper(std::string_view s);

// Comparison without regard to letter case (Latin, Latin-1, Cyrillic).
int compareNoCase(std::string_view a, std::string_view b);
inline bool equalNoCase(std::string_view a, std::string_view b) { return compareNoCase(a, b) == 0; }

// True when the pattern holds * or ? (or ~, their escape).
bool hasWildcards(std::string_view pattern);
// Whole-text match of a pattern with * (any run), ? (one character) and ~
// (escapes the next character); letters compared without regard to case.
bool wildcardMatch(std::string_view pattern, std::string_view s);
// Character index of the first place at or after `from` where the pattern
// matches a part of s (SEARCH); npos when nowhere.
size_t wildcardFind(std::string_view pattern, std::string_view s, size_t from);

} // namespace grid::calc::text
