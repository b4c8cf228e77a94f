/*
 * Turns an extract into map rows by reading it twice. The first pass gathers the node ids that
 * kept ways refer to; the second fills in the coordinates of those nodes and builds each way's
 * geometry from them, so a node has to arrive before the ways that use it. ImportMap does this in
 * a side file that replaces the map at the end, while Import writes straight into a database its
 * caller has opened. The counts outlive the passes in _nodeCount and _wayCount, from which the
 * metadata and the final progress report are made.
 */
#include "data/MapImporter.h"

#include "data/GeometryBlob.h"
#include "data/ImportSideFile.h"
#include "data/InterruptedImport.h"
#include "data/MapDatabase.h"
#include "data/MapRowWriter.h"
#include "data/MapSchema.h"
#include "data/NodeCoordinates.h"
#include "data/NodeIdSet.h"
#include "data/UtcTimestamp.h"
#include "pbf/OsmPbfParser.h"
#include "pbf/PbfFormatException.h"
#include "platform/async/ThreadPool.h"
#include "platform/io/FileStream.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <malloc.h>
#include <new>
#include <stdexcept>
#include <unistd.h>

namespace Kelvane::Data {

using Pbf::OsmElementType;
using Pbf::OsmPbfParser;

namespace {

constexpr std::size_t ReadBufferSize = 4096;

// Hands freed memory back to the system between the passes.
void ReleaseFreeMemory() noexcept
{
    ::malloc_trim(0);
}

// A failed allocation ends the import with a text a user can act on.
[[noreturn]] void Rethrow(std::exception_ptr failure)
{
    // Any other exception leaves here unchanged, with its own type and text.
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Not enough memory to import this extract.");
    }
}

} // namespace

// What the passes of one WriteRows call share. The parsers' handlers hold a reference to it and
// change it without a lock, so it must outlive the parsers and the handlers must not run at the
// same time.
struct MapImporter::ImportState {
    explicit ImportState(MapDatabase& database) : Database(database) {}

    MapDatabase& Database;
    NodeIdSet NeededIds{CompactionThreshold};
    // Counts repeats: a node shared by two ways adds two, so this is never below the number of
    // distinct ids.
    std::uint64_t NeededReferences = 0;
    // Coordinates of the needed nodes; not a number until the node arrives,
    // so a way node missing from the extract never becomes a point at (0, 0).
    NodeCoordinates Nodes;
    // Carried from one arriving node to the next; ImportWay starts a cursor of its own for each
    // way.
    NodeCoordinates::Cursor NodeCursor;
    // Nodes parsed in the second pass, including those no way needs.
    std::int64_t NodeCount = 0;
    std::int64_t WayCount = 0;
    // Writes the second pass's rows beside the decoding.
    std::optional<MapRowWriter> Writer;
    // This and the next three are working buffers reused from way to way. The next way overwrites
    // them, so a view of them must not be used after that.
    std::vector<GeoPoint> Points;
    std::vector<GeoPoint> Kept;
    std::vector<std::uint8_t> Geometry;
    std::vector<std::uint8_t> Simplified;
};

// The arguments are taken by value and moved into the work, so the caller's strings may go before
// the task ends. The importer itself is captured by pointer and must outlive the task.
Platform::Task<void> MapImporter::ImportAsync(std::filesystem::path extractPath, std::filesystem::path map,
                                              Platform::CancellationToken token, std::string regionId,
                                              std::string regionName)
{
    // Named first: GCC 12 destroys non-trivial temporaries of a co_await
    // expression twice.
    auto work = [this, extractPath = std::move(extractPath), map = std::move(map), token,
                 regionId = std::move(regionId),
                 regionName = std::move(regionName)] { ImportMap(extractPath, map, token, regionId, regionName); };
    co_await Platform::RunOnThreadPool(work, token);
}

