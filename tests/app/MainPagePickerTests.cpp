/*
 * Taps through the region picker from the world to a single region, using the real catalogue and
 * country shapes, and checks level, title, way back, map box and colours. PickerProbe reads the
 * page's state and calls its canvas handlers directly, while the fixture puts the data files in
 * place and finds points that are sure to hit a given shape. The usual step is to take a point
 * from the shapes now shown, tap it, and wait until the next level's name and title appear. Pixel
 * positions depend on the current level's box, so frames and points belong to the level they were
 * made on.
 */
#include "PageTestSupport.h"

#include "basemap/GeoToCanvas.h"
#include "basemap/RegionPicker.h"
#include "download/GeofabrikGeoIndex.h"
#include "platform/storage/AssetFolder.h"
#include "support/SharedData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Kelvane {

// The region picker's state and elements, for the picker tests.
struct PickerProbe {
    // The probe owns nothing. Level, Stack, Shapes and the other getters that return references
    // look straight into the page, so what they show changes with the next level.
    MainPage& Page;

    const std::string& Level() const { return Page._worldLevel; }
    const std::vector<std::string>& Stack() const { return Page._worldLevelStack; }
    const std::vector<std::string>& BrowseStack() const { return Page._browseStack; }
    const std::optional<Basemap::NaturalEarthIndex::CountryList>& Shapes() const { return Page._worldShapes; }
    const std::optional<Download::GeofabrikIndex::RegionList>& SubRegions() const { return Page._worldSubRegions; }
    Data::MapBounds Box() const { return Page.WorldMapBounds(); }
    std::string Title() const { return Page.TxtWorldMapTitle->Text(); }
    Platform::TextBlock& Loading() const { return *Page.TxtWorldMapLoading; }
    Platform::Grid& Panel() const { return *Page.WorldMapPanel; }
    Platform::CanvasControl& Canvas() const { return *Page.WorldMapCanvas; }
    const Download::GeofabrikIndex& Catalog() const { return *Page._catalog; }
    const Basemap::NaturalEarthIndex& Countries() const { return *Page._countries; }
    bool OutlinesLoading() const { return Page._geometryIndex->IsLoading(); }
    std::size_t OutlineWaiters() const { return Page._geometryIndexWaiters.size(); }

    Basemap::GeoToCanvas Fit() const
    {
        // Worked out anew on each call from the present box and canvas size. The canvas must have
        // been laid out, since a width of 0 gives no usable fit.
        return Basemap::GeoToCanvas::FromPickerFit(Box(), static_cast<float>(Canvas().ActualWidth()),
                                                     static_cast<float>(Canvas().ActualHeight()));
    }
    void Tap(Data::GeoPoint at)
    {
        // Turns the place on earth into a pixel of the level now shown and hands it to the page's
        // own press handler, without a window event. The level may change only later, so callers
        // wait before they look at a new one.
        const Rendering::ScreenPoint p = Fit().Map(at.Lat, at.Lon);
        Platform::PointerRoutedEventArgs args;
        args.Position = {p.X, p.Y};
        args.IsLeftButtonPressed = true;
        Page.WorldMapCanvas_PointerPressed(Canvas(), args);
    }
    std::unique_ptr<Platform::CanvasRenderTarget> DrawFrame()
    {
        // The target has the size of the canvas, so a pixel found with Fit is the same pixel in
        // the frame.
        auto target = std::make_unique<Platform::CanvasRenderTarget>(static_cast<int>(Canvas().ActualWidth()),
                                                                     static_cast<int>(Canvas().ActualHeight()));
        {
            // The inner block ends the drawing session before the target is returned, so the
            // pixels are read only after drawing is complete.
            Platform::CanvasDrawingSession session = target->CreateDrawingSession();
            Platform::CanvasDrawEventArgs args{session};
            Page.WorldMapCanvas_Draw(Canvas(), args);
        }
        return target;
    }
};

