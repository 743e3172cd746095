/*
 * Checks that a date and time survives the way to text and back, and that bad text throws without
 * touching the value held.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/zorn/format/DateTime.h"

namespace {

using zorn::format::DateTime;

TEST(DateTime, TextRoundTrip) {
    const DateTime value = DateTime::FromString("2005-11-12T12:01:42.123+01:00");
    EXPECT_EQ(value.GetYear(), 2005);
    EXPECT_EQ(value.GetMilliSecond(), 123);
    EXPECT_EQ(value.GetOffset(), "+01:00");
    EXPECT_EQ(value.GetValue(), "2005-11-12T12:01:42.123+01:00");

    // A leap day with microseconds and a negative half-hour offset: the round trip is equal only
    // if the text keeps all six digits.
    const DateTime micro(2024, 2, 29, 23, 59, 59, 123456, "-05:30");
    EXPECT_EQ(DateTime::FromString(micro.GetValue()), micro);
    EXPECT_EQ(DateTime().GetValue(), "1970-01-01T00:00:00.000+00:00");
    EXPECT_EQ(DateTime::FromString("2020-01-01T00:00:00Z").GetOffset(), "+00:00");
}

TEST(DateTime, BadTextThrowsAndLeavesValue) {
    DateTime value(2001, 2, 3, 4, 5, 6, 0, "+00:00");
    // 2023 is no leap year, so its 29 February is refused; hour 24 and a one-digit offset hour are
    // too.
    for (const char* text : {"", "2005-11-12", "2005-13-12T12:01:42+01:00", "2023-02-29T00:00:00+00:00",
                             "2005-11-12T24:00:00+00:00", "2005-11-12T12:01:42.+01:00", "2005-11-12T12:01:42+1:00",
                             "2005-11-12T12:01:42+01:00 trailing", "abcd-11-12T12:01:42+01:00"}) {
        EXPECT_THROW(value.SetValue(text), std::invalid_argument) << text;
    }
    EXPECT_EQ(value.GetValue(), "2001-02-03T04:05:06.000+00:00");
}

}  // namespace
