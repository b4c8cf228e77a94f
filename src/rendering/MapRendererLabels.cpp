// The text and symbol layers over the geometry: building labels, place
// labels, points of interest.
#include "rendering/MapRenderer.h"

#include "platform/canvas/CanvasTextFormat.h"
#include "rendering/HaloText.h"

#include <algorithm>
#include <cmath>

namespace Kelvane::Rendering {

using Pbf::OsmElementType;
using Platform::CanvasDrawingSession;
using Platform::CanvasHorizontalAlignment;
using Platform::CanvasTextFormat;
using Platform::CanvasVerticalAlignment;
using Platform::Color;

namespace {

template <std::size_t N>
bool ContainsIgnoringCase(const Pbf::TagSet<N>& set, std::string_view value) noexcept
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::string_view member : set.Members()) {
        if (member.size() == value.size() &&
            std::equal(member.begin(), member.end(), value.begin(), [&](char a, char b) { return a == lower(b); }))
            return true;
    }
    return false;
}

CanvasTextFormat CentredFormat(float size, Platform::FontWeight weight)
{
    CanvasTextFormat format;
    format.FontSize = size;
    format.FontWeight = weight;
    format.HorizontalAlignment = CanvasHorizontalAlignment::Center;
    format.VerticalAlignment = CanvasVerticalAlignment::Center;
    return format;
}

} // namespace

std::pair<std::string_view, std::string_view> MapRenderer::SplitLabel(std::string_view text) noexcept
{
    const std::size_t separator = text.find('\x1F');
    if (separator == std::string_view::npos) return {text, {}};
    return {text.substr(0, separator), text.substr(separator + 1)};
}

int MapRenderer::GetPlaceRank(std::string_view placeType) noexcept
{
    const Pbf::TagVocabulary::Place* place = Pbf::TagVocabulary::FindPlace(placeType);
    return place ? place->Rank : Pbf::TagVocabulary::OtherPlaceRank;
}

bool MapRenderer::TakeLabelCell(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    // Truncation toward zero: a point just left of the canvas uses column 0.
    const int col = static_cast<int>(x / LabelCellSize);
    const int row = static_cast<int>(y / LabelCellSize);
    if (col < 0 || row < 0 || col >= LabelGridCols || row >= LabelGridRows) return false;
    const auto cell = static_cast<std::size_t>(row) * static_cast<std::size_t>(LabelGridCols) +
                      static_cast<std::size_t>(col);
    if (LabelGrid[cell]) return false;
    LabelGrid[cell] = true;
    return true;
}

void MapRenderer::DrawBuildingLabels(CanvasDrawingSession& ds)
{
    const MapTheme& theme = *Theme;
    const CanvasTextFormat format = CentredFormat(9, Platform::FontWeights::Normal);
    const auto width = static_cast<float>(Viewport.Width);
    const auto height = static_cast<float>(Viewport.Height);
    for (const CachedWay& way : *Ways) {
        if (way.Type != OsmElementType::Building || way.Xs.size() < 3 || !way.IsClosed) continue;
        const std::string_view name = SplitLabel(way.Subtype).first;
        if (name.empty()) continue;
        // Summed in double: single-precision sums of world pixels lose whole
        // pixels from zoom 16.
        double sumX = 0, sumY = 0;
        for (std::size_t i = 0; i < way.Xs.size(); ++i) {
            sumX += way.Xs[i];
            sumY += way.Ys[i];
        }
        const auto count = static_cast<double>(way.Xs.size());
        const float cx = FrameX(sumX / count);
        const float cy = FrameY(sumY / count);
        if (cx < 0 || cx > width || cy < 0 || cy > height) continue;
        if (!TakeLabelCell(cx, cy)) continue;
        ds.DrawText(name, cx, cy, theme.BuildingTextColor, format);
    }
}

void MapRenderer::DrawPlaceLabels(CanvasDrawingSession& ds)
{
    if (!Places || Places->empty()) return;
    const MapTheme& theme = *Theme;
    const Color textColor = Viewport.Zoom < 14 ? theme.TextColor : theme.SecondaryTextColor;
    // Cities first, hamlets last, so lower ranks are drawn on top; the order
    // stays cached. Sorted once per cache: sorting again reorders places of
    // one rank, and overlapping labels would swap from frame to frame.
    const PlacesOrder order{_cacheGeneration, Places->data(), Places->size()};
    if (order != _placesSorted) {
        std::sort(Places->begin(), Places->end(), [](const CachedPlace& a, const CachedPlace& b) {
            return GetPlaceRank(a.PlaceType) < GetPlaceRank(b.PlaceType);
        });
        _placesSorted = order;
    }
    for (const CachedPlace& place : *Places) {
        const Pbf::TagVocabulary::Place* known = Pbf::TagVocabulary::FindPlace(place.PlaceType);
        const float size = known ? known->LabelSize : Pbf::TagVocabulary::OtherPlaceLabelSize;
        const ScreenPoint p = Viewport.LatLonToScreen(place.Lat, place.Lon);
        if (p.X < -60 || p.X > Viewport.Width + 60 || p.Y < -30 || p.Y > Viewport.Height + 30) continue;
        const CanvasTextFormat format = CentredFormat(
            size, place.PlaceType == "city" ? Platform::FontWeights::SemiBold : Platform::FontWeights::Normal);
        DrawWithHalo(ds, place.Name, static_cast<float>(p.X), static_cast<float>(p.Y), textColor, theme.HaloColor,
                     format);
    }
}

void MapRenderer::DrawPois(CanvasDrawingSession& ds)
{
    if (!Pois || Pois->empty()) return;
    const MapTheme& theme = *Theme;
    CanvasTextFormat format;
    format.FontSize = 12;
    format.HorizontalAlignment = CanvasHorizontalAlignment::Center;
    format.VerticalAlignment = CanvasVerticalAlignment::Bottom;
    constexpr float radius = 4;
    for (const CachedPoi& poi : *Pois) {
        if (ContainsIgnoringCase(HiddenPoiSubtypes, poi.Subtype)) continue;
        if (poi.Name.empty() && ContainsIgnoringCase(MinorPoiSubtypes, poi.Subtype)) continue;
        const ScreenPoint p = Viewport.LatLonToScreen(poi.Lat, poi.Lon);
        if (p.X < -20 || p.X > Viewport.Width + 20 || p.Y < -20 || p.Y > Viewport.Height + 20) continue;
        const auto x = static_cast<float>(p.X);
        const auto y = static_cast<float>(p.Y);
        ds.FillCircle(x, y, radius + 1, theme.PoiOutline);
        ds.FillCircle(x, y, radius, theme.GetPoiColor(poi.Type));
        const std::string_view label = poi.Name.empty() ? std::string_view(poi.Subtype) : std::string_view(poi.Name);
        if (label.empty() || !TakeLabelCell(x, y)) continue;
        DrawWithHalo(ds, label, x, y - radius - 2, theme.PoiTextColor, theme.PoiOutline, format);
    }
}

} // namespace Kelvane::Rendering
