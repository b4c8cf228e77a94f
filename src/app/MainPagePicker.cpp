// The region picker of the map manager: the world, a continent and a country
// on a canvas, each shape coloured by how much of it is installed.
#include "app/InstalledMapRecords.h"
#include "app/MainPage.h"

#include "app/OrderedStringSet.h"
#include "basemap/GeoToCanvas.h"
#include "basemap/RegionPicker.h"
#include "basemap/RegionPickerLayer.h"
#include "download/GeofabrikGeoIndex.h"
#include "platform/async/OperationCanceledException.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasControl.h"
#include "platform/ui/Grid.h"
#include "platform/ui/TextBlock.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace Kelvane {

using Platform::Visibility;
using Basemap::GeoToCanvas;
using Basemap::RegionPicker;

namespace {

constexpr std::string_view LoadingCatalogText = "Loading catalog\u2026";
constexpr std::string_view FailedCatalogText = "Failed to load catalog.";
constexpr std::string_view LoadingMapDataText = "Loading map data\u2026";
constexpr std::string_view FailedMapShapesText = "Failed to load map shapes.";
constexpr std::string_view LoadingRegionDetailsText = "Loading region details\u2026";
constexpr std::string_view WorldTitle = "World";
// Marks a back-stack entry that carries a continent's name after the colon; the world's entry is
// the plain word "world".
constexpr std::string_view ContinentEntryPrefix = "continent:";

} // namespace

void MainPage::BtnWorldMap_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    MyMapsPanel->SetVisibility(Visibility::Collapsed);
    BrowsePanel->SetVisibility(Visibility::Collapsed);
    WorldMapPanel->SetVisibility(Visibility::Visible);
    // An empty stack means that the world is the outermost level, from which the back button
    // leaves the picker.
    _worldLevelStack.clear();
    ShowWorldMapLevel("world", std::nullopt);
}

void MainPage::BtnWorldMapBack_Click(Platform::Button&, Platform::RoutedEventArgs&)
{
    if (_worldLevelStack.empty()) {
        WorldMapPanel->SetVisibility(Visibility::Collapsed);
        MyMapsPanel->SetVisibility(Visibility::Visible);
        return;
    }
    // The stack holds the levels above the one shown. With "world" and "continent:Europe" on it,
    // back removes the latter, cuts the 10 characters of the prefix and shows "Europe"; the next
    // back shows the world.
    const std::string entry = std::move(_worldLevelStack.back());
    _worldLevelStack.pop_back();
    if (entry.starts_with(ContinentEntryPrefix)) {
        ShowWorldMapLevel("continent", entry.substr(ContinentEntryPrefix.size()));
    } else {
        ShowWorldMapLevel("world", std::nullopt);
    }
}

void MainPage::ShowWorldMapLevel(std::string level, std::optional<std::string> key)
{
    // Returns without waiting for the level to appear. The strings are handed over by value, since
    // the coroutine can outlive the caller's own.
    ShowWorldMapLevelAsync(std::move(level), std::move(key));
}

