#include "app/MapDisplayText.h"
#include "app/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>

using Kelvane::MapDisplayText;
using Kelvane::NumberText;

TEST(NumberTextTests, FixedRoundsTiesAwayFromZero)
{
    const struct {
        double Value;
        int Decimals;
        const char* Expected;
    } cases[] = {
        {15.5, 0, "16"},   {15.49, 0, "15"},  {16.5, 0, "17"}, {4.0, 0, "4"},     {18.999, 0, "19"},
        {-33.8688, 4, "-33.8688"}, {-70.6693, 4, "-70.6693"}, {48.7758, 4, "48.7758"}, {9.1829, 4, "9.1829"},
        {0.0, 4, "0.0000"}, {1.25, 1, "1.3"}, {1.35, 1, "1.4"}, // 1.35 lies just above its tie as a double
        {0.96, 1, "1.0"},  {9.96, 1, "10.0"}, {99.95, 1, "100.0"}, {-2.5, 0, "-3"}, {123456789.0, 1, "123456789.0"},
        {0.00005, 4, "0.0001"}, {-0.5, 0, "-1"}, {2.675, 2, "2.67"}, // 2.675 is just below its tie
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText::Fixed(c.Value, c.Decimals), c.Expected) << c.Value;
}

TEST(NumberTextTests, TheLocalesDecimalSeparatorIsUsed)
{
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ(NumberText::Fixed(-33.8688, 4), "-33,8688");
    EXPECT_EQ(MapDisplayText::FormatSize(1048576), "1,0 MB");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(MapDisplayTextTests, FormatSize)
{
    const struct {
        std::int64_t Bytes;
        const char* Expected;
    } cases[] = {
        {0, "0 B"},
        {-5, "-5 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1535, "1 KB"},
        {1536, "2 KB"}, // exactly 1.5 KB
        {655360, "640 KB"},
        {1048575, "1024 KB"},
        {1048576, "1.0 MB"},
        {12897485, "12.3 MB"},
        {1310720, "1.3 MB"}, // exactly 1.25 MB
        {1073741823, "1024.0 MB"},
        {1073741824, "1.0 GB"},
        {1288490189, "1.2 GB"},
        {std::int64_t{5} << 40, "5120.0 GB"}, // no TB step
    };
    for (const auto& c : cases) EXPECT_EQ(MapDisplayText::FormatSize(c.Bytes), c.Expected) << c.Bytes;
}
