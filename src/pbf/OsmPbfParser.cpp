#include "pbf/OsmPbfParser.h"

#include "pbf/IncompleteExtractException.h"
#include "pbf/PbfReader.h"
#include "platform/io/MemoryStream.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Kelvane::Pbf {
namespace {

using Platform::MemoryStream;

constexpr std::int64_t ProgressStep = 1048576;

// Inside a block every byte has arrived, so running out of bytes means a
// damaged block, never the end of the file.
[[noreturn]] void ThrowOverrun()
{
    throw PbfFormatException("A field runs past the end of its message");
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

// The (offset, length) in the block of a length-delimited field whose stream
// views the block from `base`; the stream moves past it.
std::pair<std::int64_t, std::int64_t> ReadSlice(PbfReader& reader, MemoryStream& stream, std::int64_t base)
{
    const std::int32_t length = reader.ReadLength();
    if (static_cast<std::size_t>(length) > stream.Remaining().size()) ThrowOverrun();
    const std::int64_t offset = base + stream.Position();
    stream.Seek(length);
    return {offset, length};
}

// The number of whole varints in a slice, so that a list holds exactly them.
std::size_t CountVarints(std::span<const std::uint8_t> block, const std::pair<std::int64_t, std::int64_t>& slice)
{
    if (slice.second <= 0) return 0;
    const auto bytes = block.subspan(static_cast<std::size_t>(slice.first), static_cast<std::size_t>(slice.second));
    return static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; }));
}

// Lists keep their storage from block to block, but no more than this many entries' worth.
constexpr std::size_t RetainedEntries = 1 << 20;

template <class T>
void ReleaseIfLarge(std::vector<T>& values) noexcept
{
    if (values.capacity() > RetainedEntries) std::vector<T>().swap(values);
}

template <class Index>
std::string_view Lookup(const OsmPbfParser::StringTable& strings, Index index) noexcept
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

} // namespace

void OsmPbfParser::Parse(Platform::Stream& stream, std::int64_t totalLength, const Platform::CancellationToken& token)
{
    PbfReader reader(stream);
    std::int64_t lastReported = 0;
    // Only an end of file between two blocks ends the extract.
    while (reader.HasMore()) {
        token.ThrowIfCancellationRequested();
        const std::int64_t position = stream.Position();
        if (position - lastReported > ProgressStep) {
            Progress.Raise(position, totalLength);
            lastReported = position;
        }
        const std::string_view type = ReadFileBlock(reader);
        const auto block = DecodeBlob(_blobBytes);
        if (type == "OSMData") ParsePrimitiveBlock(block, token);
    }
    Progress.Raise(totalLength, totalLength);
}

std::string_view OsmPbfParser::ReadFileBlock(PbfReader& reader)
{
    try {
        const std::int32_t headerLength = reader.ReadInt32BigEndian();
        if (headerLength > MaxBlobHeaderSize)
            throw PbfFormatException("BlobHeader of " + std::to_string(headerLength) + " bytes exceeds the limit of " +
                                     std::to_string(MaxBlobHeaderSize));
        reader.ReadBytes(headerLength, _headerBytes);
        const BlobHeader header = ParseBlobHeader(_headerBytes);
        if (header.DataSize > MaxBlobSize)
            throw PbfFormatException("Blob of " + std::to_string(header.DataSize) + " bytes exceeds the limit of " +
                                     std::to_string(MaxBlobSize));
        reader.ReadBytes(header.DataSize, _blobBytes);
        return header.Type;
    } catch (const EndOfStreamException&) {
        // A download cut short: what is there is worth keeping for a resume.
        throw IncompleteExtractException();
    }
}

OsmPbfParser::BlobHeader OsmPbfParser::ParseBlobHeader(std::span<const std::uint8_t> bytes)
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

