#include "rendering/MapRenderer.h"

#include "platform/async/RunUntilComplete.h"
#include "platform/canvas/CanvasRenderTarget.h"
#include "platform/canvas/CanvasTestHelpers.h"
#include "rendering/TestMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kelvane::Platform {

void PrintTo(Color color, std::ostream* os)
{
    char text[10];
    std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(color.ToArgb()));
    *os << text;
}

} // namespace Kelvane::Platform

using Kelvane::Data::GeoPoint;
using Kelvane::Data::MapDatabase;
using Kelvane::Pbf::OsmElementType;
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

using Points = std::vector<std::pair<float, float>>;
using CachedWay = MapRenderer::CachedWay;

// Two label cells each way; the grid adds a third column and row past the edges.
constexpr int Size = 360;

// Frames drawn from cache lists filled by hand. The view is centred so that the
// frame's origin is 0: screen pixels are the cached world pixels, exact in
// single precision, so every edge lies where the test puts it.
class MapRendererDrawTests : public ::testing::Test {
protected:
    MapRendererDrawTests()
    {
        SetZoom(16);
        _renderer.Ways.emplace();
        _renderer.Pois.emplace();
        _renderer.Places.emplace();
    }

    // The hand-filled cache is at the view's zoom.
    void SetZoom(double zoom)
    {
        _view.Zoom = zoom;
        _renderer.CacheZoom = zoom;
        _view.Width = Size;
        _view.Height = Size;
        _view.CenterLon = Size * 0.5 / (256 * std::pow(2.0, zoom)) * 360 - 180;
        _view.CenterLat = _view.PixelYToLat(Size * 0.5);
    }

    CachedWay& AddWay(OsmElementType type, std::string subtype, const Points& points, bool closed = false)
    {
        CachedWay& way = _renderer.Ways->emplace_back();
        way.Type = type;
        way.Subtype = std::move(subtype);
        for (const auto& [x, y] : points) {
            way.Xs.push_back(x);
            way.Ys.push_back(y);
        }
        way.IsClosed = closed;
        return way;
    }

    void AddBox(OsmElementType type, std::string subtype, float x0, float y0, float x1, float y1, bool closed = true)
    {
        AddWay(type, std::move(subtype), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, closed);
    }

    // A frame draws nothing without ways; this one stays off the canvas.
    void AddOffCanvasWay() { AddWay(OsmElementType::Road, "service", {{-500, -500}, {-490, -500}}); }

    // Points of interest and places go by screen position at the current zoom.
    void AddPoi(std::string type, std::string subtype, std::string name, double x, double y)
    {
        const GeoPoint p = _view.ScreenToLatLon(x, y);
        _renderer.Pois->push_back({std::move(type), std::move(subtype), std::move(name), p.Lat, p.Lon});
    }

    void AddPlace(std::string placeType, std::string name, double x, double y)
    {
        const GeoPoint p = _view.ScreenToLatLon(x, y);
        _renderer.Places->push_back({std::move(placeType), std::move(name), p.Lat, p.Lon});
    }

    // One frame over the background colour, as the page's canvas clears to it.
    void Render()
    {
        auto ds = _target.CreateDrawingSession();
        ds.Clear(Theme().BackgroundColor);
        _renderer.Draw(ds, _target);
        ds.Flush();
    }

    const MapTheme& Theme() const { return *_renderer.Theme; }
    Color At(int x, int y) const { return _target.GetPixelColor(x, y); }

    // Pixels of the colour in the box [x0, x1) x [y0, y1), clipped to the canvas.
    int Count(Color color, int x0, int y0, int x1, int y1) const
    {
        int count = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, Size); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, Size); ++x) count += At(x, y) == color ? 1 : 0;
        return count;
    }

    // Something other than the listed colours lies in the box.
    bool HasInkOtherThan(std::initializer_list<Color> colors, int x0, int y0, int x1, int y1) const
    {
        for (int y = std::max(y0, 0); y < std::min(y1, Size); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, Size); ++x)
                if (std::find(colors.begin(), colors.end(), At(x, y)) == colors.end()) return true;
        return false;
    }

    bool HasInk(int x0, int y0, int x1, int y1) const
    {
        return HasInkOtherThan({Theme().BackgroundColor}, x0, y0, x1, y1);
    }

    // The label of a point of interest at (x, y) stands just above its circle.
    bool HasPoiLabel(int x, int y) const { return HasInk(x - 30, y - 16, x + 30, y - 7); }

    MapDatabase _database{"never-opened.osm.db"};
    MapViewport _view;
    MapRenderer _renderer{_database, _view, nullptr};
    CanvasRenderTarget _target{Size, Size};
};

