/*
 * Draws the map credit onto an offscreen canvas once per theme, then scans every pixel to find
 * where the ink lies. Each pixel that differs from the background widens a bounding box, and the
 * limits on that box hold the text to one line in the bottom left corner, clear of the buttons.
 */
#include "rendering/MapAttribution.h"

#include "platform/canvas/CanvasRenderTarget.h"

#include <gtest/gtest.h>

#include <algorithm>

using Kelvane::Platform::CanvasRenderTarget;
using Kelvane::Platform::Color;
using Kelvane::Rendering::MapAttribution;
using Kelvane::Rendering::MapTheme;

namespace {

// A phone-sized canvas; the zoom buttons take the 54 px at its right edge.
constexpr int Width = 360;
constexpr int Height = 200;
constexpr int ButtonsLeft = Width - 54;

TEST(MapAttributionTests, TheCreditSitsInTheBottomLeftCornerInTheThemesTextColours)
{
    for (const MapTheme* theme : MapTheme::All()) {
        SCOPED_TRACE(theme->Id);
        CanvasRenderTarget target(Width, Height);
        {
            auto ds = target.CreateDrawingSession();
            ds.Clear(theme->BackgroundColor);
            MapAttribution::Draw(ds, *theme, Width, Height);
            ds.Flush();
        }
        // The box starts inverted, so the first inked pixel sets all four sides. If nothing is
        // drawn, right and bottom stay at -1 and the checks fail.
        int left = Width, right = -1, top = Height, bottom = -1, inTextColour = 0;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const Color color = target.GetPixelColor(x, y);
                if (color == theme->BackgroundColor) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                // Adds 0 or 1. Blended pixels at the glyphs' edges count for the box but not here.
                inTextColour += color == theme->SecondaryTextColor;
            }
        }
        EXPECT_GE(inTextColour, 20) << "the glyphs' stems are drawn in the secondary text colour";
        EXPECT_GE(left, 4);
        EXPECT_LE(left, 8);
        EXPECT_GE(bottom, Height - 8) << "on the bottom edge";
        EXPECT_LT(bottom, Height - 3);
        EXPECT_GT(top, Height - 24) << "one small line";
        EXPECT_GT(right, 120) << "the whole text";
        // The buttons begin at 360 - 54 = 306, so the text has to end before column 266.
        EXPECT_LT(right, ButtonsLeft - 40) << "clear of the zoom buttons";
    }
}

} // namespace
