#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Kelvane::Download {

struct GeofabrikRegion;

// One download job: a region to fetch and the map it is imported into.
struct MapRegion {
    static constexpr std::string_view ExtractSuffix = ".osm.pbf";

    std::string Id;
    std::string Name;
    std::optional<std::string> Url; // the extract's address; none when the catalogue has none
    // The extract's file name in the "Maps" folder: the id's file name (see
    // Platform::IdFileName, so "us/alaska" stays one name) and ".osm.pbf".
    std::string FileName;
    // The map id: the region's country-level group, which names the database.
    std::string Group;

    // A job for the region; Group is left empty for the caller to set.
    static MapRegion FromGeofabrikRegion(const GeofabrikRegion& region);

    // The extract's file name for a region id.
    static std::string ExtractFileName(std::string_view id);
};

} // namespace Kelvane::Download
