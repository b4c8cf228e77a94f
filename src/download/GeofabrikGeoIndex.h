#pragma once

#include "download/DownloadServer.h"
#include "platform/async/ActivityCounter.h"
#include "platform/async/LifetimeGuard.h"
#include "platform/async/Task.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvane::Download {

class GeofabrikIndex;

// The regions' outlines, from the provider's index with outlines (cached as
// Maps/"geofabrik-geo.json"), put on the catalogue's regions as
// GeofabrikRegion::Geometry. Never fails: without the file the regions keep
// no outlines. UI thread only; the object and the catalogue must outlive the
// load.
class GeofabrikGeoIndex {
public:
    static constexpr std::string_view CacheFileName = "geofabrik-geo.json";
    static constexpr std::string_view IndexFileName = "index-v1.json";
    static constexpr std::chrono::seconds DownloadTimeout{120};

    explicit GeofabrikGeoIndex(DownloadServerSetting downloadServer = {});

    // True once a load has finished, whether or not it found outlines.
    bool IsLoaded = false;

    // The catalogue must stay until the load has ended (IsLoading).
    Platform::Task<void> LoadAsync(GeofabrikIndex& catalogue);

    // As for the catalogue: whether a load runs, and a wait for its end.
    bool IsLoading() const noexcept { return !_loads.IsIdle(); }
    Platform::Task<void> WhenLoadsEndAsync() { return _loads.WhenIdleAsync(); }

    // The steps of the load, also used by tests.
    Platform::Task<std::optional<std::string>> LoadFromCacheAsync() const;
    // Downloads the index with outlines and replaces the cache file with it;
    // none on any failure (a text whose write failed is dropped too).
    Platform::Task<std::optional<std::string>> FetchAndCacheAsync() const;
    // Puts the outlines on the catalogue's regions; an error ends the parse
    // quietly, keeping the outlines put on before it.
    static void ParseGeometry(std::string_view text, GeofabrikIndex& catalogue) noexcept;

private:
    DownloadServerSetting _downloadServer;
    // A load still running when the object goes sees it gone and stops.
    Platform::LifetimeGuard _lifetime;
    Platform::ActivityCounter _loads;
};

} // namespace Kelvane::Download
