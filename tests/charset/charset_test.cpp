/*
 * Checks the Windows-1251 table on known letters and signs and proves that every byte decodes to
 * valid UTF-8 and encodes back unchanged. Also tests the UTF-8 validator, encoder and reader at
 * the edges of each encoded length.
 */
#include "charset/utf8.h"
#include "charset/windows1251.h"

#include <gtest/gtest.h>

#include <string>

namespace charset {
namespace {

TEST(Windows1251, KnownLettersAndSigns)
{
    EXPECT_EQ(windows1251ToUnicode(0x41), U'A');
    EXPECT_EQ(windows1251ToUnicode(0xC0), U'А');
    EXPECT_EQ(windows1251ToUnicode(0xFF), U'я');
    EXPECT_EQ(windows1251ToUnicode(0xA8), U'Ё');
    EXPECT_EQ(windows1251ToUnicode(0xB8), U'ё');
    EXPECT_EQ(windows1251ToUnicode(0xB9), U'№');
    EXPECT_EQ(windows1251ToUnicode(0x88), U'€');
    EXPECT_EQ(windows1251ToUnicode(0xA5), U'Ґ');
    EXPECT_EQ(windows1251ToUnicode(0x98), U'\x98');
    EXPECT_EQ(decodeWindows1251("\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!"), "Привет, мир!");
}

TEST(Windows1251, EveryByteRoundTrips)
{
    // All 256 byte values go into one string, so a byte that did not map back to itself would
    // change the result.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const std::string utf8 = decodeWindows1251(all);
    EXPECT_TRUE(isValidUtf8(utf8));
    std::string back;
    EXPECT_TRUE(encodeWindows1251(utf8, back));
    EXPECT_EQ(back, all);
}

TEST(Windows1251, UnmappableCharactersBecomeQuestionMarks)
{
    std::string out;
    // Four characters go in: one the code page has and three it cannot encode. Each of the three
    // becomes one '?', and the call returns false.
    EXPECT_FALSE(encodeWindows1251("Ж中é\xFF", out));
    EXPECT_EQ(out, "\xC6???");
}

TEST(Utf8, RejectsMalformedSequences)
{
    for (const char *bad : {"\x80", "\xC3", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                            "\xF8\x88\x80\x80\x80", "\xE2\x82"})
        EXPECT_FALSE(isValidUtf8(bad)) << bad;
    for (const char *good : {"", "abc", "é", "€", "\U0001F600", "\U0010FFFF"})
        EXPECT_TRUE(isValidUtf8(good)) << good;
    std::string s;
    // Code points on each side of the one-, two-, three- and four-byte boundaries are written,
    // then read back in order; pos must end exactly at the string's end.
    for (char32_t cp : {U'\0', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFF', U'\x10000', U'\x10FFFF'})
        appendUtf8(s, cp);
    size_t pos = 0;
    char32_t cp;
    for (char32_t want : {U'\0', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFF', U'\x10000', U'\x10FFFF'}) {
        ASSERT_TRUE(nextUtf8(s, pos, cp));
        EXPECT_EQ(cp, want);
    }
    EXPECT_EQ(pos, s.size());
}

TEST(Utf8, EncoderNeverWritesInvalidText)
{
    // Surrogates and values above U+10FFFF are written as U+FFFD instead.
    for (char32_t cp : {char32_t(0xD800), char32_t(0xDFFF), char32_t(0x110000), char32_t(0xFFFFFFFF)}) {
        std::string s;
        appendUtf8(s, cp);
        EXPECT_EQ(s, "\uFFFD") << uint32_t(cp);
    }
}

} // namespace
} // namespace charset