// Everything the level needs is loaded first, and the fields are written in
// one step after the last wait: while data loads the previous level stays on
// the canvas, and of two overlapping level changes the one that finishes
// last is shown whole.
Platform::FireAndForget MainPage::ShowWorldMapLevelAsync(std::string level, std::optional<std::string> key)
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    if (!_catalog->IsLoaded()) {
        TxtWorldMapLoading->SetVisibility(Visibility::Visible);
        TxtWorldMapLoading->SetText(std::string(LoadingCatalogText));
        // A failed load comes back as a value, not as an exception. The message then stays visible
        // and the level fields keep what they held.
        const std::exception_ptr failure = co_await LoadCatalogAsync();
        if (alive.Expired()) co_return;
        if (failure) {
            TxtWorldMapLoading->SetText(std::string(FailedCatalogText));
            co_return;
        }
    }
    if (!_countries->IsLoaded()) {
        TxtWorldMapLoading->SetVisibility(Visibility::Visible);
        TxtWorldMapLoading->SetText(std::string(LoadingMapDataText));
        bool failed = false;
        try {
            co_await _countries->LoadAsync();
        } catch (...) {
            // The failure is only noted here, so that the lifetime check comes before the text
            // control is touched.
            failed = true;
        }
        if (alive.Expired()) co_return;
        if (failed) {
            TxtWorldMapLoading->SetText(std::string(FailedMapShapesText));
            co_return;
        }
    }
    // Outlines are fetched only for a country that the catalogue knows; the world and continent
    // levels draw from the country shapes alone.
    if (level == "country" && key && _catalog->FindRegionByIso(*key) && !_geometryIndex->IsLoaded) {
        TxtWorldMapLoading->SetVisibility(Visibility::Visible);
        TxtWorldMapLoading->SetText(std::string(LoadingRegionDetailsText));
        try {
            co_await EnsureRegionOutlinesAsync(); // never fails
        } catch (const Platform::OperationCanceledException&) {
            // The page went while another level change loaded the outlines.
        }
        // Covers both ways out of the wait above: a normal end and a cancelled one.
        if (alive.Expired()) co_return;
    }

    TxtWorldMapLoading->SetVisibility(Visibility::Collapsed);
    _worldLevel = level;
    // Both lists are emptied before the new level fills one of them, because drawing and tapping
    // choose between countries and sub-regions by which list is set.
    _worldShapes.reset();
    _worldSubRegions.reset();
    // The new number makes the shapes kept in the map layer out of date, so the next draw builds
    // them again even if the transform is unchanged.
    ++_worldLevelGeneration;
    if (level == "world") {
        _worldShapes = *_countries->GetAllCountries();
        SetWorldMapBounds(RegionPicker::WorldLevel);
        TxtWorldMapTitle->SetText(std::string(WorldTitle));
    } else if (level == "continent") {
        _worldContinent = key;
        _worldShapes = *_countries->GetCountriesByContinent(key.value_or(std::string()));
        SetWorldMapBoundsFromCountries(*_worldShapes);
        TxtWorldMapTitle->SetText(key.value_or(std::string()));
    } else if (level == "country") {
        // Looked up again: the catalogue may have been reloaded during the waits.
        const Download::GeofabrikIndex::RegionPtr region =
            key ? _catalog->FindRegionByIso(*key) : Download::GeofabrikIndex::RegionPtr();
        if (!region) co_return;
        Download::GeofabrikIndex::RegionList subRegions;
        for (auto& child : _catalog->GetChildren(region->Id)) {
            // Children without an outline can be neither drawn nor tapped, so they are left out
            // here and don't count as sub-regions.
            if (child->Geometry && !child->Geometry->empty()) subRegions.push_back(std::move(child));
        }
        // Without drawable sub-regions the country's own shape stands in, and a tap on it opens
        // the region browser. If there is no such shape either, the browser opens straight away
        // and the picker is left.
        if (subRegions.empty()) {
            Basemap::NaturalEarthIndex::CountryPointer country = _countries->GetCountryByIso(*key);
            if (!country) {
                OpenRegionBrowser(region->Id);
                co_return;
            }
            _worldShapes = Basemap::NaturalEarthIndex::CountryList{std::move(country)};
            SetWorldMapBoundsFromCountries(*_worldShapes);
        } else {
            _worldSubRegions = std::move(subRegions);
            SetWorldMapBoundsFromRegions(*_worldSubRegions);
        }
        TxtWorldMapTitle->SetText(region->Name);
    }
    // Shown at the world level too, where it leads back to the panel of installed maps.
    BtnWorldMapBack->SetVisibility(Visibility::Visible);
    WorldMapCanvas->Invalidate();
}

Platform::Task<void> MainPage::EnsureRegionOutlinesAsync()
{
    if (_geometryIndex->IsLoaded) co_return;
    // One load for every level change that needs the outlines; they go on in
    // the order they asked, so the last tap is the last to finish.
    Platform::TaskCompletionSource<void> waiter;
    // The task is taken before the waiter is moved into the list, as the local object must not be
    // used after that.
    Platform::Task<void> loaded = waiter.Task();
    // Queued before the load is started, so that even a load which finishes at once finds this
    // caller in the list. Later callers see IsLoading and only join the queue.
    _geometryIndexWaiters.push_back(std::move(waiter));
    if (!_geometryIndex->IsLoading()) LoadRegionOutlinesAsync();
    co_await loaded;
}

Platform::FireAndForget MainPage::LoadRegionOutlinesAsync()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    co_await _geometryIndex->LoadAsync(*_catalog); // never fails
    if (alive.Expired()) co_return;
    // The list is moved into a local before anyone is woken. A woken caller may ask for outlines
    // again and add to the field, which must not disturb the loop.
    std::vector<Platform::TaskCompletionSource<void>> waiters = std::move(_geometryIndexWaiters);
    _geometryIndexWaiters.clear();
    for (Platform::TaskCompletionSource<void>& waiter : waiters) waiter.TrySetResult();
}

