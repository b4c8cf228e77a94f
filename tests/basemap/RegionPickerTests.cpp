/*
 * Checks the region picker from its geometry up to its pixels. GeoToCanvas fits a box in degrees
 * into a canvas; RegionPicker chooses rings, boxes, colours and the drawing order;
 * RegionPickerLayer turns rings into shapes for one such fit and paints them. The first tests work
 * on plain numbers and small hand-made squares, while the fixture at the end draws into an
 * off-screen target and reads pixels back. There a layer must go through Begin and AddShape before
 * Draw, which takes one fill colour per shape.
 */
#include "basemap/GeoToCanvas.h"
#include "basemap/RegionPicker.h"
#include "basemap/RegionPickerLayer.h"
#include "download/GeofabrikIndex.h"
#include "download/GeofabrikRegion.h"
#include "platform/canvas/CanvasRenderTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kelvane::Basemap {
namespace {

using Data::GeoPoint;
using Download::GeofabrikRegion;
using Download::OutlinePoint;
using Download::OutlineRing;
using Platform::Color;
using Rendering::ScreenPoint;

// A closed square of side `size` degrees with its lower left corner at (lat, lon).
RegionPicker::Ring Square(double lat, double lon, double size = 1, int extraPoints = 0)
{
    // The four corners go round once and the closing edge is implied. Extra points are spread
    // along that edge, so they raise the point count without changing the shape: with size 1 and
    // one extra point, it sits at lon + 0.5.
    RegionPicker::Ring ring{{lat, lon}, {lat + size, lon}, {lat + size, lon + size}, {lat, lon + size}};
    for (int i = 1; i <= extraPoints; ++i) ring.push_back({lat, lon + size - size * i / (extraPoints + 1)});
    return ring;
}

// The same four corners as a ring of the download catalog, whose point type differs from the one
// used for countries.
OutlineRing OutlineSquare(double lat, double lon, double size)
{
    return {{lat, lon}, {lat + size, lon}, {lat + size, lon + size}, {lat, lon + size}};
}

// Name and code are fixed because the tests that use this helper depend only on the continent and
// the rings.
NaturalEarthCountry Country(std::string continent, std::vector<RegionPicker::Ring> rings)
{
    return NaturalEarthCountry{"Somewhere", "XX", std::move(continent), std::move(rings)};
}

// A margin of 16 pixels on each side leaves 68 x 18. The box is 360 by 145 degrees, so the height
// is the limit and the width becomes 18 * 360 / 145 = 44.69. Centring it gives 16 + (68 - 44.69) /
// 2 = 27.66.
TEST(RegionPickerFit, PlacesTheWorldBoxInASmallCanvas)
{
    const GeoToCanvas fit = GeoToCanvas::FromPickerFit(RegionPicker::WorldLevel, 100, 50);
    EXPECT_FLOAT_EQ(fit.DrawHeight, 18.0f);
    EXPECT_NEAR(fit.DrawWidth, 44.69f, 0.01f);
    EXPECT_NEAR(fit.OffsetX, 27.66f, 0.01f);
    EXPECT_FLOAT_EQ(fit.OffsetY, 16.0f);
    EXPECT_DOUBLE_EQ(fit.LatSpan, 145.0);
    EXPECT_DOUBLE_EQ(fit.LonSpan, 360.0);
    // The box's corners land on the drawn rectangle's corners.
    EXPECT_FLOAT_EQ(fit.Map(85, -180).X, fit.OffsetX);
    // Latitude grows upwards and Y downwards, so the northern edge at 85 lands on the top offset
    // and -60 on 16 + 18 = 34.
    EXPECT_FLOAT_EQ(fit.Map(85, -180).Y, 16.0f);
    EXPECT_NEAR(fit.Map(-60, 180).X, fit.OffsetX + fit.DrawWidth, 1e-4);
    EXPECT_NEAR(fit.Map(-60, 180).Y, 34.0f, 1e-4);
}

TEST(RegionPickerFit, AWideCanvasCentresTheBoxHorizontallyAndTheInverseMapsBack)
{
    const Data::MapBounds box{45, 55, 5, 15}; // square in degrees
    // Inside the margins 1248 x 768 remain. A box as wide as it is high takes 768 both ways, and
    // the spare 480 pixels are split between left and right.
    const GeoToCanvas fit = GeoToCanvas::FromPickerFit(box, 1280, 800);
    EXPECT_FLOAT_EQ(fit.DrawHeight, 768.0f);
    EXPECT_FLOAT_EQ(fit.DrawWidth, 768.0f);
    EXPECT_FLOAT_EQ(fit.OffsetX, 16.0f + (1248.0f - 768.0f) / 2);
    const ScreenPoint p = fit.Map(47.141, 9.521);
    const GeoPoint back = fit.ToGeo(p.X, p.Y);
    // The canvas position is held in single precision, so the way back is only approximately
    // exact.
    EXPECT_NEAR(back.Lat, 47.141, 1e-4);
    EXPECT_NEAR(back.Lon, 9.521, 1e-4);
}

TEST(RegionPickerRings, DropOutlyingRingsKeepsTheRingsNearTheLargestOne)
{
    // The largest ring here by area as well as by points, 14 against 4. It stands third in the
    // input to show that the main ring need not come first.
    const RegionPicker::Ring main = Square(40, 0, 5, 10);
    const RegionPicker::Ring near = Square(50, 20, 1);     // 10 and 20 degrees away: kept
    const RegionPicker::Ring farLat = Square(75, 0, 1);    // 35 degrees north: dropped
    const RegionPicker::Ring farLon = Square(42, -31, 1);  // 33 degrees west: dropped
    const RegionPicker::RingList kept = RegionPicker::DropOutlyingRings({near, farLat, main, farLon});
    // The result keeps the order of the input. Each dropped ring is far off in one direction only,
    // so being near in the other does not save it.
    EXPECT_EQ(kept, (RegionPicker::RingList{near, main}));

    // One ring, or none, comes back unchanged; on a tie the earlier ring is the main one.
    EXPECT_EQ(RegionPicker::DropOutlyingRings({farLat}), (RegionPicker::RingList{farLat}));
    EXPECT_TRUE(RegionPicker::DropOutlyingRings({}).empty());
    // With two equal squares the first becomes the main one, and the second, 35 degrees to its
    // south, is dropped.
    EXPECT_EQ(RegionPicker::DropOutlyingRings({farLat, Square(40, 0, 1)}), (RegionPicker::RingList{farLat}));
}

TEST(RegionPickerRings, OceaniaKeepsOnlyTheRingsEastOfTheAntimeridianSide)
{
    // Fiji: islands on both sides of 180.
    const RegionPicker::Ring west = Square(-17, 177, 2, 6);
    const RegionPicker::Ring east = Square(-17, -179.9, 0.5);
    const auto fiji = RegionPicker::GetDisplayRings(Country("Oceania", {west, east}));
    ASSERT_TRUE(fiji);
    EXPECT_EQ(*fiji, (RegionPicker::RingList{west}));

    // Every ring beyond the line: not shown at all, nor counted in the box.
    const NaturalEarthCountry samoa = Country("Oceania", {Square(-14, -172, 1)});
    // No value is returned when nothing is left to show, which differs from an empty list; callers
    // have to test the result before using it.
    EXPECT_FALSE(RegionPicker::GetDisplayRings(samoa));
    const auto samoaPointer = std::make_shared<const NaturalEarthCountry>(samoa);
    const auto fijiPointer = std::make_shared<const NaturalEarthCountry>(Country("Oceania", {west, east}));
    // A country without display rings adds nothing to the box, and when no country adds anything
    // the whole world is returned.
    EXPECT_EQ(RegionPicker::BoundsFromCountries(std::vector{samoaPointer}), RegionPicker::WholeWorld);
    // The ring kept for Fiji spans latitudes -17 to -15 and longitudes 177 to 179, and the box is
    // 2 degrees wider on each side. Its eastern limit of 181 is not cut off at 180.
    EXPECT_EQ(RegionPicker::BoundsFromCountries(std::vector{samoaPointer, fijiPointer}),
              (Data::MapBounds{-19, -13, 175, 181}));

    // Elsewhere negative longitudes are no reason to leave a ring out.
    EXPECT_EQ(RegionPicker::GetDisplayRings(Country("North America", {Square(-14, -172, 1)})),
              (RegionPicker::RingList{Square(-14, -172, 1)}));
}

TEST(RegionPickerBounds, RegionsUseTheirBoxesOrElseTheirOutlines)
{
    auto boxed = std::make_shared<GeofabrikRegion>();
    boxed->HasBbox = true;
    boxed->MinLat = 47;
    boxed->MaxLat = 48;
    boxed->MinLon = 9;
    boxed->MaxLon = 10;
    boxed->Geometry = std::vector<OutlineRing>{OutlineSquare(0, 0, 60)}; // the box wins over the outline
    auto outlined = std::make_shared<GeofabrikRegion>();
    outlined->Geometry = std::vector<OutlineRing>{OutlineSquare(50, 12, 2)};
    auto neither = std::make_shared<GeofabrikRegion>();

    // The box 47 to 48, 9 to 10 and the outline 50 to 52, 12 to 14 join to 47 to 52, 9 to 14, and
    // one degree is added all round. The region with neither box nor outline is passed over.
    EXPECT_EQ(RegionPicker::BoundsFromRegions(std::vector{boxed, outlined, neither}),
              (Data::MapBounds{46, 53, 8, 15}));
    EXPECT_EQ(RegionPicker::BoundsFromRegions(std::vector{neither}), RegionPicker::WholeWorld);

    // All points on one line: no area, the whole world.
    auto flat = std::make_shared<GeofabrikRegion>();
    flat->HasBbox = true;
    flat->MinLat = flat->MaxLat = 10;
    flat->MinLon = 0;
    flat->MaxLon = 5;
    // The check for an empty area comes before the margin is added; otherwise the result would be
    // a box two degrees high.
    EXPECT_EQ(RegionPicker::BoundsFromRegions(std::vector{flat}), RegionPicker::WholeWorld);
}

TEST(RegionPickerRings, PointInRingsOnBothKindsOfRing)
{
    const std::vector<RegionPicker::Ring> countryRings{Square(0, 0, 1), Square(10, 10, 1)};
    const std::vector<OutlineRing> outline{OutlineSquare(0, 0, 1)};
    // The point is in the second ring only: one matching ring is enough.
    EXPECT_TRUE(RegionPicker::IsPointInRings(countryRings, 10.5, 10.5));
    EXPECT_TRUE(RegionPicker::IsPointInRings(outline, 0.5, 0.5));
    EXPECT_FALSE(RegionPicker::IsPointInRings(countryRings, 5, 5));
    EXPECT_FALSE(RegionPicker::IsPointInRings(outline, 0.5, 1.5));
    EXPECT_FALSE(RegionPicker::IsPointInRing(OutlineRing{}, 0, 0));
}

TEST(RegionPickerRings, UnwrapRingLongitudesKeepsARingAcrossTheAntimeridianInOnePiece)
{
    const OutlineRing ring{{10, 179}, {11, -179}, {12, -178}};
    // From 179 to -179 is a step of -358 degrees, more than half a turn, so 360 is added and the
    // point becomes 181. The last point is then compared with 181 and becomes 182.
    EXPECT_EQ(RegionPicker::UnwrapRingLongitudes(ring), (OutlineRing{{10, 179}, {11, 181}, {12, 182}}));
    // Each point is measured against the previous shifted one: one shift of 360 at most.
    const OutlineRing west{{0, -179}, {1, 179}, {2, -179}, {3, 100}};
    // The shift works both ways: 179 after -179 becomes -181, and 100 after -179 is 279 degrees
    // away and becomes -260.
    EXPECT_EQ(RegionPicker::UnwrapRingLongitudes(west), (OutlineRing{{0, -179}, {1, -181}, {2, -179}, {3, -260}}));
    const OutlineRing single{{5, 200}};
    // The first point is the reference and is never shifted, even when it lies beyond 180.
    EXPECT_EQ(RegionPicker::UnwrapRingLongitudes(single), single);
    // The tap test uses the stored ring: the part beyond 180 is not found.
    EXPECT_FALSE(RegionPicker::IsPointInRing(OutlineRing{{10, 179}, {12, -179}, {12, -178}, {10, -178}}, 11, 180.5));
}

TEST(RegionPickerColors, StatusColorsAndLeafCounts)
{
    // The arguments are the total and the installed count. With a total of zero both are equal,
    // yet the answer is the colour for nothing installed, so this case must be decided before the
    // comparison.
    EXPECT_EQ(RegionPicker::GetDownloadStatusColor(0, 0), Color::FromArgb(0xFF3A4C64u));
    EXPECT_EQ(RegionPicker::GetDownloadStatusColor(4, 0), Color::FromArgb(0xFF3A4C64u));
    EXPECT_EQ(RegionPicker::GetDownloadStatusColor(4, 3), Color::FromArgb(0xFFBE7D23u));
    EXPECT_EQ(RegionPicker::GetDownloadStatusColor(4, 4), Color::FromArgb(0xFF328C46u));
    EXPECT_EQ(RegionPicker::GetDownloadStatusColor(1, 1), Color::FromArgb(0xFF328C46u));

    Download::GeofabrikIndex catalog;
    catalog.ParseIndex(R"({"features":[
        {"properties":{"id":"europe","name":"Europe"}},
        {"properties":{"id":"land","name":"Land","parent":"europe","iso3166-1:alpha2":["LA"]}},
        {"properties":{"id":"a","name":"A","parent":"land"}},
        {"properties":{"id":"b","name":"B","parent":"land"}},
        {"properties":{"id":"c","name":"C","parent":"land"}},
        {"properties":{"id":"d","name":"D","parent":"land"}},
        {"properties":{"id":"isle","name":"Isle","parent":"europe","iso3166-1:alpha2":["IS"]}}]})");
    // The transparent comparison lets the lambda look up a string_view without building a string.
    std::set<std::string, std::less<>> installed{"a", "b", "c"};
    // Captures the set by reference, so the ids inserted further down count without a new
    // predicate.
    const auto isInstalled = [&](std::string_view id) { return installed.contains(id); };
    // Only the regions at the bottom of the tree count: a, b, c and d make four, and land itself
    // is not added.
    EXPECT_EQ(RegionPicker::CountLeaves(catalog, "land", isInstalled).Total, 4);
    EXPECT_EQ(RegionPicker::CountLeaves(catalog, "land", isInstalled).Installed, 3);
    const NaturalEarthCountry land{"Land", "LA", "Europe", {Square(0, 0)}};
    const NaturalEarthCountry isle{"Isle", "IS", "Europe", {Square(0, 0)}};
    const NaturalEarthCountry unknown{"Nowhere", "NW", "Europe", {Square(0, 0)}};
    EXPECT_EQ(RegionPicker::GetCountryColor(land, catalog, isInstalled), RegionPicker::PartlyInstalledColor);
    EXPECT_EQ(RegionPicker::GetCountryColor(isle, catalog, isInstalled), RegionPicker::NotInstalledColor);
    // A country is matched to the catalog by its two-letter code. NW has no entry there, and the
    // result is the plain colour, not an error.
    EXPECT_EQ(RegionPicker::GetCountryColor(unknown, catalog, isInstalled), RegionPicker::NotInstalledColor);
    installed.insert("d");
    installed.insert("isle"); // a region without sub-regions is its own single leaf
    EXPECT_EQ(RegionPicker::GetCountryColor(land, catalog, isInstalled), RegionPicker::InstalledColor);
    EXPECT_EQ(RegionPicker::GetCountryColor(isle, catalog, isInstalled), RegionPicker::InstalledColor);
}