void MapImporter::ImportMap(const std::filesystem::path& extractPath, const std::filesystem::path& map,
                            const Platform::CancellationToken& token, const std::string& regionId,
                            const std::string& regionName)
{
    // What an earlier import left is settled first; a map that cannot be
    // settled now (locked, unreadable) is not imported into either.
    if (const std::optional<std::string> cause = InterruptedImport::Recover(map)) {
        throw std::runtime_error("The map file '" + map.string() + "' cannot be used now: " + *cause);
    }
    ImportSideFile side(map);
    try {
        // The result becomes replaceRows: when true, a row whose id is stored already is replaced
        // instead of kept.
        const bool merge = side.Create(regionId, token);
        {
            // The block ends the database's life before the side file takes the map's place. After
            // an exception, unwinding destroys it before Discard runs.
            MapDatabase database(side.Path());
            database.Open();
            ImportRows(extractPath, database, token, regionId, regionName, merge);
            database.Dispose();
        }
        // The last moment a cancel can undo the import.
        token.ThrowIfCancellationRequested();
        side.ReplaceMap();
    } catch (...) {
        side.Discard();
        throw;
    }
    // Reported after the replacement and outside the try, so a subscriber told of Done finds the
    // new map in place, and an exception from one no longer discards anything.
    ReportProgress(ImportPhase::Done, 100, _nodeCount, _wayCount);
}

std::uint64_t MapImporter::MachineNodeReferenceBudget() noexcept
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 on failure, which the casts below would turn into a huge budget.
    if (pages <= 0 || pageSize <= 0) return DefaultNodeReferenceBudget;
    const std::uint64_t memory = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    // With 8 GiB of memory, half is 4294967296 bytes, and divided by 17 that gives 252645135
    // references; the default applies when it is smaller.
    return std::min(DefaultNodeReferenceBudget, memory / 2 / 17);
}

void MapImporter::ReportProgress(ImportPhase phase, double percent, std::int64_t nodeCount,
                                 std::int64_t wayCount) const
{
    if (!Progress.HasSubscribers()) return;
    Progress.Raise(ImportProgress{phase, percent, nodeCount, wayCount});
}

// Rows already stored under the same id are kept. No side file stands in between, so after a
// failure the database may hold part of the import.
void MapImporter::Import(const std::filesystem::path& extractPath, MapDatabase& database,
                         const Platform::CancellationToken& token, const std::string& regionId,
                         const std::string& regionName)
{
    ImportRows(extractPath, database, token, regionId, regionName, false);
    ReportProgress(ImportPhase::Done, 100, _nodeCount, _wayCount);
}

void MapImporter::ImportRows(const std::filesystem::path& extractPath, MapDatabase& database,
                             const Platform::CancellationToken& token, const std::string& regionId,
                             const std::string& regionName, bool replaceRows)
{
    // A cancel interrupts the statement under way (an index build among
    // them), so that it ends the import within moments whatever step runs.
    SqliteConnection& connection = database.Connection();
    // Unregistered when this method returns, before ImportMap closes the connection that the
    // callback uses.
    const Platform::CancellationTokenRegistration interrupt = token.Register([&connection] { connection.Interrupt(); });
    try {
        WriteRows(extractPath, database, token, replaceRows);
        // Interrupting has no effect while no statement runs, so a cancel that fell between two
        // statements is caught here, before the metadata is written.
        token.ThrowIfCancellationRequested();
        database.SetMetadata("import_date", UtcTimestamp::Now());
        database.SetMetadata("node_count", std::to_string(_nodeCount));
        database.SetMetadata("way_count", std::to_string(_wayCount));
        database.SetMetadata("source", extractPath.string());
        database.SetMetadata("quality", MapQualityName(Quality));
        database.InsertRegion(regionId, regionName);
    } catch (const SqliteException&) {
        // An interrupted statement fails with an ordinary SQLite error; the token tells a cancel
        // from a real failure.
        if (token.IsCancellationRequested()) throw Platform::OperationCanceledException();
        throw;
    }
}

