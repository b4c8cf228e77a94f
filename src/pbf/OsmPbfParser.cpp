#include "pbf/OsmPbfParser.h"

#include "pbf/BlockDecodePool.h"
#include "pbf/PbfReader.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace Kelvane::Pbf {
namespace {

constexpr std::int64_t ProgressStep = 1048576;
constexpr int MaxThreads = 8;

} // namespace

int OsmPbfParser::DefaultThreads() noexcept
{
    // The processors this process may run on, which a pinned or confined process has fewer of.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int count = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                          ? CPU_COUNT(&allowed)
                          : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(count, 1, MaxThreads);
}

OsmBlock::Wants OsmPbfParser::CurrentWants() const noexcept
{
    OsmBlock::Wants wants;
    wants.Nodes = NodeParsed.HasSubscribers();
    wants.Pois = PoiParsed.HasSubscribers();
    wants.Places = PlaceParsed.HasSubscribers();
    wants.Ways = WayParsed.HasSubscribers();
    return wants;
}

std::int64_t OsmPbfParser::Parse(Platform::Stream& stream, std::int64_t totalLength,
                                 const Platform::CancellationToken& token)
{
    PbfReader reader(stream);
    const OsmBlock::Wants wants = CurrentWants();
    // Two blocks per worker keep every worker busy while the oldest one's events are raised.
    const std::size_t inFlight = _threads > 1 ? 2 * static_cast<std::size_t>(_threads) : 1;
    while (_blocks.size() < inFlight) _blocks.push_back(std::make_unique<OsmBlock>());
    std::optional<BlockDecodePool> pool;
    if (_threads > 1) pool.emplace(_threads, wants);

    // Blocks are read ahead in file order; what reading one finds, an error
    // included, waits in its block until the events before it are raised.
    std::size_t read = 0;
    std::size_t raised = 0;
    bool ended = false;
    std::int64_t lastReported = 0;
    std::int64_t dataBlocks = 0;
    for (;;) {
        while (!ended && read - raised < inFlight) {
            if (!reader.HasMore()) {
                // Only an end of file between two blocks ends the extract.
                ended = true;
                break;
            }
            OsmBlock& block = *_blocks[read % inFlight];
            block.Position = stream.Position();
            block.Read(reader);
            ++read;
            if (block.ReadError) {
                ended = true;
            } else if (pool) {
                pool->Submit(block);
            }
            // Inline, a block is decoded just before its events, as its turn comes.
            if (!pool) break;
        }
        if (raised == read) break;

        OsmBlock& block = *_blocks[raised % inFlight];
        token.ThrowIfCancellationRequested();
        if (block.Position - lastReported > ProgressStep) {
            Progress.Raise(block.Position, totalLength);
            lastReported = block.Position;
        }
        if (block.ReadError) std::rethrow_exception(block.ReadError);
        if (pool) {
            pool->Wait(block);
        } else {
            block.Decode(wants);
        }
        RaiseEvents(block, token);
        if (block.IsData) ++dataBlocks;
        ++raised;
    }
    Progress.Raise(totalLength, totalLength);
    return dataBlocks;
}

void OsmPbfParser::RaiseEvents(const OsmBlock& block, const Platform::CancellationToken& token)
{
    const auto nodes = block.Nodes();
    const auto pois = block.Pois();
    const auto places = block.Places();
    const auto ways = block.Ways();
    std::size_t poi = 0;
    std::size_t place = 0;
    for (const OsmBlock::Segment& segment : block.Segments()) {
        switch (segment.Kind) {
        case OsmBlock::SegmentKind::Group:
            token.ThrowIfCancellationRequested();
            break;
        case OsmBlock::SegmentKind::Nodes:
            for (std::size_t i = segment.Begin; i < segment.End;) {
                // Runs of nodes up to the next one with a place or a point of interest after it.
                std::size_t stop = segment.End - 1;
                if (place < places.size()) stop = std::min(stop, places[place].After);
                if (poi < pois.size()) stop = std::min(stop, pois[poi].After);
                for (; i <= stop; ++i) NodeParsed.Raise(nodes[i].Id, nodes[i].Latitude, nodes[i].Longitude);
                for (; place < places.size() && places[place].After == stop; ++place) {
                    const OsmBlock::Place& p = places[place];
                    PlaceParsed.Raise(p.Id, p.Type, p.Name, p.Latitude, p.Longitude);
                }
                for (; poi < pois.size() && pois[poi].After == stop; ++poi) {
                    const OsmBlock::Poi& p = pois[poi];
                    PoiParsed.Raise(p.Id, p.Key, p.Value, p.Name, p.Latitude, p.Longitude);
                }
            }
            break;
        case OsmBlock::SegmentKind::Ways:
            for (std::size_t i = segment.Begin; i < segment.End; ++i) {
                const OsmBlock::Way& way = ways[i];
                WayParsed.Raise(way.Id, way.Type, way.Subtype, block.Refs(way));
            }
            break;
        }
    }
    if (block.Error()) std::rethrow_exception(block.Error());
}

} // namespace Kelvane::Pbf
