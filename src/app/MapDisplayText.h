#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Kelvane::Download {
class GeofabrikIndex;
}

namespace Kelvane {

// Texts of the map manager made from sizes, region ids and map ids.
class MapDisplayText {
public:
    MapDisplayText() = delete;

    // Bytes as "<n> B", KB with no decimals, MB or GB with one, in steps of 1024.
    static std::string FormatSize(std::int64_t bytes);
    // The last "/" segment, its "-" words capitalised and joined by blanks:
    // "us/new-york" gives "New York".
    static std::string FormatRegionId(std::string_view regionId);
    // The first character upper-cased, the rest unchanged.
    static std::string CapitalizeWord(std::string_view word);
    // A map id's "-" words capitalised and joined by blanks.
    static std::string CapitalizeWords(std::string_view mapId);
    // The catalogue's name of the country-level region for a region id with a
    // "/", else the capitalised words of the map id. Loads nothing.
    static std::string BuildMapDisplayName(std::string_view mapId, std::string_view regionId,
                                           const Download::GeofabrikIndex* catalog);
};

} // namespace Kelvane
