#include "rendering/MapRenderer.h"

#include "platform/async/RunUntilComplete.h"
#include "platform/canvas/CanvasRenderTarget.h"
#include "platform/canvas/CanvasTestHelpers.h"
#include "rendering/TestMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using Kelvane::Data::GeoPoint;
using Kelvane::Pbf::OsmElementType;
using Kelvane::Platform::CanvasPicture;
using Kelvane::Platform::CanvasRenderTarget;
using Kelvane::Platform::Color;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Platform::Testing::ChannelDifference;
using Kelvane::Platform::Testing::ComparePixels;
using Kelvane::Platform::Testing::PixelDifference;
using Kelvane::Platform::Testing::NearestSampleDifference;
using Kelvane::Rendering::MapRenderer;
using Kelvane::Rendering::MapTheme;
using Kelvane::Rendering::MapViewport;
using Kelvane::Testing::TestMap;
using Kelvane::Testing::VaduzView;

namespace {

constexpr int Size = 360;

// One view of a small map drawn by two renderers of the same cache: one that
// keeps its geometry as a picture, and one that draws every frame from
// scratch on one thread (no band seams), the reference.
class MapRendererLayerTests : public ::testing::Test {
protected:
    MapRendererLayerTests()
    {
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
    MapViewport _view = VaduzView(16, Size);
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

// Frames of a pinch in and out before its refreshes land show the picture of
// the cache's zoom scaled: they are what drawing the cache at its own zoom
// and resampling it gives, and they sit where a frame drawn from scratch at
// the new zoom puts the map, whose widths and gates differ.
TEST_F(MapRendererLayerTests, ZoomFramesAreThePictureOfTheCacheZoomScaled)
{
    // Labels are drawn per frame, at the new zoom's sizes: here only the geometry.
    _layered.Places.reset();
    _scratch.Places.reset();
    (void)Frame(_layered, 4); // the picture at the cache's zoom
    // The view the picture was recorded for: its pixel grid is that view's.
    MapViewport recorded = _view;
    struct Step {
        double PanX, PanY, X, Y, Delta;
        bool RefreshFirst; // a refresh lands before the step: no picture of its cache yet
    };
    const Step steps[] = {
        {2, -1, 250, 120, 0.15, false}, {3, -1, 252, 119, 0.2, false}, {1, 0, 254, 118, 0.45, false},
        {0, 0, 200, 200, 0.1, true},    {-3, 1, 180, 190, -0.25, false}, {-2, 1, 170, 185, -0.3, false},
        {-1, 2, 175, 180, -0.2, false},
    };
    int frame = 0;
    for (const Step& step : steps) {
        if (step.RefreshFirst) {
            Refresh();
            _layered.Places.reset();
            _scratch.Places.reset();
        }
        _view.Pan(step.PanX, step.PanY);
        _view.ZoomAt(step.X, step.Y, step.Delta);
        if (step.RefreshFirst) {
            recorded = _view;
            recorded.Zoom = _layered.CacheZoom;
        }
        SCOPED_TRACE(testing::Message() << "frame " << ++frame << " at zoom " << _view.Zoom << ", cache at "
                                        << _layered.CacheZoom);
        ASSERT_GE(std::abs(_view.Zoom - _layered.CacheZoom), 0.01);
        const std::vector<Color> zoomed = Frame(_layered, 4);

        // The cache drawn from scratch at its own zoom, on the recorded
        // view's pixel grid grown to all this frame shows, resampled through
        // the projection of both zooms.
        MapViewport cacheView = recorded;
        cacheView.Width = cacheView.Height = Size + 2 * 200;
        MapRenderer atCacheZoom(_map.Database(), cacheView, nullptr);
        atCacheZoom.Ways = _layered.Ways;
        atCacheZoom.CacheZoom = _layered.CacheZoom;
        atCacheZoom.MaxLayerPixels = 0;
        const std::vector<Color> reference = Frame(atCacheZoom, 1);
        const int side = static_cast<int>(cacheView.Width);
        int largest = 0, over2 = 0, beyond = 0;
        for (int y = 3; y < Size - 3; ++y) {
            for (int x = 3; x < Size - 3; ++x) {
                const GeoPoint g = _view.ScreenToLatLon(x + 0.5, y + 0.5);
                const auto r = cacheView.LatLonToScreen(g.Lat, g.Lon);
                beyond += r.X < 1 || r.Y < 1 || r.X > side - 1 || r.Y > side - 1;
                const int difference = NearestSampleDifference(reference, side, side, r.X, r.Y,
                                                               zoomed[static_cast<std::size_t>(y * Size + x)]);
                largest = std::max(largest, difference);
                over2 += difference > 2;
            }
        }
        ASSERT_EQ(beyond, 0);
        // The picture's own tolerance (see ExpectSameFrame).
        EXPECT_LE(largest, 24);
        EXPECT_LE(over2, Size * Size / 1000);

        // The best alignment with the frame drawn from scratch at the new zoom.
        const std::vector<Color> scratch = Frame(_scratch, 1);
        long long best = -1;
        int bestX = 0, bestY = 0;
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                long long sum = 0;
                for (int y = 6; y < Size - 6; ++y)
                    for (int x = 6; x < Size - 6; ++x)
                        sum += ChannelDifference(zoomed[static_cast<std::size_t>(y * Size + x)],
                                                 scratch[static_cast<std::size_t>((y + dy) * Size + x + dx)]);
                if (best < 0 || sum < best) {
                    best = sum;
                    bestX = dx;
                    bestY = dy;
                }
            }
        }
        EXPECT_EQ(bestX, 0);
        EXPECT_EQ(bestY, 0);
    }
    // Zoomed out past the cached box, the frame is drawn from scratch.
    _view.ZoomAt(180, 180, -1.5);
    ExpectSameFrame("beyond the box");
    // Once the refresh lands the frame is whole again.
    Refresh();
    ExpectSameFrame("refreshed");
}

// Over the scaled picture, place names and points of interest are drawn as
// in any frame, where the new zoom puts them: over a uniform area the frame
// is the one drawn from scratch.
TEST(MapRendererZoomFrameTests, LabelsAndPointsOfInterestAreDrawnAtTheNewZoom)
{
    MapViewport view = VaduzView(17, Size);
    const auto at = [&](double x, double y) { return view.ScreenToLatLon(x, y); };
    TestMap map;
    map.AddWay(OsmElementType::Park, "grass", {at(-720, -720), at(1080, -720), at(1080, 1080), at(-720, 1080),
                                               at(-720, -720)});
    const GeoPoint village = at(200, 150);
    map.AddPlace("village", "Vaduz", village.Lat, village.Lon);
    const GeoPoint restaurant = at(120, 260);
    map.AddPoi("amenity", "restaurant", "Löwen", restaurant.Lat, restaurant.Lon);
    MapRenderer layered(map.Database(), view, nullptr);
    MapRenderer scratch(map.Database(), view, nullptr);
    scratch.MaxLayerPixels = 0;
    RunUntilComplete(layered.EnsureCacheAsync());
    RunUntilComplete(scratch.EnsureCacheAsync());
    const auto frame = [&](MapRenderer& renderer) {
        CanvasRenderTarget target(Size, Size);
        {
            auto ds = target.CreateDrawingSession();
            ds.SetThreadCount(1);
            ds.Clear(renderer.Theme->BackgroundColor);
            renderer.Draw(ds, target);
        }
        return target.GetPixelColors();
    };
    (void)frame(layered);
    const Color grass = layered.Theme->GetAreaColor("grass");
    for (const double delta : {0.4, -0.3}) {
        SCOPED_TRACE(delta);
        view.Pan(3, -2);
        view.ZoomAt(100, 100, delta);
        const std::vector<Color> zoomed = frame(layered);
        EXPECT_LE(ComparePixels(frame(scratch), zoomed).Largest, 2);
        // Both labels and the circle are there, not scaled with the picture.
        for (const GeoPoint& label : {village, restaurant}) {
            const auto p = view.LatLonToScreen(label.Lat, label.Lon);
            int ink = 0;
            for (int y = static_cast<int>(p.Y) - 20; y < static_cast<int>(p.Y) + 10; ++y)
                for (int x = static_cast<int>(p.X) - 20; x < static_cast<int>(p.X) + 20; ++x)
                    ink += ChannelDifference(zoomed[static_cast<std::size_t>(y * Size + x)], grass) > 64;
            EXPECT_GT(ink, 20);
        }
    }
}
