#include "basemap/WorldBasemapRenderer.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/canvas/CanvasRenderTarget.h"
#include "rendering/MapTheme.h"
#include "rendering/MapViewport.h"
#include "support/SharedData.h"
#include "support/TemporaryAssets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using Kelvane::Platform::CanvasGeometry;
using Kelvane::Platform::CanvasRenderTarget;
using Kelvane::Platform::Color;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Rendering::MapTheme;
using Kelvane::Rendering::MapViewport;
using Kelvane::Basemap::WorldBasemapRenderer;
using Kelvane::Testing::TemporaryAssets;

namespace {

constexpr int Side = 256;
constexpr const char* CountriesAsset = "ne_110m_admin_0_countries.geojson";
constexpr const char* PlacesAsset = "populated-places.json";

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A country whose outer ring is the box [lon0, lon1] x [lat0, lat1].
std::string BoxCountry(const std::string& name, const std::string& continent, double lon0, double lat0, double lon1,
                       double lat1)
{
    const auto p = [](double lon, double lat) { return "[" + Number(lon) + "," + Number(lat) + "]"; };
    return R"({"type":"Feature","properties":{"NAME":")" + name + R"(","ISO_A2":"XX","CONTINENT":")" + continent +
           R"("},"geometry":{"type":"Polygon","coordinates":[[)" + p(lon0, lat0) + "," + p(lon1, lat0) + "," +
           p(lon1, lat1) + "," + p(lon0, lat1) + "," + p(lon0, lat0) + "]]}}";
}

std::string Collection(const std::vector<std::string>& features)
{
    std::string text = R"({"type":"FeatureCollection","features":[)";
    for (std::size_t i = 0; i < features.size(); ++i) text += (i ? "," : "") + features[i];
    return text + "]}";
}

struct PlaceSpec {
    std::string Name;
    double Lat;
    double Lon;
    double Rank;
};

std::string PlacesJson(const std::vector<PlaceSpec>& places)
{
    std::string text = "[";
    for (std::size_t i = 0; i < places.size(); ++i) {
        const PlaceSpec& p = places[i];
        text += (i ? ",[\"" : "[\"") + p.Name + "\"," + Number(p.Lon) + "," + Number(p.Lat) + "," + Number(p.Rank) + "]";
    }
    return text + "]";
}

// Land from 0 to 20 degrees east and 40 to 60 north, beside the two kinds of
// feature the reader drops.
std::string EuropeBox()
{
    return Collection({
        BoxCountry("Antarctica", "Antarctica", -180, -90, 180, -60),
        BoxCountry("Land", "Europe", 0, 40, 20, 60),
        BoxCountry("Open sea isle", "Seven seas (open ocean)", -30, 40, -20, 50),
    });
}

MapViewport View(double lat, double lon, double zoom)
{
    MapViewport viewport;
    viewport.CenterLat = lat;
    viewport.CenterLon = lon;
    viewport.Zoom = zoom;
    viewport.Width = Side;
    viewport.Height = Side;
    return viewport;
}

class BasemapFrame {
public:
    explicit BasemapFrame(const MapViewport& viewport) : _target(static_cast<int>(viewport.Width), static_cast<int>(viewport.Height)) {}

    CanvasRenderTarget& Draw(WorldBasemapRenderer& renderer, const MapViewport& viewport, const MapTheme& theme)
    {
        auto session = _target.CreateDrawingSession();
        renderer.Draw(session, session, viewport, theme);
        session.Flush();
        return _target;
    }

    Color At(const MapViewport& viewport, double lat, double lon) const
    {
        const auto p = viewport.LatLonToScreen(lat, lon);
        const int x = static_cast<int>(p.X);
        const int y = static_cast<int>(p.Y);
        if (x < 0 || y < 0 || x >= _target.Width() || y >= _target.Height()) {
            ADD_FAILURE() << lat << ", " << lon << " is off the frame";
            return {};
        }
        return _target.GetPixelColor(x, y);
    }

    CanvasRenderTarget& Target() { return _target; }

private:
    CanvasRenderTarget _target;
};

void Load(WorldBasemapRenderer& renderer)
{
    RunUntilComplete(renderer.EnsureLoadedAsync());
}

// Straight-alpha colour over an opaque one.
Color Over(Color top, Color below)
{
    const auto mix = [&](int a, int b) { return static_cast<std::uint8_t>((a * top.A + b * (255 - top.A) + 127) / 255); };
    return {255, mix(top.R, below.R), mix(top.G, below.G), mix(top.B, below.B)};
}

bool Near(Color a, Color b)
{
    return a.A == b.A && std::abs(a.R - b.R) <= 2 && std::abs(a.G - b.G) <= 2 && std::abs(a.B - b.B) <= 2;
}

bool AllFinite(const CanvasGeometry& geometry)
{
    for (float v : geometry.Data().Points)
        if (!std::isfinite(v)) return false;
    return true;
}

} // namespace