namespace Testing {
namespace {

using Platform::Visibility;
using Basemap::RegionPicker;

// The page with the real catalogue, its outlines and the 1:50m countries, at
// 1280 x 800, on the installed maps (no map is installed).
class MainPagePickerTest : public PageTest {
protected:
    // Only prepares files and leaves Start to the tests. That gives a test the chance to remove a
    // file or set the installed regions before the page runs. A skip here also skips the test
    // body.
    void SetUp() override
    {
        _index = SharedDataFile("geofabrik/index-v1-nogeom.json");
        _outlines = SharedDataFile("geofabrik/index-v1.json");
        if (!_index || !_outlines) GTEST_SKIP() << "no catalogue in the shared data";
        const auto countries = Platform::AssetFolder::GetFilePath(Basemap::NaturalEarthIndex::Countries50mAsset);
        if (!std::filesystem::exists(countries)) {
            GTEST_SKIP() << "no packaged countries";
        }
        std::filesystem::create_directories(_home.Maps());
        // Each test gets copies of its own, which it may delete without touching the shared data.
        std::filesystem::copy_file(*_index, _home.Maps() / "geofabrik-index.json");
        std::filesystem::copy_file(*_outlines, _home.Maps() / "geofabrik-geo.json");
    }

    PickerProbe Picker() { return PickerProbe{*_page}; }

    // Opens the manager's installed maps and then the picker on the world.
    void OpenPicker()
    {
        Start(1280, 800);
        Probe().ShowMapManager(false);
        Click(Probe().MarkupElement<Platform::Button>("BtnWorldMap"));
        ASSERT_EQ(Picker().Panel().Visibility(), Visibility::Visible);
        // Waits for the layout as well as the level, because each tap needs the canvas size to
        // find its pixel.
        ASSERT_TRUE(IterateUntil([&] { return Picker().Canvas().ActualWidth() > 0 && Shown("world", "World"); }));
    }

    bool Shown(const std::string& level, const std::string& title)
    {
        // All three are needed. The level is "continent" for Europe, Oceania and Russia alike, so
        // the title tells them apart, and the hidden loading text shows that the load is over.
        return Picker().Level() == level && Picker().Title() == title &&
               Picker().Loading().Visibility() == Visibility::Collapsed;
    }
    void WaitFor(const std::string& level, const std::string& title)
    {
        ASSERT_TRUE(IterateUntil([&] { return Shown(level, title); })) << "never showed " << level << " " << title;
    }

