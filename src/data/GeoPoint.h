#pragma once

namespace Kelvane::Data {

// A position in degrees; latitude first, as everywhere in the map data.
struct GeoPoint {
    double Lat = 0;
    double Lon = 0;

    friend bool operator==(const GeoPoint&, const GeoPoint&) = default;
};

} // namespace Kelvane::Data