// ---- Widths ----

TEST(MapRendererWidthTests, RoadAndWaterwayWidthsAtTheZoomEdges)
{
    struct Case {
        bool Waterway;
        const char* Value;
        double Zoom;
        float Width;
    };
    const Case cases[] = {
        {false, "footway", 13.9, -1},
        {false, "footway", 14, 0.8f * 1.8f},
        {false, "cycleway", 13.99, -1},
        {false, "path", 16, 2},
        {false, "footway", 5, -1}, // the gate comes before the floor of 1 px
        {false, "track", 12.99, -1},
        {false, "track", 13, 0.6f * 1.2f},
        {false, "motorway", 9.99, 2},
        {false, "service", 9.99, 1},
        {false, "", 4, 1},
        {false, "motorway_link", 10, 4 * 0.8f},
        {false, "motorway", 11.99, 4 * 0.8f},
        {false, "motorway", 12, 4 * 1.2f},
        {false, "motorway", 16, 10},
        {false, "trunk_link", 15.99, 3.5f * 1.8f},
        {false, "primary", 16, 7.5f},
        {false, "secondary_link", 14, 2.5f * 1.8f},
        {false, "tertiary", 12, 2 * 1.2f},
        {false, "residential", 13, 1.5f * 1.2f},
        {false, "residential", 14, 1.5f * 1.8f},
        {false, "living_street", 16, 3.75f},
        {false, "pedestrian", 9, 1},
        {false, "Motorway", 16, 2.5f}, // values are case-sensitive
        {false, "bridleway", 14, 1.8f},
        {true, "river", 16, 7.5f},
        {true, "river", 9, 1.5f},
        {true, "canal", 12, 2.5f * 1.2f},
        {true, "stream", 13.99, -1},
        {true, "stream", 14, 1.5f * 1.8f},
        {true, "brook", 16, 3.75f},
        {true, "ditch", 13.99, -1},
        {true, "drain", 14, 0.8f * 1.8f},
        {true, "water", 15, 1.8f},
        {true, "", 9.99, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << (test.Waterway ? "waterway " : "highway ") << '"' << test.Value
                                        << "\" at zoom " << test.Zoom);
        const float width = test.Waterway ? MapRenderer::GetWaterwayWidth(test.Value, test.Zoom)
                                          : MapRenderer::GetRoadWidth(test.Value, test.Zoom);
        EXPECT_FLOAT_EQ(width, test.Width);
    }
}

TEST(MapRendererWidthTests, WaterwayLinesAreTheSixLinearValues)
{
    for (const char* value : {"river", "stream", "canal", "ditch", "drain", "brook"})
        EXPECT_TRUE(MapRenderer::IsWaterwayLine(value)) << value;
    for (const char* value : {"water", "riverbank", "River", "", "dam"})
        EXPECT_FALSE(MapRenderer::IsWaterwayLine(value)) << value;
}

// ---- Geometry layers ----