    // A point inside the rings, with `margin` pixels of them around it on the
    // canvas, that no earlier shape of the level holds: a tap there finds it,
    // and its pixel has the shape's fill. Searched from the middle of the box out.
    template <class Rings, class Earlier>
    Data::GeoPoint InsidePoint(const Rings& rings, const Earlier& heldByEarlier, float margin)
    {
        // The search runs over the box of this one shape, not of the level, so that small shapes
        // get as fine a grid as large ones.
        RegionPicker::BoxBuilder box;
        box.AddRings(rings);
        const Data::MapBounds bounds = box.Result(0);
        const Basemap::GeoToCanvas fit = Picker().Fit();
        constexpr int Steps = 80;
        std::vector<std::pair<int, int>> cells;
        // Rows and columns 0 and 80 would lie on the edge of the box and are left out, which
        // leaves 79 x 79 candidates.
        for (int row = 1; row < Steps; ++row) {
            for (int column = 1; column < Steps; ++column) cells.emplace_back(row, column);
        }
        // Orders the cells by their steps from the centre cell (40, 40): (40, 41) is 1 away and
        // comes before (41, 41), which is 2 away. The stable sort keeps equal distances in row
        // order, so each run picks the same point.
        std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
            const auto distance = [](const auto& cell) {
                return std::abs(cell.first - Steps / 2) + std::abs(cell.second - Steps / 2);
            };
            return distance(a) < distance(b);
        });
        for (const auto& [row, column] : cells) {
            // Row 40 of 80 lies halfway between the lowest and the highest latitude, row 20 a
            // quarter of the way up; columns work the same way for the longitude.
            const Data::GeoPoint at{bounds.MinLat + (bounds.MaxLat - bounds.MinLat) * row / Steps,
                                    bounds.MinLon + (bounds.MaxLon - bounds.MinLon) * column / Steps};
            const Rendering::ScreenPoint p = fit.Map(at.Lat, at.Lon);
            bool clear = !heldByEarlier(at);
            // Samples the point itself, its four sides and two of the diagonals. With a margin of
            // 0 the seven samples fall together and only the point itself counts.
            for (const auto& [dx, dy] : {std::pair{0.0f, 0.0f}, {-margin, 0.0f}, {margin, 0.0f}, {0.0f, -margin},
                                         {0.0f, margin}, {-margin, -margin}, {margin, margin}}) {
                // The offset is added in pixels and then turned back into degrees, so the same
                // margin covers less ground on a level that is zoomed in further.
                const Data::GeoPoint near = fit.ToGeo(p.X + dx, p.Y + dy);
                clear = clear && RegionPicker::IsPointInRings(rings, near.Lat, near.Lon);
            }
            if (clear) return at;
        }
        // Records the failure without ending the test, which goes on with a default point; look at
        // this message before the ones that follow it.
        ADD_FAILURE() << "no point inside the shape";
        return {};
    }
    // At the world level, 1 px is about a degree.
    Data::GeoPoint CountryPoint(std::string_view iso, float margin = 1)
    {
        // Searches the shapes now shown, so a level that shows countries must be open. The same
        // country can give another point on another level, as the pixel margin spans a different
        // distance there.
        const auto& shapes = *Picker().Shapes();
        const auto found = std::find_if(shapes.begin(), shapes.end(), [&](const auto& c) { return c->IsoA2 == iso; });
        if (found == shapes.end()) {
            ADD_FAILURE() << iso << " is not shown";
            return {};
        }
        return InsidePoint(*RegionPicker::GetDisplayRings(**found), [&](Data::GeoPoint at) {
            for (auto earlier = shapes.begin(); earlier != found; ++earlier) {
                // An earlier country without display rings cannot hold the point and is passed
                // over. The wanted country itself must have rings.
                const auto rings = RegionPicker::GetDisplayRings(**earlier);
                if (rings && RegionPicker::IsPointInRings(*rings, at.Lat, at.Lon)) return true;
            }
            return false;
        }, margin);
    }
    Data::GeoPoint RegionPoint(std::string_view id)
    {
        // Works only on a country level with sub-regions, where SubRegions is set. The margin is
        // fixed at 2 pixels.
        const auto& regions = *Picker().SubRegions();
        const auto found = std::find_if(regions.begin(), regions.end(), [&](const auto& r) { return r->Id == id; });
        if (found == regions.end()) {
            ADD_FAILURE() << id << " is not shown";
            return {};
        }
        return InsidePoint(*(*found)->Geometry, [&](Data::GeoPoint at) {
            for (auto earlier = regions.begin(); earlier != found; ++earlier) {
                if (RegionPicker::IsPointInRings(*(*earlier)->Geometry, at.Lat, at.Lon)) return true;
            }
            return false;
        }, 2);
    }
    Platform::Color ColorAt(const Platform::CanvasRenderTarget& frame, Data::GeoPoint at)
    {
        // Uses the fit of the level now shown, so the frame must have been drawn on that same
        // level. Fractions are cut off: x 10.7 reads column 10.
        const Rendering::ScreenPoint p = Picker().Fit().Map(at.Lat, at.Lon);
        return frame.GetPixelColor(static_cast<int>(p.X), static_cast<int>(p.Y));
    }
    void Install(const std::vector<std::string>& ids)
    {
        // Writes just the setting, as a JSON array such as ["berlin"]; no map file is created for
        // the regions named.
        _home.Store()->SetString("installed_regions", nlohmann::json(ids).dump());
    }

