#include "download/RegionTable.h"

#include <utility>

namespace Kelvane::Download {

void RegionTable::Set(RegionPtr region)
{
    if (const auto found = _positions.find(std::string_view(region->Id)); found != _positions.end()) {
        _ordered[found->second] = std::move(region);
        return;
    }
    _positions.emplace(region->Id, _ordered.size());
    _ordered.push_back(std::move(region));
}

RegionTable::RegionPtr RegionTable::Find(std::string_view id) const
{
    const auto found = _positions.find(id);
    return found != _positions.end() ? _ordered[found->second] : nullptr;
}

} // namespace Kelvane::Download