TEST_F(MapRendererDrawTests, FrameDrawsEachLayerInItsColourAndOrder)
{
    const MapTheme& theme = Theme();
    // Land use, the forest left open: its fill closes it anyway.
    AddWay(OsmElementType::Park, "forest", {{10, 200}, {10, 350}, {170, 350}, {170, 200}});
    AddBox(OsmElementType::Park, "", 200, 300, 260, 350);
    AddBox(OsmElementType::Water, "water", 40, 220, 100, 280);
    // A river bent like a U: stroked only, never filled.
    AddWay(OsmElementType::Water, "river", {{200, 20}, {200, 120}, {340, 120}, {340, 20}});
    // Two overlapping buildings and the open outline of a third.
    AddBox(OsmElementType::Building, "", 20, 20, 140, 100);
    AddBox(OsmElementType::Building, "", 100, 70, 160, 110);
    AddBox(OsmElementType::Building, "", 20, 120, 140, 180, false);
    // A motorway (10 px, casing 12 px) over the buildings and the river, a
    // footway (2 px, dashes of 4 px every 12 px) across it.
    AddWay(OsmElementType::Road, "motorway", {{-20, 60}, {380, 60}});
    AddWay(OsmElementType::Road, "footway", {{300, 10}, {300, 180}});
    AddWay(OsmElementType::Road, "", {{180, 190}, {380, 190}});
    Render();

    struct Probe {
        const char* What;
        int X, Y;
        Color Expected;
    };
    const Probe probes[] = {
        {"background", 250, 250, theme.BackgroundColor},
        {"open land use, filled", 30, 330, theme.GetAreaColor("forest")},
        {"land use without subtype", 230, 325, theme.AreaColor},
        {"lake fill", 70, 250, theme.WaterColor},
        {"lake outline outside its fill", 70, 219, theme.WaterColor},
        {"forest beyond the lake outline", 70, 216, theme.GetAreaColor("forest")},
        {"river stroke", 200, 90, theme.WaterColor},
        {"inside the river's bend", 270, 70, theme.BackgroundColor},
        {"building", 40, 40, theme.BuildingFill},
        {"overlap of two buildings", 120, 85, theme.BuildingFill},
        {"open building outline", 80, 150, theme.BackgroundColor},
        {"motorway over a building", 80, 60, theme.GetRoadColor("motorway")},
        {"motorway over the river", 200, 60, theme.GetRoadColor("motorway")},
        {"motorway casing", 80, 54, theme.GetCasingColor("motorway")},
        {"motorway casing below", 250, 65, theme.GetCasingColor("motorway")},
        {"footway dash over the motorway", 299, 60, theme.GetRoadColor("footway")},
        {"footway first dash", 299, 12, theme.GetRoadColor("footway")},
        {"footway gap", 299, 18, theme.BackgroundColor},
        {"road without subtype", 250, 189, theme.RoadColor},
    };
    for (const Probe& probe : probes) EXPECT_EQ(At(probe.X, probe.Y), probe.Expected) << probe.What;
}

TEST_F(MapRendererDrawTests, CasingsFromZoom13ForRoadsOfAtLeastTwoPixels)
{
    struct Case {
        const char* Highway;
        double Zoom;
        bool Casing;
    };
    const Case cases[] = {
        {"motorway", 12.99, false}, {"motorway", 13, true},   {"residential", 13, false},
        {"residential", 14, true},  {"secondary", 14, true},  {"service", 14, false},
        {"service", 16, true},      {"footway", 16, false}, // paths never get one, even at 2 px
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.Highway << " at zoom " << test.Zoom);
        _renderer.Ways->clear();
        SetZoom(test.Zoom);
        // The road's top edge on row 100, so row 99 holds the casing alone.
        const float width = MapRenderer::GetRoadWidth(test.Highway, test.Zoom);
        AddWay(OsmElementType::Road, test.Highway, {{-20, 100 + width / 2}, {380, 100 + width / 2}});
        Render();
        // Column 174 lies inside a footway dash.
        EXPECT_EQ(At(174, 100), Theme().GetRoadColor(test.Highway));
        EXPECT_EQ(At(174, 99), test.Casing ? Theme().GetCasingColor(test.Highway) : Theme().BackgroundColor);
    }
}

TEST_F(MapRendererDrawTests, BuildingsFromZoom10OutlinedFrom15)
{
    struct Case {
        double Zoom;
        bool Filled;
        bool Outlined;
    };
    for (const Case& test : {Case{9.99, false, false}, Case{10, true, false}, Case{14.99, true, false},
                             Case{15, true, true}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << test.Zoom);
        _renderer.Ways->clear();
        SetZoom(test.Zoom);
        AddBox(OsmElementType::Building, "", 100, 100, 260, 260);
        Render();
        const Color fill = Theme().BuildingFill;
        const Color background = Theme().BackgroundColor;
        EXPECT_EQ(At(180, 180), test.Filled ? fill : background);
        // The outline (0.8 px on the edge at y = 100) covers part of row 100.
        if (test.Outlined) {
            EXPECT_NE(At(180, 100), fill);
            EXPECT_NE(At(180, 100), background);
        } else {
            EXPECT_EQ(At(180, 100), test.Filled ? fill : background);
        }
    }
}

TEST_F(MapRendererDrawTests, EmptyCacheDrawsNothing)
{
    SetZoom(17);
    AddPoi("amenity", "restaurant", "Adler", 180, 180);
    AddPlace("city", "Vaduz", 180, 100);
    for (const bool absent : {false, true}) {
        if (absent) _renderer.Ways.reset();
        Render();
        EXPECT_FALSE(HasInk(0, 0, Size, Size)) << (absent ? "no way list" : "an empty way list");
    }
}

// Vaduz at zoom 16 on the test canvas, for frames drawn from a real cache.
MapViewport VaduzView()
{
    return Kelvane::Testing::VaduzView(16, Size);
}

