#pragma once

#include "data/GeoPoint.h"
#include "data/MapBounds.h"
#include "rendering/ScreenPoint.h"

namespace Kelvane::Rendering {

// The view of the map: centre, fractional zoom and canvas size, with the
// spherical Web Mercator projection everything on screen goes through. The
// world is 256 x 2^Zoom pixels on each side; world x grows east from
// longitude -180, y south from the top of the square. Every conversion reads
// the fields as they are at the call. UI thread only.
class MapViewport {
public:
    static constexpr double MinZoom = 4;
    static constexpr double MaxZoom = 19;

    double CenterLat = 48.7758;
    double CenterLon = 9.1829;
    double Zoom = 16;
    double Width = 0;
    double Height = 0;

    // World pixels at the current zoom; nothing is clamped, so latitudes
    // beyond the Mercator limit fall outside the square.
    double LonToPixelX(double lon) const noexcept;
    double LatToPixelY(double lat) const noexcept;
    double PixelYToLat(double y) const noexcept;

    // Longitudes are not wrapped: a point across the antimeridian lands a
    // world width away.
    ScreenPoint LatLonToScreen(double lat, double lon) const noexcept;
    // Neither clamped nor wrapped.
    Data::GeoPoint ScreenToLatLon(double sx, double sy) const noexcept;

    // The box between the canvas corners; across the antimeridian its
    // longitudes run beyond +-180.
    Data::MapBounds GetVisibleBounds() const noexcept;

    // Moves the content by (dx, dy) screen pixels, so the centre moves the
    // other way; keeps the centre latitude within [-85, 85] and wraps the
    // longitude into [-180, 180).
    void Pan(double dx, double dy) noexcept;

    // Zooms by delta within [4, 19], keeping the point under (sx, sy) there.
    void ZoomAt(double sx, double sy, double delta) noexcept;

    // True when the box, at the current zoom, covers less than a quarter of
    // the canvas's width and of its height: a map the user would not see.
    bool IsSmallOnScreen(const Data::MapBounds& box) const noexcept;
    // The largest whole zoom within [4, 19] at which the whole box fits the
    // canvas; the current zoom for a canvas without a size.
    double WholeZoomToFit(const Data::MapBounds& box) const noexcept;
};

} // namespace Kelvane::Rendering
