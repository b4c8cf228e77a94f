#pragma once

#include <string>

namespace Kelvane::Data {

// A stored named place (city, town, village, hamlet or suburb).
struct PlaceRow {
    std::string PlaceType;
    std::string Name;
    double Lat = 0;
    double Lon = 0;
};

} // namespace Kelvane::Data