    std::optional<std::filesystem::path> _index;
    std::optional<std::filesystem::path> _outlines;
};

TEST_F(MainPagePickerTest, WalksFromTheWorldThroughEuropeAndGermanyToARegion)
{
    OpenPicker();
    EXPECT_EQ(Picker().Box(), RegionPicker::WorldLevel);
    // The world level shows every country of the index, with none filtered out.
    EXPECT_EQ(Picker().Shapes()->size(), Picker().Countries().GetAllCountries()->size());
    EXPECT_EQ(Probe().MarkupElement<Platform::Button>("BtnWorldMapBack").Visibility(), Visibility::Visible);

    Picker().Tap(CountryPoint("DE"));
    WaitFor("continent", "Europe");
    // The stack holds the levels that were left, not the one on show.
    EXPECT_EQ(Picker().Stack(), std::vector<std::string>{"world"});
    EXPECT_EQ(Picker().Box(), RegionPicker::BoundsFromCountries(*Picker().Shapes()));

    Picker().Tap(CountryPoint("DE"));
    WaitFor("country", "Germany");
    EXPECT_EQ(Picker().Stack(), (std::vector<std::string>{"world", "continent:Europe"}));
    ASSERT_TRUE(Picker().SubRegions());
    // Exactly one of the two lists is set on a country level: the sub-regions if there are any,
    // otherwise the country's own shape.
    EXPECT_FALSE(Picker().Shapes());
    EXPECT_EQ(Picker().SubRegions()->size(), Picker().Catalog().GetChildren("germany").size());
    EXPECT_EQ(Picker().Box(), RegionPicker::BoundsFromRegions(*Picker().SubRegions()));

    // Outside every region nothing happens, even on the sea beside the coast.
    Picker().Tap({55.5, 5.0});
    EXPECT_EQ(Picker().Panel().Visibility(), Visibility::Visible);

    const Data::GeoPoint bayern = RegionPoint("bayern");
    Picker().Tap(bayern);
    EXPECT_EQ(Picker().Panel().Visibility(), Visibility::Collapsed);
    EXPECT_EQ(Probe().BrowsePanel().Visibility(), Visibility::Visible);
    // The browser opens at the tapped region itself, without the levels the picker passed through.
    EXPECT_EQ(Picker().BrowseStack(), std::vector<std::string>{"bayern"});

    // The picker's button starts again at the world.
    Probe().ShowMapManager(false);
    EXPECT_EQ(Picker().Panel().Visibility(), Visibility::Collapsed);
    Click(Probe().MarkupElement<Platform::Button>("BtnWorldMap"));
    WaitFor("world", "World");
    // The levels of the first walk must be gone, or Back would lead from the world into Europe.
    EXPECT_TRUE(Picker().Stack().empty());
}

TEST_F(MainPagePickerTest, BackGoesUpLevelByLevelAndThenToTheInstalledMaps)
{
    OpenPicker();
    Picker().Tap(CountryPoint("DE"));
    WaitFor("continent", "Europe");
    Picker().Tap(CountryPoint("DE"));
    WaitFor("country", "Germany");

    auto& back = Probe().MarkupElement<Platform::Button>("BtnWorldMapBack");
    Click(back);
    WaitFor("continent", "Europe");
    EXPECT_EQ(Picker().Stack(), std::vector<std::string>{"world"});
    Click(back);
    WaitFor("world", "World");
    EXPECT_TRUE(Picker().Stack().empty());
    // On the world level the stack is empty, so the same button now closes the picker instead of
    // changing the level.
    Click(back);
    EXPECT_EQ(Picker().Panel().Visibility(), Visibility::Collapsed);
    EXPECT_EQ(Probe().MyMapsPanel().Visibility(), Visibility::Visible);
}