// Takes the pointer by value, because the level change it starts may replace the list that the
// caller found the country in.
void MainPage::OnWorldMapCountryTapped(Basemap::NaturalEarthIndex::CountryPointer country)
{
    if (_worldLevel == "world") {
        // What is pushed is the level being left, so that the back button can return to it. Any
        // country tapped on the world level opens its whole continent.
        _worldLevelStack.emplace_back("world");
        ShowWorldMapLevel("continent", country->Continent);
    } else if (_worldLevel == "continent") {
        // A country that the catalogue doesn't know has nothing to open. The check stands before
        // the push, so such a tap leaves the back stack as it was.
        if (!_catalog->FindRegionByIso(country->IsoA2)) return;
        _worldLevelStack.push_back(std::string(ContinentEntryPrefix) + _worldContinent.value_or(std::string()));
        ShowWorldMapLevel("country", country->IsoA2);
    } else if (_worldLevel == "country") {
        // Reached when a country is shown by its own single shape, without sub-regions.
        if (const auto region = _catalog->FindRegionByIso(country->IsoA2)) OpenRegionBrowser(region->Id);
    }
}

void MainPage::OpenRegionBrowser(const std::string& regionId)
{
    WorldMapPanel->SetVisibility(Visibility::Collapsed);
    BrowsePanel->SetVisibility(Visibility::Visible);
    // The browser starts with this region as its only level. The argument must not refer to an
    // element of _browseStack, since clearing would destroy it before it is pushed.
    _browseStack.clear();
    _browseStack.push_back(regionId);
    ShowBrowseLevel(regionId);
}

void MainPage::WorldMapCanvas_PointerPressed(Platform::CanvasControl& sender, Platform::PointerRoutedEventArgs& e)
{
    // Built from the same bounds and canvas size as in WorldMapCanvas_Draw and then used
    // backwards, from pixels to degrees. If the two differed, taps would miss the shapes on
    // screen.
    const GeoToCanvas transform = GeoToCanvas::FromPickerFit(
        WorldMapBounds(), static_cast<float>(sender.ActualWidth()), static_cast<float>(sender.ActualHeight()));
    const Data::GeoPoint at = transform.ToGeo(e.Position.X, e.Position.Y);
    if (_worldLevel == "country" && _worldSubRegions) {
        for (const auto& region : *_worldSubRegions) {
            if (region->Geometry && RegionPicker::IsPointInRings(*region->Geometry, at.Lat, at.Lon)) {
                // Copied first, because the region belongs to a list that a level change may
                // replace.
                const std::string id = region->Id;
                OpenRegionBrowser(id);
                return;
            }
        }
        // At this level only sub-regions can be hit; a tap beside them does nothing.
        return;
    }
    if (!_worldShapes) return;
    for (const auto& country : *_worldShapes) {
        // The same rings that DrawWorldMapCountries adds to the layer, so the tap is tested
        // against the drawn outline. A country without rings is passed over.
        const std::optional<RegionPicker::RingList> rings = RegionPicker::GetDisplayRings(*country);
        if (rings && RegionPicker::IsPointInRings(*rings, at.Lat, at.Lon)) {
            // The tap may replace the list it was found in.
            OnWorldMapCountryTapped(country);
            return;
        }
    }
}

void MainPage::WorldMapCanvas_Draw(Platform::CanvasControl& sender, Platform::CanvasDrawEventArgs& args)
{
    const auto width = static_cast<float>(sender.ActualWidth());
    const auto height = static_cast<float>(sender.ActualHeight());
    args.DrawingSession.FillRectangle(0, 0, width, height, RegionPicker::BackgroundColor);
    // A box without height or width gives no usable scale, so only the background is painted. With
    // both latitudes at 10 the difference is 0 and the method ends here; the negated form also
    // catches NaN, for which every comparison is false.
    if (!(_worldMaxLat - _worldMinLat > 0) || !(_worldMaxLon - _worldMinLon > 0)) return;
    const GeoToCanvas transform = GeoToCanvas::FromPickerFit(WorldMapBounds(), width, height);
    if (_worldLevel == "country" && _worldSubRegions) {
        DrawWorldMapRegions(args.DrawingSession, sender, transform);
    } else if (_worldShapes) {
        DrawWorldMapCountries(args.DrawingSession, sender, transform);
    }
}

