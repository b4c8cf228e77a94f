#include "platform/canvas/CanvasPicture.h"

#include "CanvasTestHelpers.h"
#include "platform/canvas/CanvasRenderTarget.h"

#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <vector>

using namespace Kelvane::Platform;
using Kelvane::Platform::Testing::ComparePixels;
using Kelvane::Platform::Testing::DrawMapLikeFrame;
using Kelvane::Platform::Testing::PixelDifference;
using Kelvane::Platform::Testing::NearestSampleDifference;

namespace {

constexpr int Width = 320, Height = 256;

std::vector<Color> Direct()
{
    CanvasRenderTarget target(Width, Height);
    {
        CanvasDrawingSession ds(target);
        ds.SetThreadCount(1);
        DrawMapLikeFrame(ds, Width, Height);
    }
    return target.GetPixelColors();
}

std::vector<Color> FromPicture(const CanvasPicture& picture, float x, float y, int threads)
{
    CanvasRenderTarget target(Width, Height);
    {
        CanvasDrawingSession ds(target);
        ds.SetThreadCount(threads);
        ds.DrawPicture(picture, x, y);
    }
    return target.GetPixelColors();
}

// The part of an image of the frame moved by (dx, dy) that the frame covers.
std::vector<Color> Shifted(const std::vector<Color>& image, int dx, int dy)
{
    std::vector<Color> shifted(image.size());
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (x - dx >= 0 && x - dx < Width && y - dy >= 0 && y - dy < Height)
                shifted[static_cast<std::size_t>(y * Width + x)] =
                    image[static_cast<std::size_t>((y - dy) * Width + x - dx)];
    return shifted;
}

} // namespace

// Tiles are rasterised with a margin and composited at whole pixels, so a
// picture shows what drawing its calls gives, wherever it is placed, without
// seams: only the rounding of compositing differs, by two levels at most,
// and within 3 px of a canvas edge cairo's antialiasing against the edge of
// the directly drawn image, which the picture does not have.
TEST(CanvasPictureTests, APictureShowsItsCallsAtWholePixelPositions)
{
    const std::vector<Color> direct = Direct();
    CanvasPicture picture(Width, Height);
    {
        auto ds = picture.CreateDrawingSession();
        DrawMapLikeFrame(ds, Width, Height);
    }
    EXPECT_EQ(picture.RasterBytes(), 0u);
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const PixelDifference atOrigin = ComparePixels(direct, FromPicture(picture, 0, 0, threads), Width, 3);
        EXPECT_LE(atOrigin.Largest, 2);
        EXPECT_LT(ComparePixels(direct, FromPicture(picture, 0, 0, threads)).Over2, Width * Height / 1000);
        // Moved by (37, -21): the direct image's own edges are then at x = 37 and y = 234.
        const std::vector<Color> moved = FromPicture(picture, 37, -21, threads);
        const std::vector<Color> expected = Shifted(direct, 37, -21);
        int largest = 0;
        for (int y = 3; y < Height - 24; ++y) {
            for (int x = 40; x < Width - 3; ++x) {
                const auto k = static_cast<std::size_t>(y * Width + x);
                largest = std::max(largest, ComparePixels({expected[k]}, {moved[k]}).Largest);
            }
        }
        EXPECT_LE(largest, 2);
        // A fraction of a pixel is rounded away.
        EXPECT_EQ(FromPicture(picture, 37.4f, -20.6f, threads), moved);
    }
    EXPECT_EQ(picture.RasterBytes(), std::size_t{Width} * Height * 4);
}

