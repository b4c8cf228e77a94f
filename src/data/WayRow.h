#pragma once

#include "data/GeoPoint.h"
#include "pbf/OsmElementType.h"

#include <optional>
#include <string>
#include <vector>

namespace Kelvane::Data {

// A stored way as the map view draws it: at least two points in node order.
struct WayRow {
    Pbf::OsmElementType Type = Pbf::OsmElementType::Road;
    std::optional<std::string> Subtype;
    std::vector<GeoPoint> Points;
    friend bool operator==(const WayRow&, const WayRow&) = default;
};

} // namespace Kelvane::Data
