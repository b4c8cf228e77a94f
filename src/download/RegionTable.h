#pragma once

#include "download/GeofabrikRegion.h"
#include "download/StringHash.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace Kelvane::Download {

// Regions by id, ids compared exactly, enumerated in catalogue order: the
// order in which the ids first appeared.
class RegionTable {
public:
    using RegionPtr = std::shared_ptr<GeofabrikRegion>;

    // A region whose id is already there takes the earlier one's place.
    void Set(RegionPtr region);

    // Null when the id is not there.
    RegionPtr Find(std::string_view id) const;

    std::size_t Size() const noexcept { return _ordered.size(); }
    bool Empty() const noexcept { return _ordered.empty(); }
    auto begin() const noexcept { return _ordered.begin(); }
    auto end() const noexcept { return _ordered.end(); }

private:
    std::vector<RegionPtr> _ordered;
    StringMap<std::size_t> _positions;
};

} // namespace Kelvane::Download
