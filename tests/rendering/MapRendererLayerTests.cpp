#include "rendering/MapRenderer.h"

#include "platform/async/RunUntilComplete.h"
#include "platform/canvas/CanvasRenderTarget.h"
#include "platform/canvas/CanvasTestHelpers.h"
#include "rendering/TestMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Kelvane::Data::GeoPoint;
using Kelvane::Pbf::OsmElementType;
using Kelvane::Platform::CanvasPicture;
using Kelvane::Platform::CanvasRenderTarget;
using Kelvane::Platform::Color;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Platform::Testing::ComparePixels;
using Kelvane::Platform::Testing::PixelDifference;
using Kelvane::Rendering::MapRenderer;
using Kelvane::Rendering::MapTheme;
using Kelvane::Rendering::MapViewport;
using Kelvane::Testing::TestMap;

namespace {

constexpr int Size = 360;

// One view of a small map drawn by two renderers of the same cache: one that
// keeps its geometry as a picture, and one that draws every frame from
// scratch on one thread (no band seams), the reference.
class MapRendererLayerTests : public ::testing::Test {
protected:
    MapRendererLayerTests()
    {
        _view.CenterLat = 47.141;
        _view.CenterLon = 9.521;
        _view.Zoom = 16;
        _view.Width = Size;
        _view.Height = Size;
        // Ways all over the cached box (twice the view each way), of every layer.
        std::uint32_t seed = 7;
        const auto next = [&](double lo, double hi) {
            seed = seed * 1664525u + 1013904223u;
            return lo + (hi - lo) * static_cast<double>(seed >> 8) / 16777216.0;
        };
        const auto at = [&](double x, double y) { return _view.ScreenToLatLon(x, y); };
        const char* const roads[] = {"motorway", "primary", "residential", "service", "footway", "track"};
        for (int i = 0; i < 120; ++i) {
            const double x = next(-180, 540), y = next(-180, 540), s = next(4, 40);
            switch (i % 6) {
            case 0:
                _map.AddWay(OsmElementType::Park, i % 12 == 0 ? "forest" : "grass",
                            {at(x, y), at(x + 3 * s, y + 0.3 * s), at(x + 2 * s, y + 2.5 * s), at(x, y)});
                break;
            case 1:
                _map.AddWay(OsmElementType::Water, i % 12 == 1 ? "water" : "stream",
                            {at(x, y), at(x + 2 * s, y + s), at(x + s, y + 2 * s), at(x, y)});
                break;
            case 2:
            case 3:
                _map.AddWay(OsmElementType::Building, "Haus\x1Fshop",
                            {at(x, y), at(x + s / 2, y + 1), at(x + s / 2 - 1, y + s / 2), at(x - 1, y + s / 2),
                             at(x, y)});
                break;
            default:
                _map.AddWay(OsmElementType::Road, roads[i % 5 + (i % 7 == 0)],
                            {at(x, y), at(x + 5 * s, y + next(-3, 3) * s), at(x + 9 * s, y + next(-3, 3) * s)});
                break;
            }
        }
        _map.AddPlace("town", "Vaduz", 47.141, 9.521);
        _scratch.MaxLayerPixels = 0;
        Refresh();
    }

    void Refresh()
    {
        RunUntilComplete(_layered.EnsureCacheAsync());
        RunUntilComplete(_scratch.EnsureCacheAsync());
    }

    static std::vector<Color> Frame(MapRenderer& renderer, int threads)
    {
        CanvasRenderTarget target(static_cast<int>(renderer.Viewport.Width),
                                  static_cast<int>(renderer.Viewport.Height));
        {
            auto ds = target.CreateDrawingSession();
            ds.SetThreadCount(threads);
            ds.Clear(renderer.Theme->BackgroundColor);
            renderer.Draw(ds, target);
        }
        return target.GetPixelColors();
    }

    // The stated tolerance: within 3 px of the canvas's edges, where cairo
    // antialiases against the edge of the image drawn from scratch (the
    // picture reaches beyond it), anything; elsewhere no channel more than 2
    // levels apart, but for fewer than 1 pixel in 1,000 and never more than 24.
    void ExpectSameFrame(const char* what)
    {
        SCOPED_TRACE(what);
        const std::vector<Color> reference = Frame(_scratch, 1);
        const PixelDifference difference =
            ComparePixels(reference, Frame(_layered, 4), static_cast<int>(_view.Width), 3);
        EXPECT_LE(difference.Largest, 24);
        EXPECT_LE(difference.Over2, _view.Width * _view.Height / 1000);
    }

    TestMap _map;
    MapViewport _view;
    MapRenderer _layered{_map.Database(), _view, nullptr};
    MapRenderer _scratch{_map.Database(), _view, nullptr};
};

} // namespace

// Pans only move the picture; a new zoom, theme, canvas size or cache makes a
// new one; views beyond the cached box are drawn from scratch.
TEST_F(MapRendererLayerTests, CompositedFramesMatchFramesDrawnFromScratch)
{
    ExpectSameFrame("first frame");
    const std::size_t bytes = _layered.GeometryLayerBytes();
    // The cached box and its rounding, at 4 bytes a pixel.
    EXPECT_GT(bytes, 0u);
    EXPECT_LE(bytes, std::size_t{2 * Size + 4} * (2 * Size + 4) * 4);
    for (const auto& [dx, dy] : {std::pair{37.0, -23.0}, {-120.0, 64.0}, {5.0, 5.0}, {90.0, 0.0}}) {
        _view.Pan(dx, dy);
        ExpectSameFrame("pan");
    }
    const MapTheme dark = MapTheme::GetById("dark");
    _layered.Theme = &dark;
    _scratch.Theme = &dark;
    ExpectSameFrame("theme");
    _view.Width = 300;
    _view.Height = 200;
    ExpectSameFrame("canvas size");
    _view.Zoom += 0.005; // the cache is kept, the picture is not
    ExpectSameFrame("zoom");
    _view.Pan(-300, 0); // beyond the cached box
    ExpectSameFrame("beyond the box");
    Refresh();
    ExpectSameFrame("new cache");
    EXPECT_GT(_layered.GeometryLayerBytes(), 0u);
}

TEST_F(MapRendererLayerTests, TheGeometryIsRecordedOncePerCache)
{
    const std::vector<Color> before = Frame(_scratch, 1);
    (void)Frame(_layered, 1);
    // Ways changed in place, as nothing but a refresh may: frames keep the picture.
    for (MapRenderer* renderer : {&_layered, &_scratch})
        for (MapRenderer::CachedWay& way : *renderer->Ways)
            for (float& x : way.Xs) x += 50;
    _view.Pan(1, 0);
    _view.Pan(-1, 0);
    EXPECT_LE(ComparePixels(before, Frame(_layered, 1), Size, 3).Largest, 24);
    EXPECT_GT(ComparePixels(before, Frame(_scratch, 1), Size, 3).Over2, 0);
}

TEST_F(MapRendererLayerTests, APictureOverTheCapIsNotMade)
{
    _layered.MaxLayerPixels = 4 * Size * Size - 1; // the cached box is 2 x 2 views and a little more
    EXPECT_EQ(Frame(_layered, 1), Frame(_scratch, 1));
    EXPECT_EQ(_layered.GeometryLayerBytes(), 0u);
    _layered.MaxLayerPixels = CanvasPicture::MaxPixels;
    (void)Frame(_layered, 1);
    EXPECT_GT(_layered.GeometryLayerBytes(), 0u);
}
