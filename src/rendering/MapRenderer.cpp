#include "rendering/MapRenderer.h"

#include "platform/async/Dispatcher.h"
#include "platform/async/ThreadPool.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace Kelvane::Rendering {

namespace {

// Below these squared world-pixel distances a point is dropped: 8 px far
// out down to half a pixel from zoom 14.
float ThinningThreshold(double zoom) noexcept
{
    if (zoom < 6) return 64;
    if (zoom < 8) return 36;
    if (zoom < 10) return 16;
    if (zoom < 12) return 4;
    if (zoom < 14) return 1;
    return 0.25f;
}

// Ends within 2 px of each other close a figure.
constexpr float ClosingDistanceSquared = 4;

// Share of the visible span added on each side of the query box, so that
// pans within it need no query.
double QueryMargin(double zoom) noexcept
{
    return zoom < 12 ? 0.15 : 0.5;
}

constexpr double PoiMinZoom = 17;
constexpr double PlaceMinZoom = 6;

} // namespace

MapRenderer::MapRenderer(Data::MapDatabase& database, MapViewport& viewport, const MapTheme* theme)
    : Database(database), Viewport(viewport), Theme(theme != nullptr ? theme : &MapTheme::Light())
{
}

MapRenderer::~MapRenderer()
{
    // A refresh still running would resume into a destroyed renderer.
    assert(!IsRefreshing && "a map renderer was destroyed during a cache refresh");
}

bool MapRenderer::HasData() const noexcept
{
    return Ways && !Ways->empty();
}

bool MapRenderer::NeedsRefresh() const noexcept
{
    return !IsRefreshing && !CacheCovers(Viewport.GetVisibleBounds());
}

bool MapRenderer::CacheCovers(const Data::MapBounds& visible) const noexcept
{
    // A box without ways is a result too: querying it again finds nothing new.
    return Ways && std::abs(CacheZoom - Viewport.Zoom) < 0.01 && visible.MinLat >= CacheMinLat
           && visible.MaxLat <= CacheMaxLat && visible.MinLon >= CacheMinLon && visible.MaxLon <= CacheMaxLon;
}

Platform::Task<void> MapRenderer::EnsureCacheAsync()
{
    assert(Platform::Dispatcher::HasThreadAccess());
    if (IsRefreshing) {
        RefreshPending = true;
        co_return;
    }
    if (Viewport.Width <= 0 || Viewport.Height <= 0) co_return;
    const Data::MapBounds visible = Viewport.GetVisibleBounds();
    if (CacheCovers(visible)) co_return;

    // The workers get copies: the viewport keeps changing under pans and pinches.
    const double zoom = Viewport.Zoom;
    const double margin = QueryMargin(zoom);
    const double latSpan = visible.MaxLat - visible.MinLat;
    const double lonSpan = visible.MaxLon - visible.MinLon;
    const Data::MapBounds box{visible.MinLat - margin * latSpan, visible.MaxLat + margin * latSpan,
                              visible.MinLon - margin * lonSpan, visible.MaxLon + margin * lonSpan};

    IsRefreshing = true;
    std::vector<CachedWay> ways;
    std::optional<std::vector<CachedPoi>> pois;
    std::optional<std::vector<CachedPlace>> places;
    try {
        // One after another: the database's one connection takes one query at a time.
        ways = co_await Platform::RunOnThreadPool([this, box, zoom] { return BuildCachedWays(box, zoom); });
        if (zoom >= PoiMinZoom) {
            pois = co_await Platform::RunOnThreadPool([this, box] { return BuildCachedPois(box); });
        }
        if (zoom >= PlaceMinZoom) {
            places = co_await Platform::RunOnThreadPool([this, box, zoom] { return BuildCachedPlaces(box, zoom); });
        }
    } catch (...) {
        // The previous cache stays in place and drawable.
        IsRefreshing = false;
        throw;
    }

    // Back on the UI thread: all or nothing, so a frame never sees half a refresh.
    Ways = std::move(ways);
    Pois = std::move(pois);
    Places = std::move(places);
    CacheMinLat = box.MinLat;
    CacheMaxLat = box.MaxLat;
    CacheMinLon = box.MinLon;
    CacheMaxLon = box.MaxLon;
    CacheZoom = zoom;
    ++_cacheGeneration;
    IsRefreshing = false;

    if (RefreshPending) {
        RefreshPending = false;
        co_await EnsureCacheAsync();
    }
}

