#pragma once

#include "platform/async/Task.h"
#include "platform/canvas/CanvasDrawingSession.h"
#include "platform/canvas/CanvasGeometry.h"
#include "platform/canvas/ICanvasResourceCreator.h"
#include "rendering/MapTheme.h"
#include "rendering/MapViewport.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvane::Basemap {

// The coarse world map under the detailed one: sea, the land of the Natural
// Earth 1:110m countries with thin borders, and populated places whose number
// grows with the zoom. Loads once; draws at the start of every frame. UI
// thread only.
class WorldBasemapRenderer {
public:
    // One country outline with its box (degrees), for culling without a pass
    // over the points.
    struct Ring {
        std::vector<double> Lats;
        std::vector<double> Lons; // same length and order
        double MinLat = std::numeric_limits<double>::max();
        double MaxLat = -std::numeric_limits<double>::max();
        double MinLon = std::numeric_limits<double>::max();
        double MaxLon = -std::numeric_limits<double>::max();
    };

    struct Place {
        std::string Name;
        double Lat = 0;
        double Lon = 0;
        std::int32_t ScaleRank = 0; // smaller is more prominent
    };

    // [[name, longitude, latitude, scale rank], ...]
    static constexpr std::string_view PlacesAsset = "NaturalEarth/populated-places.json";

    WorldBasemapRenderer() = default;
    WorldBasemapRenderer(const WorldBasemapRenderer&) = delete;
    WorldBasemapRenderer& operator=(const WorldBasemapRenderer&) = delete;

    // One load attempt: the country rings, then the places. Returns at once
    // while loaded or loading; never fails (a failed part leaves its field
    // as it was, and a failed ring load is tried again by the next call).
    // The renderer must outlive the task.
    Platform::Task<void> EnsureLoadedAsync();

    // Draws nothing until loaded. Errors of the drawing session propagate.
    void Draw(Platform::CanvasDrawingSession& drawingSession, Platform::ICanvasResourceCreator& resourceCreator,
              const Rendering::MapViewport& viewport, const Rendering::MapTheme& theme);

    // 0 for ranks up to 1, 1 up to 3, 2 up to 6, else 3.
    static int GetPlaceTier(std::int32_t scaleRank) noexcept;
    // 15, 13, 12, else 11 pixels.
    static float GetTierFontSize(int tier) noexcept;
    // The highest scale rank drawn at a zoom: (zoom - 3) x 1.4 to the nearest
    // integer (halves away from zero), within [0, 10].
    static std::int32_t GetHighestRankDrawn(double zoom) noexcept;

    // Absent until a load succeeds; every outer ring of the 1:110m countries in file order.
    std::optional<std::vector<Ring>> Rings;
    // Absent until the places asset has been read.
    std::optional<std::vector<Place>> Places;
    bool IsLoading = false;
    bool IsLoaded = false;
    // The rings near the view, projected for the view values below.
    std::optional<Platform::CanvasGeometry> CachedGeometry;
    double CachedCenterLat = 0;
    double CachedCenterLon = 0;
    double CachedZoom = 0;
    double CachedWidth = 0;
    double CachedHeight = 0;

private:
    void GetCountryGeometry(Platform::ICanvasResourceCreator& resourceCreator, const Rendering::MapViewport& viewport);
    void DrawPlaces(Platform::CanvasDrawingSession& drawingSession, const Rendering::MapViewport& viewport,
                    const Rendering::MapTheme& theme) const;
};

} // namespace Kelvane::Basemap
