#include "pbf/OsmBlock.h"

#include "pbf/IncompleteExtractException.h"
#include "pbf/MessageCursor.h"
#include "pbf/OsmPbfParser.h"
#include "pbf/PbfFormatException.h"
#include "pbf/PbfReader.h"
#include "platform/io/MemoryStream.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace Kelvane::Pbf {
namespace {

using Platform::MemoryStream;

[[noreturn]] void ThrowOverrun()
{
    MessageCursor::ThrowOverrun();
}

[[noreturn]] void ThrowTruncatedVarint()
{
    throw PbfFormatException("Truncated packed varint");
}

// A skipped field that ran past the message's end leaves the position beyond it.
void EndWalk(const MemoryStream& stream)
{
    if (stream.Position() > stream.Length()) ThrowOverrun();
}

std::string_view AsText(std::span<const std::uint8_t> bytes) noexcept
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A length-delimited bytes field as a view of the message's own bytes.
std::span<const std::uint8_t> ReadBytesView(PbfReader& reader, MemoryStream& stream)
{
    const std::int32_t length = reader.ReadLength();
    const auto rest = stream.Remaining();
    if (static_cast<std::size_t>(length) > rest.size()) ThrowOverrun();
    stream.Seek(length);
    return rest.first(static_cast<std::size_t>(length));
}

// The number of whole varints in a slice, so that a list holds exactly them.
std::size_t CountVarints(std::span<const std::uint8_t> block, const std::pair<std::int64_t, std::int64_t>& slice)
{
    if (slice.second <= 0) return 0;
    const auto bytes = block.subspan(static_cast<std::size_t>(slice.first), static_cast<std::size_t>(slice.second));
    return static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; }));
}

// A packed list whose last varint runs past its end; every other varint of
// it ends inside it.
bool EndsInsideVarint(std::span<const std::uint8_t> block, const std::pair<std::int64_t, std::int64_t>& slice)
{
    return slice.second > 0 && block[static_cast<std::size_t>(slice.first + slice.second - 1)] >= 0x80;
}

// The next varint of a packed list that holds at least one more whole varint,
// in a block that ends at blockEnd.
inline std::uint64_t NextVarint(const std::uint8_t*& p, const std::uint8_t* blockEnd) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        // With eight bytes to read, a value of up to eight is taken from one word,
        // without a branch on each byte, which the mixed lengths of deltas mispredict.
        if (blockEnd - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            const std::uint64_t stops = ~word & 0x8080808080808080ull;
            if (stops != 0) {
                p += (std::countr_zero(stops) >> 3) + 1;
                // The first step of the packing also drops the continuation bits.
                std::uint64_t v = word & (stops ^ (stops - 1));
                v = (v & 0x007F007F007F007Full) | ((v & 0x7F007F007F007F00ull) >> 1);
                v = (v & 0x00003FFF00003FFFull) | ((v & 0x3FFF00003FFF0000ull) >> 2);
                return (v & 0x000000000FFFFFFFull) | ((v & 0x0FFFFFFF00000000ull) >> 4);
            }
        }
    }
    std::uint64_t b = *p++;
    if (b < 0x80) return b;
    std::uint64_t value = b & 0x7F;
    for (unsigned shift = 7;; shift += 7) {
        b = *p++;
        // Bits beyond the 64th of an over-long value are dropped.
        if (shift < 64) value |= (b & 0x7F) << shift;
        if (b < 0x80) return value;
    }
}

// Lists keep their storage from block to block, but no more than this many entries' worth.
constexpr std::size_t RetainedEntries = 1 << 20;

template <class T>
void ReleaseIfLarge(std::vector<T>& values) noexcept
{
    if (values.capacity() > RetainedEntries) std::vector<T>().swap(values);
}

template <class Index>
std::string_view Lookup(const OsmBlock::StringTable& strings, Index index) noexcept
{
    if constexpr (std::is_signed_v<Index>) {
        if (index < 0) return {};
    }
    return static_cast<std::uint64_t>(index) < strings.size() ? strings[static_cast<std::size_t>(index)]
                                                              : std::string_view{};
}

