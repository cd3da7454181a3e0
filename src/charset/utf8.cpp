/*
 * Converts between code points and UTF-8: appendUtf8 encodes one code point, nextUtf8 strictly
 * decodes one, and isValidUtf8 walks a whole string with nextUtf8 until a step fails or the end is
 * reached (an empty string is valid).
 */
#include "charset/utf8.h"

namespace charset {

void appendUtf8(std::string &out, char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        // Two bytes cover U+0080..U+07FF; for example U+0416 gives 0xC0|0x10 = D0 and 0x80|0x16 =
        // 96.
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

bool nextUtf8(std::string_view s, size_t &pos, char32_t &cp)
{
    const size_t n = s.size();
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
    if ((b0 & 0xE0) == 0xC0) {
        len = 2; c = b0 & 0x1F; min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3; c = b0 & 0x0F; min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4; c = b0 & 0x07; min = 0x10000;
    } else {
        return false;
    }
    // This is checked before any continuation byte is read, so a sequence cut off at the end is
    // refused without reading past the string.
    if (n - pos < size_t(len))
        return false;
    for (int i = 1; i < len; ++i) {
        const uint8_t b = uint8_t(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (b & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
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
    while (pos < s.size())
        if (!nextUtf8(s, pos, cp))
            return false;
    return true;
}

} // namespace charset
