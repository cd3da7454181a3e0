#pragma once
// UTF-8 helpers of the formula engine: characters (not bytes) for LEN, LEFT,
// MID and friends, letter case for Latin and Cyrillic, comparisons without
// regard to case, and the wildcard patterns of SEARCH, MATCH and COUNTIF.
// Malformed UTF-8 never fails: each stray byte counts as one character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace grid::calc::text {

// Decodes the character at `i` and advances `i` past it.
char32_t decode(std::string_view s, size_t &i);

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

// The searching functions below take a work allowance: each character
// comparison uses one unit. When it runs out they stop and report no match
// with `budget` at 0, so a crafted pattern cannot stall a recalculation.

// Whole-text match of a pattern with * (any run), ? (one character) and ~
// (escapes the next character); letters compared without regard to case.
bool wildcardMatch(std::string_view pattern, std::string_view s, uint64_t &budget);
// Character index of the first place at or after character `from` where the
// pattern matches a part of s (SEARCH); npos when nowhere.
size_t wildcardFind(std::string_view pattern, std::string_view s, size_t from, uint64_t &budget);
// Byte offset of the first occurrence of `needle` at or after byte `from`,
// compared exactly (FIND, SUBSTITUTE); npos when none.
size_t findBytes(std::string_view hay, std::string_view needle, size_t from, uint64_t &budget);

} // namespace grid::calc::text
