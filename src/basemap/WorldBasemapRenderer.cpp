/*
 * Loads country outlines and populated places, then paints them as the backdrop of a map frame.
 * EnsureLoadedAsync fills Rings and Places independently, so the land can be drawn without the
 * places. Draw does nothing until the rings are in; it then clears to the water colour, fills and
 * outlines the land, and puts dots and labels on top. The land is kept as one geometry in screen
 * coordinates and reused while the view stays exactly the same, whereas the places are projected
 * and filtered again on each call.
 */
#include "basemap/WorldBasemapRenderer.h"

#include "basemap/NaturalEarthIndex.h"
#include "platform/canvas/CanvasPathBuilder.h"
#include "platform/canvas/CanvasTextFormat.h"
#include "platform/storage/AssetFolder.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace Kelvane::Basemap {

using Rendering::MapTheme;
using Rendering::MapViewport;
using Rendering::ScreenPoint;

namespace {

// The edge of the Mercator square, atan(sinh(pi)) in degrees. The projection
// is not clamped: -90 maps to infinity and beyond +-90 to NaN, and the drawing
// layer leaves out a figure with such a point altogether.
constexpr double MaxMercatorLat = 85.05112877980659;

// Moves a latitude beyond the Mercator square to its edge, so a ring with a vertex at -90 is drawn
// down to about -85.05 instead of being lost as a whole. The longitude is passed on as it is.
ScreenPoint ProjectRingPoint(const MapViewport& viewport, double lat, double lon) noexcept
{
    return viewport.LatLonToScreen(std::clamp(lat, -MaxMercatorLat, MaxMercatorLat), lon);
}

std::int32_t TruncateRank(double rank) noexcept
{
    // Toward zero, kept within the integer's range.
    const double truncated = std::trunc(rank);
    // Casting a double outside the integer's range is undefined, so both ends are handled before
    // the cast. The negated test also sends a NaN to the minimum. In range, 2.7 becomes 2 and -0.5
    // becomes 0.
    if (!(truncated > std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (truncated >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(truncated);
}

// A failure anywhere (not an array, an element that is not an array, a
// value of the wrong type) fails the whole list.
std::vector<WorldBasemapRenderer::Place> ParsePlaces(const std::string& text)
{
    // The parser owns the parsed document, and the arrays, elements and string views below point
    // into it, so it has to outlive the loop. The names are copied into each Place for the same
    // reason.
    simdjson::dom::parser parser;
    // simdjson may read a little past the end of its input, hence the padded copy.
    const simdjson::padded_string padded(text);
    const simdjson::dom::array elements = parser.parse(padded).get_array();
    std::vector<WorldBasemapRenderer::Place> places;
    places.reserve(elements.size());
    for (simdjson::dom::element item : elements) {
        const simdjson::dom::array values = item.get_array();
        // A short entry is skipped without failing the list; values after the fourth are ignored.
        if (values.size() < 4) continue;
        std::array<simdjson::dom::element, 4> first;
        std::size_t count = 0;
        for (simdjson::dom::element value : values) {
            first[count] = value;
            if (++count == first.size()) break;
        }
        WorldBasemapRenderer::Place place;
        place.Name = std::string_view(first[0].get_string());
        // Longitude comes before latitude in the asset, the reverse of the order in Place.
        place.Lon = first[1].get_double();
        place.Lat = first[2].get_double();
        place.ScaleRank = TruncateRank(first[3].get_double());
        places.push_back(std::move(place));
    }
    return places;
}

} // namespace

Platform::Task<void> WorldBasemapRenderer::EnsureLoadedAsync()
{
    // There is no suspension between this test and setting IsLoading, so on a single thread two
    // calls cannot both get past it during a ring load.
    if (IsLoaded || IsLoading) co_return;
    IsLoading = true;
    try {
        NaturalEarthIndex index;
        Platform::Task<void> loading = index.LoadAsync("110m");
        co_await loading;
        std::vector<Ring> rings;
        for (const auto& country : *index.GetAllCountries()) {
            for (const NaturalEarthCountry::Ring& points : country->Rings) {
                // Fewer than 3 points enclose no area. Skipping them also guarantees the first
                // point that GetCountryGeometry reads without a check.
                if (points.size() < 3) continue;
                Ring ring;
                ring.Lats.resize(points.size());
                ring.Lons.resize(points.size());
                for (std::size_t i = 0; i < points.size(); ++i) {
                    const double lat = points[i].Lat;
                    const double lon = points[i].Lon;
                    ring.Lats[i] = lat;
                    ring.Lons[i] = lon;
                    // The box starts inverted, so the first point sets both its minimum and its
                    // maximum. That is why these are separate tests and not else branches.
                    if (lat < ring.MinLat) ring.MinLat = lat;
                    if (lat > ring.MaxLat) ring.MaxLat = lat;
                    if (lon < ring.MinLon) ring.MinLon = lon;
                    if (lon > ring.MaxLon) ring.MaxLon = lon;
                }
                rings.push_back(std::move(ring));
            }
        }
        // In one step, so that a frame never sees half a list.
        Rings = std::move(rings);
        IsLoaded = true;
    } catch (...) {
        // A missing or broken countries asset: nothing is drawn, and the next frame tries again.
    }
    // Reached after success and failure alike, so a failed load does not block the next attempt.
    // It comes before the places are read: IsLoading covers the rings alone.
    IsLoading = false;

    try {
        Platform::Task<std::string> reading = Platform::AssetFolder::ReadTextAsync(std::string(PlacesAsset));
        const std::string text = co_await reading;
        Places = ParsePlaces(text);
    } catch (...) {
        // No places at all; the previous list, if any, stays.
    }
}

void WorldBasemapRenderer::Draw(Platform::CanvasDrawingSession& drawingSession,
                                Platform::ICanvasResourceCreator& resourceCreator, const MapViewport& viewport,
                                const MapTheme& theme)
{
    if (!IsLoaded || !Rings) return;
    // Clear wipes the whole target, so it has to precede everything else drawn in the frame.
    drawingSession.Clear(theme.WaterColor);
    GetCountryGeometry(resourceCreator, viewport);
    if (CachedGeometry) {
        drawingSession.FillGeometry(*CachedGeometry, theme.BackgroundColor);
        drawingSession.DrawGeometry(*CachedGeometry, theme.SecondaryTextColor, 0.5f);
    }
    DrawPlaces(drawingSession, viewport, theme);
}

// Leaves the land for this view in CachedGeometry, or leaves that empty when no ring is near. The
// points are stored as screen positions, so a change of centre, zoom or size makes the old
// geometry useless.
void WorldBasemapRenderer::GetCountryGeometry(Platform::ICanvasResourceCreator& resourceCreator,
                                              const MapViewport& viewport)
{
    // Exact comparison is intended to match only an unchanged view; even the smallest pan projects
    // the rings again.
    if (CachedGeometry && viewport.CenterLat == CachedCenterLat && viewport.CenterLon == CachedCenterLon &&
        viewport.Zoom == CachedZoom && viewport.Width == CachedWidth && viewport.Height == CachedHeight) {
        return;
    }
    const Data::MapBounds visible = viewport.GetVisibleBounds();
    // A tenth of the span is added on each side: a view from 40 to 60 degrees latitude takes in
    // rings that reach into 38 to 62.
    const double latMargin = (visible.MaxLat - visible.MinLat) * 0.1;
    const double lonMargin = (visible.MaxLon - visible.MinLon) * 0.1;
    const double minLat = visible.MinLat - latMargin;
    const double maxLat = visible.MaxLat + latMargin;
    const double minLon = visible.MinLon - lonMargin;
    const double maxLon = visible.MaxLon + lonMargin;

    CachedGeometry.reset();
    std::optional<Platform::CanvasPathBuilder> builder;
    for (const Ring& ring : *Rings) {
        // Only the boxes are compared. A ring whose box touches the widened view is added with all
        // its points, not cut at the edge.
        if (ring.MaxLat < minLat || ring.MinLat > maxLat || ring.MaxLon < minLon || ring.MinLon > maxLon) continue;
        // Created at the first ring that passes, so with none near no path is made and Draw skips
        // the land.
        if (!builder) builder.emplace(resourceCreator);
        const ScreenPoint start = ProjectRingPoint(viewport, ring.Lats[0], ring.Lons[0]);
        builder->BeginFigure(start.X, start.Y);
        for (std::size_t i = 1; i < ring.Lats.size(); ++i) {
            const ScreenPoint point = ProjectRingPoint(viewport, ring.Lats[i], ring.Lons[i]);
            builder->AddLine(point.X, point.Y);
        }
        builder->EndFigure(Platform::CanvasFigureLoop::Closed);
    }
    if (builder) CachedGeometry = Platform::CanvasGeometry::CreatePath(*builder);

    // Also when nothing was near: such a view builds again on every frame.
    CachedCenterLat = viewport.CenterLat;
    CachedCenterLon = viewport.CenterLon;
    CachedZoom = viewport.Zoom;
    CachedWidth = viewport.Width;
    CachedHeight = viewport.Height;
}

// Filters by rank, then by degrees, then by screen position, so that the cheap tests spare most of
// the projection work when many places are out of view. Places are painted in list order, and
// later ones cover earlier ones where they overlap.
void WorldBasemapRenderer::DrawPlaces(Platform::CanvasDrawingSession& drawingSession, const MapViewport& viewport,
                                      const MapTheme& theme) const
{
    if (!Places || Places->empty()) return;
    const std::int32_t highestRank = GetHighestRankDrawn(viewport.Zoom);
    const Data::MapBounds visible = viewport.GetVisibleBounds();
    const Platform::Color text = theme.TextColor;
    const Platform::Color halo = theme.HaloColor;
    const Platform::Color dot = theme.SecondaryTextColor;

    // Made once per call and shared by the places; the index is the tier, and GetPlaceTier returns
    // 0 to 3, which fits the four entries.
    std::array<Platform::CanvasTextFormat, 4> formats;
    for (int tier = 0; tier < 4; ++tier) {
        Platform::CanvasTextFormat& format = formats[static_cast<std::size_t>(tier)];
        format.FontSize = GetTierFontSize(tier);
        format.FontWeight = tier == 0 ? Platform::FontWeights::SemiBold : Platform::FontWeights::Normal;
        format.HorizontalAlignment = Platform::CanvasHorizontalAlignment::Center;
        format.VerticalAlignment = Platform::CanvasVerticalAlignment::Center;
    }

    for (const Place& place : *Places) {
        if (place.ScaleRank > highestRank) continue;
        if (place.Lat < visible.MinLat || place.Lat > visible.MaxLat || place.Lon < visible.MinLon ||
            place.Lon > visible.MaxLon) {
            continue;
        }
        const ScreenPoint p = viewport.LatLonToScreen(place.Lat, place.Lon);
        // Written as "inside" so that a NaN position is left out too.
        if (!(p.X >= -80 && p.X <= viewport.Width + 80 && p.Y >= -40 && p.Y <= viewport.Height + 40)) continue;

        drawingSession.FillCircle(p.X, p.Y, 3, dot);
        const Platform::CanvasTextFormat& format = formats[static_cast<std::size_t>(GetPlaceTier(place.ScaleRank))];
        // The dot has a radius of 3, and the label is centred 9 below its middle.
        const float labelY = p.Y + 9;
        // Four copies shifted by 1 to the left, right, up and down form the halo. The text itself
        // must come last, or a halo copy would cover it.
        drawingSession.DrawText(place.Name, p.X - 1, labelY, halo, format);
        drawingSession.DrawText(place.Name, p.X + 1, labelY, halo, format);
        drawingSession.DrawText(place.Name, p.X, labelY - 1, halo, format);
        drawingSession.DrawText(place.Name, p.X, labelY + 1, halo, format);
        drawingSession.DrawText(place.Name, p.X, labelY, text, format);
    }
}

int WorldBasemapRenderer::GetPlaceTier(std::int32_t scaleRank) noexcept
{
    if (scaleRank <= 1) return 0;
    if (scaleRank <= 3) return 1;
    if (scaleRank <= 6) return 2;
    return 3;
}

float WorldBasemapRenderer::GetTierFontSize(int tier) noexcept
{
    switch (tier) {
    case 0: return 15;
    case 1: return 13;
    case 2: return 12;
    default: return 11;
    }
}

std::int32_t WorldBasemapRenderer::GetHighestRankDrawn(double zoom) noexcept
{
    // Zoom 5 gives 2.8 and so rank 3; zoom 10 gives 9.8 and so rank 10, the upper limit. At zoom 3
    // and below the result is 0, which still lets places of rank 0 or less through.
    const double rank = std::round((zoom - 3) * 1.4);
    // Negated so that a NaN zoom also ends at 0 and never reaches the cast.
    if (!(rank > 0)) return 0;
    return rank < 10 ? static_cast<std::int32_t>(rank) : 10;
}

} // namespace Kelvane::Basemap