TEST_F(MainPagePickerTest, RussiaFijiAndACountryTheCatalogueDoesNotKnow)
{
    OpenPicker();
    // A tap on the open sea does nothing.
    Picker().Tap({-40, -30});
    EXPECT_EQ(Picker().Level(), "world");

    // Russia is a continent of its own, whose box comes from its rings alone.
    Picker().Tap(CountryPoint("RU"));
    WaitFor("continent", "Russia");
    // Just Russia, so the box check below compares with the bounds of a single country.
    ASSERT_EQ(Picker().Shapes()->size(), 1u);
    EXPECT_EQ(Picker().Box(), RegionPicker::BoundsFromCountries(*Picker().Shapes()));
    Click(Probe().MarkupElement<Platform::Button>("BtnWorldMapBack"));
    WaitFor("world", "World");

    // No margin here: at about a degree per pixel, Fiji's islands may be too small to have a whole
    // pixel of land on each side of a point.
    Picker().Tap(CountryPoint("FJ", 0));
    WaitFor("continent", "Oceania");
    // Nothing of Oceania reaches far west of the antimeridian or lies east of it.
    EXPECT_GT(Picker().Box().MinLon, 100);
    EXPECT_LE(Picker().Box().MaxLon, 182);

    // A country without catalogue region: nothing happens.
    const auto& shapes = *Picker().Shapes();
    std::string unknown;
    double largest = 0;
    for (const auto& country : shapes) {
        const auto rings = RegionPicker::GetDisplayRings(*country);
        // Passes over countries the catalogue knows, those without rings to tap, and those with
        // the code "-99", as CountryPoint looks a shape up by its code.
        if (Picker().Catalog().FindRegionByIso(country->IsoA2) || !rings || country->IsoA2 == "-99") continue;
        // Takes the largest one left, which gives the tap the best chance of a point inside. Equal
        // areas keep the first, and an area of 0 is never taken.
        if (RegionPicker::GetApproxArea(rings) > largest) {
            largest = RegionPicker::GetApproxArea(rings);
            unknown = country->IsoA2;
        }
    }
    ASSERT_FALSE(unknown.empty());
    Picker().Tap(CountryPoint(unknown, 0));
    // Neither the level nor the stack may move, so the tap must not have pushed Oceania before
    // finding that there is nothing to open.
    EXPECT_EQ(Picker().Level(), "continent");
    EXPECT_EQ(Picker().Stack(), std::vector<std::string>{"world"});

    // Fiji has no sub-regions: its own shape is shown, and a tap on it opens the browser.
    Picker().Tap(CountryPoint("FJ"));
    WaitFor("country", "Fiji");
    EXPECT_FALSE(Picker().SubRegions());
    ASSERT_EQ(Picker().Shapes()->size(), 1u);
    Picker().Tap(CountryPoint("FJ"));
    EXPECT_EQ(Probe().BrowsePanel().Visibility(), Visibility::Visible);
    EXPECT_EQ(Picker().BrowseStack(), std::vector<std::string>{"fiji"});
}

// Covers both kinds of country level in one walk: France opens into its sub-regions, Norway shows
// a single shape.
TEST_F(MainPagePickerTest, FranceAndNorwayOpenFromEurope)
{
    OpenPicker();
    Picker().Tap(CountryPoint("FR"));
    WaitFor("continent", "Europe");

    Picker().Tap(CountryPoint("FR"));
    WaitFor("country", "France");
    ASSERT_TRUE(Picker().SubRegions());
    EXPECT_EQ(Picker().SubRegions()->size(), Picker().Catalog().GetChildren("france").size());
    Picker().Tap(RegionPoint("aquitaine"));
    EXPECT_EQ(Picker().BrowseStack(), std::vector<std::string>{"aquitaine"});

    // The tap on a region has closed the picker, so the second walk starts again from the manager
    // and the world.
    Probe().ShowMapManager(false);
    Click(Probe().MarkupElement<Platform::Button>("BtnWorldMap"));
    WaitFor("world", "World");
    Picker().Tap(CountryPoint("NO"));
    WaitFor("continent", "Europe");
    Picker().Tap(CountryPoint("NO"));
    // The catalogue has no parts of Norway: its own shape is shown.
    WaitFor("country", "Norway");
    EXPECT_FALSE(Picker().SubRegions());
    ASSERT_EQ(Picker().Shapes()->size(), 1u);
    Picker().Tap(CountryPoint("NO"));
    EXPECT_EQ(Probe().BrowsePanel().Visibility(), Visibility::Visible);
    EXPECT_EQ(Picker().BrowseStack(), std::vector<std::string>{"norway"});
}

