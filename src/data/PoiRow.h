#pragma once

#include <optional>
#include <string>

namespace Kelvane::Data {

// A stored point of interest: Type is the tag key, Subtype its value.
struct PoiRow {
    std::string Type;
    std::optional<std::string> Subtype;
    std::optional<std::string> Name;
    double Lat = 0;
    double Lon = 0;
};

} // namespace Kelvane::Data