// A frame drawn from a real cache: the refresh's projection and the frame's origin agree.
TEST(MapRendererCachedFrameTests, CachedRoadAndLakeLandWhereTheyAre)
{
    TestMap map;
    MapViewport view = VaduzView();
    const auto at = [&](double x, double y) { return view.ScreenToLatLon(x, y); };
    map.AddWay(OsmElementType::Road, "motorway", {at(-20, 180), at(380, 180)});
    map.AddWay(OsmElementType::Water, "water", {at(40, 40), at(120, 40), at(120, 120), at(40, 120), at(40, 40)});
    MapRenderer renderer(map.Database(), view, nullptr);
    RunUntilComplete(renderer.EnsureCacheAsync());

    CanvasRenderTarget target(Size, Size);
    {
        auto ds = target.CreateDrawingSession();
        ds.Clear(renderer.Theme->BackgroundColor);
        renderer.Draw(ds, target);
        ds.Flush();
    }
    EXPECT_EQ(target.GetPixelColor(180, 180), renderer.Theme->GetRoadColor("motorway"));
    EXPECT_EQ(target.GetPixelColor(80, 80), renderer.Theme->WaterColor);
    EXPECT_EQ(target.GetPixelColor(180, 300), renderer.Theme->BackgroundColor);
}

// Frames between a zoom change and its refresh, step by step as a wheel, a
// pinch and a zoom button make them: the old cache is drawn scaled to the new
// zoom, so the lake stays where its corners now project. Its outline (2.5 px
// at the cache's zoom) is scaled with it, up to twice here.
TEST(MapRendererCachedFrameTests, FramesBeforeAZoomRefreshKeepTheMapInPlace)
{
    struct Step {
        double X, Y, Delta; // ZoomAt
        double PanX, PanY;  // the translation of a pinch
    };
    const double pinchIn = std::log(1.06) / std::log(2.0) * 1.5;
    const double pinchOut = std::log(0.94) / std::log(2.0) * 1.5;
    const struct {
        const char* Name;
        std::vector<Step> Steps;
    } gestures[] = {
        {"wheel", {{100, 260, 0.5, 0, 0}, {100, 260, 0.5, 0, 0}, {90, 250, -0.5, 0, 0}, {90, 250, -0.5, 0, 0},
                   {90, 250, -0.5, 0, 0}, {90, 250, -0.5, 0, 0}}},
        {"pinch", {{250, 120, pinchIn, 2, -1}, {252, 119, pinchIn, 2, -1}, {254, 118, pinchIn, 2, -1},
                   {256, 117, pinchOut, -3, 1}, {253, 118, pinchOut, -3, 1}, {250, 119, pinchOut, -3, 1},
                   {247, 120, pinchOut, -3, 1}, {244, 121, pinchOut, -3, 1}}},
        {"button", {{Size * 0.5, Size * 0.5, 1, 0, 0}, {Size * 0.5, Size * 0.5, -1, 0, 0},
                    {Size * 0.5, Size * 0.5, -1, 0, 0}}},
    };
    for (const auto& gesture : gestures) {
        TestMap map;
        MapViewport view = VaduzView();
        const GeoPoint topLeft = view.ScreenToLatLon(140, 140);
        const GeoPoint bottomRight = view.ScreenToLatLon(220, 220);
        const GeoPoint topRight{topLeft.Lat, bottomRight.Lon};
        const GeoPoint bottomLeft{bottomRight.Lat, topLeft.Lon};
        map.AddWay(OsmElementType::Water, "water", {topLeft, topRight, bottomRight, bottomLeft, topLeft});
        MapRenderer renderer(map.Database(), view, nullptr);
        RunUntilComplete(renderer.EnsureCacheAsync());
        const Color water = renderer.Theme->WaterColor;
        const Color background = renderer.Theme->BackgroundColor;

        CanvasRenderTarget target(Size, Size);
        int frame = 0;
        for (const Step& step : gesture.Steps) {
            view.Pan(step.PanX, step.PanY);
            view.ZoomAt(step.X, step.Y, step.Delta);
            {
                auto ds = target.CreateDrawingSession();
                ds.Clear(background);
                renderer.Draw(ds, target);
                ds.Flush();
            }
            ++frame;
            SCOPED_TRACE(testing::Message() << gesture.Name << " frame " << frame << " at zoom " << view.Zoom);
            ASSERT_EQ(renderer.CacheZoom, 16); // no refresh in between
            const auto a = view.LatLonToScreen(topLeft.Lat, topLeft.Lon);
            const auto b = view.LatLonToScreen(bottomRight.Lat, bottomRight.Lon);
            const auto colorAt = [&](double x, double y) {
                const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
                return px >= 0 && py >= 0 && px < Size && py < Size ? std::optional(target.GetPixelColor(px, py))
                                                                    : std::nullopt;
            };
            const double midX = (a.X + b.X) * 0.5, midY = (a.Y + b.Y) * 0.5;
            ASSERT_EQ(colorAt(midX, midY), water);
            for (const double inset : {4.0, -6.0}) {
                const Color expected = inset > 0 ? water : background;
                for (const auto& [x, y] : {std::pair{a.X + inset, midY}, std::pair{b.X - inset, midY},
                                           std::pair{midX, a.Y + inset}, std::pair{midX, b.Y - inset}}) {
                    const std::optional<Color> seen = colorAt(x, y);
                    if (seen) {
                        EXPECT_EQ(*seen, expected) << "at " << x << ", " << y;
                    }
                }
            }
        }
    }
}