TEST(WorldBasemapRendererTests, DrawsNothingBeforeTheLoadThenSeaAndLand)
{
    const TemporaryAssets assets;
    assets.Write(CountriesAsset, EuropeBox());
    const MapTheme& theme = MapTheme::Light();
    const MapViewport view = View(50, 20, 4); // land west of 20 degrees east, sea east of it
    WorldBasemapRenderer renderer;
    BasemapFrame frame(view);

    frame.Draw(renderer, view, theme);
    EXPECT_EQ(frame.At(view, 50, 12), Color{});
    EXPECT_FALSE(renderer.CachedGeometry);

    Load(renderer);
    ASSERT_TRUE(renderer.IsLoaded);
    EXPECT_FALSE(renderer.IsLoading);
    // Antarctica and the open seas are not drawn.
    ASSERT_EQ(renderer.Rings->size(), 1u);
    const WorldBasemapRenderer::Ring& ring = renderer.Rings->front();
    EXPECT_EQ(ring.Lats.size(), 5u);
    EXPECT_EQ(ring.Lons.size(), 5u);
    EXPECT_EQ(ring.MinLat, 40);
    EXPECT_EQ(ring.MaxLat, 60);
    EXPECT_EQ(ring.MinLon, 0);
    EXPECT_EQ(ring.MaxLon, 20);
    EXPECT_FALSE(renderer.Places); // no places asset

    frame.Draw(renderer, view, theme);
    EXPECT_EQ(frame.At(view, 50, 12), theme.BackgroundColor);
    EXPECT_EQ(frame.At(view, 50, 26), theme.WaterColor);
    EXPECT_EQ(frame.At(view, 45, 28), theme.WaterColor);
    // The border is stroked in the secondary text colour.
    const auto edge = view.LatLonToScreen(50, 20);
    const Color border = frame.Target().GetPixelColor(static_cast<int>(std::floor(edge.X)), static_cast<int>(edge.Y));
    EXPECT_NE(border, theme.BackgroundColor);
    EXPECT_NE(border, theme.WaterColor);

    // A later call returns at once.
    Load(renderer);
    EXPECT_EQ(renderer.Rings->size(), 1u);
}

TEST(WorldBasemapRendererTests, EveryThemeGivesItsOwnSeaAndLand)
{
    const TemporaryAssets assets;
    assets.Write(CountriesAsset, EuropeBox());
    WorldBasemapRenderer renderer;
    Load(renderer);
    const MapViewport view = View(50, 20, 4); // land west of 20 degrees east, sea east of it
    for (const MapTheme* theme : MapTheme::All()) {
        BasemapFrame frame(view);
        frame.Draw(renderer, view, *theme);
        EXPECT_EQ(frame.At(view, 50, 12), theme->BackgroundColor) << theme->Id;
        EXPECT_EQ(frame.At(view, 50, 26), theme->WaterColor) << theme->Id;
    }
}

TEST(WorldBasemapRendererTests, GeometryIsReusedForTheSameViewAndRebuiltAfterAnyChange)
{
    const TemporaryAssets assets;
    assets.Write(CountriesAsset, EuropeBox());
    WorldBasemapRenderer renderer;
    Load(renderer);
    const MapTheme& theme = MapTheme::Light();
    const MapViewport base = View(50, 10, 5);
    BasemapFrame frame(base);

    frame.Draw(renderer, base, theme);
    ASSERT_TRUE(renderer.CachedGeometry);
    // A copy shares the figures and keeps them from being recycled.
    const CanvasGeometry first = *renderer.CachedGeometry;
    frame.Draw(renderer, base, theme);
    EXPECT_EQ(&renderer.CachedGeometry->Data(), &first.Data());

    const struct {
        const char* What;
        void (*Change)(MapViewport&);
    } changes[] = {
        {"centre latitude", [](MapViewport& v) { v.CenterLat += 1e-9; }},
        {"centre longitude", [](MapViewport& v) { v.CenterLon -= 1e-9; }},
        {"zoom", [](MapViewport& v) { v.Zoom += 0.001; }},
        {"width", [](MapViewport& v) { v.Width -= 1; }},
        {"height", [](MapViewport& v) { v.Height -= 1; }},
    };
    for (const auto& change : changes) {
        frame.Draw(renderer, base, theme);
        const CanvasGeometry before = *renderer.CachedGeometry;
        MapViewport changed = base;
        change.Change(changed);
        frame.Draw(renderer, changed, theme);
        ASSERT_TRUE(renderer.CachedGeometry) << change.What;
        EXPECT_NE(&renderer.CachedGeometry->Data(), &before.Data()) << change.What;
        EXPECT_EQ(renderer.CachedZoom, changed.Zoom);
        EXPECT_EQ(renderer.CachedWidth, changed.Width);
        const CanvasGeometry after = *renderer.CachedGeometry;
        frame.Draw(renderer, changed, theme);
        EXPECT_EQ(&renderer.CachedGeometry->Data(), &after.Data()) << change.What;
    }
}

