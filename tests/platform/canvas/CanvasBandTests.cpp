#include "platform/canvas/CanvasDrawingSession.h"

#include "CanvasTestHelpers.h"
#include "platform/canvas/CanvasRenderTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace Kelvane::Platform;
using Kelvane::Platform::Testing::ComparePixels;
using Kelvane::Platform::Testing::DrawMapLikeFrame;
using Kelvane::Platform::Testing::PixelDifference;

namespace {

std::vector<Color> Render(int threads, int width, int height)
{
    CanvasRenderTarget target(width, height);
    {
        CanvasDrawingSession ds(target);
        ds.SetThreadCount(threads);
        EXPECT_EQ(ds.ThreadCount(), threads);
        DrawMapLikeFrame(ds, width, height);
    }
    return target.GetPixelColors();
}

} // namespace

TEST(CanvasBandTests, BandsOnSeveralThreadsGiveThePixelsOfOneThread)
{
    // Only the antialiasing of the row at a band seam may differ, and only a
    // little; a figure lost or cut wrongly in a band shows as whole pixels.
    const int width = 320, height = 256;
    const std::vector<Color> one = Render(1, width, height);
    for (int threads : {4, 8}) {
        SCOPED_TRACE(threads);
        const PixelDifference difference = ComparePixels(one, Render(threads, width, height));
        EXPECT_LT(difference.Over2, width * height / 1000);
        EXPECT_LE(difference.Largest, 32);
    }
}

TEST(CanvasBandTests, ThreadCountsAreClamped)
{
    CanvasRenderTarget target(4, 4);
    CanvasDrawingSession ds(target);
    ds.SetThreadCount(0);
    EXPECT_EQ(ds.ThreadCount(), 1);
    ds.SetThreadCount(64);
    EXPECT_EQ(ds.ThreadCount(), 8);
    const int before = CanvasDrawingSession::DefaultThreadCount();
    EXPECT_GE(before, 1);
    EXPECT_LE(before, 8);
    CanvasDrawingSession::SetDefaultThreadCount(3);
    EXPECT_EQ(CanvasDrawingSession(target).ThreadCount(), 3);
    CanvasDrawingSession::SetDefaultThreadCount(0);
    EXPECT_EQ(CanvasDrawingSession::DefaultThreadCount(), before);
}
