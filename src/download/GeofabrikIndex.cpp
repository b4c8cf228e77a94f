#include "download/GeofabrikIndex.h"

#include "download/CacheFile.h"
#include "download/JsonMembers.h"
#include "platform/network/HttpClient.h"
#include "platform/storage/AssetFolder.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <utility>

namespace Kelvane::Download {

namespace {

char FoldCase(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

GeofabrikIndex::GeofabrikIndex(DownloadServerSetting downloadServer) : _downloadServer(std::move(downloadServer)) {}

bool GeofabrikIndex::IsLoaded() const noexcept { return _regionsById && !_regionsById->Empty(); }

Platform::Task<void> GeofabrikIndex::LoadAsync()
{
    const Platform::ActivityCounter::Scope loading = _loads.Enter();
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    std::optional<std::string> text = co_await LoadFromCacheAsync();
    if (alive.Expired()) co_return;
    if (text) {
        bool damaged = false;
        try {
            ParseIndex(*text);
        } catch (const simdjson::simdjson_error&) {
            damaged = true;
        }
        if (!damaged) co_return;
        // Set aside, so that it fails no later load; a cache that cannot be
        // moved is replaced by the fresh index all the same.
        try {
            co_await CacheFile::SetAsideAsync(std::string(CacheFileName));
        } catch (const std::filesystem::filesystem_error&) {
        }
        if (alive.Expired()) co_return;
    }
    co_await RefreshAsync();
}

Platform::Task<void> GeofabrikIndex::RefreshAsync()
{
    const Platform::ActivityCounter::Scope loading = _loads.Enter();
    const std::string url = DownloadServer::FileUrl(_downloadServer, IndexFileName);
    const Platform::HttpClient client;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    std::string text = co_await client.GetStringAsync(url);
    if (alive.Expired()) co_return;
    // Parsed before it is saved: only a text that parses may replace the
    // cache, and a failed save still leaves the catalogue as it was.
    Tables tables = BuildTables(text);
    co_await SaveToCacheAsync(std::move(text));
    if (alive.Expired()) co_return;
    Install(std::move(tables));
}

Platform::Task<std::optional<std::string>> GeofabrikIndex::LoadFromCacheAsync() const
{
    std::string name(CacheFileName);
    co_return co_await CacheFile::ReadTextAsync(std::move(name));
}

Platform::Task<void> GeofabrikIndex::SaveToCacheAsync(std::string text) const
{
    std::string name(CacheFileName);
    co_await CacheFile::WriteTextAsync(std::move(name), std::move(text));
}

void GeofabrikIndex::ParseIndex(std::string_view text) { Install(BuildTables(text)); }

void GeofabrikIndex::Install(Tables tables) noexcept
{
    _regionsById = std::move(tables.RegionsById);
    _childrenByParent = std::move(tables.ChildrenByParent);
    _regionsByIso = std::move(tables.RegionsByIso);
}

GeofabrikIndex::Tables GeofabrikIndex::BuildTables(std::string_view text)
{
    auto regionsById = std::make_unique<RegionTable>();
    auto childrenByParent = std::make_unique<StringMap<RegionList>>();
    auto regionsByIso = std::make_unique<StringMap<RegionPtr>>();

    simdjson::dom::parser parser;
    const simdjson::padded_string padded(text);
    const simdjson::dom::object root = parser.parse(padded).get_object();
    for (const simdjson::dom::element feature : root["features"].get_array()) {
        const simdjson::dom::object properties = feature.get_object()["properties"].get_object();
        const std::string_view id = Detail::StringMember(properties, "id", "");
        const std::string_view name = Detail::StringMember(properties, "name", "");
        std::optional<std::string_view> parent;
        if (const auto value = Detail::FindMember(properties, "parent"); value && value->is_string()) {
            parent = value->get_string().value();
        }
        std::optional<std::string_view> pbfUrl;
        if (const auto urls = Detail::FindMember(properties, "urls"); urls && urls->is_object()) {
            if (const auto pbf = Detail::FindMember(urls->get_object().value(), "pbf"); pbf && pbf->is_string()) {
                pbfUrl = pbf->get_string().value();
            }
        }
        std::vector<std::string_view> codes;
        if (const auto iso = Detail::FindMember(properties, "iso3166-1:alpha2"); iso && iso->is_array()) {
            const simdjson::dom::array list = iso->get_array();
            for (const simdjson::dom::element code : list) codes.push_back(code.get_string());
        }
        if (id.empty() || name.empty()) continue;

        auto region = std::make_shared<GeofabrikRegion>();
        region->Id = id;
        region->Name = name;
        if (parent) region->Parent = std::string(*parent);
        if (pbfUrl) region->PbfUrl = std::string(*pbfUrl);
        for (const std::string_view code : codes) {
            if (!code.empty()) (*regionsByIso)[std::string(code)] = region;
        }
        regionsById->Set(std::move(region));
    }
    // Filed from the table, so that a repeated id is one child, the region GetRegion gives: child
    // lists with copies would make every walk of the tree grow with each copy.
    for (const RegionPtr& region : *regionsById) {
        const std::string_view parentKey = region->Parent ? std::string_view(*region->Parent) : RootKey;
        auto children = childrenByParent->find(parentKey);
        if (children == childrenByParent->end()) children = childrenByParent->emplace(parentKey, RegionList()).first;
        children->second.push_back(region);
    }
    for (auto& [parent, children] : *childrenByParent) std::stable_sort(children.begin(), children.end(), CompareByName);
    return Tables{std::move(regionsById), std::move(childrenByParent), std::move(regionsByIso)};
}

bool GeofabrikIndex::CompareByName(const RegionPtr& a, const RegionPtr& b) noexcept
{
    return std::lexicographical_compare(a->Name.begin(), a->Name.end(), b->Name.begin(), b->Name.end(),
                                        [](char x, char y) {
                                            return static_cast<unsigned char>(FoldCase(x)) <
                                                   static_cast<unsigned char>(FoldCase(y));
                                        });
}

Platform::Task<void> GeofabrikIndex::LoadBboxesAsync()
{
    if (!_regionsById) co_return;
    const Platform::ActivityCounter::Scope loading = _loads.Enter();
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    std::string text;
    try {
        std::string name(BboxAssetName);
        text = co_await Platform::AssetFolder::ReadTextAsync(std::move(name));
    } catch (...) {
        co_return;
    }
    if (alive.Expired()) co_return;
    ApplyBboxes(text);
}

void GeofabrikIndex::ApplyBboxes(std::string_view text) noexcept
{
    try {
        if (!_regionsById) return;
        simdjson::dom::parser parser;
        const simdjson::padded_string padded(text);
        const simdjson::dom::object boxes = parser.parse(padded).get_object();
        for (const simdjson::dom::key_value_pair member : boxes) {
            const RegionPtr region = _regionsById->Find(member.key);
            if (!region) continue;
            const simdjson::dom::array box = member.value.get_array();
            if (box.size() < 4) continue;
            const double minLon = box.at(0).get_double();
            const double minLat = box.at(1).get_double();
            const double maxLon = box.at(2).get_double();
            const double maxLat = box.at(3).get_double();
            region->MinLon = minLon;
            region->MinLat = minLat;
            region->MaxLon = maxLon;
            region->MaxLat = maxLat;
            region->HasBbox = true;
        }
    } catch (...) {
        // A broken asset only means fewer boxes.
    }
}

GeofabrikIndex::RegionPtr GeofabrikIndex::GetRegion(std::string_view id) const
{
    return _regionsById ? _regionsById->Find(id) : nullptr;
}

bool GeofabrikIndex::IsTopLevel(std::string_view id) const
{
    const RegionPtr region = GetRegion(id);
    return region && !region->Parent;
}

bool GeofabrikIndex::HasChildren(std::string_view id) const
{
    if (!_childrenByParent) return false;
    const auto found = _childrenByParent->find(id);
    return found != _childrenByParent->end() && !found->second.empty();
}

GeofabrikIndex::RegionList GeofabrikIndex::GetChildren(std::string_view id) const
{
    if (!_childrenByParent) return {};
    const auto found = _childrenByParent->find(id);
    return found != _childrenByParent->end() ? found->second : RegionList();
}

GeofabrikIndex::RegionList GeofabrikIndex::GetRoots() const { return GetChildren(RootKey); }

std::string GeofabrikIndex::BuildPath(std::string_view id) const
{
    std::vector<const std::string*> names;
    RegionPtr region = GetRegion(id);
    // A damaged file could link parents in a circle: no path is longer than the catalogue.
    const std::size_t limit = _regionsById ? _regionsById->Size() : 0;
    while (region && names.size() < limit) {
        names.push_back(&region->Name);
        region = region->Parent ? GetRegion(*region->Parent) : nullptr;
    }
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!path.empty()) path += PathSeparator;
        path += **name;
    }
    return path;
}

GeofabrikIndex::RegionPtr GeofabrikIndex::FindRegionAt(double lat, double lon,
                                                       std::optional<std::string_view> countryId) const
{
    if (!_regionsById) return nullptr;
    RegionPtr best;
    double bestArea = std::numeric_limits<double>::max();
    for (const RegionPtr& region : *_regionsById) {
        if (!region->HasBbox) continue;
        // Written as "inside" so that NaN, which compares false, is outside every box.
        const bool inside = lat >= region->MinLat && lat <= region->MaxLat && lon >= region->MinLon &&
                            lon <= region->MaxLon;
        if (!inside) continue;
        if (countryId && GetCountryId(region->Id) != *countryId) continue;
        const double area = (region->MaxLat - region->MinLat) * (region->MaxLon - region->MinLon);
        if (area < bestArea) {
            best = region;
            bestArea = area;
        }
    }
    return best;
}

std::string GeofabrikIndex::GetCountryId(std::string_view id) const
{
    std::string_view current = id;
    RegionPtr region = GetRegion(id);
    const std::size_t limit = _regionsById ? _regionsById->Size() : 0;
    for (std::size_t steps = 0; region && region->Parent && steps < limit; ++steps) {
        RegionPtr parent = GetRegion(*region->Parent);
        if (!parent || !parent->Parent) break;
        current = *region->Parent;
        region = std::move(parent);
    }
    return std::string(current);
}

GeofabrikIndex::RegionPtr GeofabrikIndex::FindRegionByIso(std::string_view code) const
{
    if (!_regionsByIso) return nullptr;
    const auto found = _regionsByIso->find(code);
    return found != _regionsByIso->end() ? found->second : nullptr;
}

GeofabrikIndex::RegionList GeofabrikIndex::GetLeafRegions(std::string_view id) const
{
    RegionList leaves;
    StringSet visited;
    CollectLeafRegions(id, leaves, visited);
    return leaves;
}

void GeofabrikIndex::CollectLeafRegions(std::string_view id, RegionList& leaves, StringSet& visited) const
{
    // Each region once: a circle of parents in a damaged file ends here too.
    if (!visited.emplace(id).second) return;
    if (!HasChildren(id)) {
        if (RegionPtr region = GetRegion(id)) leaves.push_back(std::move(region));
        return;
    }
    for (const RegionPtr& child : _childrenByParent->find(id)->second) CollectLeafRegions(child->Id, leaves, visited);
}

} // namespace Kelvane::Download