TEST(RegionPickerArea, LargerOutlinesSortFirst)
{
    const auto region = [](std::optional<std::vector<OutlineRing>> geometry) {
        auto made = std::make_shared<GeofabrikRegion>();
        made->Geometry = std::move(geometry);
        return made;
    };
    const std::vector<OutlineRing> twoRings{OutlineSquare(0, 0, 2), OutlineSquare(10, 10, 1), {{0, 0}, {50, 50}}};
    // The squares add up to 2 * 2 + 1 * 1 = 5 square degrees.
    EXPECT_DOUBLE_EQ(RegionPicker::GetApproxArea(std::optional(twoRings)), 5.0); // the 2-point ring adds nothing
    EXPECT_DOUBLE_EQ(RegionPicker::GetApproxArea(std::optional<std::vector<OutlineRing>>()), 0.0);

    std::vector regions{region(std::vector<OutlineRing>{OutlineSquare(0, 0, 1)}), region(std::nullopt),
                        region(std::vector<OutlineRing>{OutlineSquare(0, 0, 3)}), region(twoRings)};
    // Copies the pointers before the sort moves them. The areas in input order are 1, none, 9 and
    // 5, so the region without an outline goes last.
    const auto expected = std::vector{regions[2], regions[3], regions[0], regions[1]};
    std::sort(regions.begin(), regions.end(), RegionPicker::CompareByAreaDescending<std::shared_ptr<GeofabrikRegion>>);
    EXPECT_EQ(regions, expected);
}