std::span<const std::uint8_t> OsmPbfParser::DecodeBlob(std::span<const std::uint8_t> bytes)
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
    if (rawSize < 0 || rawSize > MaxBlobSize)
        throw PbfFormatException("Blob raw_size of " + std::to_string(rawSize) + " bytes is outside 0 to " +
                                 std::to_string(MaxBlobSize));
    _inflated.resize(static_cast<std::size_t>(rawSize));
    const std::size_t produced = _inflater.InflateZlib(*zlibData, _inflated);
    // A stream shorter than its stated size is padded, as the format's readers always have.
    std::fill(_inflated.begin() + static_cast<std::ptrdiff_t>(produced), _inflated.end(), std::uint8_t{0});
    return _inflated;
} catch (const EndOfStreamException&) {
    ThrowOverrun();
}

void OsmPbfParser::ParsePrimitiveBlock(std::span<const std::uint8_t> block, const Platform::CancellationToken& token)
try {
    MemoryStream stream(block);
    PbfReader reader(stream);
    bool hasStringTable = false;
    std::int32_t granularity = 100;
    std::int64_t latOffset = 0;
    std::int64_t lonOffset = 0;
    _groups.clear();
    while (reader.HasMore()) {
        const PbfTag tag = reader.ReadTag();
        switch (tag.FieldNumber) {
        case 1: {
            const auto [offset, length] = ReadSlice(reader, stream, 0);
            ParseStringTable(block, offset, length);
            hasStringTable = true;
            break;
        }
        case 2:
            _groups.push_back(ReadSlice(reader, stream, 0));
            break;
        case 17:
            granularity = static_cast<std::int32_t>(static_cast<std::uint32_t>(reader.ReadVarint()));
            break;
        case 18:
            reader.ReadVarint();
            break;
        case 19:
            latOffset = static_cast<std::int64_t>(reader.ReadVarint());
            break;
        case 20:
            lonOffset = static_cast<std::int64_t>(reader.ReadVarint());
            break;
        default:
            reader.SkipField(tag.WireType);
        }
    }
    EndWalk(stream);
    // A granularity of 0 would put every node at the offsets, a negative one mirror them.
    if (granularity <= 0) throw PbfFormatException("Granularity " + std::to_string(granularity) + " is not positive");
    if (!hasStringTable) return;
    // Groups wait for the whole walk, so settings that follow them still apply.
    for (const auto& [offset, length] : _groups) {
        token.ThrowIfCancellationRequested();
        ParsePrimitiveGroup(block, offset, length, granularity, latOffset, lonOffset);
    }
    ReleaseIfLarge(_ids);
    ReleaseIfLarge(_lats);
    ReleaseIfLarge(_lons);
    ReleaseIfLarge(_keysVals);
    ReleaseIfLarge(_wayKeys);
    ReleaseIfLarge(_wayVals);
} catch (const EndOfStreamException&) {
    ThrowOverrun();
}

void OsmPbfParser::ParseStringTable(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length)
{
    MemoryStream stream(block, offset, length);
    PbfReader reader(stream);
    _strings.clear();
    _repairedStrings.clear();
    while (reader.HasMore()) {
        const PbfTag tag = reader.ReadTag();
        if (tag.FieldNumber != 1 || tag.WireType != 2) {
            reader.SkipField(tag.WireType);
            continue;
        }
        const std::string_view text = AsText(ReadBytesView(reader, stream));
        if (Platform::Utf8::IsValid(text)) {
            _strings.push_back(text);
        } else {
            _strings.push_back(_repairedStrings.emplace_back(Platform::Utf8::Repair(text)));
        }
    }
    EndWalk(stream);
}