// Healthcare is a point-of-interest key for nodes only.
constexpr TagSet<4> WayPoiKeys{{"amenity", "shop", "tourism", "office"}};
constexpr TagSet<11> ParkLanduseValues{{
    "forest", "grass", "meadow", "farmland", "orchard", "vineyard", "recreation_ground", "residential",
    "industrial", "commercial", "retail",
}};

using P = OsmPbfParser;

} // namespace

void OsmBlock::Read(PbfReader& reader) noexcept
try {
    ReadError = nullptr;
    try {
        const std::int32_t headerLength = reader.ReadInt32BigEndian();
        if (headerLength > P::MaxBlobHeaderSize)
            throw PbfFormatException("BlobHeader of " + std::to_string(headerLength) + " bytes exceeds the limit of " +
                                     std::to_string(P::MaxBlobHeaderSize));
        reader.ReadBytes(headerLength, HeaderBytes);
        const BlobHeader header = ParseBlobHeader(HeaderBytes);
        if (header.DataSize > P::MaxBlobSize)
            throw PbfFormatException("Blob of " + std::to_string(header.DataSize) + " bytes exceeds the limit of " +
                                     std::to_string(P::MaxBlobSize));
        IsData = header.Type == "OSMData";
        reader.ReadBytes(header.DataSize, BlobBytes);
    } catch (const EndOfStreamException&) {
        // A download cut short: what is there is worth keeping for a resume.
        throw IncompleteExtractException();
    }
} catch (...) {
    ReadError = std::current_exception();
}

OsmBlock::BlobHeader OsmBlock::ParseBlobHeader(std::span<const std::uint8_t> bytes)
try {
    MemoryStream stream(bytes);
    PbfReader reader(stream);
    BlobHeader header;
    while (reader.HasMore()) {
        const PbfTag tag = reader.ReadTag();
        switch (tag.FieldNumber) {
        case 1:
            // Invalid UTF-8 could never read as "OSMData", so the bytes are compared as they are.
            header.Type = AsText(ReadBytesView(reader, stream));
            break;
        case 3:
            header.DataSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(reader.ReadVarint()));
            break;
        default:
            reader.SkipField(tag.WireType);
        }
    }
    EndWalk(stream);
    return header;
} catch (const EndOfStreamException&) {
    ThrowOverrun();
}

void OsmBlock::Decode(const Wants& wants) noexcept
{
    _wants = wants;
    ReleaseIfLarge(_nodes);
    ReleaseIfLarge(_refs);
    _segments.clear();
    _nodes.clear();
    _pois.clear();
    _places.clear();
    _ways.clear();
    _refs.clear();
    _composed.clear();
    _error = nullptr;
    try {
        const auto block = DecodeBlob(BlobBytes);
        if (IsData) ParsePrimitiveBlock(block);
    } catch (...) {
        _error = std::current_exception();
    }
    // The composed text no longer moves.
    for (Way& way : _ways)
        if (way.ComposedBegin != std::string::npos)
            way.Subtype = std::string_view(_composed).substr(way.ComposedBegin, way.Subtype.size());
}

void OsmBlock::AddSegment(SegmentKind kind, std::size_t begin, std::size_t end)
{
    if (kind == SegmentKind::Ways && !_segments.empty() && _segments.back().Kind == kind &&
        _segments.back().End == begin) {
        _segments.back().End = end;
        return;
    }
    _segments.push_back({kind, begin, end});
}

