/*
 * Converts between 0-based column and row numbers and their A1 text, and decides how a sheet name
 * is written before "!". sheetPrefix relies on sheetNameNeedsQuotes, which walks the name as UTF-8
 * characters through text::decode and rejects names a reader could take for a cell, column, row or
 * boolean.
 */
#include "grid/calc/reference.h"

#include "grid/calc/ast.h"
#include "grid/calc/text.h"

namespace grid::calc {

std::string columnName(int32_t col)
{
    std::string s;
    // Bijective base 26 over n = col + 1: col 27 gives n 28, remainder 1 writes "B", n becomes 1,
    // remainder 0 writes "A", giving "AB".
    int64_t n = int64_t(col) + 1;
    while (n > 0) {
        const int64_t r = (n - 1) % 26;
        s.insert(s.begin(), char('A' + r));
        n = (n - 1) / 26;
    }
    return s;
}

bool parseColumnName(std::string_view letters, int32_t &col)
{
    if (letters.empty() || letters.size() > 3)
        return false;
    int32_t n = 0;
    for (char c : letters) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
        if (c < 'A' || c > 'Z')
            return false;
        // Each letter counts 1 to 26, so "ab" gives 1, then 1 * 26 + 2 = 28, and col 27; at most
        // three letters keep n small.
        n = n * 26 + (c - 'A' + 1);
    }
    col = n - 1;
    return col < kMaxColumns;
}

namespace {
bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "AB12", "AB", "12" with optional $ signs: forms that a reader would take
// for a reference rather than a sheet name.
bool looksLikeReference(std::string_view s)
{
    size_t i = 0;
    if (i < s.size() && s[i] == '$')
        ++i;
    size_t letters = 0;
    while (i < s.size() && isAsciiLetter(s[i])) {
        ++i;
        ++letters;
    }
    if (i < s.size() && s[i] == '$')
        ++i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i != s.size())
        return false;
    // Up to three letters with or without digits, or digits alone: "AB12" and "12" match, while
    // "ABCD" and an empty name do not.
    return (letters > 0 && letters <= 3) || (letters == 0 && digits > 0);
}
} // namespace

bool sheetNameNeedsQuotes(std::string_view name)
{
    if (name.empty() || isDigit(name[0]) || name[0] == '.')
        return true;
    for (size_t i = 0; i < name.size();) {
        const char32_t c = text::decode(name, i);
        // This pass only rejects ASCII punctuation and spaces; characters from 0x80 up are judged
        // in the last loop.
        const bool ok = c >= 0x80 || isAsciiLetter(char(c)) || isDigit(char(c)) || c == '_' || c == '.';
        if (!ok)
            return true;
    }
    if (looksLikeReference(name))
        return true;
    if (text::equalNoCase(name, "TRUE") || text::equalNoCase(name, "FALSE"))
        return true;
    // Non-ASCII characters that are not letters (dashes, quotes, spaces of
    // other scripts) are quoted to be safe.
    for (size_t i = 0; i < name.size();) {
        const char32_t c = text::decode(name, i);
        if (c >= 0x80 && !(c >= 0x400 && c <= 0x4FF) && !(c >= 0xC0 && c <= 0x24F))
            return true;
    }
    return false;
}

std::string sheetPrefix(std::string_view name)
{
    if (!sheetNameNeedsQuotes(name))
        return std::string(name) + "!";
    std::string s = "'";
    // Only quotes are doubled, byte by byte, so a name Q1's is written as 'Q1''s'!.
    for (char c : name) {
        if (c == '\'')
            s += "''";
        else
            s.push_back(c);
    }
    s += "'!";
    return s;
}

std::string cellText(int32_t col, int32_t row, bool colAbs, bool rowAbs)
{
    std::string s;
    if (colAbs)
        s += '$';
    s += columnName(col);
    if (rowAbs)
        s += '$';
    // Rows are held 0-based and printed 1-based; widening to int64_t keeps the addition from
    // overflowing.
    s += std::to_string(int64_t(row) + 1);
    return s;
}

} // namespace grid::calc
