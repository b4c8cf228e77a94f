#include "data/NodeCoordinates.h"

#include <algorithm>
#include <stdexcept>

namespace Kelvane::Data {

namespace {

// About this many ids share a slice on average: one or two cache lines of ids per lookup.
constexpr std::uint64_t IdsPerSlice = 4;
// How far a cursor looks ahead before it searches.
constexpr std::size_t NearbyNodes = 8;

} // namespace

NodeCoordinates::NodeCoordinates(std::vector<std::int64_t> ids)
{
    if (ids.empty()) return;
    if (ids.size() >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("Too many nodes for one import.");
    _first = ids.front();
    // The span of ids, unsigned so that ids of either sign cannot overflow it.
    const std::uint64_t span = static_cast<std::uint64_t>(ids.back()) - static_cast<std::uint64_t>(_first);
    const std::uint64_t wantedSlices = std::max<std::uint64_t>(1, ids.size() / IdsPerSlice);
    while (_shift < 63 && (span >> _shift) >= wantedSlices) ++_shift;
    const std::size_t slices = static_cast<std::size_t>(span >> _shift) + 1;
    _slices.resize(slices + 1);
    std::size_t index = 0;
    for (std::size_t slice = 0; slice <= slices; ++slice) {
        while (index < ids.size() && Slice(ids[index]) < slice) ++index;
        _slices[slice] = static_cast<std::uint32_t>(index);
    }
    _nodes.reserve(ids.size());
    for (const std::int64_t id : ids) _nodes.push_back({id, {}});
}

std::size_t NodeCoordinates::Slice(std::int64_t id) const noexcept
{
    return static_cast<std::size_t>((static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(_first)) >> _shift);
}

// The index of id's node, or Size() when it is not in the set.
std::size_t NodeCoordinates::IndexOf(std::int64_t id) const noexcept
{
    if (_nodes.empty() || id < _first || id > _nodes.back().Id) return _nodes.size();
    const std::size_t slice = Slice(id);
    const auto begin = _nodes.begin() + _slices[slice];
    const auto end = _nodes.begin() + _slices[slice + 1];
    const auto found = std::lower_bound(begin, end, id, [](const Node& node, std::int64_t wanted) {
        return node.Id < wanted;
    });
    return found != end && found->Id == id ? static_cast<std::size_t>(found - _nodes.begin()) : _nodes.size();
}

const NodeCoordinates::Coordinate* NodeCoordinates::Find(std::int64_t id) const noexcept
{
    const std::size_t index = IndexOf(id);
    return index < _nodes.size() ? &_nodes[index].At : nullptr;
}

NodeCoordinates::Coordinate* NodeCoordinates::Find(std::int64_t id) noexcept
{
    return const_cast<Coordinate*>(static_cast<const NodeCoordinates&>(*this).Find(id));
}

NodeCoordinates::Coordinate* NodeCoordinates::Find(std::int64_t id, Cursor& cursor) noexcept
{
    // A few nodes past the last one found, when id lies beyond it.
    std::size_t at = cursor.At;
    if (at < _nodes.size() && _nodes[at].Id <= id) {
        const std::size_t end = std::min(_nodes.size(), at + NearbyNodes);
        while (at < end && _nodes[at].Id < id) ++at;
        if (at < end) {
            if (_nodes[at].Id != id) return nullptr;
            cursor.At = at + 1;
            return &_nodes[at].At;
        }
    }
    const std::size_t index = IndexOf(id);
    if (index == _nodes.size()) return nullptr;
    cursor.At = index + 1;
    return &_nodes[index].At;
}

} // namespace Kelvane::Data