void MainPage::DrawWorldMapCountries(Platform::CanvasDrawingSession& drawingSession,
                                     Platform::ICanvasResourceCreator& resourceCreator, const GeoToCanvas& transform)
{
    // The installed regions are read at every draw, while the shapes are kept between draws. A
    // newly installed map thus changes the colours without the outlines being built again.
    const OrderedStringSet installedIds = InstalledMapRecords::LoadInstalledRegions();
    const auto isInstalled = [&](std::string_view id) { return installedIds.Contains(id); };
    const Basemap::NaturalEarthIndex::CountryList& countries = *_worldShapes;
    // Shapes are rebuilt after a level change, which raises the generation, or when the transform
    // differs, as after a resize.
    if (!_worldMapLayer->IsBuiltFor(_worldLevelGeneration, transform)) {
        _worldMapLayer->Begin(_worldLevelGeneration, transform);
        for (std::size_t i = 0; i < countries.size(); ++i) {
            // The list index goes along with each shape because countries without rings are
            // skipped. If entry 1 has none, the second shape belongs to entry 2, and its Source
            // still finds the right country.
            if (const auto rings = RegionPicker::GetDisplayRings(*countries[i])) {
                _worldMapLayer->AddShape(i, *rings, resourceCreator);
            }
        }
    }

    // Holds one colour per shape in the order of Shapes(), which is how Draw is given them; each
    // branch below must add exactly one for every shape.
    std::vector<Platform::Color> fills;
    fills.reserve(_worldMapLayer->Shapes().size());
    if (_worldLevel == "world") {
        // Every country of a continent shares the continent's colour.
        const auto continents = RegionPicker::CountContinents(*_countries, *_catalog, isInstalled);
        for (const auto& shape : _worldMapLayer->Shapes()) {
            // A continent that is missing from the counts is coloured as a default DownloadState,
            // so its shapes still get an entry.
            const auto found = continents.find(countries[shape.Source]->Continent);
            fills.push_back(RegionPicker::GetDownloadStatusColor(
                found != continents.end() ? found->second : RegionPicker::DownloadState{}));
        }
    } else {
        for (const auto& shape : _worldMapLayer->Shapes()) {
            fills.push_back(RegionPicker::GetCountryColor(*countries[shape.Source], *_catalog, isInstalled));
        }
    }
    _worldMapLayer->Draw(drawingSession, fills);
}

void MainPage::DrawWorldMapRegions(Platform::CanvasDrawingSession& drawingSession,
                                   Platform::ICanvasResourceCreator& resourceCreator, const GeoToCanvas& transform)
{
    const OrderedStringSet installedIds = InstalledMapRecords::LoadInstalledRegions();
    const auto isInstalled = [&](std::string_view id) { return installedIds.Contains(id); };
    const Download::GeofabrikIndex::RegionList& regions = *_worldSubRegions;
    if (!_worldMapLayer->IsBuiltFor(_worldLevelGeneration, transform)) {
        // Large regions first, so that small ones inside them stay visible.
        std::vector<std::size_t> order(regions.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return RegionPicker::CompareByAreaDescending(regions[a], regions[b]);
        });
        _worldMapLayer->Begin(_worldLevelGeneration, transform);
        for (const std::size_t i : order) {
            if (regions[i]->Geometry) _worldMapLayer->AddShape(i, *regions[i]->Geometry, resourceCreator);
        }
    }

    std::vector<Platform::Color> fills;
    fills.reserve(_worldMapLayer->Shapes().size());
    for (const auto& shape : _worldMapLayer->Shapes()) {
        // Each region is coloured by the count over the leaves beneath it in the catalogue, so its
        // shade reflects its parts and not just a record of its own.
        fills.push_back(RegionPicker::GetDownloadStatusColor(
            RegionPicker::CountLeaves(*_catalog, regions[shape.Source]->Id, isInstalled)));
    }
    _worldMapLayer->Draw(drawingSession, fills);
}

Data::MapBounds MainPage::WorldMapBounds() const noexcept
{
    // The values fill MapBounds by position, both latitudes before both longitudes; a change to
    // the order of its members must be followed here.
    return Data::MapBounds{_worldMinLat, _worldMaxLat, _worldMinLon, _worldMaxLon};
}

void MainPage::SetWorldMapBounds(const Data::MapBounds& box) noexcept
{
    // These four fields are the one source of the view's extent: drawing and tapping both read
    // them through WorldMapBounds, so they must be set together.
    _worldMinLat = box.MinLat;
    _worldMinLon = box.MinLon;
    _worldMaxLat = box.MaxLat;
    _worldMaxLon = box.MaxLon;
}

void MainPage::SetWorldMapBoundsFromCountries(const Basemap::NaturalEarthIndex::CountryList& countries)
{
    // The box is worked out from the shapes of the level, so a continent or a single country is
    // fitted to the canvas by its own extent.
    SetWorldMapBounds(RegionPicker::BoundsFromCountries(countries));
}

void MainPage::SetWorldMapBoundsFromRegions(const Download::GeofabrikIndex::RegionList& regions)
{
    SetWorldMapBounds(RegionPicker::BoundsFromRegions(regions));
}

} // namespace Kelvane
