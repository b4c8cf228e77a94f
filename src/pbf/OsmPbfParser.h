#pragma once

#include "pbf/OsmBlock.h"
#include "pbf/OsmElementType.h"
#include "pbf/TagVocabulary.h"
#include "platform/async/CancellationToken.h"
#include "platform/events/Event.h"
#include "platform/io/Stream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

    // The tag sets of the classification, from the vocabulary.
    static constexpr auto& RoadHighwayValues = TagVocabulary::RoadHighwayValues;
    static constexpr auto& PoiCategoryKeys = TagVocabulary::PoiCategoryKeys;
    static constexpr auto& PlaceTypes = TagVocabulary::PlaceTypes;
    static constexpr auto& IgnoredPoiValues = TagVocabulary::IgnoredPoiValues;

    // The separator between name and point-of-interest value in a building's subtype.
    static constexpr char BuildingSubtypeSeparator = '\x1F';

    // Largest BlobHeader and Blob the OSM PBF format allows.
    static constexpr std::int32_t MaxBlobHeaderSize = 64 * 1024;
    static constexpr std::int32_t MaxBlobSize = 32 * 1024 * 1024;
    // Most node references a way may have; the OpenStreetMap API allows 2,000.
    static constexpr std::size_t MaxWayNodes = 100000;
    // Most node references the ways of a block may hold for each byte the block takes in the file. Real
    // blocks hold under half a reference a byte. Checked block by block, since a few crafted blocks that
    // inflate to millions of references would be lost in the size of a real extract around them.
    static constexpr std::size_t MaxRefsPerStoredByte = 8;

    // Parses the extract from the stream's position. Only an end of file
    // between two blocks ends it: a file that ends inside a block throws
    // IncompleteExtractException, and a field that runs past its message
    // inside a block throws PbfFormatException. A fault of the file throws
    // an InvalidExtractException (PbfFormatException, InflateException);
    // also throws OperationCanceledException and whatever a subscriber
    // throws. Returns how many OSMData blocks the extract held.
    std::int64_t Parse(Platform::Stream& stream, std::int64_t totalLength, const Platform::CancellationToken& token);

    // Reads blocks in file order and raises their events in file order on the
    // calling thread; with more than one thread, up to 2 x threads blocks are
    // inflated and decoded ahead on that many workers of the parse's own.
    // The events, their values and the point where an error surfaces are
    // the same for every number of threads.
    explicit OsmPbfParser(int threads = 1) noexcept : _threads(threads < 1 ? 1 : threads) {}

    // The processors the process may run on, at most 8.
    static int DefaultThreads() noexcept;

private:
    OsmBlock::Wants CurrentWants() const noexcept;
    void RaiseEvents(const OsmBlock& block, const Platform::CancellationToken& token);

    int _threads;
    // Kept from parse to parse, so a file costs its largest blocks once.
    std::vector<std::unique_ptr<OsmBlock>> _blocks;
};

} // namespace Kelvane::Pbf
