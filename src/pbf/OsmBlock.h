#pragma once

#include "pbf/Inflater.h"
#include "pbf/OsmElementType.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kelvane::Pbf {

class PbfReader;

// One file block of an extract: its blob as read, and the elements it decodes
// to, in file order. Decoding touches nothing outside the block, so blocks
// decode on any thread while the parser raises the events of earlier ones.
// Every buffer is kept from one use of the block to the next.
class OsmBlock {
public:
    // Which elements the parser's subscribers want decoded.
    struct Wants {
        bool Nodes = false;
        bool Pois = false;
        bool Places = false;
        bool Ways = false;
    };

    struct Node {
        std::int64_t Id;
        double Latitude;
        double Longitude;
    };
    // After: the index in Nodes() of the node it belongs to.
    struct Poi {
        std::size_t After;
        std::int64_t Id;
        std::string_view Key;
        std::string_view Value;
        std::optional<std::string_view> Name;
        double Latitude;
        double Longitude;
    };
    struct Place {
        std::size_t After;
        std::int64_t Id;
        std::string_view Type;
        std::string_view Name;
        double Latitude;
        double Longitude;
    };
    struct Way {
        std::int64_t Id;
        OsmElementType Type;
        std::string_view Subtype;
        // A building's subtype is composed into the block's own text, which
        // only settles at the end of the decode: its place there, or npos.
        std::size_t ComposedBegin;
        std::size_t RefsBegin;
        std::size_t RefsEnd;
    };

    // The order of the events: the start of a primitive group (where the
    // parser looks at its token), then runs of nodes and of ways.
    enum class SegmentKind : std::uint8_t { Group, Nodes, Ways };
    struct Segment {
        SegmentKind Kind;
        std::size_t Begin;
        std::size_t End;
    };

    // The string table of a block: index 0 is a real entry; an index outside
    // it reads as the empty string.
    using StringTable = std::vector<std::string_view>;

    // Filled by whoever reads the file: the block's position in it, its
    // BlobHeader and Blob, or what went wrong reading them.
    std::int64_t Position = 0;
    std::vector<std::uint8_t> HeaderBytes;
    std::vector<std::uint8_t> BlobBytes;
    bool IsData = false;
    std::exception_ptr ReadError;

    // Reads the next file block from the reader's stream, or keeps the
    // failure in ReadError: IncompleteExtractException for an end of file
    // inside the block, PbfFormatException for a damaged header.
    void Read(PbfReader& reader) noexcept;

    // Inflates the blob and, for an OSMData block, decodes the wanted
    // elements. Never throws: a failure is kept in Error(), after the
    // elements that came before it in the file.
    void Decode(const Wants& wants) noexcept;

    std::span<const Segment> Segments() const noexcept { return _segments; }
    std::span<const Node> Nodes() const noexcept { return _nodes; }
    std::span<const Poi> Pois() const noexcept { return _pois; }
    std::span<const Place> Places() const noexcept { return _places; }
    std::span<const Way> Ways() const noexcept { return _ways; }
    std::span<const std::int64_t> Refs(const Way& way) const noexcept
    {
        return std::span(_refs).subspan(way.RefsBegin, way.RefsEnd - way.RefsBegin);
    }
    // The failure that ends the block's events, or null.
    const std::exception_ptr& Error() const noexcept { return _error; }

    // Set while a decode pool owns the block; guarded by that pool's mutex.
    bool Pending = false;

private:
    struct BlobHeader {
        std::string_view Type;
        std::int32_t DataSize = 0;
    };

    BlobHeader ParseBlobHeader(std::span<const std::uint8_t> bytes);
    std::span<const std::uint8_t> DecodeBlob(std::span<const std::uint8_t> bytes);
    void ParsePrimitiveBlock(std::span<const std::uint8_t> block);
    void ParseStringTable(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length);
    void ParsePrimitiveGroup(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length,
                             std::int32_t granularity, std::int64_t latOffset, std::int64_t lonOffset);
    void ParseDenseNodes(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length,
                         std::int32_t granularity, std::int64_t latOffset, std::int64_t lonOffset);
    // The tags of one dense node, and its point of interest or place when it is kept.
    void ParseNodeTags(const std::uint8_t*& bytes, const std::uint8_t* end, const std::uint8_t* blockEnd,
                       const std::optional<Node>& node);
    void ParseWay(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length);
    void AddSegment(SegmentKind kind, std::size_t begin, std::size_t end);

    Wants _wants;
    Inflater _inflater;
    std::vector<std::uint8_t> _inflated;
    StringTable _strings;
    std::deque<std::string> _repairedStrings;
    std::vector<std::pair<std::int64_t, std::int64_t>> _groups;
    std::vector<std::int32_t> _wayKeys;
    std::vector<std::int32_t> _wayVals;

    std::vector<Segment> _segments;
    std::vector<Node> _nodes;
    std::vector<Poi> _pois;
    std::vector<Place> _places;
    std::vector<Way> _ways;
    std::vector<std::int64_t> _refs;
    std::string _composed;
    std::exception_ptr _error;
};

} // namespace Kelvane::Pbf
