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

NodeCoordinates::NodeCoordinates(std::vector<std::int64_t> ids) : _ids(std::move(ids))
{
    if (_ids.empty()) return;
    if (_ids.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("Too many nodes for one import.");
    _first = _ids.front();
    // The span of ids, unsigned so that ids of either sign cannot overflow it.
    const std::uint64_t span = static_cast<std::uint64_t>(_ids.back()) - static_cast<std::uint64_t>(_first);
    const std::uint64_t wantedSlices = std::max<std::uint64_t>(1, _ids.size() / IdsPerSlice);
    while (_shift < 63 && (span >> _shift) >= wantedSlices) ++_shift;
    const std::size_t slices = static_cast<std::size_t>(span >> _shift) + 1;
    _slices.resize(slices + 1);
    std::size_t index = 0;
    for (std::size_t slice = 0; slice <= slices; ++slice) {
        while (index < _ids.size() && Slice(_ids[index]) < slice) ++index;
        _slices[slice] = static_cast<std::uint32_t>(index);
    }
    _coordinates.resize(_ids.size());
}

std::size_t NodeCoordinates::Slice(std::int64_t id) const noexcept
{
    return static_cast<std::size_t>((static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(_first)) >> _shift);
}

// The index of id, or Size() when it is not in the set.
std::size_t NodeCoordinates::IndexOf(std::int64_t id) const noexcept
{
    if (_ids.empty() || id < _first || id > _ids.back()) return _ids.size();
    const std::size_t slice = Slice(id);
    const auto begin = _ids.begin() + _slices[slice];
    const auto end = _ids.begin() + _slices[slice + 1];
    const auto found = std::lower_bound(begin, end, id);
    return found != end && *found == id ? static_cast<std::size_t>(found - _ids.begin()) : _ids.size();
}

const NodeCoordinates::Coordinate* NodeCoordinates::Find(std::int64_t id) const noexcept
{
    const std::size_t index = IndexOf(id);
    return index < _ids.size() ? &_coordinates[index] : nullptr;
}

NodeCoordinates::Coordinate* NodeCoordinates::Find(std::int64_t id) noexcept
{
    return const_cast<Coordinate*>(static_cast<const NodeCoordinates&>(*this).Find(id));
}

NodeCoordinates::Coordinate* NodeCoordinates::FindAhead(std::int64_t id, Cursor& cursor) noexcept
{
    // A few ids past the cursor, when id lies beyond it.
    std::size_t at = cursor.At;
    if (at < _ids.size() && _ids[at] < id) {
        const std::size_t end = std::min(_ids.size(), at + NearbyNodes);
        while (at < end && _ids[at] < id) ++at;
        if (at < end) {
            cursor.At = at;
            if (_ids[at] != id) return nullptr;
            cursor.At = at + 1;
            return &_coordinates[at];
        }
    }
    const std::size_t index = IndexOf(id);
    if (index == _ids.size()) return nullptr;
    cursor.At = index + 1;
    return &_coordinates[index];
}

} // namespace Kelvane::Data
