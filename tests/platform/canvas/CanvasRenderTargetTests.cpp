#include "platform/canvas/CanvasRenderTarget.h"

#include <gtest/gtest.h>

#include <cairomm/surface.h>

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

using namespace Kelvane::Platform;

TEST(CanvasRenderTargetTests, SizesAreCheckedAndPixelsOffTheImageThrow)
{
    EXPECT_THROW(CanvasRenderTarget(0, 10), std::invalid_argument);
    EXPECT_THROW(CanvasRenderTarget(10, -1), std::invalid_argument);
    EXPECT_THROW(CanvasRenderTarget(40000, 10), std::invalid_argument);
    CanvasRenderTarget target(3, 2);
    EXPECT_EQ(target.GetPixelColor(2, 1), Color{});
    EXPECT_THROW(target.GetPixelColor(3, 0), std::out_of_range);
    EXPECT_THROW(target.GetPixelColor(0, -1), std::out_of_range);
}

TEST(CanvasRenderTargetTests, SavesAPngThatReadsBackTheSame)
{
    CanvasRenderTarget target(8, 4);
    target.CreateDrawingSession().FillRectangle(0, 0, 4, 4, Color::FromArgb(0xFF, 0x10, 0x80, 0xF0));
    const auto path = std::filesystem::temp_directory_path() / ("kelvane-canvas-" + std::to_string(getpid()) + ".png");
    target.SaveAsPng(path);
    auto read = Cairo::ImageSurface::create_from_png(path.string());
    std::filesystem::remove(path);
    ASSERT_EQ(read->get_width(), 8);
    const unsigned char* row = read->get_data();
    EXPECT_EQ(row[4 * 1 + 2], 0x10); // B, G, R, A in memory on little-endian machines
    EXPECT_EQ(row[4 * 1 + 1], 0x80);
    EXPECT_EQ(row[4 * 6 + 3], 0x00);
    EXPECT_THROW(target.SaveAsPng("/nonexistent-folder/x.png"), std::runtime_error);
}
