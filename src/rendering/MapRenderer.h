#pragma once

#include "data/MapBounds.h"
#include "data/MapDatabase.h"
#include "pbf/OsmElementType.h"
#include "pbf/TagSet.h"
#include "platform/async/Task.h"
#include "platform/canvas/CanvasDrawingSession.h"
#include "platform/canvas/CanvasGeometry.h"
#include "platform/canvas/CanvasPathBuilder.h"
#include "platform/canvas/CanvasPicture.h"
#include "platform/canvas/CanvasStrokeStyle.h"
#include "platform/canvas/ICanvasResourceCreator.h"
#include "rendering/MapTheme.h"
#include "rendering/MapViewport.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

    // True when no refresh runs and the cache, even one that holds no ways,
    // was not queried for the visible box at the viewport's zoom: only then
    // has a frame reason to ask for a redraw.
    bool NeedsRefresh() const noexcept;

    // On the UI thread: re-queries when the view has left the cached box or the
    // zoom moved by 0.01 or more; an empty result counts as cached. One refresh runs
    // at a time; calls during it complete at once and ask for one more pass
    // after it. A failed query fails the task and leaves the cache as it was.
    Platform::Task<void> EnsureCacheAsync();

    // Draws one frame from the cache: areas, water, buildings, casings, roads,
    // paths, then building labels, place labels and points of interest.
    // Passes drawing errors on.
    void Draw(Platform::CanvasDrawingSession& ds, Platform::ICanvasResourceCreator& creator);

    // Stroke widths in pixels; a negative width means the way is not drawn.
    static float GetRoadWidth(std::string_view highway, double zoom) noexcept;
    static float GetWaterwayWidth(std::string_view waterway, double zoom) noexcept;
    static bool IsWaterwayLine(std::string_view value) noexcept;

    // A building's subtype split at the first U+001F into name and value.
    static std::pair<std::string_view, std::string_view> SplitLabel(std::string_view text) noexcept;
    static int GetPlaceRank(std::string_view placeType) noexcept;

    // Highway values drawn as the dashed path layer.
    static constexpr Pbf::TagSet<4> PathHighways{{"footway", "path", "cycleway", "track"}};
    // Compared ignoring case: never drawn.
    static constexpr Pbf::TagSet<5> HiddenPoiSubtypes{
        {"parking_entrance", "parking_space", "compressed_air", "motorcycle_parking", "vacant"}};
    // Compared ignoring case: drawn only when named.
    static constexpr Pbf::TagSet<31> MinorPoiSubtypes{{
        "information", "post_box", "recycling", "bench", "telephone", "vending_machine", "waste_basket",
        "bicycle_parking", "waste_disposal", "letter_box", "drinking_water", "fire_hydrant", "bollard",
        "surveillance", "street_lamp", "clock", "manhole", "compressed_air", "charging_station", "atm",
        "parking_space", "parking_entrance", "motorcycle_parking", "toilets", "shelter", "hunting_stand",
        "give_box", "photo_booth", "bbq", "artwork", "vacant",
    }};

    static constexpr int LabelCellSize = 180;
    static constexpr std::size_t BatchSize = 500;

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

    // The geometry layers (areas to paths) depend only on the cache, the
    // zoom, the theme and the canvas size: they are recorded once into a
    // picture over the cached box and composited at each frame's origin,
    // scaled in the frames between a zoom change and its refresh. A picture
    // above this many pixels is not made, and the frame is drawn from
    // scratch (0: every frame is).
    long long MaxLayerPixels = Platform::CanvasPicture::MaxPixels;
    // Bytes of that picture's pixels; 0 while there is none.
    std::size_t GeometryLayerBytes() const noexcept;

