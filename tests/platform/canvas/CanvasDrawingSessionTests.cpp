#include "platform/canvas/CanvasDrawingSession.h"

#include "CanvasTestHelpers.h"
#include "platform/canvas/CanvasRenderTarget.h"

#include <gtest/gtest.h>

#include <cairomm/context.h>

#include <cstdlib>
#include <cstring>
#include <limits>

using namespace Kelvane::Platform;
using Kelvane::Platform::Testing::MakeGeometry;

namespace {

constexpr Color Red = Color::FromArgb(0xFF, 0xFF, 0x00, 0x00);
constexpr Color Blue = Color::FromArgb(0xFF, 0x00, 0x00, 0xFF);
constexpr Color White = Colors::White;
constexpr Color None = Color::FromArgb(0, 0, 0, 0);

constexpr auto Open = CanvasFigureLoop::Open;
constexpr auto Closed = CanvasFigureLoop::Closed;

CanvasStrokeStyle RoundStyle()
{
    CanvasStrokeStyle style;
    style.StartCap = style.EndCap = CanvasCapStyle::Round;
    style.LineJoin = CanvasLineJoin::Round;
    return style;
}

} // namespace

TEST(CanvasDrawingSessionTests, ClearReplacesEveryPixelAlphaIncluded)
{
    CanvasRenderTarget target(16, 8);
    {
        CanvasDrawingSession ds(target);
        ds.FillRectangle(0, 0, 16, 8, Red);
        ds.Clear(Color::FromArgb(0x80, 0x20, 0x40, 0x60));
    }
    for (const Color c : target.GetPixelColors()) {
        EXPECT_EQ(c.A, 0x80);
        EXPECT_NEAR(c.R, 0x20, 1);
        EXPECT_NEAR(c.G, 0x40, 1);
        EXPECT_NEAR(c.B, 0x60, 1);
    }
}

TEST(CanvasDrawingSessionTests, FillIsEvenOddOverAllFiguresAndClosesOpenFigures)
{
    CanvasRenderTarget target(100, 100);
    {
        CanvasDrawingSession ds(target);
        ds.Clear(White);
        // The geometry is released before the session draws it.
        CanvasGeometry squares = MakeGeometry(ds, {{{{10, 10}, {90, 10}, {90, 90}, {10, 90}}, Closed},
                                                   {{{30, 30}, {70, 30}, {70, 70}, {30, 70}}, Open}});
        ds.FillGeometry(squares, Red);
    }
    EXPECT_EQ(target.GetPixelColor(20, 20), Red);
    EXPECT_EQ(target.GetPixelColor(80, 50), Red);
    EXPECT_EQ(target.GetPixelColor(50, 50), White); // the hole of the two overlapping figures
    EXPECT_EQ(target.GetPixelColor(5, 5), White);
    EXPECT_EQ(target.GetPixelColor(95, 50), White);
}

TEST(CanvasDrawingSessionTests, StrokeCoversHalfItsWidthEachSideAndCapsFollowTheStyle)
{
    struct Case {
        const char* Name;
        CanvasCapStyle Cap;
        bool CapCovered; // the pixel 2.5 px beyond the line's end
    };
    for (const Case& test : {Case{"flat", CanvasCapStyle::Flat, false}, Case{"round", CanvasCapStyle::Round, true}}) {
        SCOPED_TRACE(test.Name);
        CanvasRenderTarget target(100, 100);
        {
            CanvasDrawingSession ds(target);
            ds.Clear(White);
            CanvasStrokeStyle style = RoundStyle();
            style.StartCap = style.EndCap = test.Cap;
            ds.DrawGeometry(MakeGeometry(ds, {{{{20, 50}, {80, 50}}, Open}}), Blue, 10, style);
        }
        EXPECT_EQ(target.GetPixelColor(50, 50), Blue);
        EXPECT_EQ(target.GetPixelColor(50, 45), Blue);  // rows 45..54 are inside
        EXPECT_EQ(target.GetPixelColor(50, 54), Blue);
        EXPECT_EQ(target.GetPixelColor(50, 44), White); // beyond half the width
        EXPECT_EQ(target.GetPixelColor(50, 55), White);
        EXPECT_EQ(target.GetPixelColor(17, 50) == Blue, test.CapCovered);
        EXPECT_EQ(target.GetPixelColor(13, 50), White);
        EXPECT_EQ(target.GetPixelColor(86, 50), White);
    }
}

TEST(CanvasDrawingSessionTests, DashLengthsAreInStrokeWidths)
{
    CanvasRenderTarget target(200, 20);
    {
        CanvasDrawingSession ds(target);
        ds.Clear(White);
        CanvasStrokeStyle style;
        style.DashCap = CanvasCapStyle::Flat; // a dash is then exactly its length
        style.DashStyle = CanvasDashStyle::Dash;
        style.CustomDashStyle = {2, 4};
        ds.DrawGeometry(MakeGeometry(ds, {{{{0, 10}, {200, 10}}, Open}}), Blue, 4, style);
    }
    // Width 4: dashes of 8 px, gaps of 16 px, a period of 24 px.
    for (int period = 0; period < 3; ++period) {
        const int x = 24 * period;
        EXPECT_EQ(target.GetPixelColor(x + 1, 10), Blue);
        EXPECT_EQ(target.GetPixelColor(x + 6, 10), Blue);
        EXPECT_EQ(target.GetPixelColor(x + 9, 10), White);
        EXPECT_EQ(target.GetPixelColor(x + 22, 10), White);
    }
}