std::span<const std::uint8_t> OsmBlock::DecodeBlob(std::span<const std::uint8_t> bytes)
try {
    MemoryStream stream(bytes);
    PbfReader reader(stream);
    std::optional<std::span<const std::uint8_t>> raw;
    std::optional<std::span<const std::uint8_t>> zlibData;
    std::int32_t rawSize = 0;
    while (reader.HasMore()) {
        const PbfTag tag = reader.ReadTag();
        switch (tag.FieldNumber) {
        case 1:
            raw = ReadBytesView(reader, stream);
            break;
        case 2:
            rawSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(reader.ReadVarint()));
            break;
        case 3:
            zlibData = ReadBytesView(reader, stream);
            break;
        default:
            reader.SkipField(tag.WireType);
        }
    }
    EndWalk(stream);
    if (raw) return *raw;
    if (!zlibData) throw PbfFormatException("Blob contains no data");
    if (rawSize < 0 || rawSize > P::MaxBlobSize)
        throw PbfFormatException("Blob raw_size of " + std::to_string(rawSize) + " bytes is outside 0 to " +
                                 std::to_string(P::MaxBlobSize));
    _inflated.resize(static_cast<std::size_t>(rawSize));
    const std::size_t produced = _inflater.InflateZlib(*zlibData, _inflated);
    // A stream shorter than its stated size is padded, as the format's readers always have.
    std::fill(_inflated.begin() + static_cast<std::ptrdiff_t>(produced), _inflated.end(), std::uint8_t{0});
    return _inflated;
} catch (const EndOfStreamException&) {
    ThrowOverrun();
}

void OsmBlock::ParsePrimitiveBlock(std::span<const std::uint8_t> block)
try {
    MessageCursor cursor(block, 0, static_cast<std::int64_t>(block.size()));
    bool hasStringTable = false;
    std::int32_t granularity = 100;
    std::int64_t latOffset = 0;
    std::int64_t lonOffset = 0;
    _groups.clear();
    while (cursor.HasMore()) {
        const PbfTag tag = cursor.ReadTag();
        switch (tag.FieldNumber) {
        case 1: {
            const auto [offset, length] = cursor.ReadSlice();
            ParseStringTable(block, offset, length);
            hasStringTable = true;
            break;
        }
        case 2:
            _groups.push_back(cursor.ReadSlice());
            break;
        case 17:
            granularity = static_cast<std::int32_t>(static_cast<std::uint32_t>(cursor.ReadVarint()));
            break;
        case 18:
            cursor.ReadVarint();
            break;
        case 19:
            latOffset = static_cast<std::int64_t>(cursor.ReadVarint());
            break;
        case 20:
            lonOffset = static_cast<std::int64_t>(cursor.ReadVarint());
            break;
        default:
            cursor.SkipField(tag.WireType);
        }
    }
    cursor.EndWalk();
    // A granularity of 0 would put every node at the offsets, a negative one mirror them.
    if (granularity <= 0) throw PbfFormatException("Granularity " + std::to_string(granularity) + " is not positive");
    if (!hasStringTable) return;
    // Groups wait for the whole walk, so settings that follow them still apply.
    for (const auto& [offset, length] : _groups) {
        AddSegment(SegmentKind::Group, 0, 0);
        ParsePrimitiveGroup(block, offset, length, granularity, latOffset, lonOffset);
    }
    ReleaseIfLarge(_wayKeys);
    ReleaseIfLarge(_wayVals);
} catch (const EndOfStreamException&) {
    ThrowOverrun();
}

void OsmBlock::ParseStringTable(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length)
{
    MessageCursor cursor(block, offset, length);
    _strings.clear();
    _repairedStrings.clear();
    while (cursor.HasMore()) {
        const PbfTag tag = cursor.ReadTag();
        if (tag.FieldNumber != 1 || tag.WireType != 2) {
            cursor.SkipField(tag.WireType);
            continue;
        }
        const auto [textOffset, textLength] = cursor.ReadSlice();
        const std::string_view text = AsText(block.subspan(static_cast<std::size_t>(textOffset),
                                                           static_cast<std::size_t>(textLength)));
        if (Platform::Utf8::IsValid(text)) {
            _strings.push_back(text);
        } else {
            _strings.push_back(_repairedStrings.emplace_back(Platform::Utf8::Repair(text)));
        }
    }
    cursor.EndWalk();
}