void MapImporter::WriteRows(const std::filesystem::path& extractPath, MapDatabase& database,
                            const Platform::CancellationToken& token, bool replaceRows)
{
    for (std::string_view sql : MapSchema::CreateTableStatements) database.Execute(sql);
    // Without indexes the inserts need not keep them up to date row by row; CreateIndexes builds
    // them once all rows are in.
    for (std::string_view sql : MapSchema::DropIndexStatements) database.Execute(sql);
    database.BeginBulkLoad();

    ImportState state(database);
    _nodeCount = 0;
    _wayCount = 0;
    ReportProgress(ImportPhase::Nodes, 0, 0, 0);

    // Held back instead of thrown at once, because the cleanup after the passes has to run on
    // success and failure alike.
    std::exception_ptr failure;
    try {
        // First pass: the node ids of the kept ways; no dense node is decoded.
        {
            Platform::FileStream stream(extractPath, ReadBufferSize);
            const std::int64_t total = stream.Length();
            OsmPbfParser parser(OsmPbfParser::DefaultThreads());
            parser.WayParsed += [&](std::int64_t, OsmElementType type, std::string_view subtype,
                                    std::span<const std::int64_t> nodeIds) {
                CollectWayNodeIds(state, type, subtype, nodeIds);
            };
            parser.Progress += [&](std::int64_t position, std::int64_t length) {
                // The first pass fills the lower half of the scale: a quarter of the file read
                // gives 12.5 percent, and the same position in the second pass gives 62.5.
                ReportProgress(ImportPhase::Nodes,
                               length > 0 ? static_cast<double>(position) / static_cast<double>(length) * 50 : 0, 0,
                               0);
            };
            // Without a data block, a download that brought nothing would become an empty map.
            if (parser.Parse(stream, total, token) == 0)
                throw Pbf::PbfFormatException("The extract holds no map data.");
        }

        state.Nodes = NodeCoordinates(state.NeededIds.Take());
        ReleaseFreeMemory();
        token.ThrowIfCancellationRequested();

        database.PrepareInsertCommands(replaceRows);
        state.Writer.emplace(database, token);

        Platform::FileStream stream(extractPath, ReadBufferSize);
        const std::int64_t total = stream.Length();
        OsmPbfParser parser(OsmPbfParser::DefaultThreads());
        parser.NodeParsed += [&](std::int64_t id, double lat, double lon) {
            ++state.NodeCount;
            NodeCoordinates::Coordinate* node = state.Nodes.Find(id, state.NodeCursor);
            if (!node) return;
            // A float keeps about seven digits: near longitude 180 its steps are about 0.000015
            // degrees, under two metres. Points of interest and places are passed on as doubles.
            node->Lat = static_cast<float>(lat);
            node->Lon = static_cast<float>(lon);
        };
        parser.WayParsed += [&](std::int64_t id, OsmElementType type, std::string_view subtype,
                                std::span<const std::int64_t> nodeIds) {
            ImportWay(state, id, type, subtype, nodeIds);
        };
        parser.PoiParsed += [&](std::int64_t id, std::string_view key, std::string_view value,
                                std::optional<std::string_view> name, double lat, double lon) {
            state.Writer->Poi(id, key, value, name, lat, lon);
        };
        parser.PlaceParsed += [&](std::int64_t id, std::string_view placeType, std::string_view name, double lat,
                                  double lon) {
            state.Writer->Place(id, placeType, name, lat, lon);
        };
        parser.Progress += [&](std::int64_t position, std::int64_t length) {
            const double percent =
                length > 0 ? 50 + static_cast<double>(position) / static_cast<double>(length) * 50 : 50;
            ReportProgress(state.WayCount > 0 ? ImportPhase::Ways : ImportPhase::Nodes, percent, state.NodeCount,
                           state.WayCount);
        };
        parser.Parse(stream, total, token);

        // Inside the try, so that an error from the last writes fails the import too.
        state.Writer->Finish();
        state.Writer.reset();
    } catch (...) {
        failure = std::current_exception();
    }

    // However the passes ended: write what was handed over, roll back the
    // batch in progress and release the statements. A failed import's file
    // is its caller's to discard, so it gets no indexes.
    state.Writer.reset();
    state.NeededIds.Clear();
    // Follows the writer's reset, since the writer inserts through these statements.
    database.DisposeInsertCommands();
    state.Nodes = {};
    ReleaseFreeMemory();
    // Copied before any throw, because the state ends with this method.
    _nodeCount = state.NodeCount;
    _wayCount = state.WayCount;
    if (failure) {
        database.EndBulkLoad();
        // Once the token is cancelled, the import ends as cancelled, whatever error came first.
        if (token.IsCancellationRequested()) throw Platform::OperationCanceledException();
        Rethrow(failure);
    }
    ReportProgress(ImportPhase::BuildingIndex, 50, state.NodeCount, state.WayCount);
    // Built before the bulk load ends, so the index pages too are written under the rollback
    // journal. The checkpoint comes after the switch back to the log.
    database.CreateIndexes(token);
    database.EndBulkLoad();
    database.Checkpoint();
}