// Gives the tests a fit and a target of the same size, so that a position in degrees can be
// checked as a pixel colour.
class RegionPickerLayerTest : public ::testing::Test {
protected:
    static constexpr Color Red = Color::FromArgb(0xFFFF0000u);
    static constexpr Color Blue = Color::FromArgb(0xFF0000FFu);

    // The box -10..10 both ways fills 200 x 200 pixels with 10 px per degree.
    GeoToCanvas _fit = GeoToCanvas::FromPickerFit(Data::MapBounds{-10, 10, -10, 10}, 232, 232);
    Platform::CanvasRenderTarget _target{232, 232};

    // Goes through the current fit, so a test that draws with another fit must replace _fit as
    // well. The cast drops the fraction and picks the pixel that contains the point.
    Color At(double lat, double lon) const
    {
        const ScreenPoint p = _fit.Map(lat, lon);
        return _target.GetPixelColor(static_cast<int>(p.X), static_cast<int>(p.Y));
    }

    void Draw(const RegionPickerLayer& layer, std::vector<Color> fills)
    {
        auto ds = _target.CreateDrawingSession();
        // Repaints the whole target first, so a pixel that no shape covers shows the background
        // and nothing remains from an earlier drawing.
        ds.FillRectangle(0, 0, 232, 232, RegionPicker::BackgroundColor);
        layer.Draw(ds, fills);
        // The pixels are read right after this, so the pending drawing has to be finished here.
        ds.Flush();
    }
};