// ---- Batches ----

// Where batch edges show: ways `First`, `First` + 1 (and `First` + 2 unless
// `Pair`) overlap their neighbour in [40, 60) and [60, 80) at row Y.
struct BatchSpot {
    std::size_t First;
    float Y;
    bool Pair;
};
constexpr BatchSpot BatchSpots[] = {{0, 40, true}, {498, 120, false}, {998, 200, false}, {1199, 280, true}};
constexpr std::size_t BatchWays = 1201;

// Ways 0..1200 of one group: batches [0, 500), [500, 1000), [1000, 1201).
template <class MakeWay>
void AddBatchWays(MakeWay makeWay)
{
    for (std::size_t i = 0; i < BatchWays; ++i) {
        float x = -200, y = -200; // off the canvas unless at a spot
        for (const BatchSpot& spot : BatchSpots) {
            const std::size_t count = spot.Pair ? 2 : 3;
            if (i >= spot.First && i < spot.First + count) {
                x = 20 + 20 * static_cast<float>(i - spot.First);
                y = spot.Y;
            }
        }
        makeWay(x, y);
    }
}

// Even-odd over the figures of one batch: where two ways of a batch overlap
// the fill cancels; ways of different batches both fill.
TEST_F(MapRendererDrawTests, AreasOfOneColourFillInBatchesOf500)
{
    AddBatchWays([&](float x, float y) { AddBox(OsmElementType::Park, "forest", x, y - 20, x + 40, y + 20); });
    Render();
    const Color forest = Theme().GetAreaColor("forest");
    const Color background = Theme().BackgroundColor;
    for (const BatchSpot& spot : BatchSpots) {
        SCOPED_TRACE(testing::Message() << "ways from " << spot.First);
        const int y = static_cast<int>(spot.Y);
        EXPECT_EQ(At(30, y), forest);
        EXPECT_EQ(At(50, y), background); // same batch
        if (!spot.Pair) {
            EXPECT_EQ(At(70, y), forest); // ways 499 and 500, 999 and 1000
        }
    }
}

// One stroke covers its overlaps once; a translucent colour shows where two
// batches overlap.
TEST_F(MapRendererDrawTests, WaysOfOneColourAndWidthStrokeInBatchesOf500)
{
    MapTheme theme = MapTheme::Light();
    theme.RoadColors["motorway"] = Color::FromArgb(0x80, 0x00, 0x00, 0xFF);
    _renderer.Theme = &theme;
    SetZoom(12.5); // 4.8 px, no casing
    AddBatchWays([&](float x, float y) {
        AddWay(OsmElementType::Road, "motorway", {{x, y + 0.5f}, {x + 40, y + 0.5f}});
    });
    Render();
    for (const BatchSpot& spot : BatchSpots) {
        SCOPED_TRACE(testing::Message() << "ways from " << spot.First);
        const int y = static_cast<int>(spot.Y);
        const Color once = At(30, y);
        EXPECT_NE(once, theme.BackgroundColor);
        EXPECT_EQ(At(50, y), once);
        if (!spot.Pair) {
            EXPECT_NE(At(70, y), once);
        }
    }
}