void OsmPbfParser::ParsePrimitiveGroup(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length,
                                       std::int32_t granularity, std::int64_t latOffset, std::int64_t lonOffset)
{
    MemoryStream stream(block, offset, length);
    PbfReader reader(stream);
    while (reader.HasMore()) {
        const PbfTag tag = reader.ReadTag();
        switch (tag.FieldNumber) {
        case 2: {
            const auto [denseOffset, denseLength] = ReadSlice(reader, stream, offset);
            if (NodeParsed.HasSubscribers())
                ParseDenseNodes(block, denseOffset, denseLength, _strings, granularity, latOffset, lonOffset);
            break;
        }
        case 3: {
            const auto [wayOffset, wayLength] = ReadSlice(reader, stream, offset);
            ParseWay(block, wayOffset, wayLength, _strings);
            break;
        }
        case 1:
        case 4:
            ReadSlice(reader, stream, offset);
            break;
        default:
            reader.SkipField(tag.WireType);
        }
    }
    EndWalk(stream);
}

void OsmPbfParser::ParseDenseNodes(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length,
                                   const StringTable& strings, std::int32_t granularity, std::int64_t latOffset,
                                   std::int64_t lonOffset)
{
    MemoryStream stream(block, offset, length);
    PbfReader reader(stream);
    std::optional<std::pair<std::int64_t, std::int64_t>> ids, lats, lons, keysVals;
    while (reader.HasMore()) {
        const PbfTag tag = reader.ReadTag();
        switch (tag.FieldNumber) {
        case 1:
            ids = ReadSlice(reader, stream, offset);
            break;
        case 8:
            lats = ReadSlice(reader, stream, offset);
            break;
        case 9:
            lons = ReadSlice(reader, stream, offset);
            break;
        case 10:
            keysVals = ReadSlice(reader, stream, offset);
            break;
        default:
            reader.SkipField(tag.WireType);
        }
    }
    EndWalk(stream);
    if (!ids || !lats || !lons) return;

    const auto decode = [&](const std::pair<std::int64_t, std::int64_t>& slice, std::vector<std::int64_t>& into) {
        into.clear();
        into.reserve(CountVarints(block, slice));
        PbfReader::ReadPackedSInt64(block, slice.first, slice.second, [&](std::int64_t v) { into.push_back(v); });
    };
    decode(*ids, _ids);
    decode(*lats, _lats);
    decode(*lons, _lons);
    const std::size_t count = std::min({_ids.size(), _lats.size(), _lons.size()});

    const bool wantTags = PoiParsed.HasSubscribers() || PlaceParsed.HasSubscribers();
    _keysVals.clear();
    if (keysVals && wantTags) _keysVals.reserve(CountVarints(block, *keysVals));
    if (keysVals && wantTags)
        PbfReader::ReadPackedVarints(block, keysVals->first, keysVals->second,
                                     [&](std::uint64_t v) { _keysVals.push_back(v); });
    if (count == 0) return;

    const bool readTags = wantTags && !_keysVals.empty();
    const auto scale = static_cast<std::uint64_t>(static_cast<std::int64_t>(granularity));
    // Running sums wrap like the 64-bit integers of the format's other readers.
    std::uint64_t id = 0, lat = 0, lon = 0;
    std::size_t tagPosition = 0;
    for (std::size_t i = 0; i < count; ++i) {
        id += static_cast<std::uint64_t>(_ids[i]);
        lat += static_cast<std::uint64_t>(_lats[i]);
        lon += static_cast<std::uint64_t>(_lons[i]);
        const auto nodeId = static_cast<std::int64_t>(id);
        const double latitude =
            static_cast<double>(static_cast<std::int64_t>(static_cast<std::uint64_t>(latOffset) + scale * lat)) * 1e-9;
        const double longitude =
            static_cast<double>(static_cast<std::int64_t>(static_cast<std::uint64_t>(lonOffset) + scale * lon)) * 1e-9;
        // A node off the globe is damaged data: it is passed over as if it never came.
        const bool valid = std::abs(latitude) <= 90 && std::abs(longitude) <= 180;
        if (valid) NodeParsed.Raise(nodeId, latitude, longitude);
        if (!readTags) continue;

        std::optional<std::string_view> poiKey, poiValue, placeType, name;
        while (tagPosition < _keysVals.size()) {
            if (_keysVals[tagPosition] == 0 || tagPosition + 1 >= _keysVals.size()) break;
            const std::string_view key = Lookup(strings, _keysVals[tagPosition]);
            const std::string_view value = Lookup(strings, _keysVals[tagPosition + 1]);
            tagPosition += 2;
            if (PoiCategoryKeys.Contains(key)) {
                poiKey = key;
                poiValue = value;
            } else if (key == "place" && PlaceTypes.Contains(value)) {
                placeType = value;
            } else if (key == "name") {
                name = value;
            }
        }
        // Step over the 0 that ended the node, or the dangling key.
        if (tagPosition < _keysVals.size()) ++tagPosition;

        if (!valid) continue;
        const bool named = name && !name->empty();
        if (placeType && named && PlaceParsed.HasSubscribers())
            PlaceParsed.Raise(nodeId, *placeType, *name, latitude, longitude);
        if (poiKey && PoiParsed.HasSubscribers() && (named || !IgnoredPoiValues.Contains(*poiValue)))
            PoiParsed.Raise(nodeId, *poiKey, *poiValue, name, latitude, longitude);
    }
}