void OsmBlock::ParsePrimitiveGroup(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length,
                                   std::int32_t granularity, std::int64_t latOffset, std::int64_t lonOffset)
{
    MessageCursor cursor(block, offset, length);
    while (cursor.HasMore()) {
        const PbfTag tag = cursor.ReadTag();
        switch (tag.FieldNumber) {
        case 2: {
            const auto [denseOffset, denseLength] = cursor.ReadSlice();
            if (_wants.Nodes) ParseDenseNodes(block, denseOffset, denseLength, granularity, latOffset, lonOffset);
            break;
        }
        case 3: {
            const auto [wayOffset, wayLength] = cursor.ReadSlice();
            ParseWay(block, wayOffset, wayLength);
            break;
        }
        case 1:
        case 4:
            cursor.ReadSlice();
            break;
        default:
            cursor.SkipField(tag.WireType);
        }
    }
    cursor.EndWalk();
}

void OsmBlock::ParseDenseNodes(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length,
                               std::int32_t granularity, std::int64_t latOffset, std::int64_t lonOffset)
{
    MessageCursor cursor(block, offset, length);
    std::optional<std::pair<std::int64_t, std::int64_t>> ids, lats, lons, keysVals;
    while (cursor.HasMore()) {
        const PbfTag tag = cursor.ReadTag();
        switch (tag.FieldNumber) {
        case 1:
            ids = cursor.ReadSlice();
            break;
        case 8:
            lats = cursor.ReadSlice();
            break;
        case 9:
            lons = cursor.ReadSlice();
            break;
        case 10:
            keysVals = cursor.ReadSlice();
            break;
        default:
            cursor.SkipField(tag.WireType);
        }
    }
    cursor.EndWalk();
    if (!ids || !lats || !lons) return;

    // The lists are read side by side; only a last value cut short fails them.
    for (const auto* slice : {&*ids, &*lats, &*lons})
        if (EndsInsideVarint(block, *slice)) ThrowTruncatedVarint();
    const bool wantTags = _wants.Pois || _wants.Places;
    if (keysVals && wantTags && EndsInsideVarint(block, *keysVals)) ThrowTruncatedVarint();
    const std::uint8_t* const blockEnd = block.data() + block.size();
    const std::uint8_t* idBytes = block.data() + ids->first;
    const std::uint8_t* latBytes = block.data() + lats->first;
    const std::uint8_t* lonBytes = block.data() + lons->first;
    const std::uint8_t* const idEnd = idBytes + ids->second;
    const std::uint8_t* const latEnd = latBytes + lats->second;
    const std::uint8_t* const lonEnd = lonBytes + lons->second;
    const std::uint8_t* tagBytes = keysVals && wantTags ? block.data() + keysVals->first : nullptr;
    const std::uint8_t* const tagEnd = keysVals && wantTags ? tagBytes + keysVals->second : nullptr;
    const bool readTags = tagBytes != tagEnd;

    const auto scale = static_cast<std::uint64_t>(static_cast<std::int64_t>(granularity));
    // Running sums wrap like the 64-bit integers of the format's other readers.
    std::uint64_t id = 0, lat = 0, lon = 0;
    const std::size_t first = _nodes.size();
    // No more nodes than the shortest list has bytes; growth stays geometric over many groups.
    const auto most = static_cast<std::size_t>(std::min({ids->second, lats->second, lons->second}));
    if (_nodes.capacity() < first + most) _nodes.reserve(std::max(first + most, 2 * _nodes.capacity()));
    // As many nodes as the shortest list has values.
    while (idBytes < idEnd && latBytes < latEnd && lonBytes < lonEnd) {
        // Id deltas are nearly always one byte.
        const std::uint64_t idDelta = *idBytes < 0x80 ? *idBytes++ : NextVarint(idBytes, blockEnd);
        id += static_cast<std::uint64_t>(PbfReader::DecodeZigZag(idDelta));
        lat += static_cast<std::uint64_t>(PbfReader::DecodeZigZag(NextVarint(latBytes, blockEnd)));
        lon += static_cast<std::uint64_t>(PbfReader::DecodeZigZag(NextVarint(lonBytes, blockEnd)));
        const auto nodeId = static_cast<std::int64_t>(id);
        const double latitude =
            static_cast<double>(static_cast<std::int64_t>(static_cast<std::uint64_t>(latOffset) + scale * lat)) * 1e-9;
        const double longitude =
            static_cast<double>(static_cast<std::int64_t>(static_cast<std::uint64_t>(lonOffset) + scale * lon)) * 1e-9;
        // A node off the globe is damaged data: it is passed over as if it never came.
        const bool valid = std::abs(latitude) <= 90 && std::abs(longitude) <= 180;
        if (valid) _nodes.push_back({nodeId, latitude, longitude});
        // Most nodes have no tags: their list is a single 0.
        if (!readTags) continue;
        if (tagBytes < tagEnd && *tagBytes == 0) {
            ++tagBytes;
            continue;
        }
        const std::optional<Node> kept = valid ? std::optional(Node{nodeId, latitude, longitude}) : std::nullopt;
        ParseNodeTags(tagBytes, tagEnd, blockEnd, kept);
    }
    if (_nodes.size() > first) AddSegment(SegmentKind::Nodes, first, _nodes.size());
}

