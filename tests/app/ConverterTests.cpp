#include "app/BoolToActiveColorConverter.h"
#include "app/BoolToFontWeightConverter.h"
#include "platform/canvas/Color.h"
#include "platform/canvas/FontWeight.h"
#include "platform/ui/SolidColorBrush.h"

#include <gtest/gtest.h>

#include <any>
#include <string>

using Kelvane::BoolToActiveColorConverter;
using Kelvane::BoolToFontWeightConverter;
using namespace Kelvane::Platform;

TEST(ConverterTests, OnlyABooleanTrueIsActive)
{
    BoolToActiveColorConverter color;
    BoolToFontWeightConverter weight;
    const struct {
        std::any Value;
        bool Active;
    } cases[] = {
        {std::any(true), true},
        {std::any(false), false},
        {std::any(), false},
        {std::any(std::string("true")), false},
        {std::any(1), false},
    };
    for (const auto& c : cases) {
        const std::any brush = color.Convert(c.Value, "Brush", std::any(), "en-US");
        ASSERT_NE(std::any_cast<SolidColorBrush>(&brush), nullptr);
        EXPECT_EQ(std::any_cast<SolidColorBrush>(brush).Color, c.Active ? Colors::Gold : Colors::White);
        const std::any font = weight.Convert(c.Value, "FontWeight", std::any(), "");
        ASSERT_NE(std::any_cast<FontWeight>(&font), nullptr);
        EXPECT_EQ(std::any_cast<FontWeight>(font), c.Active ? FontWeights::Bold : FontWeights::Normal);
    }
    EXPECT_EQ(Colors::Gold, Color::FromArgb(0xFF, 0xFF, 0xD7, 0x00));
}

TEST(ConverterTests, ConvertBackIsNotImplemented)
{
    BoolToActiveColorConverter color;
    BoolToFontWeightConverter weight;
    EXPECT_THROW(color.ConvertBack(SolidColorBrush(Colors::Gold), "Boolean", std::any(), ""), std::logic_error);
    EXPECT_THROW(weight.ConvertBack(FontWeights::Bold, "Boolean", std::any(), ""), std::logic_error);
}
