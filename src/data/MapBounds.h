#pragma once

namespace Kelvane::Data {

// A box in degrees, borders included.
struct MapBounds {
    double MinLat = 0;
    double MaxLat = 0;
    double MinLon = 0;
    double MaxLon = 0;

    friend bool operator==(const MapBounds&, const MapBounds&) = default;
};

} // namespace Kelvane::Data
