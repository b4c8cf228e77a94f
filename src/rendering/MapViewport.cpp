#include "rendering/MapViewport.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kelvane::Rendering {

namespace {

constexpr double Pi = std::numbers::pi;
// Not the Mercator limit of 85.0511: the view stops a little short of it.
constexpr double MaxCenterLat = 85;

double WorldSize(double zoom) noexcept
{
    return 256 * std::pow(2.0, zoom);
}

} // namespace

double MapViewport::LonToPixelX(double lon) const noexcept
{
    return (lon + 180) / 360 * std::pow(2.0, Zoom) * 256;
}

double MapViewport::LatToPixelY(double lat) const noexcept
{
    return std::pow(2.0, Zoom) * 256 * 0.5
           - std::log(std::tan(Pi / 4 + (lat * Pi / 180) * 0.5)) * std::pow(2.0, Zoom) * 256 / (2 * Pi);
}

double MapViewport::PixelYToLat(double y) const noexcept
{
    const double s = WorldSize(Zoom);
    return (2 * std::atan(std::exp((s * 0.5 - y) * 2 * Pi / s)) - Pi / 2) * 180 / Pi;
}

ScreenPoint MapViewport::LatLonToScreen(double lat, double lon) const noexcept
{
    const double x = LonToPixelX(lon) - LonToPixelX(CenterLon) + Width * 0.5;
    const double y = LatToPixelY(lat) - LatToPixelY(CenterLat) + Height * 0.5;
    return {static_cast<float>(x), static_cast<float>(y)};
}

Data::GeoPoint MapViewport::ScreenToLatLon(double sx, double sy) const noexcept
{
    const double lat = PixelYToLat(LatToPixelY(CenterLat) + (sy - Height * 0.5));
    const double x = (sx - Width * 0.5) + LonToPixelX(CenterLon);
    return {lat, x / WorldSize(Zoom) * 360 - 180};
}

Data::MapBounds MapViewport::GetVisibleBounds() const noexcept
{
    const Data::GeoPoint topLeft = ScreenToLatLon(0, 0);
    const Data::GeoPoint bottomRight = ScreenToLatLon(Width, Height);
    return {std::min(topLeft.Lat, bottomRight.Lat), std::max(topLeft.Lat, bottomRight.Lat),
            std::min(topLeft.Lon, bottomRight.Lon), std::max(topLeft.Lon, bottomRight.Lon)};
}

void MapViewport::Pan(double dx, double dy) noexcept
{
    const double cx = LonToPixelX(CenterLon);
    const double cy = LatToPixelY(CenterLat);
    const double s = WorldSize(Zoom);
    CenterLon = (cx - dx) / s * 360 - 180;
    CenterLat = std::max(-MaxCenterLat, std::min(MaxCenterLat, PixelYToLat(cy - dy)));
    // fmod keeps the dividend's sign; the second pass lifts negatives, so 180 itself becomes -180.
    CenterLon = std::fmod(std::fmod(CenterLon + 180, 360) + 360, 360) - 180;
}

void MapViewport::ZoomAt(double sx, double sy, double delta) noexcept
{
    const Data::GeoPoint anchor = ScreenToLatLon(sx, sy);
    Zoom = std::max(MinZoom, std::min(MaxZoom, Zoom + delta));
    const ScreenPoint p = LatLonToScreen(anchor.Lat, anchor.Lon);
    Pan(sx - static_cast<double>(p.X), sy - static_cast<double>(p.Y));
}

bool MapViewport::IsSmallOnScreen(const Data::MapBounds& box) const noexcept
{
    const double width = LonToPixelX(box.MaxLon) - LonToPixelX(box.MinLon);
    const double height = LatToPixelY(box.MinLat) - LatToPixelY(box.MaxLat);
    return width < Width / 4 && height < Height / 4;
}

double MapViewport::WholeZoomToFit(const Data::MapBounds& box) const noexcept
{
    if (Width <= 0 || Height <= 0) return Zoom;
    // Both sides double with each zoom step.
    const double width = LonToPixelX(box.MaxLon) - LonToPixelX(box.MinLon);
    const double height = LatToPixelY(box.MinLat) - LatToPixelY(box.MaxLat);
    double steps = MaxZoom - Zoom;
    if (width > 0) steps = std::min(steps, std::log2(Width / width));
    if (height > 0) steps = std::min(steps, std::log2(Height / height));
    // A box that fits exactly stays at that zoom despite rounding.
    return std::clamp(std::floor(Zoom + steps + 1e-9), MinZoom, MaxZoom);
}

} // namespace Kelvane::Rendering
