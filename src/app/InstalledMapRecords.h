#pragma once

#include "app/OrderedStringMap.h"
#include "app/OrderedStringSet.h"

#include <string>
#include <string_view>

namespace Kelvane::Download {
class GeofabrikIndex;
}

namespace Kelvane {

// The records of installed maps in the settings store, each the JSON text of
// one collection: "installed_regions" (an array of region ids), "map_names"
// (map id to display name) and "region_country_map" (region id to map id).
// Nothing is cached: every call loads its record afresh and every change
// saves the whole record. UI thread.
class InstalledMapRecords {
public:
    InstalledMapRecords() = delete;

    static constexpr std::string_view InstalledRegionsKey = "installed_regions";
    static constexpr std::string_view MapNamesKey = "map_names";
    static constexpr std::string_view RegionCountryMapKey = "region_country_map";

    // Never fail: a record that is absent, empty, not JSON or JSON of the
    // other kind reads as empty, and a value that is not a string ends the
    // reading with what came before it. An empty map id is left out of the names.
    static OrderedStringSet LoadInstalledRegions() noexcept;
    static OrderedStringMap LoadMapNames() noexcept;
    static OrderedStringMap LoadRegionCountryMap() noexcept;

    // The reading rules above, on a text.
    static OrderedStringSet ParseStringArray(std::string_view text) noexcept;
    static OrderedStringMap ParseStringObject(std::string_view text) noexcept;
    static std::string ToJson(const OrderedStringSet& set);
    static std::string ToJson(const OrderedStringMap& map);

    // Replace the whole record; store failures are thrown.
    static void SaveInstalledRegions(const OrderedStringSet& regions);
    static void SaveMapNames(const OrderedStringMap& names);
    static void SaveRegionCountryMap(const OrderedStringMap& regionMap);

    static void SetMapName(std::string_view mapId, std::string_view name);
    // Saves also when there was no entry.
    static void RemoveMapName(std::string_view mapId);
    // Records the region as installed, then as held by the map.
    static void RegisterInstalledRegion(std::string_view regionId, std::string_view mapId);
    // Drops the map's regions from both records: from the installed set every
    // region whose map (GetMapIdForRegion, before the region map changes) is
    // mapId, from the region map every entry naming mapId.
    static void UnregisterMapRegions(std::string_view mapId, const Download::GeofabrikIndex* catalog);

    // The map that holds a region: its entry in the region map, else the
    // catalogue's country-level ancestor when the catalogue is loaded, else
    // the second segment of a region id with a "/" (the id itself without).
    static std::string GetMapIdForRegion(std::string_view regionId, const Download::GeofabrikIndex* catalog);
};

} // namespace Kelvane