TEST(CanvasDrawingSessionTests, CirclesAndRectangles)
{
    CanvasRenderTarget target(100, 100);
    {
        CanvasDrawingSession ds(target);
        ds.Clear(White);
        ds.FillRectangle(0, 0, 10, 10, Red);
        ds.FillCircle(50, 50, 8, Red);
        ds.DrawCircle(50, 50, 20, Blue, 2);
    }
    EXPECT_EQ(target.GetPixelColor(9, 9), Red);
    EXPECT_EQ(target.GetPixelColor(10, 10), White);
    EXPECT_EQ(target.GetPixelColor(50, 50), Red);
    EXPECT_EQ(target.GetPixelColor(50, 41), White);  // between the disc and the ring
    EXPECT_EQ(target.GetPixelColor(69, 50), Blue);   // on the ring
    EXPECT_EQ(target.GetPixelColor(50, 30), Blue);
    EXPECT_EQ(target.GetPixelColor(50, 35), White);  // inside the ring, not filled
}

TEST(CanvasDrawingSessionTests, ColoursHaveStraightAlphaAndBlendOver)
{
    CanvasRenderTarget target(20, 10);
    {
        CanvasDrawingSession ds(target);
        ds.FillRectangle(0, 0, 10, 10, White);
        ds.FillRectangle(0, 0, 20, 10, Color::FromArgb(0x80, 0xFF, 0x00, 0x00));
    }
    const Color overWhite = target.GetPixelColor(5, 5);
    EXPECT_EQ(overWhite.A, 0xFF);
    EXPECT_EQ(overWhite.R, 0xFF);
    EXPECT_NEAR(overWhite.G, 0x7F, 1);
    EXPECT_NEAR(overWhite.B, 0x7F, 1);
    const Color overNothing = target.GetPixelColor(15, 5);
    EXPECT_EQ(overNothing.A, 0x80);
    EXPECT_EQ(overNothing.R, 0xFF);
    EXPECT_EQ(overNothing.G, 0x00);
}

TEST(CanvasDrawingSessionTests, FarCoordinatesAreClippedAndBadPointsDropTheirFigure)
{
    // Points millions of pixels away (a cache drawn at another zoom) overflow
    // cairo's fixed-point numbers unless they are clipped first.
    CanvasRenderTarget target(100, 100);
    {
        CanvasDrawingSession ds(target);
        ds.Clear(White);
        ds.FillGeometry(MakeGeometry(ds, {{{{-3e8f, -1e8f}, {3e8f, -1e8f}, {50, 60}}, Closed}}), Red);
        ds.DrawGeometry(MakeGeometry(ds, {{{{50, 80}, {6e7f, 80}}, Open}}), Blue, 4, RoundStyle());
        CanvasStrokeStyle dashed = RoundStyle();
        dashed.CustomDashStyle = {2, 4};
        ds.DrawGeometry(MakeGeometry(ds, {{{{-9e7f, 90}, {9e7f, 90}}, Open}}), Blue, 2, dashed);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        ds.FillGeometry(MakeGeometry(ds, {{{{0, 0}, {nan, 100}, {100, 100}}, Closed}}), Blue);
    }
    EXPECT_EQ(target.GetPixelColor(50, 10), Red);
    EXPECT_EQ(target.GetPixelColor(5, 10), Red);
    EXPECT_EQ(target.GetPixelColor(50, 70), White);
    EXPECT_EQ(target.GetPixelColor(90, 80), Blue);
    EXPECT_EQ(target.GetPixelColor(40, 80), White);
    EXPECT_EQ(target.GetPixelColor(50, 75), White);
    int dashPixels = 0;
    for (int x = 0; x < 100; ++x) dashPixels += target.GetPixelColor(x, 90) == Blue;
    EXPECT_GT(dashPixels, 20);
    EXPECT_LT(dashPixels, 80);
    EXPECT_EQ(target.GetPixelColor(50, 95), White);
}

TEST(CanvasDrawingSessionTests, ContextTargetDrawsAtTheDeviceScaleAndKeepsWhatIsBelow)
{
    auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 200, 100);
    auto context = Cairo::Context::create(surface);
    context->set_source_rgb(0, 1, 0);
    context->paint();
    context->scale(2, 2);
    {
        CanvasDrawingSession ds(context, 100, 50);
        ds.FillRectangle(10, 10, 20, 10, Red);
        ds.DrawGeometry(MakeGeometry(ds, {{{{50, 0}, {50, 50}}, Open}}), Blue, 1);
    }
    surface->flush();
    auto pixel = [&](int x, int y) {
        std::uint32_t p;
        std::memcpy(&p, surface->get_data() + y * surface->get_stride() + 4 * x, 4);
        return p;
    };
    EXPECT_EQ(pixel(21, 21), 0xFFFF0000u);
    EXPECT_EQ(pixel(59, 39), 0xFFFF0000u);
    EXPECT_EQ(pixel(61, 41), 0xFF00FF00u); // beyond the rectangle: what was there
    EXPECT_EQ(pixel(99, 50), 0xFF0000FFu); // the 1 px line is 2 device pixels wide
    EXPECT_EQ(pixel(100, 50), 0xFF0000FFu);
    EXPECT_EQ(pixel(102, 50), 0xFF00FF00u);
}
