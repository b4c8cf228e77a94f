#pragma once

#include "support/ProtoWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Kelvane::Testing {

using Tags = std::vector<std::pair<std::string, std::string>>;

// Builds one PrimitiveBlock: a string table, then one group of dense nodes and
// one group of ways. Coordinates are in degrees, stored at the given granularity.
class OsmBlockWriter {
public:
    explicit OsmBlockWriter(std::int32_t granularity = 100) : _granularity(granularity) {}

    OsmBlockWriter& Node(std::int64_t id, double lat, double lon, const Tags& tags = {});
    OsmBlockWriter& Way(std::int64_t id, const Tags& tags, const std::vector<std::int64_t>& refs);

    // The block's bytes: string table, then the dense group, then the way group.
    std::string Build() const;

    // The pieces, for fixtures that arrange a block themselves.
    ProtoWriter StringTable() const;
    ProtoWriter DenseGroup() const;
    ProtoWriter WayGroup() const;
    std::uint32_t StringIndex(const std::string& s);

private:
    struct NodeRecord {
        std::int64_t Id;
        std::int64_t Lat;
        std::int64_t Lon;
        std::vector<std::uint32_t> KeysVals;
    };
    std::int32_t _granularity;
    std::vector<std::string> _strings{""};
    std::vector<NodeRecord> _nodes;
    std::vector<ProtoWriter> _ways;
};

} // namespace Kelvane::Testing
