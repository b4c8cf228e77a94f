#pragma once

#include "data/GeoPoint.h"

#include <string>
#include <vector>

namespace Kelvane::Basemap {

// One country of a Natural Earth countries file, as NaturalEarthIndex reads
// it; never changed afterwards.
struct NaturalEarthCountry {
    // Latitude first, at least 3 points; not closed explicitly.
    using Ring = std::vector<Data::GeoPoint>;

    // Never empty.
    std::string Name;
    // May be empty or "-99" (no code).
    std::string IsoA2;
    // "Russia" for the country whose code is "RU".
    std::string Continent;
    // The outer ring of each polygon (holes are not kept); at least one.
    std::vector<Ring> Rings;
};

} // namespace Kelvane::Basemap
