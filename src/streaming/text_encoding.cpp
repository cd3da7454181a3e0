/*
 * Converts between the single-byte code page used for 8-bit strings and UTF-8, and decodes and
 * validates UTF-8. Bytes below 0x80 map to themselves and the upper half is looked up in
 * kHighHalf; the reverse mapping uses arithmetic for bytes 0xC0 to 0xFF and a search of the first
 * 64 entries for the rest. decodeWindows1251 feeds each code point to appendUtf8, and
 * encodeWindows1251 walks its input with nextUtf8, writing '?' for any character that is malformed
 * or absent from the code page.
 */
#include "streaming/text_encoding.h"

#include <array>

namespace streaming {

namespace {

// Code points of the bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

// Returns the byte for a code point, or -1 when the code page has none; e.g. 0x0413 gives 0x0413 -
// 0x0410 + 0xC0 = 0xC3.
int unicodeToWindows1251(char32_t cp)
{
    if (cp < 0x80)
        return int(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return int(cp - 0x0410 + 0xC0);
    // Only the first 64 entries are searched, because the range test above already covers bytes
    // 0xC0 to 0xFF.
    for (size_t i = 0; i < 64; ++i) // the irregular part 0x80 to 0xBF
        if (kHighHalf[i] == cp)
            return int(0x80 + i);
    return -1;
}

} // namespace

char32_t windows1251ToUnicode(uint8_t byte)
{
    // Every byte has a code point, so decoding never fails.
    return byte < 0x80 ? char32_t(byte) : char32_t(kHighHalf[byte - 0x80]);
}

void appendUtf8(std::string &out, char32_t cp)
{
    // Picks the length by range: one byte below 0x80, two below 0x800, three below 0x10000, else
    // four; e.g. 0x0410 gives 0xD0 0x90.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string decodeWindows1251(std::string_view bytes)
{
    std::string out;
    // The output needs at least one byte per input byte, and at most three since every table entry
    // is below 0x10000.
    out.reserve(bytes.size());
    for (char c : bytes)
        appendUtf8(out, windows1251ToUnicode(uint8_t(c)));
    return out;
}

bool encodeWindows1251(std::string_view utf8, std::string &out)
{
    // out is cleared first, so earlier content never ends up in the result.
    out.clear();
    out.reserve(utf8.size());
    bool exact = true;
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp;
        // On malformed input exactly one byte is skipped and scanning restarts at the next byte;
        // e.g. a lone 0xC3 yields one '?'.
        if (!nextUtf8(utf8, pos, cp)) {
            ++pos;
            out += '?';
            exact = false;
            continue;
        }
        int b = unicodeToWindows1251(cp);
        if (b < 0) {
            out += '?';
            exact = false;
        } else {
            out += char(b);
        }
    }
    // True only when no '?' was substituted; a literal '?' in the input does not count.
    return exact;
}

bool nextUtf8(std::string_view s, size_t &pos, char32_t &cp)
{
    const size_t n = s.size();
    // Every failure path leaves pos and cp as they were, so the caller decides how far to skip.
    if (pos >= n)
        return false;
    const uint8_t b0 = uint8_t(s[pos]);
    if (b0 < 0x80) {
        cp = b0;
        ++pos;
        return true;
    }
    int len;
    char32_t c;
    char32_t min;
    // The lead byte gives the length and the smallest code point that length may carry;
    // continuation bytes 0x80 to 0xBF and lead bytes 0xF8 to 0xFF fall to the else branch.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2; c = b0 & 0x1F; min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3; c = b0 & 0x0F; min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4; c = b0 & 0x07; min = 0x10000;
    } else {
        return false;
    }
    // A sequence cut off by the end of the string fails.
    if (n - pos < size_t(len))
        return false;
    for (int i = 1; i < len; ++i) {
        const uint8_t b = uint8_t(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (b & 0x3F);
    }
    // Rejects overlong forms such as 0xC0 0x80, values above 0x10FFFF (lead bytes 0xF5 to 0xF7
    // always land there) and surrogate code points.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    cp = c;
    pos += size_t(len);
    return true;
}

bool isValidUtf8(std::string_view s)
{
    size_t pos = 0;
    char32_t cp;
    // The empty string is valid; the first bad sequence stops the scan.
    while (pos < s.size())
        if (!nextUtf8(s, pos, cp))
            return false;
    return true;
}

} // namespace streaming
