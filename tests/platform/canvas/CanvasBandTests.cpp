#include "platform/canvas/CanvasDrawingSession.h"

#include "CanvasTestHelpers.h"
#include "platform/canvas/CanvasRenderTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace Kelvane::Platform;

namespace {

// Something like a map: fills with holes, round-joined strokes crossing many
// bands, dashes, outlined buildings, circles and haloed labels that straddle
// band seams.
void DrawFrame(CanvasDrawingSession& ds, int width, int height)
{
    std::uint32_t seed = 12345;
    auto next = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    ds.Clear(Color::FromArgb(0xFF, 0xF2, 0xEF, 0xE9));
    {
        CanvasPathBuilder builder(ds);
        for (int i = 0; i < 40; ++i) {
            const float cx = next(-20, width + 20.0f), cy = next(-20, height + 20.0f), r = next(10, 60);
            builder.BeginFigure(cx + r, cy);
            for (int k = 1; k < 24; ++k) {
                const float a = 6.2831853f * k / 24;
                builder.AddLine(cx + r * std::cos(a), cy + r * std::sin(a) * 0.7f);
            }
            builder.EndFigure(CanvasFigureLoop::Closed);
        }
        ds.FillGeometry(CanvasGeometry::CreatePath(builder), Color::FromArgb(0xC0, 0x80, 0xC0, 0x60));
    }
    CanvasStrokeStyle round;
    round.StartCap = round.EndCap = CanvasCapStyle::Round;
    round.LineJoin = CanvasLineJoin::Round;
    CanvasStrokeStyle dashed = round;
    dashed.CustomDashStyle = {2, 4};
    for (int layer = 0; layer < 3; ++layer) {
        CanvasPathBuilder builder(ds);
        for (int i = 0; i < 60; ++i) {
            float x = next(0, static_cast<float>(width)), y = next(0, static_cast<float>(height)), heading = next(0, 6.28f);
            builder.BeginFigure(x, y);
            for (int k = 0; k < 12; ++k) {
                heading += next(-0.6f, 0.6f);
                x += 25 * std::cos(heading);
                y += 25 * std::sin(heading);
                builder.AddLine(x, y);
            }
            builder.EndFigure(CanvasFigureLoop::Open);
        }
        const CanvasGeometry roads = CanvasGeometry::CreatePath(builder);
        if (layer == 2) {
            ds.DrawGeometry(roads, Color::FromArgb(0xFF, 0xFA, 0x80, 0x72), 1.44f, dashed);
        } else {
            ds.DrawGeometry(roads, Color::FromArgb(0xFF, 0xBB, 0xBB, 0xBB), 5.6f + layer, round);
            ds.DrawGeometry(roads, Color::FromArgb(0xE0, 0xFF, 0xFF, 0xFF), 3.6f + layer, round);
        }
    }
    for (int i = 0; i < 80; ++i) {
        const float x = next(0, static_cast<float>(width)), y = next(0, static_cast<float>(height)), s = next(3, 9);
        CanvasPathBuilder builder(ds);
        builder.BeginFigure(x, y);
        builder.AddLine(x + s, y + 1);
        builder.AddLine(x + s - 1, y + s);
        builder.AddLine(x - 1, y + s - 1);
        builder.EndFigure(CanvasFigureLoop::Closed);
        const CanvasGeometry building = CanvasGeometry::CreatePath(builder);
        ds.FillGeometry(building, Color::FromArgb(0xFF, 0xD9, 0xD0, 0xC9));
        ds.DrawGeometry(building, Color::FromArgb(0xFF, 0xBF, 0xB5, 0xAC), 0.8f);
    }
    CanvasTextFormat format;
    format.FontSize = 14;
    format.HorizontalAlignment = CanvasHorizontalAlignment::Center;
    format.VerticalAlignment = CanvasVerticalAlignment::Center;
    for (int i = 0; i < 12; ++i) {
        const float x = next(20, width - 20.0f), y = 16.0f * (i + 1);
        ds.FillCircle(x, y, 5, Colors::White);
        ds.DrawCircle(x, y, 9, Color::FromArgb(0x80, 0x00, 0x00, 0xFF), 1);
        for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
            ds.DrawText("Vaduz Städtle", x + dx, y + dy, Colors::White, format);
        }
        ds.DrawText("Vaduz Städtle", x, y, Color::FromArgb(0xFF, 0x33, 0x33, 0x33), format);
    }
}

std::vector<Color> Render(int threads, int width, int height)
{
    CanvasRenderTarget target(width, height);
    {
        CanvasDrawingSession ds(target);
        ds.SetThreadCount(threads);
        EXPECT_EQ(ds.ThreadCount(), threads);
        DrawFrame(ds, width, height);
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
        const std::vector<Color> many = Render(threads, width, height);
        int differing = 0, largest = 0;
        for (std::size_t i = 0; i < one.size(); ++i) {
            const Color a = one[i], b = many[i];
            const int delta = std::max({std::abs(a.A - b.A), std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
            differing += delta > 2;
            largest = std::max(largest, delta);
        }
        EXPECT_LT(differing, width * height / 1000);
        EXPECT_LE(largest, 32);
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
