#include "app/InstalledMapRecords.h"

#include "download/GeofabrikIndex.h"
#include "platform/storage/SettingsStore.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <optional>
#include <vector>

namespace Kelvane {

namespace {

using Platform::SettingsStore;

std::optional<std::string> LoadRecordText(std::string_view key)
{
    return SettingsStore::Local()->TryGetString(key);
}

void SaveRecordText(std::string_view key, const std::string& text)
{
    SettingsStore::Local()->SetString(key, text);
}

std::string Dump(const nlohmann::ordered_json& json)
{
    // Ids come from a downloaded catalogue: a broken byte must not stop a save.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

OrderedStringSet InstalledMapRecords::ParseStringArray(std::string_view text) noexcept
{
    OrderedStringSet set;
    try {
        if (text.empty()) return set;
        simdjson::dom::parser parser;
        const simdjson::padded_string padded(text);
        simdjson::dom::element root = parser.parse(padded);
        for (simdjson::dom::element element : root.get_array()) {
            set.Add(std::string(std::string_view(element.get_string())));
        }
    } catch (...) {
        // What was read before the fault stays.
    }
    return set;
}

OrderedStringMap InstalledMapRecords::ParseStringObject(std::string_view text) noexcept
{
    OrderedStringMap map;
    try {
        if (text.empty()) return map;
        simdjson::dom::parser parser;
        const simdjson::padded_string padded(text);
        simdjson::dom::element root = parser.parse(padded);
        for (simdjson::dom::key_value_pair member : root.get_object()) {
            map.Set(member.key, std::string(std::string_view(member.value.get_string())));
        }
    } catch (...) {
    }
    return map;
}

std::string InstalledMapRecords::ToJson(const OrderedStringSet& set)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const std::string& value : set) json.push_back(value);
    return Dump(json);
}

std::string InstalledMapRecords::ToJson(const OrderedStringMap& map)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [key, value] : map) json[key] = value;
    return Dump(json);
}

OrderedStringSet InstalledMapRecords::LoadInstalledRegions() noexcept
{
    try {
        const std::optional<std::string> text = LoadRecordText(InstalledRegionsKey);
        return text ? ParseStringArray(*text) : OrderedStringSet();
    } catch (...) {
        return {};
    }
}

OrderedStringMap InstalledMapRecords::LoadMapNames() noexcept
{
    try {
        const std::optional<std::string> text = LoadRecordText(MapNamesKey);
        OrderedStringMap names = text ? ParseStringObject(*text) : OrderedStringMap();
        // Damaged or foreign text: an empty id names no file, like an id whose file is gone.
        names.Remove("");
        return names;
    } catch (...) {
        return {};
    }
}

OrderedStringMap InstalledMapRecords::LoadRegionCountryMap() noexcept
{
    try {
        const std::optional<std::string> text = LoadRecordText(RegionCountryMapKey);
        return text ? ParseStringObject(*text) : OrderedStringMap();
    } catch (...) {
        return {};
    }
}

void InstalledMapRecords::SaveInstalledRegions(const OrderedStringSet& regions)
{
    SaveRecordText(InstalledRegionsKey, ToJson(regions));
}

void InstalledMapRecords::SaveMapNames(const OrderedStringMap& names)
{
    SaveRecordText(MapNamesKey, ToJson(names));
}

void InstalledMapRecords::SaveRegionCountryMap(const OrderedStringMap& regionMap)
{
    SaveRecordText(RegionCountryMapKey, ToJson(regionMap));
}

void InstalledMapRecords::SetMapName(std::string_view mapId, std::string_view name)
{
    OrderedStringMap names = LoadMapNames();
    names.Set(mapId, std::string(name));
    SaveMapNames(names);
}

void InstalledMapRecords::RemoveMapName(std::string_view mapId)
{
    OrderedStringMap names = LoadMapNames();
    names.Remove(mapId);
    SaveMapNames(names);
}

void InstalledMapRecords::RegisterInstalledRegion(std::string_view regionId, std::string_view mapId)
{
    OrderedStringSet installed = LoadInstalledRegions();
    installed.Add(std::string(regionId));
    SaveInstalledRegions(installed);

    OrderedStringMap regionMap = LoadRegionCountryMap();
    regionMap.Set(regionId, std::string(mapId));
    SaveRegionCountryMap(regionMap);
}

void InstalledMapRecords::UnregisterMapRegions(std::string_view mapId, const Download::GeofabrikIndex* catalog)
{
    const OrderedStringSet installed = LoadInstalledRegions();
    OrderedStringMap regionMap = LoadRegionCountryMap();

    // Looked up while the stored region map still names the old maps.
    OrderedStringSet kept;
    for (const std::string& regionId : installed) {
        if (GetMapIdForRegion(regionId, catalog) != mapId) kept.Add(regionId);
    }
    std::vector<std::string> removed;
    for (const auto& [regionId, owner] : regionMap) {
        if (owner == mapId) removed.push_back(regionId);
    }
    for (const std::string& regionId : removed) regionMap.Remove(regionId);

    SaveInstalledRegions(kept);
    SaveRegionCountryMap(regionMap);
}

std::string InstalledMapRecords::GetMapIdForRegion(std::string_view regionId, const Download::GeofabrikIndex* catalog)
{
    const OrderedStringMap regionMap = LoadRegionCountryMap();
    if (const std::string* mapId = regionMap.Find(regionId)) return *mapId;
    if (catalog != nullptr && catalog->IsLoaded()) return catalog->GetCountryId(regionId);
    const std::size_t first = regionId.find('/');
    if (first == std::string_view::npos) return std::string(regionId);
    const std::size_t second = regionId.find('/', first + 1);
    return std::string(regionId.substr(first + 1, second == std::string_view::npos ? second : second - first - 1));
}

} // namespace Kelvane
