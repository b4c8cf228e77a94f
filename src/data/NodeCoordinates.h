#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace Kelvane::Data {

// The coordinates of a fixed set of nodes, found by id. The ids are kept
// sorted, with a directory over equal slices of the id range in front of
// them, so that a lookup searches one slice rather than millions of ids
// (clustered ids, as a region's are, still fill some slices well beyond the
// average of four); a cursor finds ids near its last one in a few steps.
// Coordinates are kept as floats (17 bytes a node with its id and directory
// share) and are not a number until set.
class NodeCoordinates {
public:
    struct Coordinate {
        float Lat = std::numeric_limits<float>::quiet_NaN();
        float Lon = std::numeric_limits<float>::quiet_NaN();
    };

    // Where the last lookup through it ended.
    struct Cursor {
        std::size_t At = 0;
    };

    NodeCoordinates() = default;
    // ids sorted ascending, without repeats; taken over.
    explicit NodeCoordinates(std::vector<std::int64_t> ids);

    std::size_t Size() const noexcept { return _ids.size(); }

    // The node's slot, or nullptr for an id outside the set.
    Coordinate* Find(std::int64_t id) noexcept;
    const Coordinate* Find(std::int64_t id) const noexcept;
    // The same, looking first at the id after the cursor's last one, then
    // near it: ids in order, as the nodes of an extract come, are found there
    // without a search, and the ids of a way mostly lie close together.
    Coordinate* Find(std::int64_t id, Cursor& cursor) noexcept
    {
        const std::size_t at = cursor.At;
        if (at < _ids.size() && _ids[at] == id) {
            cursor.At = at + 1;
            return &_coordinates[at];
        }
        return FindAhead(id, cursor);
    }

private:
    std::size_t Slice(std::int64_t id) const noexcept;
    std::size_t IndexOf(std::int64_t id) const noexcept;
    std::optional<std::size_t> SearchNear(std::int64_t id, std::size_t at) const noexcept;
    Coordinate* FindAhead(std::int64_t id, Cursor& cursor) noexcept;

    std::vector<std::int64_t> _ids;
    std::vector<Coordinate> _coordinates;
    // _slices[s] is the index of the first id at or above slice s; one entry more than slices.
    std::vector<std::uint32_t> _slices;
    std::int64_t _first = 0;
    unsigned _shift = 0;
};

} // namespace Kelvane::Data