TEST_F(MainPagePickerTest, ColoursCountTheInstalledLeaves)
{
    // Set before the page starts, so the first frame is already drawn with Berlin installed.
    Install({"berlin"});
    OpenPicker();
    const Data::GeoPoint spain = CountryPoint("ES");
    const Data::GeoPoint algeria = CountryPoint("DZ");
    auto frame = Picker().DrawFrame();
    // One leaf of Germany installed: all of Europe is partly installed.
    EXPECT_EQ(ColorAt(*frame, spain), RegionPicker::PartlyInstalledColor);
    // Algeria is the counterpart: nothing of its continent is installed, so the one German leaf
    // must not colour it.
    EXPECT_EQ(ColorAt(*frame, algeria), RegionPicker::NotInstalledColor);
    EXPECT_EQ(ColorAt(*frame, {-40, -30}), RegionPicker::BackgroundColor);

    Picker().Tap(CountryPoint("DE"));
    WaitFor("continent", "Europe");
    frame = Picker().DrawFrame();
    // Points are looked up again after each change of level, since both the shapes and the fit are
    // new. Spain, coloured with its continent before, now counts for itself.
    EXPECT_EQ(ColorAt(*frame, CountryPoint("DE")), RegionPicker::PartlyInstalledColor);
    EXPECT_EQ(ColorAt(*frame, CountryPoint("ES")), RegionPicker::NotInstalledColor);

    Picker().Tap(CountryPoint("DE"));
    WaitFor("country", "Germany");
    frame = Picker().DrawFrame();
    // Berlin lies inside Brandenburg's outline and is drawn over it.
    EXPECT_EQ(ColorAt(*frame, RegionPoint("berlin")), RegionPicker::InstalledColor);
    // RegionPoint passes over places held by earlier regions, which keeps this point out of Berlin
    // as long as Berlin comes first in the list.
    EXPECT_EQ(ColorAt(*frame, RegionPoint("brandenburg")), RegionPicker::NotInstalledColor);
    EXPECT_EQ(ColorAt(*frame, RegionPoint("bayern")), RegionPicker::NotInstalledColor);

    // Every leaf of Germany: Germany is green, the next frame shows it.
    std::vector<std::string> leaves;
    // Only the leaves are written, not "germany" itself; the country's colour has to follow from
    // its parts.
    for (const auto& leaf : Picker().Catalog().GetLeafRegions("germany")) leaves.push_back(leaf->Id);
    Install(leaves);
    Click(Probe().MarkupElement<Platform::Button>("BtnWorldMapBack"));
    WaitFor("continent", "Europe");
    frame = Picker().DrawFrame();
    EXPECT_EQ(ColorAt(*frame, CountryPoint("DE")), RegionPicker::InstalledColor);
}