// Scaled, each pixel shows the picture's pixel under its centre, placed to a
// fraction of a pixel, on one thread or several; beyond its rectangle
// nothing is drawn.
TEST(CanvasPictureTests, AScaledPictureIsItsPixelsResampled)
{
    const std::vector<Color> direct = Direct();
    for (const auto& [x, y, scale] : {std::tuple{-40.3f, -21.6f, 1.37f}, {12.25f, 7.5f, 0.71f}}) {
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " on " << threads << " threads");
            CanvasPicture picture(Width, Height);
            {
                auto ds = picture.CreateDrawingSession();
                DrawMapLikeFrame(ds, Width, Height);
            }
            CanvasRenderTarget target(Width, Height);
            {
                CanvasDrawingSession ds(target);
                ds.SetThreadCount(threads);
                ds.DrawPicture(picture, x, y, scale);
            }
            const std::vector<Color> scaled = target.GetPixelColors();
            int largest = 0, beyond = 0;
            for (int py = 0; py < Height; ++py) {
                for (int px = 0; px < Width; ++px) {
                    const Color seen = scaled[static_cast<std::size_t>(py * Width + px)];
                    // Within 3 px of the direct image's edges its antialiasing differs (see above).
                    const double u = (px + 0.5 - x) / scale, v = (py + 0.5 - y) / scale;
                    if (u < 0 || v < 0 || u > Width || v > Height) {
                        beyond += seen.A != 0 && (u < -1 || v < -1 || u > Width + 1 || v > Height + 1);
                    } else if (u >= 4 && v >= 4 && u <= Width - 4 && v <= Height - 4) {
                        largest = std::max(largest, NearestSampleDifference(direct, Width, Height, u, v, seen));
                    }
                }
            }
            EXPECT_LE(largest, 2);
            EXPECT_EQ(beyond, 0);
        }
    }
}

TEST(CanvasPictureTests, RecordingAgainReplacesTheCallsAndThePixels)
{
    CanvasPicture picture(8, 8);
    {
        auto ds = picture.CreateDrawingSession();
        ds.FillRectangle(0, 0, 8, 8, Colors::White);
    }
    EXPECT_EQ(FromPicture(picture, 0, 0, 1)[0], Colors::White);
    {
        auto ds = picture.CreateDrawingSession();
        ds.FillRectangle(0, 0, 4, 4, Color::FromArgb(0xFF, 0xFF, 0, 0));
        EXPECT_THROW(ds.DrawPicture(picture, 0, 0), std::logic_error);
    }
    const std::vector<Color> pixels = FromPicture(picture, 0, 0, 1);
    EXPECT_EQ(pixels[0], Color::FromArgb(0xFF, 0xFF, 0, 0));
    EXPECT_EQ(pixels[static_cast<std::size_t>(6 * Width + 6)].A, 0);
    EXPECT_THROW(CanvasPicture(0, 4), std::invalid_argument);
    EXPECT_THROW(CanvasPicture(4, 40000), std::invalid_argument);
}

// On a context at device scale 2 (a window on a high-density screen) the
// picture is rasterised at that scale and placed on whole device pixels: half
// a user pixel is a whole device pixel and is kept.
TEST(CanvasPictureTests, APictureOnAScaledContextIsRasterisedAtItsScale)
{
    const auto drawn = [](bool viaPicture, float x) {
        auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 2 * Width, 2 * Height);
        auto context = Cairo::Context::create(surface);
        context->scale(2, 2);
        CanvasPicture picture(Width, Height);
        {
            auto recording = picture.CreateDrawingSession();
            DrawMapLikeFrame(recording, Width, Height);
        }
        {
            CanvasDrawingSession ds(context, Width, Height);
            ds.SetThreadCount(1); // no band seams in the reference
            if (viaPicture) {
                ds.DrawPicture(picture, x, 0);
            } else {
                DrawMapLikeFrame(ds, Width, Height);
            }
        }
        surface->flush();
        std::vector<Color> pixels;
        for (int y = 0; y < 2 * Height; ++y) {
            for (int px = 0; px < 2 * Width; ++px) {
                std::uint32_t p;
                std::memcpy(&p, surface->get_data() + y * surface->get_stride() + 4 * px, 4);
                pixels.push_back(Color::FromArgb(static_cast<std::uint8_t>(p >> 24), static_cast<std::uint8_t>(p >> 16),
                                                 static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)));
            }
        }
        return pixels;
    };
    const std::vector<Color> direct = drawn(false, 0);
    EXPECT_LE(ComparePixels(direct, drawn(true, 0), 2 * Width, 6).Largest, 2);
    // Moved by half a user pixel: one device pixel to the right.
    const std::vector<Color> moved = drawn(true, 0.5f);
    int largest = 0;
    for (int y = 6; y < 2 * Height - 6; ++y) {
        for (int x = 7; x < 2 * Width - 6; ++x) {
            const auto k = static_cast<std::size_t>(y * 2 * Width + x);
            largest = std::max(largest, ComparePixels({direct[k - 1]}, {moved[k]}).Largest);
        }
    }
    EXPECT_LE(largest, 2);
}