void OsmPbfParser::ParseWay(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length,
                            const StringTable& strings)
{
    MemoryStream stream(block, offset, length);
    PbfReader reader(stream);
    std::int64_t wayId = 0;
    std::optional<std::pair<std::int64_t, std::int64_t>> refs;
    _wayKeys.clear();
    _wayVals.clear();
    const auto readIndexes = [&](std::vector<std::int32_t>& into) {
        const auto slice = ReadSlice(reader, stream, offset);
        const auto [sliceOffset, sliceLength] = slice;
        into.reserve(into.size() + CountVarints(block, slice));
        PbfReader::ReadPackedVarints(block, sliceOffset, sliceLength, [&](std::uint64_t v) {
            into.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
        });
    };
    while (reader.HasMore()) {
        const PbfTag tag = reader.ReadTag();
        switch (tag.FieldNumber) {
        case 1:
            wayId = static_cast<std::int64_t>(reader.ReadVarint());
            break;
        case 2:
            readIndexes(_wayKeys);
            break;
        case 3:
            readIndexes(_wayVals);
            break;
        case 4:
            ReadSlice(reader, stream, offset);
            break;
        case 8:
            refs = ReadSlice(reader, stream, offset);
            break;
        default:
            reader.SkipField(tag.WireType);
        }
    }
    EndWalk(stream);

    // The first classifying tag in file order decides.
    std::optional<OsmElementType> type;
    std::string_view subtype;
    std::optional<std::string_view> name, firstPoiValue;
    bool building = false;
    const std::size_t tagCount = std::min(_wayKeys.size(), _wayVals.size());
    for (std::size_t t = 0; t < tagCount && !type; ++t) {
        const std::string_view key = Lookup(strings, _wayKeys[t]);
        const std::string_view value = Lookup(strings, _wayVals[t]);
        if (key == "highway") {
            if (RoadHighwayValues.Contains(value)) type = OsmElementType::Road;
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
        _subtype.assign(name.value_or(std::string_view{}));
        _subtype.push_back(BuildingSubtypeSeparator);
        _subtype.append(firstPoiValue.value_or(std::string_view{}));
        subtype = _subtype;
    }
    if (!refs) return;

    // Far beyond any real way, and each reference costs far more than its byte in the file.
    if (CountVarints(block, *refs) > MaxWayNodes)
        throw PbfFormatException("Way " + std::to_string(wayId) + " has more than " + std::to_string(MaxWayNodes) +
                                 " node references");
    _nodeIds.clear();
    std::uint64_t nodeId = 0;
    PbfReader::ReadPackedSInt64(block, refs->first, refs->second, [&](std::int64_t delta) {
        nodeId += static_cast<std::uint64_t>(delta);
        _nodeIds.push_back(static_cast<std::int64_t>(nodeId));
    });
    if (WayParsed.HasSubscribers()) WayParsed.Raise(wayId, *type, subtype, _nodeIds);
}

} // namespace Kelvane::Pbf