TEST(WorldBasemapRendererTests, RingsOutsideTheGrownViewAreLeftOut)
{
    const TemporaryAssets assets;
    // One box just inside the 10 % margin east of the view, one just beyond it.
    const MapViewport view = View(0, 0, 6);
    const auto visible = view.GetVisibleBounds();
    const double margin = (visible.MaxLon - visible.MinLon) * 0.1;
    assets.Write(CountriesAsset,
                 Collection({BoxCountry("Near", "Africa", visible.MaxLon + margin * 0.9, -1, visible.MaxLon + 5, 1),
                             BoxCountry("Far", "Africa", visible.MaxLon + margin * 1.1, -1, visible.MaxLon + 5, 1)}));
    WorldBasemapRenderer renderer;
    Load(renderer);
    BasemapFrame frame(view);
    frame.Draw(renderer, view, MapTheme::Light());
    ASSERT_TRUE(renderer.CachedGeometry);
    EXPECT_EQ(renderer.CachedGeometry->Data().Figures.size(), 1u);
}

TEST(WorldBasemapRendererTests, OpenOceanDrawsOnlyTheSea)
{
    const TemporaryAssets assets;
    assets.Write(CountriesAsset, EuropeBox());
    WorldBasemapRenderer renderer;
    Load(renderer);
    const MapTheme& theme = MapTheme::Light();
    const MapViewport ocean = View(-30, -140, 8);
    BasemapFrame frame(ocean);
    frame.Draw(renderer, ocean, theme);
    EXPECT_FALSE(renderer.CachedGeometry);
    EXPECT_EQ(renderer.CachedCenterLon, -140);
    for (const Color pixel : frame.Target().GetPixelColors()) ASSERT_EQ(pixel, theme.WaterColor);
}

TEST(WorldBasemapRendererTests, PolarPointsStayOnTheDrawingSurface)
{
    const TemporaryAssets assets;
    // Rings reaching the pole and beyond it (bad data) project to infinity
    // and NaN unless held at the edge of the Mercator square.
    assets.Write(CountriesAsset, Collection({BoxCountry("South", "Africa", -20, -90, 20, -75),
                                             BoxCountry("North", "Europe", -20, 80, 20, 95)}));
    WorldBasemapRenderer renderer;
    Load(renderer);
    ASSERT_EQ(renderer.Rings->size(), 2u);
    const MapTheme& theme = MapTheme::Light();
    for (const double lat : {-80.0, 84.0}) {
        const MapViewport view = View(lat, 0, 4);
        BasemapFrame frame(view);
        frame.Draw(renderer, view, theme);
        ASSERT_TRUE(renderer.CachedGeometry);
        EXPECT_TRUE(AllFinite(*renderer.CachedGeometry));
        EXPECT_EQ(frame.At(view, lat, 0), theme.BackgroundColor) << lat;
    }
}