void OsmBlock::ParseNodeTags(const std::uint8_t*& bytes, const std::uint8_t* end, const std::uint8_t* blockEnd,
                             const std::optional<Node>& node)
{
    // A node's tags end at a 0, or at a key with no value after it.
    std::optional<std::string_view> poiKey, poiValue, placeType, name;
    while (bytes < end) {
        const std::uint64_t keyIndex = NextVarint(bytes, blockEnd);
        if (keyIndex == 0 || bytes == end) break;
        const std::string_view key = Lookup(_strings, keyIndex);
        const std::string_view value = Lookup(_strings, NextVarint(bytes, blockEnd));
        if (P::PoiCategoryKeys.Contains(key)) {
            poiKey = key;
            poiValue = value;
        } else if (key == "place" && P::PlaceTypes.Contains(value)) {
            placeType = value;
        } else if (key == "name") {
            name = value;
        }
    }

    if (!node) return;
    const bool named = name && !name->empty();
    const std::size_t after = _nodes.size() - 1;
    if (placeType && named && _wants.Places)
        _places.push_back({after, node->Id, *placeType, *name, node->Latitude, node->Longitude});
    if (poiKey && _wants.Pois && (named || !P::IgnoredPoiValues.Contains(*poiValue)))
        _pois.push_back({after, node->Id, *poiKey, *poiValue, name, node->Latitude, node->Longitude});
}

