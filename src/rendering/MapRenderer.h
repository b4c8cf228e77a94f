#pragma once

#include "data/MapBounds.h"
#include "data/MapDatabase.h"
#include "pbf/OsmElementType.h"
#include "platform/async/Task.h"
#include "platform/canvas/CanvasStrokeStyle.h"
#include "rendering/MapTheme.h"
#include "rendering/MapViewport.h"

#include <optional>
#include <string>
#include <vector>

namespace Kelvane::Rendering {

// Draws one open map database through the page's viewport. Keeps a cache of
// the ways, points of interest and places around the view, queried on the
// thread pool and replaced as a whole on the UI thread; ways come projected
// to world pixels at the cache zoom and thinned. Everything but the queries
// runs on the UI thread. The database and the viewport must outlive it, and
// it must not be destroyed while a refresh runs (IsRefreshing).
class MapRenderer {
public:
    // One stored way, ready to draw.
    struct CachedWay {
        Pbf::OsmElementType Type = Pbf::OsmElementType::Road;
        // The classifying tag value, empty when there is none; for a building
        // the name and the point-of-interest value joined by U+001F.
        std::string Subtype;
        // The kept points in world pixels at CacheZoom; at least two, same length.
        std::vector<float> Xs;
        std::vector<float> Ys;
        bool IsClosed = false;
    };

    struct CachedPoi {
        std::string Type; // the category key: amenity, shop, tourism, healthcare or office
        std::string Subtype; // empty when the row has none
        std::string Name; // empty when the row has none
        double Lat = 0;
        double Lon = 0;
    };

    struct CachedPlace {
        std::string PlaceType;
        std::string Name;
        double Lat = 0;
        double Lon = 0;
    };

    // Queries nothing; no theme means the light theme.
    MapRenderer(Data::MapDatabase& database, MapViewport& viewport, const MapTheme* theme);
    ~MapRenderer();

    MapRenderer(const MapRenderer&) = delete;
    MapRenderer& operator=(const MapRenderer&) = delete;

    // True when the cache holds at least one way.
    bool HasData() const noexcept;

    // On the UI thread: re-queries when the view has left the cached box, the
    // zoom moved by 0.01 or more, or the cache holds no ways. One refresh runs
    // at a time; calls during it complete at once and ask for one more pass
    // after it. A failed query fails the task and leaves the cache as it was.
    Platform::Task<void> EnsureCacheAsync();

    Data::MapDatabase& Database;
    MapViewport& Viewport;
    // Never null. Replaced by the theme chooser, which also empties the lists.
    const MapTheme* Theme;

    // Each absent until queried; points of interest only from zoom 17,
    // places from zoom 6.
    std::optional<std::vector<CachedWay>> Ways;
    std::optional<std::vector<CachedPoi>> Pois;
    std::optional<std::vector<CachedPlace>> Places;
    double CacheMinLat = 0;
    double CacheMaxLat = 0;
    double CacheMinLon = 0;
    double CacheMaxLon = 0;
    double CacheZoom = 0;
    bool IsRefreshing = false;
    bool RefreshPending = false;

    // Per-frame state of the drawing: stroke styles made on the first frame,
    // the world-pixel origin and the label grid (row-major) of the last frame.
    std::optional<Platform::CanvasStrokeStyle> SolidStroke;
    std::optional<Platform::CanvasStrokeStyle> DashedStroke;
    float OriginX = 0;
    float OriginY = 0;
    std::vector<bool> LabelGrid;
    int LabelGridCols = 0;
    int LabelGridRows = 0;

private:
    // The cache is current for the visible box at the viewport's zoom.
    bool CacheCovers(const Data::MapBounds& visible) const noexcept;

    // Worker side of a refresh: reads only Database and the box and zoom
    // copied on the UI thread, never the viewport.
    std::vector<CachedWay> BuildCachedWays(const Data::MapBounds& box, double zoom) const;
    std::vector<CachedPoi> BuildCachedPois(const Data::MapBounds& box) const;
    std::vector<CachedPlace> BuildCachedPlaces(const Data::MapBounds& box, double zoom) const;
};

} // namespace Kelvane::Rendering
