// Date and time text forms of date and time cells.

#include "objectmodel/ssObjects.h"

#include <gtest/gtest.h>

namespace {

// Control dates are MMDDYYYY text: "12312024" decodes to 2024-12-31, and 2031-03-01 encodes as
// "03012031". The day 1899-12-30 encodes in the same form.
TEST(ControlDates, ReadAndWrite)
{
    int y, mo, d;
    ss::DecodeDate(ss::DateFromControl("12312024"), y, mo, d);
    EXPECT_EQ(y, 2024);
    EXPECT_EQ(mo, 12);
    EXPECT_EQ(d, 31);
    EXPECT_EQ(ss::DateToControl(ss::EncodeDate(2031, 3, 1)), "03012031");
    EXPECT_EQ(ss::DateToControl(ss::EncodeDate(1899, 12, 30)), "12301899");
}

// Control times are HHMMSS text. 07:30:05 is 27005/86400 of a day. 23:59:59.9 writes as 235959, so
// the fraction is dropped, not rounded. A half day writes as noon.
TEST(ControlDates, TimesDropMilliseconds)
{
    EXPECT_DOUBLE_EQ(ss::TimeFromControl("073005"), (7 * 3600 + 30 * 60 + 5) / 86400.0);
    const double t = (23 * 3600 + 59 * 60 + 59.9) / 86400.0;
    EXPECT_EQ(ss::TimeToControl(t), "235959");
    EXPECT_EQ(ss::TimeToControl(ss::EncodeDate(2020, 1, 1) + 0.5), "120000");
}

// Each text raises EConvertError: wrong length, a month of 13, 30 February, a stray letter, hour
// 24 or minute 60.
TEST(ControlDates, BadTextsRaiseConversionErrors)
{
    for (const char *text : {"", "1231202", "13012024", "02302024", "12x12024", "123120245"})
        EXPECT_THROW(ss::DateFromControl(text), ss::EConvertError) << text;
    for (const char *text : {"", "240000", "126000", "12005a", "1200"})
        EXPECT_THROW(ss::TimeFromControl(text), ss::EConvertError) << text;
}

// System text is DD.MM.YYYY HH:MM:SS. Midnight writes and reads as the date alone. An impossible
// date, a bad time or trailing junk is refused.
TEST(ControlDates, SystemTextRoundTrip)
{
    const double v = ss::EncodeDate(2024, 2, 29) + (13 * 3600 + 5 * 60 + 7) / 86400.0;
    EXPECT_EQ(ss::DateTimeToSystemText(v), "29.02.2024 13:05:07");
    EXPECT_DOUBLE_EQ(ss::DateTimeFromSystemText("29.02.2024 13:05:07"), v);
    EXPECT_DOUBLE_EQ(ss::DateTimeFromSystemText("01.01.2000"), ss::EncodeDate(2000, 1, 1));
    EXPECT_EQ(ss::DateTimeToSystemText(ss::EncodeDate(2000, 1, 1)), "01.01.2000");
    for (const char *text : {"", "31.02.2024", "abc", "10:75", "01.01.2000 x"})
        EXPECT_THROW(ss::DateTimeFromSystemText(text), ss::EConvertError) << text;
}

// Exact halves go to the nearest even integer, negative ones too (-2.5 gives -2). Other values
// round normally, so 2.6 gives 3.
TEST(ControlDates, RoundToEven)
{
    EXPECT_EQ(ss::RoundToEven(0.5), 0);
    EXPECT_EQ(ss::RoundToEven(1.5), 2);
    EXPECT_EQ(ss::RoundToEven(2.5), 2);
    EXPECT_EQ(ss::RoundToEven(-2.5), -2);
    EXPECT_EQ(ss::RoundToEven(2.6), 3);
}

} // namespace
