#pragma once

#include "download/OutlinePoint.h"

#include <optional>
#include <string>
#include <vector>

namespace Kelvane::Download {

// One region of the extract provider's catalogue. Made by
// GeofabrikIndex::ParseIndex and shared by reference; the box comes from the
// packaged bounding-box asset, the outline from GeofabrikGeoIndex.
struct GeofabrikRegion {
    std::string Id;                    // never empty
    std::string Name;                  // never empty
    std::optional<std::string> Parent; // none for a top-level region
    std::optional<std::string> PbfUrl;
    // The outline's rings in file order, outer boundaries and holes alike.
    std::optional<std::vector<OutlineRing>> Geometry;
    double MinLon = 0;
    double MinLat = 0;
    double MaxLon = 0;
    double MaxLat = 0;
    bool HasBbox = false;
};

} // namespace Kelvane::Download