void OsmBlock::ParseWay(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length)
{
    MessageCursor cursor(block, offset, length);
    const std::uint8_t* const blockEnd = block.data() + block.size();
    std::int64_t wayId = 0;
    std::optional<std::pair<std::int64_t, std::int64_t>> refs;
    _wayKeys.clear();
    _wayVals.clear();
    const auto readIndexes = [&](std::vector<std::int32_t>& into) {
        const auto slice = cursor.ReadSlice();
        if (EndsInsideVarint(block, slice)) ThrowTruncatedVarint();
        const std::uint8_t* p = block.data() + slice.first;
        const std::uint8_t* const end = p + slice.second;
        while (p < end) into.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(NextVarint(p, blockEnd))));
    };
    while (cursor.HasMore()) {
        const PbfTag tag = cursor.ReadTag();
        switch (tag.FieldNumber) {
        case 1:
            wayId = static_cast<std::int64_t>(cursor.ReadVarint());
            break;
        case 2:
            readIndexes(_wayKeys);
            break;
        case 3:
            readIndexes(_wayVals);
            break;
        case 4:
            cursor.ReadSlice();
            break;
        case 8:
            refs = cursor.ReadSlice();
            break;
        default:
            cursor.SkipField(tag.WireType);
        }
    }
    cursor.EndWalk();

    // The first classifying tag in file order decides.
    std::optional<OsmElementType> type;
    std::string_view subtype;
    std::optional<std::string_view> name, firstPoiValue;
    bool building = false;
    const std::size_t tagCount = std::min(_wayKeys.size(), _wayVals.size());
    for (std::size_t t = 0; t < tagCount && !type; ++t) {
        const std::string_view key = Lookup(_strings, _wayKeys[t]);
        const std::string_view value = Lookup(_strings, _wayVals[t]);
        if (key == "highway") {
            if (P::RoadHighwayValues.Contains(value)) type = OsmElementType::Road;
        } else if (key == "waterway") {
            type = OsmElementType::Water;
        } else if (key == "natural") {
            if (value == "water") type = OsmElementType::Water;
            else if (value == "wood" || value == "scrub") type = OsmElementType::Park;
        } else if (key == "water") {
            type = OsmElementType::Water;
        } else if (key == "leisure") {
            if (value == "park" || value == "garden" || value == "nature_reserve") type = OsmElementType::Park;
        } else if (key == "landuse") {
            if (ParkLanduseValues.Contains(value)) type = OsmElementType::Park;
        } else if (key == "building") {
            building = true;
        } else if (key == "name") {
            name = value;
        } else if (WayPoiKeys.Contains(key)) {
            if (!firstPoiValue) firstPoiValue = value;
        }
        if (type) subtype = value;
    }
    if (!type) {
        if (!building) return;
        type = OsmElementType::Building;
    }
    if (!refs) return;

    // Far beyond any real way, and each reference costs far more than its byte in the file. A list of
    // fewer bytes than the limit holds fewer references, so only longer lists are counted.
    if (static_cast<std::size_t>(refs->second) > P::MaxWayNodes && CountVarints(block, *refs) > P::MaxWayNodes)
        throw PbfFormatException("Way " + std::to_string(wayId) + " has more than " + std::to_string(P::MaxWayNodes) +
                                 " node references");
    if (EndsInsideVarint(block, *refs)) ThrowTruncatedVarint();
    if (!_wants.Ways) return;
    // At most one reference a byte, so room for the whole list is reserved once.
    const std::size_t refsBegin = _refs.size();
    if (_refs.capacity() < refsBegin + static_cast<std::size_t>(refs->second))
        _refs.reserve(std::max(refsBegin + static_cast<std::size_t>(refs->second), 2 * _refs.capacity()));
    const std::uint8_t* p = block.data() + refs->first;
    const std::uint8_t* const end = p + refs->second;
    std::uint64_t nodeId = 0;
    while (p < end) {
        nodeId += static_cast<std::uint64_t>(PbfReader::DecodeZigZag(NextVarint(p, blockEnd)));
        _refs.push_back(static_cast<std::int64_t>(nodeId));
    }
    if (_refs.size() > P::MaxRefsPerStoredByte * BlobBytes.size())
        throw PbfFormatException("The extract holds more way references than a real extract can: it is damaged or "
                                 "crafted, and was not imported.");
    std::size_t composedBegin = std::string::npos;
    if (*type == OsmElementType::Building) {
        composedBegin = _composed.size();
        _composed.append(name.value_or(std::string_view{}));
        _composed.push_back(P::BuildingSubtypeSeparator);
        _composed.append(firstPoiValue.value_or(std::string_view{}));
        subtype = std::string_view(_composed).substr(composedBegin);
    }
    _ways.push_back({wayId, *type, subtype, composedBegin, refsBegin, _refs.size()});
    AddSegment(SegmentKind::Ways, _ways.size() - 1, _ways.size());
}

} // namespace Kelvane::Pbf
