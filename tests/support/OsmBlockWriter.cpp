#include "support/OsmBlockWriter.h"

#include <algorithm>
#include <cmath>

namespace Kelvane::Testing {

std::uint32_t OsmBlockWriter::StringIndex(const std::string& s)
{
    auto found = std::find(_strings.begin(), _strings.end(), s);
    if (found != _strings.end()) return static_cast<std::uint32_t>(found - _strings.begin());
    _strings.push_back(s);
    return static_cast<std::uint32_t>(_strings.size() - 1);
}

OsmBlockWriter& OsmBlockWriter::Node(std::int64_t id, double lat, double lon, const Tags& tags)
{
    NodeRecord node{id, std::llround(lat * 1e9 / _granularity), std::llround(lon * 1e9 / _granularity), {}};
    for (const auto& [key, value] : tags) {
        node.KeysVals.push_back(StringIndex(key));
        node.KeysVals.push_back(StringIndex(value));
    }
    _nodes.push_back(std::move(node));
    return *this;
}

OsmBlockWriter& OsmBlockWriter::Way(std::int64_t id, const Tags& tags, const std::vector<std::int64_t>& refs)
{
    std::vector<std::uint64_t> keys, vals;
    for (const auto& [key, value] : tags) {
        keys.push_back(StringIndex(key));
        vals.push_back(StringIndex(value));
    }
    std::vector<std::int64_t> deltas;
    std::int64_t previous = 0;
    for (std::int64_t ref : refs) {
        deltas.push_back(ref - previous);
        previous = ref;
    }
    ProtoWriter way;
    way.Varint(1, static_cast<std::uint64_t>(id));
    if (!keys.empty()) way.PackedVarints(2, keys).PackedVarints(3, vals);
    way.PackedSInt64(8, deltas);
    _ways.push_back(std::move(way));
    return *this;
}

ProtoWriter OsmBlockWriter::StringTable() const
{
    ProtoWriter table;
    for (const std::string& s : _strings) table.Bytes(1, s);
    return table;
}

ProtoWriter OsmBlockWriter::DenseGroup() const
{
    std::vector<std::int64_t> ids, lats, lons;
    std::vector<std::uint64_t> keysVals;
    bool anyTags = false;
    std::int64_t id = 0, lat = 0, lon = 0;
    for (const NodeRecord& node : _nodes) {
        ids.push_back(node.Id - id);
        lats.push_back(node.Lat - lat);
        lons.push_back(node.Lon - lon);
        id = node.Id;
        lat = node.Lat;
        lon = node.Lon;
        for (std::uint32_t k : node.KeysVals) keysVals.push_back(k);
        keysVals.push_back(0);
        anyTags = anyTags || !node.KeysVals.empty();
    }
    ProtoWriter dense;
    dense.PackedSInt64(1, ids).PackedSInt64(8, lats).PackedSInt64(9, lons);
    if (anyTags) dense.PackedVarints(10, keysVals);
    ProtoWriter group;
    group.Message(2, dense);
    return group;
}

ProtoWriter OsmBlockWriter::WayGroup() const
{
    ProtoWriter group;
    for (const ProtoWriter& way : _ways) group.Message(3, way);
    return group;
}

std::string OsmBlockWriter::Build() const
{
    ProtoWriter block;
    block.Message(1, StringTable());
    if (!_nodes.empty()) block.Message(2, DenseGroup());
    if (!_ways.empty()) block.Message(2, WayGroup());
    if (_granularity != 100) block.Varint(17, static_cast<std::uint64_t>(_granularity));
    return block.Data();
}

} // namespace Kelvane::Testing