TEST_F(MapRendererDrawTests, RoadsOfOneColourKeepTheirOwnWidths)
{
    MapTheme theme = MapTheme::Light();
    const Color colour = Color::FromArgb(0xFF, 0x20, 0x40, 0x60);
    theme.RoadColors["motorway"] = colour;
    theme.RoadColors["residential"] = colour;
    _renderer.Theme = &theme;
    SetZoom(12.5); // no casings yet
    const float wide = MapRenderer::GetRoadWidth("motorway", 12.5);
    const float narrow = MapRenderer::GetRoadWidth("residential", 12.5);
    ASSERT_GT(wide - narrow, 2);
    AddWay(OsmElementType::Road, "motorway", {{-20, 100.5f}, {380, 100.5f}});
    AddWay(OsmElementType::Road, "residential", {{-20, 200.5f}, {380, 200.5f}});
    Render();
    const auto inkRows = [&](int centre) {
        int rows = 0;
        for (int y = centre - 10; y <= centre + 10; ++y) rows += HasInk(180, y, 181, y + 1) ? 1 : 0;
        return rows;
    };
    EXPECT_GE(inkRows(100), static_cast<int>(wide));
    EXPECT_LE(inkRows(200), static_cast<int>(std::ceil(narrow)) + 1);
}

// ---- Labels and points of interest ----

TEST(MapRendererLabelTests, SplitLabelAtTheFirstSeparator)
{
    using Parts = std::pair<std::string_view, std::string_view>;
    EXPECT_EQ(MapRenderer::SplitLabel(""), Parts("", ""));
    EXPECT_EQ(MapRenderer::SplitLabel("Rathaus"), Parts("Rathaus", ""));
    EXPECT_EQ(MapRenderer::SplitLabel("Rathaus\x1Ftownhall"), Parts("Rathaus", "townhall"));
    EXPECT_EQ(MapRenderer::SplitLabel("\x1Ftownhall"), Parts("", "townhall"));
    EXPECT_EQ(MapRenderer::SplitLabel("a\x1F" "b\x1F" "c"), Parts("a", "b\x1F" "c"));
}

TEST(MapRendererLabelTests, PlaceRanksFromCityToHamlet)
{
    const std::pair<const char*, int> ranks[] = {{"city", 0},   {"town", 1},     {"village", 2}, {"suburb", 3},
                                                 {"hamlet", 4}, {"locality", 5}, {"", 5},        {"City", 5}};
    for (const auto& [type, rank] : ranks) EXPECT_EQ(MapRenderer::GetPlaceRank(type), rank) << type;
}

TEST_F(MapRendererDrawTests, LabelLayersStartAtTheirZooms)
{
    struct Case {
        double Zoom;
        bool Places;
        bool BuildingLabels;
        bool Pois;
    };
    for (const Case& test : {Case{5.99, false, false, false}, Case{6, true, false, false},
                             Case{16.99, true, false, false}, Case{17, true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << test.Zoom);
        SetZoom(test.Zoom);
        _renderer.Ways->clear();
        _renderer.Pois->clear();
        _renderer.Places->clear();
        AddBox(OsmElementType::Building, "Rathaus\x1Ftownhall", 20, 20, 100, 60);
        AddPoi("shop", "bakery", "Beck", 240, 300);
        AddPlace("city", "Vaduz", 180, 200);
        Render();
        const Color fill = Theme().BuildingFill;
        EXPECT_EQ(HasInk(120, 185, 240, 215), test.Places);
        EXPECT_EQ(HasInkOtherThan({fill, Theme().BackgroundColor}, 22, 22, 98, 58), test.BuildingLabels);
        EXPECT_EQ(At(240, 300) == Theme().GetPoiColor("shop"), test.Pois);
        EXPECT_EQ(HasPoiLabel(240, 300), test.Pois);
    }
}

TEST_F(MapRendererDrawTests, OneLabelPerGridCellFirstComeFirstServed)
{
    struct Poi {
        double X, Y;
        bool Drawn;
        bool Labelled;
    };
    struct Case {
        const char* What;
        std::vector<Poi> Pois;
    };
    const Case cases[] = {
        {"one cell", {{60, 100, true, true}, {140, 160, true, false}}},
        {"two columns", {{60, 100, true, true}, {240, 100, true, true}}},
        {"two rows", {{60, 100, true, true}, {60, 260, true, true}}},
        // Truncation toward zero puts a point just left of the canvas in column 0.
        {"left of the canvas", {{-10, 100, true, true}, {100, 160, true, false}}},
        {"culled beyond 20 px", {{-25, 100, false, false}, {100, 160, true, true}}},
    };
    SetZoom(17);
    AddOffCanvasWay();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.What);
        _renderer.Pois->clear();
        for (const Poi& poi : test.Pois) AddPoi("amenity", "restaurant", "Gasthaus Adler", poi.X, poi.Y);
        Render();
        for (const Poi& poi : test.Pois) {
            SCOPED_TRACE(testing::Message() << "at " << poi.X << ", " << poi.Y);
            const int x = static_cast<int>(poi.X);
            const int y = static_cast<int>(poi.Y);
            if (x >= 0) {
                EXPECT_EQ(At(x, y) == Theme().GetPoiColor("amenity"), poi.Drawn);
            }
            EXPECT_EQ(HasPoiLabel(x, y), poi.Labelled);
        }
    }
}

