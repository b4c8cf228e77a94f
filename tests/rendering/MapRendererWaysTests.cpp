#include "rendering/MapRenderer.h"

#include "platform/async/RunUntilComplete.h"
#include "rendering/TestMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using Kelvane::Data::GeoPoint;
using Kelvane::Pbf::OsmElementType;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Rendering::MapRenderer;
using Kelvane::Rendering::MapViewport;
using Kelvane::Testing::TestMap;

namespace {

// Near the world's top-left corner world pixels are small, so single
// precision keeps fractions of a pixel at every zoom.
constexpr double CornerLat = 84.9;
constexpr double CornerLon = -179.9;

MapViewport Projection(double zoom)
{
    MapViewport projection;
    projection.Zoom = zoom;
    return projection;
}

// The point dx, dy world pixels from the corner location at the zoom.
GeoPoint Offset(double zoom, double dx, double dy)
{
    const MapViewport p = Projection(zoom);
    const double x = p.LonToPixelX(CornerLon) + dx;
    const double y = p.LatToPixelY(CornerLat) + dy;
    return {p.PixelYToLat(y), x / (256 * std::pow(2.0, zoom)) * 360 - 180};
}

std::vector<GeoPoint> Offsets(double zoom, std::initializer_list<std::pair<double, double>> pixels)
{
    std::vector<GeoPoint> points;
    for (const auto& [dx, dy] : pixels) points.push_back(Offset(zoom, dx, dy));
    return points;
}

// The cache of a 800 x 600 view centred on the corner location at the zoom.
std::vector<MapRenderer::CachedWay> CachedWaysAt(TestMap& map, double zoom)
{
    MapViewport view;
    view.CenterLat = CornerLat;
    view.CenterLon = CornerLon;
    view.Zoom = zoom;
    view.Width = 800;
    view.Height = 600;
    MapRenderer renderer(map.Database(), view, nullptr);
    RunUntilComplete(renderer.EnsureCacheAsync());
    EXPECT_EQ(renderer.CacheZoom, zoom);
    return renderer.Ways.value_or(std::vector<MapRenderer::CachedWay>{});
}

std::map<std::string, MapRenderer::CachedWay> BySubtype(const std::vector<MapRenderer::CachedWay>& ways)
{
    std::map<std::string, MapRenderer::CachedWay> bySubtype;
    for (const MapRenderer::CachedWay& way : ways) bySubtype.emplace(way.Subtype, way);
    return bySubtype;
}

} // namespace

