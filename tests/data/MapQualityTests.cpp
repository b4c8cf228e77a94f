#include "data/MapQuality.h"

#include <gtest/gtest.h>

using Kelvane::Data::MapQuality;
using Kelvane::Data::MapQualityName;
using Kelvane::Data::ParseMapQuality;

TEST(MapQualityTests, NamesAreLowerCaseAndParseBackWithoutRegardToCase)
{
    const struct {
        MapQuality Quality;
        int Number;
        const char* Name;
        const char* OtherCase;
    } cases[] = {
        {MapQuality::Original, 0, "original", "Original"},
        {MapQuality::High, 1, "high", "HIGH"},
        {MapQuality::Medium, 2, "medium", "mEdIuM"},
        {MapQuality::Low, 3, "low", "Low"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.Quality), c.Number);
        EXPECT_EQ(MapQualityName(c.Quality), c.Name);
        EXPECT_EQ(ParseMapQuality(c.Name), c.Quality) << c.Name;
        EXPECT_EQ(ParseMapQuality(c.OtherCase), c.Quality) << c.OtherCase;
    }
}

TEST(MapQualityTests, AnythingElseDoesNotParse)
{
    for (const char* text : {"", "hi", "lowest", " low", "low ", "2", "orig"}) {
        EXPECT_EQ(ParseMapQuality(text), std::nullopt) << '"' << text << '"';
    }
}