private:
    // The cache, empty or not, is current for the visible box at the viewport's zoom.
    bool CacheCovers(const Data::MapBounds& visible) const noexcept;

    // Worker side of a refresh: reads only Database and the box and zoom
    // copied on the UI thread, never the viewport.
    std::vector<CachedWay> BuildCachedWays(const Data::MapBounds& box, double zoom) const;
    std::vector<CachedPoi> BuildCachedPois(const Data::MapBounds& box) const;
    std::vector<CachedPlace> BuildCachedPlaces(const Data::MapBounds& box, double zoom) const;

    // Frame drawing, in MapRendererDraw.cpp and MapRendererLabels.cpp.
    void EnsureStrokeStyles();
    // Layers 1 to 7, with the widths and gates of that zoom.
    void DrawGeometry(Platform::CanvasDrawingSession& ds, Platform::ICanvasResourceCreator& creator, double zoom);
    // Composites the geometry picture, recording it first when the cache,
    // zoom, theme or size changed. Off the cache's zoom, before its refresh
    // lands, the picture of another zoom is drawn scaled, or one is recorded
    // at the cache's zoom. False when the frame must draw the geometry itself
    // (a view beyond the cached box, a picture over MaxLayerPixels).
    bool DrawGeometryLayer(Platform::CanvasDrawingSession& ds);
    void AddFigure(Platform::CanvasPathBuilder& builder, const CachedWay& way, Platform::CanvasFigureLoop loop) const;
    // The geometry layers' ways by layer, then by colour and width in order
    // of first use: they depend on the cache, the zoom and the theme only,
    // so frames reuse them and only place the points.
    struct DrawGroup {
        enum class Kind : std::uint8_t { Areas, Lines, DashedLines, Buildings };
        Kind What = Kind::Areas;
        std::uint64_t Key = 0;
        Platform::Color Colour;
        float Width = 0;
        std::vector<const CachedWay*> Ways;
    };
    // Ways [First, End) of a group, drawn as one geometry.
    struct DrawPiece {
        std::size_t Group = 0;
        std::size_t First = 0;
        std::size_t End = 0;
    };
    struct DrawGroupsKey {
        std::uint64_t Generation = 0;
        const CachedWay* Ways = nullptr;
        std::size_t Count = 0;
        const MapTheme* Theme = nullptr;
        double Zoom = 0;
        bool operator==(const DrawGroupsKey&) const = default;
    };
    void EnsureDrawGroups(double zoom);
    DrawGroup& GroupFor(std::size_t layerStart, DrawGroup::Kind kind, std::uint64_t key, Platform::Color colour,
                        float width);
    template <class ColorOf, class Filter>
    void GroupAreas(Pbf::OsmElementType type, ColorOf colorOf, Filter filter);
    template <class ColorOf, class WidthOf>
    void GroupWays(Pbf::OsmElementType type, ColorOf colorOf, WidthOf widthOf, std::optional<bool> pathFilter);
    void DrawBuildingLabels(Platform::CanvasDrawingSession& ds);
    void DrawPlaceLabels(Platform::CanvasDrawingSession& ds);
    void DrawPois(Platform::CanvasDrawingSession& ds);
    // Takes the label cell of a screen point; false when it is outside the grid or taken.
    bool TakeLabelCell(float x, float y);
    // Where a cached world pixel lands in the current frame, on the grid of
    // 1/256 px that the rasteriser keeps anyway: the geometry picture and a
    // frame drawn from scratch then give the rasteriser the same points,
    // whole pixels apart.
    static float OnGrid(double pixel) noexcept
    {
        // std::round, halves away from zero, without a call into libm: this
        // runs for every point of every frame.
        const double v = pixel * 256;
        if (!(std::abs(v) < 0x1p62)) return static_cast<float>(std::round(v) / 256);
        const auto whole = static_cast<std::int64_t>(v);
        const double fraction = v - static_cast<double>(whole);
        const std::int64_t rounded = whole + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0);
        return static_cast<float>(static_cast<double>(rounded) / 256);
    }
    float FrameX(double worldX) const noexcept { return OnGrid(worldX * _frameScale + _frameOriginX); }
    float FrameY(double worldY) const noexcept { return OnGrid(worldY * _frameScale + _frameOriginY); }

    // The current frame's placement of the cache: 2^(zoom - CacheZoom), so a
    // frame between a zoom change and its refresh shows the old data where
    // it belongs, and the origin in double precision, since at zoom 18 a
    // single-precision origin moves in steps of 4 px.
    double _frameScale = 1;
    double _frameOriginX = 0;
    double _frameOriginY = 0;

    // Replaced ways always count as a new cache, even at a reused address.
    std::uint64_t _cacheGeneration = 0;
    struct LayerKey {
        DrawGroupsKey Groups;
        double Width = 0;
        double Height = 0;
        bool operator==(const LayerKey&) const = default;
    };
    struct PlacesOrder {
        std::uint64_t Generation = 0;
        const CachedPlace* Places = nullptr;
        std::size_t Count = 0;
        bool operator==(const PlacesOrder&) const = default;
    };
    PlacesOrder _placesSorted;
    std::vector<DrawGroup> _drawGroups;
    std::vector<DrawPiece> _drawPieces;
    std::vector<std::pair<std::size_t, std::size_t>> _pieceTasks; // runs of pieces, largest first
    std::size_t _drawPoints = 0;
    // A frame's figures are placed on the render threads from this many
    // points, or from the fewer ones below when its pieces are large: a frame
    // of many small pieces (buildings) is recorded no sooner that way.
    static constexpr std::size_t ParallelPoints = 40000;
    static constexpr std::size_t ParallelLargePiecesPoints = 8000;
    static constexpr std::size_t LargePiecePoints = 50;
    std::vector<std::optional<Platform::CanvasGeometry>> _pieceGeometries;
    DrawGroupsKey _drawGroupsKey;
    std::optional<Platform::CanvasPicture> _geometryLayer;
    LayerKey _layerKey;
    // Where the picture's origin was on the screen it was recorded for, and
    // that frame's scale and origin.
    double _layerLeft = 0;
    double _layerTop = 0;
    double _layerScale = 1;
    double _layerOriginX = 0;
    double _layerOriginY = 0;
};

} // namespace Kelvane::Rendering
