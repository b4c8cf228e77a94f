#pragma once

#include "download/DownloadServer.h"
#include "download/GeofabrikRegion.h"
#include "download/RegionTable.h"
#include "download/StringHash.h"
#include "platform/async/ActivityCounter.h"
#include "platform/async/LifetimeGuard.h"
#include "platform/async/Task.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvane::Download {

// The extract provider's catalogue: the tree of regions with names, parents,
// extract addresses and country codes, read from its index without outlines
// (cached as Maps/"geofabrik-index.json"), with the packaged bounding boxes.
// UI thread only. The object must outlive the tasks of its methods.
class GeofabrikIndex {
public:
    using RegionPtr = std::shared_ptr<GeofabrikRegion>;
    using RegionList = std::vector<RegionPtr>;

    static constexpr std::string_view CacheFileName = "geofabrik-index.json";
    static constexpr std::string_view IndexFileName = "index-v1-nogeom.json";
    static constexpr std::string_view BboxAssetName = "geofabrik-bboxes.json";
    static constexpr std::string_view PathSeparator = " \u203A ";
    static constexpr std::string_view RootKey = "";

    explicit GeofabrikIndex(DownloadServerSetting downloadServer = {});

    // Parsed, with at least one region.
    bool IsLoaded() const noexcept;

    // From the cache file, else from the network. A cache file that does not
    // parse is set aside ("geofabrik-index.json.damaged") and the index
    // downloaded in its place.
    Platform::Task<void> LoadAsync();
    // Downloads the index and parses it; only then replaces the cache file
    // and the catalogue. A failed download, parse or write changes nothing.
    Platform::Task<void> RefreshAsync();
    // Puts the packaged boxes on the regions now in the catalogue; never fails.
    Platform::Task<void> LoadBboxesAsync();

    // Whether one of the three loads above runs; an object must not be
    // replaced under a load that someone awaits. The wait completes after the
    // last load's own continuation; it never fails while the UI loop runs.
    bool IsLoading() const noexcept { return !_loads.IsIdle(); }
    Platform::Task<void> WhenLoadsEndAsync() { return _loads.WhenIdleAsync(); }

    RegionPtr GetRegion(std::string_view id) const;
    bool IsTopLevel(std::string_view id) const;
    bool HasChildren(std::string_view id) const;
    // A copy of the stored child list, sorted by name; empty for a leaf or an
    // unknown id.
    RegionList GetChildren(std::string_view id) const;
    RegionList GetRoots() const;
    // The names from the top-level ancestor down to the region, joined by
    // " › "; empty for an unknown id.
    std::string BuildPath(std::string_view id) const;
    // The smallest region whose box holds the point (edges included); the
    // first in catalogue order of equal ones. With a country id only among
    // the regions of that country.
    RegionPtr FindRegionAt(double lat, double lon, std::optional<std::string_view> countryId = std::nullopt) const;
    // The ancestor (or the region itself) whose parent is a top-level region:
    // the map id. An unknown id comes back unchanged.
    std::string GetCountryId(std::string_view id) const;
    RegionPtr FindRegionByIso(std::string_view code) const;
    // The leaves under a region depth first in child-list order; the region
    // itself when it has no children; empty for an unknown id.
    RegionList GetLeafRegions(std::string_view id) const;

    // The steps of the loads, also used by tools and tests.
    Platform::Task<std::optional<std::string>> LoadFromCacheAsync() const;
    Platform::Task<void> SaveToCacheAsync(std::string text) const;
    // Builds new maps from the index text and puts them in place of the old
    // ones; a text that fails to parse leaves the catalogue as it was and
    // throws simdjson::simdjson_error.
    void ParseIndex(std::string_view text);
    // The parse step of LoadBboxesAsync: boxes applied before an error stay.
    void ApplyBboxes(std::string_view text) noexcept;
    // Ordinal and ignoring case (ASCII letters), as the child lists are sorted.
    static bool CompareByName(const RegionPtr& a, const RegionPtr& b) noexcept;

    // The three lookup maps; null until a parse has succeeded.
    const RegionTable* RegionsById() const noexcept { return _regionsById.get(); }
    const StringMap<RegionList>* ChildrenByParent() const noexcept { return _childrenByParent.get(); }
    const StringMap<RegionPtr>* RegionsByIso() const noexcept { return _regionsByIso.get(); }

private:
    // The three maps of one parse, put in place together.
    struct Tables {
        std::unique_ptr<RegionTable> RegionsById;
        std::unique_ptr<StringMap<RegionList>> ChildrenByParent;
        std::unique_ptr<StringMap<RegionPtr>> RegionsByIso;
    };
    // Throws simdjson::simdjson_error for a text that does not parse.
    static Tables BuildTables(std::string_view text);
    void Install(Tables tables) noexcept;
    void CollectLeafRegions(std::string_view id, RegionList& leaves, StringSet& visited) const;

    DownloadServerSetting _downloadServer;
    // A load still running when the object goes sees it gone and stops.
    Platform::LifetimeGuard _lifetime;
    Platform::ActivityCounter _loads;
    std::unique_ptr<RegionTable> _regionsById;
    std::unique_ptr<StringMap<RegionList>> _childrenByParent;
    std::unique_ptr<StringMap<RegionPtr>> _regionsByIso;
};

} // namespace Kelvane::Download
