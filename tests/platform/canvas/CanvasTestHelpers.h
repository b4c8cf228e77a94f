#pragma once

#include "platform/canvas/CanvasDrawingSession.h"
#include "platform/canvas/CanvasGeometry.h"
#include "platform/canvas/CanvasTextFormat.h"
#include "platform/canvas/CanvasRenderTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

namespace Kelvane::Platform::Testing {

using Points = std::vector<std::pair<float, float>>;

// One geometry of the given figures, each open or closed.
inline CanvasGeometry MakeGeometry(ICanvasResourceCreator& creator,
                                   std::initializer_list<std::pair<Points, CanvasFigureLoop>> figures)
{
    CanvasPathBuilder builder(creator);
    for (const auto& [points, loop] : figures) {
        builder.BeginFigure(points[0].first, points[0].second);
        for (std::size_t i = 1; i < points.size(); ++i) builder.AddLine(points[i].first, points[i].second);
        builder.EndFigure(loop);
    }
    return CanvasGeometry::CreatePath(builder);
}

// Pixels whose alpha is above 0, as a box; empty (Count 0) when there are none.
struct InkBox {
    int MinX = 1 << 30, MinY = 1 << 30, MaxX = -1, MaxY = -1, Count = 0;
};

inline InkBox FindInk(const CanvasRenderTarget& target)
{
    InkBox box;
    const std::vector<Color> pixels = target.GetPixelColors();
    for (int y = 0; y < target.Height(); ++y) {
        for (int x = 0; x < target.Width(); ++x) {
            if (pixels[static_cast<std::size_t>(y * target.Width() + x)].A == 0) continue;
            box.MinX = std::min(box.MinX, x);
            box.MaxX = std::max(box.MaxX, x);
            box.MinY = std::min(box.MinY, y);
            box.MaxY = std::max(box.MaxY, y);
            ++box.Count;
        }
    }
    return box;
}

// How far two images of one size are apart: the largest difference of a
// channel, and the pixels with a channel more than 2 levels apart; with a
// width and an inset, pixels within the inset of an edge are left out.
struct PixelDifference {
    int Largest = 0;
    int Over2 = 0;
};

// The largest difference of a channel.
inline int ChannelDifference(Color a, Color b)
{
    return std::max({std::abs(a.A - b.A), std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
}

// How far a colour is from the image's pixel under (x, y), the pixel that
// nearest sampling of the image scaled takes there: the smallest difference
// over the pixels within `slack` pixels of that point, as the test and the
// canvas compute it in different precision.
inline int NearestSampleDifference(const std::vector<Color>& image, int width, int height, double x, double y,
                                   Color colour, double slack = 0.05)
{
    int best = 255;
    for (const double dy : {-slack, 0.0, slack}) {
        for (const double dx : {-slack, 0.0, slack}) {
            const int px = std::clamp(static_cast<int>(std::floor(x + dx)), 0, width - 1);
            const int py = std::clamp(static_cast<int>(std::floor(y + dy)), 0, height - 1);
            best = std::min(best, ChannelDifference(colour, image[static_cast<std::size_t>(py * width + px)]));
        }
    }
    return best;
}

inline PixelDifference ComparePixels(const std::vector<Color>& one, const std::vector<Color>& other, int width = 0,
                                     int inset = 0)
{
    PixelDifference difference;
    const std::size_t count = std::min(one.size(), other.size());
    const int height = width > 0 ? static_cast<int>(count) / width : 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (width > 0) {
            const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
            if (x < inset || y < inset || x >= width - inset || y >= height - inset) continue;
        }
        const int delta = ChannelDifference(one[i], other[i]);
        difference.Over2 += delta > 2;
        difference.Largest = std::max(difference.Largest, delta);
    }
    return difference;
}

// Something like a map: fills with holes, round-joined strokes crossing many
// bands, dashes, outlined buildings, circles and haloed labels that straddle
// band seams.
inline void DrawMapLikeFrame(CanvasDrawingSession& ds, int width, int height)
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

} // namespace Kelvane::Platform::Testing
