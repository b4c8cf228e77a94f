#pragma once

#include <optional>

namespace Kelvane::Platform {

// One position fix.
struct Geocoordinate {
    double Latitude = 0;
    double Longitude = 0;
    // Horizontal accuracy, metres.
    double Accuracy = 0;
    // Metres per second and degrees clockwise from north; absent when the
    // source does not know them.
    std::optional<double> Speed;
    std::optional<double> Heading;
};

} // namespace Kelvane::Platform
