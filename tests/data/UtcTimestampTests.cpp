#include "data/UtcTimestamp.h"

#include <gtest/gtest.h>

#include <regex>

using Kelvane::Data::UtcTimestamp;
using namespace std::chrono;

TEST(UtcTimestampTests, FormatsSevenFractionDigitsInUtc)
{
    const sys_time<nanoseconds> time =
        sys_days{year{2024} / 3 / 5} + hours{13} + minutes{4} + seconds{5} + nanoseconds{123456789};
    EXPECT_EQ(UtcTimestamp::Format(time_point_cast<system_clock::duration>(time)), "2024-03-05T13:04:05.1234567Z");
    EXPECT_EQ(UtcTimestamp::Format(system_clock::time_point{}), "1970-01-01T00:00:00.0000000Z");
    // Ticks are floored, also before the epoch.
    EXPECT_EQ(UtcTimestamp::Format(system_clock::time_point{} - nanoseconds{1}), "1969-12-31T23:59:59.9999999Z");
}

TEST(UtcTimestampTests, NowHasTheRoundTripShape)
{
    EXPECT_TRUE(std::regex_match(UtcTimestamp::Now(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}Z)")));
}
