#pragma once

#include "pbf/Inflater.h"
#include "pbf/OsmElementType.h"
#include "pbf/TagSet.h"
#include "platform/async/CancellationToken.h"
#include "platform/events/Event.h"
#include "platform/io/Stream.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kelvane::Pbf {

class PbfReader;

// Reads an OpenStreetMap PBF extract and raises one event per kept element,
// synchronously, in file order. Strings and spans handed to the events view
// the current block and are valid only during the call.
//
// One parser serves one Parse call. Which events have subscribers decides
// the work: without a NodeParsed subscriber no dense node is decoded, and
// node tags are read only for a PoiParsed or PlaceParsed subscriber.
class OsmPbfParser {
public:
    // node id, latitude, longitude
    Platform::Event<std::int64_t, double, double> NodeParsed;
    // way id, class, subtype, node ids in way order
    Platform::Event<std::int64_t, OsmElementType, std::string_view, std::span<const std::int64_t>> WayParsed;
    // node id, key, value, name (absent without a name tag), latitude, longitude
    Platform::Event<std::int64_t, std::string_view, std::string_view, std::optional<std::string_view>, double, double>
        PoiParsed;
    // node id, place type, name, latitude, longitude
    Platform::Event<std::int64_t, std::string_view, std::string_view, double, double> PlaceParsed;
    // position, total length
    Platform::Event<std::int64_t, std::int64_t> Progress;

    static constexpr TagSet<19> RoadHighwayValues{{
        "motorway", "trunk", "primary", "secondary", "tertiary", "motorway_link", "trunk_link", "primary_link",
        "secondary_link", "tertiary_link", "residential", "unclassified", "service", "living_street", "pedestrian",
        "track", "footway", "cycleway", "path",
    }};
    static constexpr TagSet<5> PoiCategoryKeys{{"amenity", "shop", "tourism", "healthcare", "office"}};
    static constexpr TagSet<5> PlaceTypes{{"city", "town", "village", "hamlet", "suburb"}};
    static constexpr TagSet<17> IgnoredPoiValues{{
        "information", "post_box", "recycling", "bench", "telephone", "vending_machine", "waste_basket",
        "bicycle_parking", "waste_disposal", "letter_box", "drinking_water", "fire_hydrant", "bollard",
        "surveillance", "street_lamp", "clock", "manhole",
    }};

    // The separator between name and point-of-interest value in a building's subtype.
    static constexpr char BuildingSubtypeSeparator = '\x1F';

    // Largest BlobHeader and Blob the OSM PBF format allows.
    static constexpr std::int32_t MaxBlobHeaderSize = 64 * 1024;
    static constexpr std::int32_t MaxBlobSize = 32 * 1024 * 1024;
    // Most node references a way may have; the OpenStreetMap API allows 2,000.
    static constexpr std::size_t MaxWayNodes = 100000;

    // Parses the extract from the stream's position. Only an end of file
    // between two blocks ends it: a file that ends inside a block throws
    // IncompleteExtractException, and a field that runs past its message
    // inside a block throws PbfFormatException. Throws PbfFormatException,
    // InflateException, OperationCanceledException, and whatever a
    // subscriber throws.
    void Parse(Platform::Stream& stream, std::int64_t totalLength, const Platform::CancellationToken& token);

    // The string table of a block: index 0 is a real entry; an index outside
    // it reads as the empty string.
    using StringTable = std::vector<std::string_view>;

    void ParseDenseNodes(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length,
                         const StringTable& strings, std::int32_t granularity, std::int64_t latOffset,
                         std::int64_t lonOffset);
    void ParseWay(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length,
                  const StringTable& strings);

private:
    struct BlobHeader {
        std::string_view Type;
        std::int32_t DataSize = 0;
    };

    // Reads the next file block into _blobBytes and gives its type, a view of _headerBytes.
    std::string_view ReadFileBlock(PbfReader& reader);
    BlobHeader ParseBlobHeader(std::span<const std::uint8_t> bytes);
    std::span<const std::uint8_t> DecodeBlob(std::span<const std::uint8_t> bytes);
    void ParsePrimitiveBlock(std::span<const std::uint8_t> block, const Platform::CancellationToken& token);
    void ParseStringTable(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length);
    void ParsePrimitiveGroup(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length,
                             std::int32_t granularity, std::int64_t latOffset, std::int64_t lonOffset);

    Inflater _inflater;
    // Buffers reused from block to block, so a file costs its largest block.
    std::vector<std::uint8_t> _headerBytes;
    std::vector<std::uint8_t> _blobBytes;
    std::vector<std::uint8_t> _inflated;
    StringTable _strings;
    std::deque<std::string> _repairedStrings;
    std::vector<std::pair<std::int64_t, std::int64_t>> _groups;
    std::vector<std::int64_t> _ids;
    std::vector<std::int64_t> _lats;
    std::vector<std::int64_t> _lons;
    std::vector<std::uint64_t> _keysVals;
    std::vector<std::int32_t> _wayKeys;
    std::vector<std::int32_t> _wayVals;
    std::vector<std::int64_t> _nodeIds;
    std::string _subtype;
};

} // namespace Kelvane::Pbf