void MapImporter::CollectWayNodeIds(ImportState& state, OsmElementType type, std::string_view subtype,
                                    std::span<const std::int64_t> nodeIds) const
{
    // No coordinates are known yet, so the box is all zeros; ImportWay asks again with the real
    // one. A way skipped here adds no nodes for the second pass.
    if (ShouldSkip(type, subtype, 0, 0, 0, 0)) return;
    // Counted before they are kept, so that an extract beyond the budget fails before it takes the memory.
    state.NeededReferences += nodeIds.size();
    if (state.NeededReferences > NodeReferenceBudget)
        throw std::runtime_error("The extract is too large to import: its ways hold more node references than an "
                                 "import may keep in memory.");
    state.NeededIds.Add(nodeIds);
}

void MapImporter::ImportWay(ImportState& state, std::int64_t wayId, OsmElementType type, std::string_view subtype,
                            std::span<const std::int64_t> nodeIds) const
{
    std::vector<GeoPoint>& points = state.Points;
    points.clear();
    // The reversed start values make the first point set both ends of each range.
    double minLat = std::numeric_limits<double>::max(), maxLat = std::numeric_limits<double>::lowest();
    double minLon = std::numeric_limits<double>::max(), maxLon = std::numeric_limits<double>::lowest();
    NodeCoordinates::Cursor cursor;
    for (std::int64_t id : nodeIds) {
        const NodeCoordinates::Coordinate* node = state.Nodes.Find(id, cursor);
        // A missing node is left out and its neighbours are joined: of nodes A, B and C without B,
        // the line runs from A to C.
        if (!node) continue;
        if (std::isnan(node->Lat) || std::isnan(node->Lon)) continue; // the node never arrived
        const GeoPoint point{node->Lat, node->Lon};
        points.push_back(point);
        if (point.Lat < minLat) minLat = point.Lat;
        if (point.Lat > maxLat) maxLat = point.Lat;
        if (point.Lon < minLon) minLon = point.Lon;
        if (point.Lon > maxLon) maxLon = point.Lon;
    }
    // One point makes no line, so such a way gets no row and is not counted.
    if (points.size() < 2) return;
    if (ShouldSkip(type, subtype, minLat, maxLat, minLon, maxLon)) return;

    state.Geometry.clear();
    GeometryBlob::Append(points, state.Geometry);
    std::optional<std::span<const std::uint8_t>> simplified;
    // Stays absent when SimplifyGeometry returns false. The box comes from the full point list
    // either way.
    if (SimplifyGeometry(points, SimplifyTolerance(Quality), state.Kept, state.Simplified)) simplified = state.Simplified;
    state.Writer->Way(wayId, type, subtype, state.Geometry, simplified, minLat, maxLat, minLon, maxLon);
    ++state.WayCount;
}

} // namespace Kelvane::Data