std::vector<MapRenderer::CachedWay> MapRenderer::BuildCachedWays(const Data::MapBounds& box, double zoom) const
{
    std::vector<Data::WayRow> rows = Database.QueryWays(box.MinLat, box.MaxLat, box.MinLon, box.MaxLon, zoom);
    const float threshold = ThinningThreshold(zoom);
    // The viewport's formulas at the refresh zoom, not at the zoom of the moment.
    MapViewport projection;
    projection.Zoom = zoom;

    std::vector<CachedWay> ways;
    ways.reserve(rows.size());
    std::vector<float> xs;
    std::vector<float> ys;
    for (Data::WayRow& row : rows) {
        const std::vector<Data::GeoPoint>& points = row.Points;
        if (points.size() < 2) continue;
        xs.clear();
        ys.clear();
        float lastX = static_cast<float>(projection.LonToPixelX(points.front().Lon));
        float lastY = static_cast<float>(projection.LatToPixelY(points.front().Lat));
        xs.push_back(lastX);
        ys.push_back(lastY);
        const std::size_t lastIndex = points.size() - 1;
        for (std::size_t i = 1; i < lastIndex; ++i) {
            const float x = static_cast<float>(projection.LonToPixelX(points[i].Lon));
            const float y = static_cast<float>(projection.LatToPixelY(points[i].Lat));
            const float dx = x - lastX;
            const float dy = y - lastY;
            if (dx * dx + dy * dy < threshold) continue;
            xs.push_back(x);
            ys.push_back(y);
            lastX = x;
            lastY = y;
        }
        // The last point stays however close it is, so a way keeps its ends.
        xs.push_back(static_cast<float>(projection.LonToPixelX(points.back().Lon)));
        ys.push_back(static_cast<float>(projection.LatToPixelY(points.back().Lat)));

        const float endDx = xs.back() - xs.front();
        const float endDy = ys.back() - ys.front();
        const bool closed = row.Type != Pbf::OsmElementType::Road && xs.size() >= 3
                            && endDx * endDx + endDy * endDy < ClosingDistanceSquared;
        ways.push_back(CachedWay{row.Type, std::move(row.Subtype).value_or(std::string()),
                                 std::vector<float>(xs.begin(), xs.end()), std::vector<float>(ys.begin(), ys.end()),
                                 closed});
    }
    return ways;
}

std::vector<MapRenderer::CachedPoi> MapRenderer::BuildCachedPois(const Data::MapBounds& box) const
{
    std::vector<Data::PoiRow> rows = Database.QueryPois(box.MinLat, box.MaxLat, box.MinLon, box.MaxLon);
    std::vector<CachedPoi> pois;
    pois.reserve(rows.size());
    for (Data::PoiRow& row : rows) {
        pois.push_back(CachedPoi{std::move(row.Type), std::move(row.Subtype).value_or(std::string()),
                                 std::move(row.Name).value_or(std::string()), row.Lat, row.Lon});
    }
    return pois;
}

std::vector<MapRenderer::CachedPlace> MapRenderer::BuildCachedPlaces(const Data::MapBounds& box, double zoom) const
{
    std::vector<Data::PlaceRow> rows = Database.QueryPlaces(box.MinLat, box.MaxLat, box.MinLon, box.MaxLon, zoom);
    std::vector<CachedPlace> places;
    places.reserve(rows.size());
    for (Data::PlaceRow& row : rows) {
        places.push_back(CachedPlace{std::move(row.PlaceType), std::move(row.Name), row.Lat, row.Lon});
    }
    return places;
}

} // namespace Kelvane::Rendering
