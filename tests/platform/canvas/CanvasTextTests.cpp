#include "platform/canvas/CanvasDrawingSession.h"

#include "CanvasTestHelpers.h"
#include "platform/canvas/CanvasRenderTarget.h"

#include <gtest/gtest.h>

using namespace Kelvane::Platform;
using Kelvane::Platform::Testing::FindInk;
using Kelvane::Platform::Testing::InkBox;

namespace {

InkBox DrawAt(const CanvasTextFormat& format, const char* text = "Hxg")
{
    CanvasRenderTarget target(200, 100);
    {
        CanvasDrawingSession ds(target);
        ds.DrawText(text, 100, 50, Colors::Black, format);
    }
    return FindInk(target);
}

} // namespace

TEST(CanvasTextTests, AlignmentsPlaceTheTextAroundThePoint)
{
    using H = CanvasHorizontalAlignment;
    using V = CanvasVerticalAlignment;
    struct Case {
        H Horizontal;
        V Vertical;
    };
    for (const Case& test : {Case{H::Left, V::Top}, Case{H::Center, V::Center}, Case{H::Right, V::Bottom},
                             Case{H::Center, V::Bottom}}) {
        SCOPED_TRACE(testing::Message() << "horizontal " << static_cast<int>(test.Horizontal) << ", vertical "
                                        << static_cast<int>(test.Vertical));
        CanvasTextFormat format;
        format.FontSize = 20;
        format.HorizontalAlignment = test.Horizontal;
        format.VerticalAlignment = test.Vertical;
        const InkBox ink = DrawAt(format);
        ASSERT_GT(ink.Count, 0);
        EXPECT_LT(ink.MaxX - ink.MinX, 50);
        switch (test.Horizontal) {
        case H::Left:
            EXPECT_GE(ink.MinX, 100);
            EXPECT_LE(ink.MinX, 104);
            break;
        case H::Center:
            EXPECT_NEAR((ink.MinX + ink.MaxX) / 2.0, 100.0, 2.0);
            break;
        case H::Right:
            EXPECT_LE(ink.MaxX, 100);
            EXPECT_GE(ink.MaxX, 96);
            break;
        }
        // A 20 px line box is about 23 px high; the capital starts some
        // pixels below its top, the descender ends a little above its bottom.
        switch (test.Vertical) {
        case V::Top:
            EXPECT_GE(ink.MinY, 50);
            EXPECT_LE(ink.MinY, 58);
            break;
        case V::Center:
            EXPECT_LT(ink.MinY, 50);
            EXPECT_GT(ink.MaxY, 50);
            EXPECT_GE(ink.MinY, 38);
            EXPECT_LE(ink.MaxY, 62);
            break;
        case V::Bottom:
            EXPECT_LT(ink.MaxY, 50); // just above the point
            EXPECT_GE(ink.MaxY, 44);
            break;
        }
    }
}

TEST(CanvasTextTests, HeavierWeightsInkMore)
{
    auto inkOf = [](FontWeight weight) {
        CanvasTextFormat format;
        format.FontSize = 16;
        format.FontWeight = weight;
        return DrawAt(format, "Kelvane Vaduz").Count;
    };
    const int normal = inkOf(FontWeights::Normal);
    EXPECT_GT(inkOf(FontWeights::SemiBold), normal * 11 / 10);
    EXPECT_GT(inkOf(FontWeights::Bold), normal * 11 / 10);
}

TEST(CanvasTextTests, NothingIsDrawnForEmptyTextOrAZeroSize)
{
    CanvasTextFormat format;
    EXPECT_EQ(DrawAt(format, "").Count, 0);
    format.FontSize = 0;
    EXPECT_EQ(DrawAt(format, "Hxg").Count, 0);
    format.FontSize = 12;
    EXPECT_GT(DrawAt(format, "Gr\xC3\xBC\xC3\x9F \xFF Gott").Count, 0); // invalid UTF-8 is repaired, not fatal
}
