#pragma once

#include "data/GeoPoint.h"
#include "data/MapBounds.h"
#include "rendering/ScreenPoint.h"

namespace Kelvane::Basemap {

// The region picker's equirectangular fit of a geographic box into a canvas:
// plain degrees, the box's aspect kept, 16 px of margin on every side.
struct GeoToCanvas {
    static constexpr float Margin = 16.0f;

    float OffsetX = 0;
    double MinLon = 0;
    double LonSpan = 0;
    float DrawWidth = 0;
    float OffsetY = 0;
    double MaxLat = 0;
    double LatSpan = 0;
    float DrawHeight = 0;

    // The fit of the box into a canvas of that size. A box without area, or a
    // canvas without room inside the margins, gives a fit whose mapping is
    // not finite: the caller draws nothing then.
    static GeoToCanvas FromPickerFit(const Data::MapBounds& box, float width, float height) noexcept;

    // The products in double, narrowed before the single-precision addition.
    Rendering::ScreenPoint Map(double lat, double lon) const noexcept
    {
        return Rendering::ScreenPoint{static_cast<float>((lon - MinLon) / LonSpan * DrawWidth) + OffsetX,
                           static_cast<float>((MaxLat - lat) / LatSpan * DrawHeight) + OffsetY};
    }

    friend bool operator==(const GeoToCanvas&, const GeoToCanvas&) = default;

    // The inverse of Map, in double.
    Data::GeoPoint ToGeo(float x, float y) const noexcept
    {
        const double lon = MinLon + (static_cast<double>(x) - OffsetX) / DrawWidth * LonSpan;
        const double lat = MaxLat - (static_cast<double>(y) - OffsetY) / DrawHeight * LatSpan;
        return Data::GeoPoint{lat, lon};
    }
};

} // namespace Kelvane::Basemap
