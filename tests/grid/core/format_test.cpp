// Text forms of values: stored dates and times, number parsing and display
// formats, the variant's conversions.

#include "grid/core/cell_format.h"
#include "grid/core/variant.h"

#include <gtest/gtest.h>

namespace grid {
namespace {

// Checks the text forms of values against fixed expected results: stored dates as eight digits
// (month, day, year), stored times as six digits (hour, minute, second), and day serials that
// count a 29 February 1900. It also covers number parsing and display under the Russian locale,
// date and time display, case-insensitive name comparison with Cyrillic letters, and Variant's
// conversions. Each test calls the free functions or Variant directly, with no shared state or
// setup. A serial's whole part is the day and its fraction the time of day.
TEST(StoredForms, DatesAndTimes)
{
    auto d = parseStoredDate("12312024");
    ASSERT_TRUE(d);
    int y, m, dd;
    ASSERT_TRUE(dateFromSerial(*d, y, m, dd));
    EXPECT_EQ((std::array{y, m, dd}), (std::array{2024, 12, 31}));
    EXPECT_EQ(formatStoredDate(serialFromDate(2025, 3, 1)), "03012025");
    // Day 1 is 1 January 1900. January adds 31 days and February 29, counting its 29th, so 1 March
    // is 31 + 29 + 1 = 61.
    EXPECT_EQ(serialFromDate(1900, 3, 1), 61);
    EXPECT_EQ(serialFromDate(2024, 3, 15), 45366);
    // These are rejected in turn: month 13, 30 February, seven digits, letters and empty text.
    for (const char *bad : {"13012024", "02302024", "1231202", "ab312024", ""})
        EXPECT_FALSE(parseStoredDate(bad)) << bad;
    EXPECT_TRUE(parseStoredDate("02292024"));   // a leap day

    // 7:30:05 is 27005 seconds, stored as that share of the 86400-second day.
    EXPECT_DOUBLE_EQ(*parseStoredTime("073005"), (7 * 3600 + 30 * 60 + 5) / 86400.0);
    // The input is 86399.9 seconds, which would round to 240000, and that is not a valid time.
    EXPECT_EQ(formatStoredTime((23 * 3600 + 59 * 60 + 59.9) / 86400.0), "235959");   // cut, not rounded
    // These are rejected: hour 24, minute 60, five digits, and a letter.
    for (const char *bad : {"240000", "126000", "12345", "1234a6"})
        EXPECT_FALSE(parseStoredTime(bad)) << bad;
}

// The serials of the office programs, which count a 29 February 1900.
TEST(StoredForms, DatesBeforeMarch1900)
{
    struct Case {
        double serial;
        int y, m, d;
        const char *stored;
    };
    // Serial 0 is 31 December 1899 and -1 the day before it. Serial 60 is the counted 29 February
    // 1900, so from 61 on the serials run one ahead of a plain day count (1 March would be 31 + 28
    // + 1 = 60).
    const Case cases[] = {
        {-1, 1899, 12, 30, "12301899"}, {0, 1899, 12, 31, "12311899"}, {1, 1900, 1, 1, "01011900"},
        {11, 1900, 1, 11, "01111900"},  {59, 1900, 2, 28, "02281900"}, {60, 1900, 2, 29, "02291900"},
        {61, 1900, 3, 1, "03011900"},   {62, 1900, 3, 2, "03021900"},
    };
    for (const Case &k : cases) {
        int y, m, d;
        // The added 0.75 is a time of 18:00; the expected date shows that the fraction never moves
        // the day.
        ASSERT_TRUE(dateFromSerial(k.serial + 0.75, y, m, d)) << k.serial;
        EXPECT_EQ((std::array{y, m, d}), (std::array{k.y, k.m, k.d})) << k.serial;
        EXPECT_EQ(serialFromDate(k.y, k.m, k.d), k.serial);
        EXPECT_EQ(formatStoredDate(k.serial), k.stored);
        // Each stored text parses back to its serial, so formatting and parsing invert each other
        // over these days.
        EXPECT_EQ(parseStoredDate(k.stored), k.serial);
    }
    // 1900 has a 29 February here but no 30th. 2100 is a century year not divisible by 400, so it
    // has no 29th.
    EXPECT_FALSE(validDate(1900, 2, 30));
    EXPECT_FALSE(validDate(2100, 2, 29));
    EXPECT_EQ(parseDisplayDate("29.02.1900", 99), 60);
    EXPECT_EQ(formatDate(1, DateStyle{}, NumberLocale::russian()), "01.01.1900");
    // The earliest and latest days still convert.
    int y, m, d;
    // Year 1 and year 9999 bound the range, and both ends convert back.
    ASSERT_TRUE(dateFromSerial(serialFromDate(1, 1, 1), y, m, d));
    EXPECT_EQ((std::array{y, m, d}), (std::array{1, 1, 1}));
    ASSERT_TRUE(dateFromSerial(serialFromDate(9999, 12, 31), y, m, d));
    EXPECT_EQ(y, 9999);
}

TEST(Numbers, Parsing)
{
    const NumberLocale &ru = NumberLocale::russian();
    struct Case {
        const char *text;
        bool ok;
        double value;
    };
    // Both comma and period act as the decimal mark, and a space or no-break space groups
    // thousands. A sign and outer spaces are allowed. Rejected are a lone sign, two decimal marks,
    // a two-digit group, an exponent without digits, infinity, hexadecimal and a value past the
    // double range.
    const Case cases[] = {
        {"1,5", true, 1.5},         {"1.5", true, 1.5},      {" -2 ", true, -2},      {"+3", true, 3},
        {"1 234,5", true, 1234.5},  {"1\xC2\xA0" "234", true, 1234},                  {"1e3", true, 1000},
        {"1,5E-2", true, 0.015},    {"", false, 0},          {"-", false, 0},         {"1,2,3", false, 0},
        {"12 34", false, 0},        {"abc", false, 0},       {"1e", false, 0},        {"inf", false, 0},
        {"0x10", false, 0},         {"1e999", false, 0},
    };
    for (const Case &c : cases) {
        auto v = parseNumber(c.text, ru);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        // The value is compared only when a number was both expected and returned, so a wrong
        // acceptance fails once instead of twice.
        if (v && c.ok) {
            EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
        }
    }
}

TEST(Numbers, Formatting)
{
    const NumberLocale &ru = NumberLocale::russian();
    // 0.1 + 0.2 is 0.30000000000000004 in binary. General display shows 0,3, while the invariant
    // form keeps seventeen significant digits and a period.
    EXPECT_EQ(formatGeneral(0.1 + 0.2, ru), "0,3");
    EXPECT_EQ(formatGeneral(-1234.5, ru), "-1234,5");
    // At 1e20 the general form switches to an exponent instead of printing twenty-one digits.
    EXPECT_EQ(formatGeneral(1e20, ru), "1E+20");
    EXPECT_EQ(formatInvariant(0.1 + 0.2), "0.30000000000000004");

    struct Case {
        int type, decimals, neg;
        bool group;
        double v;
        const char *expect;
    };
    // -2.25 at one decimal gives 2,3; 2.25 is exact in binary, so a half rounds away from zero.
    // negFormat 1 wraps a negative in parentheses and 4 puts the minus after it. -0.001 rounds to
    // zero and loses its sign. Grouping uses a no-break space.
    const Case cases[] = {
        {13, 2, 0, false, 1234.5, "1234,50"},
        {13, 0, 0, true, 1234567, "1\xC2\xA0" "234\xC2\xA0" "567"},
        {13, 1, 1, false, -2.25, "(2,3)"},
        {13, 1, 4, false, -2, "2,0-"},
        {13, 2, 0, false, -0.001, "0,00"},
        {14, 1, 0, false, 0.1234, "12,3%"},   // a percent cell keeps the fraction
        {14, 0, 1, false, -0.05, "(5%)"},
        {15, 2, 0, false, 12345, "1,23E+04"},
        {12, 2, 0, false, 10, "10,00 \xE2\x82\xBD"},
    };
    for (const Case &c : cases) {
        NumberStyle st;
        st.cellType = c.type;
        st.decimals = c.decimals;
        st.negFormat = c.neg;
        st.showThousandSep = c.group;
        EXPECT_EQ(formatNumber(c.v, st, ru), c.expect) << c.v;
    }
    NumberStyle cur;
    cur.cellType = 12;
    cur.currencySymbol = "$";
    // posFormat 1 puts the symbol before the number with no space, and negFormat 1 adds
    // parentheses, as both expected results show.
    cur.posFormat = 1;
    cur.negFormat = 1;
    EXPECT_EQ(formatNumber(5, cur, ru), "$5,00");
    EXPECT_EQ(formatNumber(-5, cur, ru), "($5,00)");
    NumberStyle noLead;
    noLead.cellType = 13;
    // Setting leadingZero to 1 drops the zero before the decimal mark.
    noLead.leadingZero = 1;
    EXPECT_EQ(formatNumber(0.5, noLead, ru), ",50");
}

TEST(DatesAndTimes, DisplayFormats)
{
    const NumberLocale &ru = NumberLocale::russian();
    double d = serialFromDate(2024, 12, 31);
    EXPECT_EQ(formatDate(d, {}, ru), "31.12.2024");
    // A '-' separator gives the day, a short month name and a two-digit year. The style {3, true,
    // 0} puts a four-digit year first and keeps the period as separator.
    EXPECT_EQ(formatDate(d, {0, false, '-'}, ru), "31-дек-24");
    EXPECT_EQ(formatDate(d, {3, true, 0}, ru), "2024.12.31");
    double t = (13 * 3600 + 5 * 60 + 7) / 86400.0;
    EXPECT_EQ(formatTime(t, {}, ru), "13:05:07");
    // These settings give a twelve-hour clock with a PM mark and no seconds, so 13:05:07 shows as
    // 01:05 PM.
    EXPECT_EQ(formatTime(t, {0, false, 0}, ru), "01:05 PM");
}

TEST(Names, CaseFolding)
{
    // Folding covers Cyrillic letters, including Ё and ё below.
    EXPECT_TRUE(equalsNoCase("Лист1", "лИСТ1"));
    EXPECT_TRUE(equalsNoCase("ЁЖИК", "ёжик"));
    EXPECT_FALSE(equalsNoCase("Лист1", "Лист2"));
}

TEST(VariantConversions, FollowTheAutomationRules)
{
    EXPECT_DOUBLE_EQ(Variant("1,5").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(Variant("1.5").toDouble(), 1.5);
    // Conversion to integer rounds a half away from zero in both directions, and text that is no
    // number gives 0.
    EXPECT_EQ(Variant(2.5).toInt(), 3);
    EXPECT_EQ(Variant(-2.5).toInt(), -3);
    EXPECT_EQ(Variant("abc").toInt(), 0);
    EXPECT_TRUE(Variant("True").toBool());
    EXPECT_FALSE(Variant("0").toBool());
    // Booleans and doubles become text in invariant form with a period, while a date becomes
    // day.month.year text.
    EXPECT_EQ(Variant(true).toString(), "True");
    EXPECT_EQ(Variant(1.25).toString(), "1.25");
    EXPECT_EQ(Variant().toString(), "");
    EXPECT_TRUE(Variant("-3,5").isNumeric());
    EXPECT_FALSE(Variant("3,5x").isNumeric());
    EXPECT_EQ(Variant(DateTime{serialFromDate(2024, 1, 2)}).toString(), "02.01.2024");
    EXPECT_DOUBLE_EQ(Variant("02.01.2024").toDate().serial, serialFromDate(2024, 1, 2));
    // Text holding only a time becomes a fraction of a day: 07:30 is 7.5 of 24 hours.
    EXPECT_DOUBLE_EQ(Variant("07:30").toDate().serial, 7.5 / 24);
    EXPECT_EQ(Variant(FontSpec{"Times", 12}).toFont().name, "Times");
    EXPECT_TRUE(Variant(5).toPicture().empty());
    EXPECT_EQ(Variant(1), Variant(1));
    // Equality compares types as well, so integer 1 and double 1.0 differ.
    EXPECT_NE(Variant(1), Variant(1.0));
}

} // namespace
} // namespace grid
