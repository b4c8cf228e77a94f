#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace Kelvane::Data {

// The coordinates of a fixed set of nodes, found by id. The nodes are kept
// sorted by id, each id beside its coordinates, with a directory over equal
// slices of the id range in front of them, so that a lookup reads about two
// cache lines where a binary search over millions of ids would read twenty.
// Coordinates are kept as floats (17 bytes a node with its id and directory
// share) and are not a number until set.
class NodeCoordinates {
public:
    struct Coordinate {
        float Lat = std::numeric_limits<float>::quiet_NaN();
        float Lon = std::numeric_limits<float>::quiet_NaN();
    };

    NodeCoordinates() = default;
    // ids sorted ascending, without repeats; taken over.
    explicit NodeCoordinates(std::vector<std::int64_t> ids);

    std::size_t Size() const noexcept { return _nodes.size(); }

    // Where the last lookup through it ended.
    struct Cursor {
        std::size_t At = 0;
    };

    // The node's slot, or nullptr for an id outside the set.
    Coordinate* Find(std::int64_t id) noexcept;
    const Coordinate* Find(std::int64_t id) const noexcept;
    // The same, looking first just after where the cursor's last lookup
    // ended: ids in order, as the nodes of an extract and the ids of most
    // ways come, are found there without a search.
    Coordinate* Find(std::int64_t id, Cursor& cursor) noexcept;

private:
    std::size_t Slice(std::int64_t id) const noexcept;
    std::size_t IndexOf(std::int64_t id) const noexcept;

    struct Node {
        std::int64_t Id;
        Coordinate At;
    };

    std::vector<Node> _nodes;
    // _slices[s] is the index of the first node at or above slice s; one entry more than slices.
    std::vector<std::uint32_t> _slices;
    std::int64_t _first = 0;
    unsigned _shift = 0;
};

} // namespace Kelvane::Data