TEST(WorldBasemapRendererTests, PlaceTiersByZoom)
{
    const MapTheme& theme = MapTheme::Light();
    // (zoom, highest rank drawn): 4 -> 1, 5.5 -> exactly 3.5 -> 4, 7 -> 6, 10.5 and beyond -> 10.
    const struct {
        double Zoom;
        int Highest;
    } cases[] = {{4, 1}, {5, 3}, {5.5, 4}, {6, 4}, {7, 6}, {8, 7}, {9, 8}, {10, 10}, {10.5, 10}, {19, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(WorldBasemapRenderer::GetHighestRankDrawn(c.Zoom), c.Highest) << c.Zoom;

        const TemporaryAssets assets;
        assets.Write(CountriesAsset, EuropeBox());
        const MapViewport view = View(0, -60, c.Zoom); // open sea
        const auto drawn = view.ScreenToLatLon(64, 128);
        const auto skipped = view.ScreenToLatLon(192, 128);
        // Unnamed, so that no label covers the dots.
        assets.Write(PlacesAsset, PlacesJson({{"", drawn.Lat, drawn.Lon, static_cast<double>(c.Highest)},
                                              {"", skipped.Lat, skipped.Lon, c.Highest + 1.0}}));
        WorldBasemapRenderer renderer;
        Load(renderer);
        ASSERT_EQ(renderer.Places->size(), 2u);
        BasemapFrame frame(view);
        frame.Draw(renderer, view, theme);
        EXPECT_EQ(frame.Target().GetPixelColor(64, 128), theme.SecondaryTextColor) << c.Zoom;
        EXPECT_EQ(frame.Target().GetPixelColor(192, 128), theme.WaterColor) << c.Zoom;
    }
}

TEST(WorldBasemapRendererTests, PlacesOnTheEdgeOfTheViewAreDrawnThoseJustOutsideAreNot)
{
    const TemporaryAssets assets;
    assets.Write(CountriesAsset, EuropeBox());
    const MapViewport view = View(0, -60, 8);
    const auto visible = view.GetVisibleBounds();
    const double rowA = view.ScreenToLatLon(0, 64).Lat;
    const double rowB = view.ScreenToLatLon(0, 192).Lat;
    assets.Write(PlacesAsset, PlacesJson({{"", rowA, visible.MinLon, 0}, {"", rowB, visible.MinLon - 1e-9, 0}}));
    WorldBasemapRenderer renderer;
    Load(renderer);
    BasemapFrame frame(view);
    const MapTheme& theme = MapTheme::Light();
    frame.Draw(renderer, view, theme);
    // The dot of radius 3 centred on the left edge reaches into the view;
    // the other would too, but its place lies outside the visible box.
    EXPECT_NE(frame.Target().GetPixelColor(1, 64), theme.WaterColor);
    EXPECT_EQ(frame.Target().GetPixelColor(1, 192), theme.WaterColor);
}

TEST(WorldBasemapRendererTests, LabelsTakeTheirTiersSizeAndHalo)
{
    const TemporaryAssets assets;
    assets.Write(CountriesAsset, EuropeBox());
    const MapViewport view = View(0, -60, 10);
    const auto top = view.ScreenToLatLon(128, 60);
    const auto bottom = view.ScreenToLatLon(128, 160);
    assets.Write(PlacesAsset, PlacesJson({{"HHHH", top.Lat, top.Lon, 0}, {"HHHH", bottom.Lat, bottom.Lon, 7}}));
    WorldBasemapRenderer renderer;
    Load(renderer);
    const MapTheme& theme = MapTheme::GetById("dark");
    BasemapFrame frame(view);
    frame.Draw(renderer, view, theme);

    // The halo has its own alpha: where it lies alone it is blended over the sea.
    const Color haloOverWater = Over(theme.HaloColor, theme.WaterColor);
    // Width of the label across its middle row (the dot is 9 pixels above).
    const auto labelWidth = [&](int dotY, bool& sawText, bool& sawHalo) {
        const int row = dotY + 9;
        int first = -1, last = -1;
        for (int x = 0; x < Side; ++x) {
            const Color pixel = frame.Target().GetPixelColor(x, row);
            if (pixel == theme.WaterColor) continue;
            sawText = sawText || pixel == theme.TextColor;
            sawHalo = sawHalo || Near(pixel, haloOverWater);
            if (first < 0) first = x;
            last = x;
        }
        return last - first;
    };
    bool text = false, halo = false;
    const int large = labelWidth(60, text, halo);
    const int small = labelWidth(160, text, halo);
    EXPECT_TRUE(text);
    EXPECT_TRUE(halo);
    // Four capitals at 15 px against 11 px: about 50 and 32 pixels wide.
    EXPECT_GT(large - small, 8) << large << " " << small;
    EXPECT_GT(small, 20);
    EXPECT_EQ(WorldBasemapRenderer::GetPlaceTier(-3), 0);
    EXPECT_EQ(WorldBasemapRenderer::GetTierFontSize(WorldBasemapRenderer::GetPlaceTier(1)), 15);
    EXPECT_EQ(WorldBasemapRenderer::GetTierFontSize(WorldBasemapRenderer::GetPlaceTier(3)), 13);
    EXPECT_EQ(WorldBasemapRenderer::GetTierFontSize(WorldBasemapRenderer::GetPlaceTier(6)), 12);
    EXPECT_EQ(WorldBasemapRenderer::GetTierFontSize(WorldBasemapRenderer::GetPlaceTier(7)), 11);
}

TEST(WorldBasemapRendererTests, PlacesAssetRules)
{
    const TemporaryAssets assets;
    assets.Write(CountriesAsset, EuropeBox());
    {
        assets.Write(PlacesAsset, R"([["Three",1,2],["Truncated",3,4,2.9,"extra"],["Negative",5,6,-2.9],["Zürich",8.54,47.37,1]])");
        WorldBasemapRenderer renderer;
        Load(renderer);
        ASSERT_TRUE(renderer.Places);
        ASSERT_EQ(renderer.Places->size(), 3u);
        const auto& truncated = (*renderer.Places)[0];
        EXPECT_EQ(truncated.Name, "Truncated");
        EXPECT_EQ(truncated.Lon, 3);
        EXPECT_EQ(truncated.Lat, 4);
        EXPECT_EQ(truncated.ScaleRank, 2);
        EXPECT_EQ((*renderer.Places)[1].ScaleRank, -2);
        EXPECT_EQ((*renderer.Places)[2].Name, "Zürich");
    }
    for (const char* bad : {R"([["A",1,2,3],{"name":"B"}])", R"([["A",1,2,3],[4,1,2,3]])", R"([["A","1",2,3]])",
                            R"({"places":[]})", "not json"}) {
        assets.Write(PlacesAsset, bad);
        WorldBasemapRenderer renderer;
        Load(renderer);
        EXPECT_TRUE(renderer.IsLoaded) << bad;
        EXPECT_FALSE(renderer.Places) << bad;
    }
}

TEST(WorldBasemapRendererTests, AFailedLoadIsTriedAgainAndNeverFails)
{
    const TemporaryAssets assets;
    assets.Write(PlacesAsset, R"([["A",1,2,3]])");
    WorldBasemapRenderer renderer;
    Load(renderer);
    EXPECT_FALSE(renderer.IsLoaded);
    EXPECT_FALSE(renderer.IsLoading);
    EXPECT_FALSE(renderer.Rings);
    // The places are read whether or not the rings loaded.
    ASSERT_TRUE(renderer.Places);
    const MapViewport view = View(50, 20, 4);
    BasemapFrame frame(view);
    frame.Draw(renderer, view, MapTheme::Light());
    EXPECT_EQ(frame.At(view, 50, 12), Color{});

    assets.Write(CountriesAsset, R"({"features":[{"properties":{"NAME":"A","CONTINENT":"Asia"},"geometry":{"type":"Polygon"}}]})");
    Load(renderer);
    EXPECT_FALSE(renderer.IsLoaded);

    assets.Write(CountriesAsset, EuropeBox());
    Load(renderer);
    EXPECT_TRUE(renderer.IsLoaded);
    ASSERT_EQ(renderer.Rings->size(), 1u);
}

TEST(WorldBasemapRendererTests, RealWorldOverEurope)
{
    const auto countries = Kelvane::Testing::SharedDataFile("naturalearth/ne_110m_admin_0_countries.geojson");
    if (!countries) GTEST_SKIP() << "no shared Natural Earth data";
    const TemporaryAssets assets;
    assets.Link(CountriesAsset, *countries);
    WorldBasemapRenderer renderer;
    Load(renderer);
    ASSERT_TRUE(renderer.IsLoaded);
    for (const auto& ring : *renderer.Rings) ASSERT_GT(ring.MinLat, -60); // no Antarctica

    const MapTheme& theme = MapTheme::Light();
    for (const double zoom : {4.0, 5.0}) {
        MapViewport view = View(48, 10, zoom);
        view.Width = view.Height = 512;
        BasemapFrame frame(view);
        frame.Draw(renderer, view, theme);
        ASSERT_TRUE(renderer.CachedGeometry);
        EXPECT_TRUE(AllFinite(*renderer.CachedGeometry));
        EXPECT_EQ(frame.At(view, 48.5, 11.0), theme.BackgroundColor) << zoom; // Bavaria
        EXPECT_EQ(frame.At(view, 42.5, 5.0), theme.WaterColor) << zoom;   // Gulf of Lion
    }
    // Across the antimeridian at the smallest zoom: Russia, Fiji and their cuts.
    MapViewport pacific = View(0, 179, 4);
    pacific.Width = 1024;
    pacific.Height = 768;
    BasemapFrame frame(pacific);
    frame.Draw(renderer, pacific, theme);
    ASSERT_TRUE(renderer.CachedGeometry);
    EXPECT_TRUE(AllFinite(*renderer.CachedGeometry));
}