TEST_F(MainPagePickerTest, AQuickDoubleTapLoadsTheOutlinesOnceAndShowsTheLevelThatFinishesLast)
{
    OpenPicker();
    Picker().Tap(CountryPoint("DE"));
    WaitFor("continent", "Europe");
    // Both points are fixed while Europe is on the canvas, so the two taps can follow each other
    // with nothing in between.
    const Data::GeoPoint germany = CountryPoint("DE");
    const Data::GeoPoint italy = CountryPoint("IT");

    // Both taps before the outlines have been read: the continent stays on the canvas meanwhile.
    Picker().Tap(germany);
    Picker().Tap(italy);
    // From here to the check of the shapes nothing waits, so the page is seen in the middle of
    // loading.
    EXPECT_TRUE(Picker().OutlinesLoading());
    // Two taps wait for the outlines while one load is running.
    EXPECT_EQ(Picker().OutlineWaiters(), 2u);
    EXPECT_EQ(Picker().Loading().Visibility(), Visibility::Visible);
    EXPECT_EQ(Picker().Loading().Text(), "Loading region details\u2026");
    EXPECT_EQ(Picker().Level(), "continent");
    EXPECT_TRUE(Picker().Shapes());

    // Both go on in the order of the taps: the second finishes last and is shown whole.
    WaitFor("country", "Italy");
    EXPECT_FALSE(Picker().OutlinesLoading());
    ASSERT_TRUE(Picker().SubRegions());
    // A single region with another parent would mean that Germany's list had been mixed into
    // Italy's.
    for (const auto& region : *Picker().SubRegions()) EXPECT_EQ(region->Parent, "italy") << region->Id;
    EXPECT_EQ(Picker().Box(), RegionPicker::BoundsFromRegions(*Picker().SubRegions()));
    // Each tap pushed the level it was made on, so Europe is there twice. One Back from Italy
    // therefore shows Europe and leaves another Europe entry on the stack.
    EXPECT_EQ(Picker().Stack(), (std::vector<std::string>{"world", "continent:Europe", "continent:Europe"}));
    Click(Probe().MarkupElement<Platform::Button>("BtnWorldMapBack"));
    WaitFor("continent", "Europe");
}

TEST_F(MainPagePickerTest, WithoutOutlinesACountryShowsItsOwnShape)
{
    // Removed after SetUp has copied it and before the page starts, so no outlines are found on
    // the disk.
    std::filesystem::remove(_home.Maps() / "geofabrik-geo.json"); // and the server refuses
    OpenPicker();
    Picker().Tap(CountryPoint("DE"));
    WaitFor("continent", "Europe");
    Picker().Tap(CountryPoint("DE"));
    WaitFor("country", "Germany");
    // The catalogue does list parts of Germany, but without outlines there is nothing to draw for
    // them, so the level falls back to the country's shape.
    EXPECT_FALSE(Picker().SubRegions());
    ASSERT_EQ(Picker().Shapes()->size(), 1u);
    EXPECT_EQ(Picker().Shapes()->front()->IsoA2, "DE");
    Picker().Tap(CountryPoint("DE"));
    // With no parts to choose from, the tap opens the browser at Germany itself.
    EXPECT_EQ(Picker().BrowseStack(), std::vector<std::string>{"germany"});
}

TEST_F(MainPagePickerTest, ACatalogueThatCannotLoadLeavesTheLevelAsItWas)
{
    std::filesystem::remove(_home.Maps() / "geofabrik-index.json"); // and the server refuses
    // OpenPicker cannot be used here, as it waits for the loading text to disappear, and after a
    // failed load that text stays.
    Start(1280, 800);
    Probe().ShowMapManager(false);
    Click(Probe().MarkupElement<Platform::Button>("BtnWorldMap"));
    ASSERT_TRUE(IterateUntil([&] {
        return Picker().Loading().Text() == "Failed to load catalog." && Picker().Canvas().ActualWidth() > 0;
    }));
    EXPECT_EQ(Picker().Loading().Visibility(), Visibility::Visible);
    EXPECT_FALSE(Picker().Shapes());
    // The box without any shapes is WholeWorld, not the WorldLevel box of a world that has loaded.
    EXPECT_EQ(Picker().Box(), RegionPicker::WholeWorld);
    // Only the background is drawn.
    const auto frame = Picker().DrawFrame();
    EXPECT_EQ(frame->GetPixelColor(frame->Width() / 2, frame->Height() / 2), RegionPicker::BackgroundColor);
}

} // namespace
} // namespace Testing
} // namespace Kelvane