TEST_F(MapRendererDrawTests, BuildingLabelTakesItsCellBeforePoints)
{
    struct Case {
        const char* Subtype;
        float Left; // of the 80 x 40 building
        bool Closed;
        bool Labelled;
    };
    const Case cases[] = {
        {"Rathaus\x1Ftownhall", 20, true, true},
        {"Rathaus", 20, true, true},
        {"\x1Ftownhall", 20, true, false},
        {"Rathaus", 20, false, false},
        // A centroid left of the canvas would fall into column 0, but is skipped.
        {"Rathaus", -100, true, false},
    };
    SetZoom(17);
    std::vector<std::vector<Color>> frames;
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << '"' << test.Subtype << "\" from x " << test.Left);
        _renderer.Ways->clear();
        _renderer.Pois->clear();
        AddBox(OsmElementType::Building, test.Subtype, test.Left, 20, test.Left + 80, 60, test.Closed);
        AddPoi("amenity", "cafe", "Cafe Amann", 140, 150);
        Render();
        const std::initializer_list<Color> plain{Theme().BuildingFill, Theme().BackgroundColor};
        EXPECT_EQ(HasInkOtherThan(plain, 22, 22, 98, 58), test.Labelled);
        EXPECT_EQ(At(140, 150), Theme().GetPoiColor("amenity"));
        EXPECT_EQ(HasPoiLabel(140, 150), !test.Labelled);
        frames.push_back(_target.GetPixelColors());
    }
    // The value after the separator is never shown.
    EXPECT_TRUE(frames[0] == frames[1]);
}

TEST_F(MapRendererDrawTests, PointsOfInterestShownByValueAndName)
{
    struct Case {
        const char* Type;
        const char* Subtype;
        const char* Name;
        bool Drawn;
        bool Labelled;
    };
    const Case cases[] = {
        {"amenity", "bench", "", false, false},
        {"amenity", "BENCH", "", false, false},
        {"amenity", "bench", "Memorial bench", true, true},
        {"amenity", "restaurant", "", true, true},
        {"shop", "vacant", "", false, false},
        {"shop", "VACANT", "Old shop", false, false},
        {"shop", "Vacant", "", false, false},
        {"amenity", "Parking_Entrance", "Garage", false, false},
        {"tourism", "", "", true, false},
        {"craft", "", "Smithy", true, true},
    };
    SetZoom(17);
    AddOffCanvasWay();
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.Type << '=' << test.Subtype << " named \"" << test.Name << '"');
        _renderer.Pois->clear();
        AddPoi(test.Type, test.Subtype, test.Name, 180, 200);
        Render();
        EXPECT_EQ(At(180, 200), test.Drawn ? Theme().GetPoiColor(test.Type) : Theme().BackgroundColor);
        EXPECT_EQ(HasPoiLabel(180, 200), test.Labelled);
        // The white halo lightens the background somewhere; the dark text alone would not.
        bool lighter = false;
        const Color background = Theme().BackgroundColor;
        for (int y = 178; y < 193; ++y)
            for (int x = 150; x < 210; ++x)
                lighter = lighter || (At(x, y).G > background.G && At(x, y).B > background.B);
        EXPECT_EQ(lighter, test.Labelled);
        if (!test.Drawn) {
            EXPECT_FALSE(HasInk(0, 0, Size, Size));
        }
    }

    // An unnamed point is labelled with its value.
    _renderer.Pois->clear();
    AddPoi("amenity", "restaurant", "", 180, 200);
    Render();
    const std::vector<Color> byValue = _target.GetPixelColors();
    _renderer.Pois->clear();
    AddPoi("amenity", "restaurant", "restaurant", 180, 200);
    Render();
    EXPECT_TRUE(_target.GetPixelColors() == byValue);
}

