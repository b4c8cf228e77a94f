#pragma once

#include <vector>

namespace Kelvane::Download {

// A point of a region's outline in degrees, latitude first (the provider's
// file keeps longitude first).
struct OutlinePoint {
    double Lat = 0;
    double Lon = 0;

    friend bool operator==(const OutlinePoint&, const OutlinePoint&) = default;
};

// One ring of an outline, at least 3 points: an outer boundary or a hole.
using OutlineRing = std::vector<OutlinePoint>;

} // namespace Kelvane::Download