TEST(MapRendererWaysTests, ThinningDistanceFollowsTheRefreshZoom)
{
    struct Case {
        double zoom;
        double distance; // px: points closer than this to the last kept one are dropped
    };
    const Case cases[] = {
        {5.99, 8}, {6, 6}, {7.99, 6}, {8, 4}, {9.99, 4}, {10, 2}, {11.99, 2}, {12, 1}, {13.99, 1}, {14, 0.5}, {19, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        TestMap map;
        const double d = c.distance;
        map.AddWay(OsmElementType::Road, "motorway", Offsets(c.zoom, {{0, 0}, {0.9 * d, 0}, {20 * d, 0}}));
        map.AddWay(OsmElementType::Road, "trunk", Offsets(c.zoom, {{0, 0}, {1.1 * d, 0}, {20 * d, 0}}));
        const auto ways = BySubtype(CachedWaysAt(map, c.zoom));
        ASSERT_EQ(ways.size(), 2u);
        EXPECT_EQ(ways.at("motorway").Xs.size(), 2u);
        EXPECT_EQ(ways.at("trunk").Xs.size(), 3u);
    }
}

TEST(MapRendererWaysTests, ThinningKeepsBothEndsAndMeasuresFromTheLastKeptPoint)
{
    const double zoom = 14;
    const MapViewport p = Projection(zoom);
    TestMap map;
    // Two points on top of each other stay two points.
    map.AddWay(OsmElementType::Road, "a", Offsets(zoom, {{3, 3}, {3, 3}}));
    // Middle points within half a pixel of the first all go.
    map.AddWay(OsmElementType::Road, "b",
               Offsets(zoom, {{0, 0}, {0.3, 0}, {0.2, 0.3}, {-0.35, -0.35}, {0, 0.45}, {10, 0}}));
    // Each point is measured against the last one kept, not its neighbour.
    const std::vector<GeoPoint> c = Offsets(zoom, {{0, 0}, {0.4, 0}, {0.8, 0}, {1.2, 0}, {1.6, 0}, {10, 0}});
    map.AddWay(OsmElementType::Road, "c", c);
    // The last point stays however close it is.
    map.AddWay(OsmElementType::Road, "d", Offsets(zoom, {{0, 0}, {5, 0}, {5.1, 0}}));
    const auto ways = BySubtype(CachedWaysAt(map, zoom));
    ASSERT_EQ(ways.size(), 4u);

    const MapRenderer::CachedWay& a = ways.at("a");
    ASSERT_EQ(a.Xs.size(), 2u);
    EXPECT_EQ(a.Xs[0], a.Xs[1]);
    EXPECT_EQ(a.Ys[0], a.Ys[1]);
    EXPECT_EQ(ways.at("b").Xs.size(), 2u);
    EXPECT_EQ(ways.at("d").Xs.size(), 3u);

    // Kept: 0, 0.8, 1.6 and the end, as the refresh zoom's world pixels rounded to floats.
    const MapRenderer::CachedWay& kept = ways.at("c");
    const std::vector<float> expectedXs{
        static_cast<float>(p.LonToPixelX(c[0].Lon)), static_cast<float>(p.LonToPixelX(c[2].Lon)),
        static_cast<float>(p.LonToPixelX(c[4].Lon)), static_cast<float>(p.LonToPixelX(c[5].Lon))};
    EXPECT_EQ(kept.Xs, expectedXs);
    EXPECT_EQ(kept.Ys, std::vector<float>(4, static_cast<float>(p.LatToPixelY(c[0].Lat))));
    for (const auto& [subtype, way] : ways) EXPECT_EQ(way.Xs.size(), way.Ys.size()) << subtype;
}

TEST(MapRendererWaysTests, ClosedFiguresAreRingsOfThreeKeptPointsOtherThanRoads)
{
    const double zoom = 16;
    struct Case {
        OsmElementType type;
        const char* subtype;
        std::initializer_list<std::pair<double, double>> pixels;
        bool closed;
    };
    const Case cases[] = {
        {OsmElementType::Road, "residential", {{0, 0}, {30, 0}, {30, 30}, {0, 0}}, false},
        {OsmElementType::Park, "park", {{0, 0}, {30, 0}, {30, 30}, {0, 0}}, true},
        {OsmElementType::Park, "grass", {{0, 0}, {30, 0}, {30, 30}, {1.2, 0.9}}, true},
        {OsmElementType::Park, "forest", {{0, 0}, {30, 0}, {30, 30}, {2.5, 0}}, false},
        {OsmElementType::Park, "meadow", {{0, 0}, {30, 0}, {30, 30}, {0, 2.1}}, false},
        // Thinned to its two ends, which meet: not a figure.
        {OsmElementType::Park, "scrub", {{0, 0}, {0.2, 0.2}, {0, 0}}, false},
        {OsmElementType::Water, "water", {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}}, true},
        {OsmElementType::Building, "Town hall\x1ftownhall", {{0, 0}, {30, 0}, {30, 30}, {0, 0}}, true},
    };
    TestMap map;
    for (const Case& c : cases) map.AddWay(c.type, c.subtype, Offsets(zoom, c.pixels));
    const auto ways = BySubtype(CachedWaysAt(map, zoom));
    ASSERT_EQ(ways.size(), std::size(cases));
    for (const Case& c : cases) {
        const MapRenderer::CachedWay& way = ways.at(c.subtype);
        EXPECT_EQ(way.IsClosed, c.closed) << c.subtype;
        EXPECT_EQ(way.Type, c.type) << c.subtype;
    }
}

TEST(MapRendererWaysTests, WaysComeInQueryOrderWithTheirSubtypes)
{
    const double zoom = 16;
    TestMap map;
    map.AddWay(OsmElementType::Building, std::nullopt, Offsets(zoom, {{0, 0}, {20, 0}, {20, 20}, {0, 0}}));
    map.AddWay(OsmElementType::Park, "park", Offsets(zoom, {{0, 0}, {40, 0}, {40, 40}, {0, 0}}));
    map.AddWay(OsmElementType::Water, "river", Offsets(zoom, {{0, 5}, {100, 5}}));
    map.AddWay(OsmElementType::Road, std::nullopt, Offsets(zoom, {{0, 10}, {100, 10}}));
    const auto ways = CachedWaysAt(map, zoom);
    ASSERT_EQ(ways.size(), 4u);
    EXPECT_EQ(ways[0].Type, OsmElementType::Road);
    EXPECT_EQ(ways[0].Subtype, "");
    EXPECT_EQ(ways[1].Type, OsmElementType::Water);
    EXPECT_EQ(ways[1].Subtype, "river");
    EXPECT_FALSE(ways[1].IsClosed);
    EXPECT_EQ(ways[2].Type, OsmElementType::Park);
    EXPECT_EQ(ways[3].Type, OsmElementType::Building);
    EXPECT_EQ(ways[3].Subtype, "");
}