TEST_F(MapRendererDrawTests, PlacesDrawnFromCitiesToHamletsWithoutTheGrid)
{
    SetZoom(12);
    AddOffCanvasWay();
    // Either cache order gives the frame of the city drawn first, the hamlet over it.
    const auto frameOf = [&](std::vector<std::pair<const char*, const char*>> places) {
        _renderer.Places->clear();
        for (const auto& [type, name] : places) AddPlace(type, name, 180, 180);
        auto ds = _target.CreateDrawingSession();
        ds.Clear(Theme().BackgroundColor);
        _renderer.Draw(ds, _target);
        ds.Flush();
        return _target.GetPixelColors();
    };
    const auto layered = [&](std::vector<std::pair<const char*, const char*>> places) {
        auto ds = _target.CreateDrawingSession();
        ds.Clear(Theme().BackgroundColor);
        for (const auto& [type, name] : places) {
            _renderer.Places->clear();
            AddPlace(type, name, 180, 180);
            _renderer.Draw(ds, _target);
        }
        ds.Flush();
        return _target.GetPixelColors();
    };
    const std::pair<const char*, const char*> city{"city", "Schaan"}, hamlet{"hamlet", "Schaanwald"};
    const std::vector<Color> hamletOnTop = layered({city, hamlet});
    EXPECT_FALSE(layered({hamlet, city}) == hamletOnTop);
    EXPECT_TRUE(frameOf({hamlet, city}) == hamletOnTop);
    EXPECT_EQ(_renderer.Places->front().PlaceType, "city"); // the cache stays sorted
    EXPECT_TRUE(frameOf({city, hamlet}) == hamletOnTop);
}

TEST_F(MapRendererDrawTests, PlaceLabelsCulledBeyond60Pixels)
{
    SetZoom(12);
    AddOffCanvasWay();
    for (const auto& [x, drawn] : {std::pair{-59.5, true}, std::pair{-60.5, false}}) {
        SCOPED_TRACE(testing::Message() << "at x " << x);
        _renderer.Places->clear();
        // Wide enough to reach into the canvas from 60 px outside it.
        AddPlace("city", "Triesenberg Steg Malbun Gaflei", x, 180);
        Render();
        EXPECT_EQ(HasInk(0, 160, 60, 200), drawn);
    }
}

// Below zoom 14 the main text colour, from 14 the secondary one. Wholly covered
// text pixels have the colour exactly; no blend of the lighter secondary colour
// with the halo reaches the darker main one.
TEST_F(MapRendererDrawTests, PlaceTextColourChangesAtZoom14)
{
    AddOffCanvasWay();
    for (const double zoom : {13.9, 14.0}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        SetZoom(zoom);
        _renderer.Places->clear();
        AddPlace("city", "HILL", 180, 180);
        Render();
        const int text = Count(Theme().TextColor, 120, 160, 240, 200);
        const int secondary = Count(Theme().SecondaryTextColor, 120, 160, 240, 200);
        if (zoom < 14) {
            EXPECT_GT(text, 10);
        } else {
            EXPECT_EQ(text, 0);
            EXPECT_GT(secondary, 10);
        }
    }
}

TEST_F(MapRendererDrawTests, FiguresPlacedOnSeveralThreadsDrawWhatOneThreadPlaces)
{
    // Enough points that a frame places its figures on several threads:
    // areas, buildings, casings, roads and paths, in many groups and batches.
    std::uint32_t seed = 11;
    const auto next = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    const char* const roads[] = {"primary", "residential", "service", "footway", "track", "tertiary"};
    for (int i = 0; i < 700; ++i) {
        const float x = next(-40, Size + 40), y = next(-40, Size + 40), s = next(3, 30);
        if (i % 7 == 0) {
            AddBox(OsmElementType::Park, i % 14 == 0 ? "forest" : "grass", x, y, x + 4 * s, y + 3 * s);
        } else if (i % 7 == 1) {
            AddBox(OsmElementType::Building, "", x, y, x + s, y + s);
        } else {
            Points points;
            for (int p = 0; p < 90; ++p) points.emplace_back(x + p * s * 0.2f, y + next(-s, s));
            AddWay(OsmElementType::Road, roads[i % 6], points);
        }
    }
    const auto frame = [&](int threads) {
        {
            auto ds = _target.CreateDrawingSession();
            ds.SetThreadCount(threads);
            ds.Clear(Theme().BackgroundColor);
            _renderer.Draw(ds, _target);
        }
        return _target.GetPixelColors();
    };
    const std::vector<Color> one = frame(1);
    // Band seams may antialias a row differently; a figure lost or out of
    // order shows as whole pixels.
    const PixelDifference difference = ComparePixels(one, frame(4), Size);
    EXPECT_LT(difference.Over2, Size * Size / 1000);
    EXPECT_LE(difference.Largest, 32);
}

} // namespace
