#include "data/NodeCoordinates.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace Kelvane::Data {

namespace {

// About this many ids share a slice on average: one or two cache lines of ids per lookup.
constexpr std::uint64_t IdsPerSlice = 4;
// How far from a cursor an id is looked for before the directory is asked.
constexpr std::size_t NearbyNodes = 256;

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

// Looks for id in steps doubling away from at, up to NearbyNodes: its
// index, Size() when it is not there, or nothing when it lies farther.
std::optional<std::size_t> NodeCoordinates::SearchNear(std::int64_t id, std::size_t at) const noexcept
{
    const std::size_t begin = 0, end = _ids.size(), limit = NearbyNodes;
    // Where id must be: _ids[low - 1] < id <= _ids[high - 1].
    std::size_t low = begin, high = end;
    bool bracketed = false;
    if (at < end && _ids[at] < id) {
        low = at + 1;
        for (std::size_t step = 1; step <= limit && !bracketed; step *= 2) {
            if (at + step >= end) {
                bracketed = true;
            } else if (_ids[at + step] >= id) {
                high = at + step + 1;
                bracketed = true;
            } else {
                low = at + step + 1;
            }
        }
    } else if (at > begin && _ids[at - 1] >= id) {
        high = at;
        for (std::size_t step = 1; step <= limit && !bracketed; step *= 2) {
            if (step > at - begin) {
                bracketed = true;
            } else if (_ids[at - step] < id) {
                low = at - step + 1;
                bracketed = true;
            } else {
                high = at - step + 1;
            }
        }
    } else {
        // Between at's two neighbours, or at it.
        return at < end && _ids[at] == id ? at : _ids.size();
    }
    if (!bracketed) return std::nullopt;
    const auto first = _ids.begin() + static_cast<std::ptrdiff_t>(low);
    const auto last = _ids.begin() + static_cast<std::ptrdiff_t>(high);
    const auto found = std::lower_bound(first, last, id);
    return found != last && *found == id ? static_cast<std::size_t>(found - _ids.begin()) : _ids.size();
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
    // The nodes of one way mostly lie close together in the table, on either side.
    const std::size_t size = _ids.size();
    const std::optional<std::size_t> near = SearchNear(id, std::min(cursor.At, size));
    const std::size_t index = near ? *near : IndexOf(id);
    if (index == size) return nullptr;
    cursor.At = index + 1;
    return &_coordinates[index];
}

} // namespace Kelvane::Data
