#include "download/GeofabrikGeoIndex.h"

#include "download/CacheFile.h"
#include "download/GeofabrikIndex.h"
#include "download/JsonMembers.h"
#include "platform/network/HttpClient.h"

#include <utility>
#include <vector>

namespace Kelvane::Download {

namespace {

// Every ring of one polygon, outer boundary and holes, kept when it has at
// least 3 points; positions are longitude first.
void AddPolygon(simdjson::dom::array polygon, std::vector<OutlineRing>& rings)
{
    for (const simdjson::dom::element ringValue : polygon) {
        const simdjson::dom::array positions = ringValue.get_array();
        OutlineRing ring;
        ring.reserve(positions.size());
        for (const simdjson::dom::element positionValue : positions) {
            const simdjson::dom::array position = positionValue.get_array();
            const double lon = position.at(0).get_double();
            const double lat = position.at(1).get_double();
            ring.push_back(OutlinePoint{lat, lon});
        }
        if (ring.size() >= 3) rings.push_back(std::move(ring));
    }
}

} // namespace

GeofabrikGeoIndex::GeofabrikGeoIndex(DownloadServerSetting downloadServer)
    : _downloadServer(std::move(downloadServer))
{
}

Platform::Task<void> GeofabrikGeoIndex::LoadAsync(GeofabrikIndex& catalogue)
{
    const Platform::ActivityCounter::Scope loading = _loads.Enter();
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    std::optional<std::string> text = co_await LoadFromCacheAsync();
    if (alive.Expired()) co_return;
    if (!text) text = co_await FetchAndCacheAsync();
    if (alive.Expired()) co_return;
    if (text) ParseGeometry(*text, catalogue);
    IsLoaded = true;
}

Platform::Task<std::optional<std::string>> GeofabrikGeoIndex::LoadFromCacheAsync() const
{
    std::string name(CacheFileName);
    co_return co_await CacheFile::ReadTextAsync(std::move(name));
}

Platform::Task<std::optional<std::string>> GeofabrikGeoIndex::FetchAndCacheAsync() const
{
    try {
        const std::string url = DownloadServer::FileUrl(_downloadServer, IndexFileName);
        Platform::HttpClient client;
        client.SetTimeout(DownloadTimeout);
        std::string text = co_await client.GetStringAsync(url);
        std::string name(CacheFileName);
        co_await CacheFile::WriteTextAsync(std::move(name), text);
        co_return text;
    } catch (...) {
    }
    co_return std::nullopt;
}

void GeofabrikGeoIndex::ParseGeometry(std::string_view text, GeofabrikIndex& catalogue) noexcept
{
    try {
        simdjson::dom::parser parser;
        const simdjson::padded_string padded(text);
        const simdjson::dom::object root = parser.parse(padded).get_object();
        for (const simdjson::dom::element feature : root["features"].get_array()) {
            const simdjson::dom::object object = feature.get_object();
            const simdjson::dom::object properties = object["properties"].get_object();
            const std::string_view id = Detail::StringMember(properties, "id", "");
            if (id.empty()) continue;
            const GeofabrikIndex::RegionPtr region = catalogue.GetRegion(id);
            if (!region) continue;
            const std::optional<simdjson::dom::element> geometryValue = Detail::FindMember(object, "geometry");
            if (!geometryValue || !geometryValue->is_object()) continue;
            const simdjson::dom::object geometry = geometryValue->get_object();
            const std::string_view type = Detail::StringMember(geometry, "type", "");
            const simdjson::dom::array coordinates = geometry["coordinates"].get_array();
            std::vector<OutlineRing> rings;
            if (type == "Polygon") {
                AddPolygon(coordinates, rings);
            } else if (type == "MultiPolygon") {
                for (const simdjson::dom::element polygon : coordinates) AddPolygon(polygon.get_array(), rings);
            }
            if (!rings.empty()) region->Geometry = std::move(rings);
        }
    } catch (...) {
        // A malformed file ends the parse; the outlines put on so far stay.
    }
}

} // namespace Kelvane::Download