TEST_F(RegionPickerLayerTest, DrawsEachShapeInItsColourWithOutlinesAndTheLaterOnTop)
{
    RegionPickerLayer layer;
    EXPECT_FALSE(layer.IsBuiltFor(1, _fit));
    layer.Begin(1, _fit);
    layer.AddShape(7, std::vector<OutlineRing>{OutlineSquare(-8, -8, 16)}, _target);
    // A small ring inside the large one, drawn after it; and a 2-point ring, which is no figure.
    layer.AddShape(3, std::vector<OutlineRing>{OutlineSquare(-2, -2, 4), {{0, 0}, {5, 5}}}, _target);
    EXPECT_TRUE(layer.IsBuiltFor(1, _fit));
    EXPECT_FALSE(layer.IsBuiltFor(2, _fit));
    // The same number and box on a higher canvas count as a different fit, so a layer has to be
    // rebuilt when the canvas size changes.
    EXPECT_FALSE(layer.IsBuiltFor(1, GeoToCanvas::FromPickerFit(Data::MapBounds{-10, 10, -10, 10}, 232, 300)));
    ASSERT_EQ(layer.Shapes().size(), 2u);
    // Shapes stay in the order they were added and are not sorted by source: 7 comes before 3.
    // That order decides both what is on top and which fill belongs to which shape.
    EXPECT_EQ(layer.Shapes()[0].Source, 7u);
    EXPECT_EQ(layer.Shapes()[1].Rings.size(), 1u);

    Draw(layer, {Red, Blue});
    EXPECT_EQ(At(5, 5), Red);
    EXPECT_EQ(At(0.5, 0.5), Blue);
    EXPECT_EQ(At(9, 9), RegionPicker::BackgroundColor);
    // The outline of the large square runs along x of longitude -8; half a pixel wide, blended.
    const ScreenPoint edge = _fit.Map(0.05, -8);
    const Color outline = _target.GetPixelColor(static_cast<int>(edge.X), static_cast<int>(edge.Y));
    EXPECT_NE(outline, Red);
    EXPECT_NE(outline, RegionPicker::BackgroundColor);
    // Two shapes and one colour: the mismatch is rejected.
    EXPECT_THROW(Draw(layer, {Red}), std::invalid_argument);
}

TEST_F(RegionPickerLayerTest, ARingAcrossTheAntimeridianIsDrawnInOnePiece)
{
    // The box runs on past 180 to 190, and the fixture's fit is replaced so that At measures in
    // the same range.
    _fit = GeoToCanvas::FromPickerFit(Data::MapBounds{-10, 10, 170, 190}, 232, 232);
    RegionPickerLayer layer;
    layer.Begin(1, _fit);
    // The stored -175 is drawn as 185, so the square covers 175 to 185. The samples at 178 and 182
    // lie on either side of the line, and 186 is just outside.
    layer.AddShape(0, std::vector<OutlineRing>{{{-5, 175}, {5, 175}, {5, -175}, {-5, -175}}}, _target);
    Draw(layer, {Red});
    EXPECT_EQ(At(0, 178), Red);
    EXPECT_EQ(At(0, 182), Red);
    EXPECT_EQ(At(0, 186), RegionPicker::BackgroundColor);
}

} // namespace
} // namespace Kelvane::Basemap
