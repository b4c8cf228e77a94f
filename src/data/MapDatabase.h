#pragma once

#include "data/MapBounds.h"
#include "data/PlaceRow.h"
#include "data/PoiRow.h"
#include "data/WayRow.h"
#include "platform/sqlite/SqliteConnection.h"
#include "platform/sqlite/SqliteException.h"
#include "platform/sqlite/SqliteStatement.h"
#include "platform/sqlite/SqliteTransaction.h"
#include "pbf/OsmElementType.h"
#include "platform/async/CancellationToken.h"
#include "platform/async/Task.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kelvane::Data {

// The SQLite wrappers live in the platform layer, shared with the settings store.
using Platform::SqliteConnection;
using Platform::SqliteException;
using Platform::SqliteStatement;
using Platform::SqliteTransaction;

// One map database file: its connection, the prepared inserts of an import,
// metadata, regions and the map view's queries. Not safe for concurrent use;
// callers make sure uses on different threads never overlap.
//
// Operations other than the constructor, Open, Dispose, Checkpoint, HasWays,
// CheckIntegrity and GetRegions throw std::logic_error when it is not open.
class MapDatabase {
public:
    explicit MapDatabase(std::filesystem::path path);
    ~MapDatabase();

    MapDatabase(const MapDatabase&) = delete;
    MapDatabase& operator=(const MapDatabase&) = delete;

    // Opens the file (created when missing) and applies the connection
    // pragmas. Throws SqliteException; a file that is not a database fails at
    // the first pragma.
    void Open();

    // Open on a pool thread; the task fails with Open's error. The database
    // must outlive the task and not be used until it completes.
    Platform::Task<void> OpenAsync();

    // Releases the insert statements, then closes the connection.
    void Dispose() noexcept;

    const std::filesystem::path& Path() const noexcept { return _path; }

    // Deletes the database file, then its -wal, -shm and -journal side files, each when
    // it is there; the first that cannot be deleted ends the deleting. True
    // when none is left. The file must not be open.
    static bool DeleteFiles(const std::filesystem::path& path) noexcept;
    bool IsOpen() const noexcept { return _connection != nullptr; }

    // The open connection, for the importer's transactions.
    SqliteConnection& Connection();

    // Runs one statement that returns no rows.
    void Execute(std::string_view sql);

    // Absent when the key was never written or its value is NULL.
    std::optional<std::string> GetMetadata(std::string_view key);
    void SetMetadata(std::string_view key, std::string_view value);

    // Records (or replaces) a region with the current UTC time.
    void InsertRegion(std::string_view regionId, std::string_view name);

    // (id, name) pairs by name. An error ends the list: the rows read before
    // it are returned.
    std::vector<std::pair<std::string, std::string>> GetRegions() noexcept;
    // The ids of the regions rows; none when the file has no regions table.
    // Passes every other error on, so that a locked file is not taken for one
    // without regions.
    std::vector<std::string> ReadRegionIds();

    // The import's three insert statements, prepared once and rebound per row.
    // A row whose id is stored already is kept, or with replaceRows replaced.
    void PrepareInsertCommands(bool replaceRows = false);
    void InsertWay(SqliteTransaction& transaction, std::int64_t id, Pbf::OsmElementType type,
                   std::optional<std::string_view> subtype, std::span<const std::uint8_t> geometry,
                   std::optional<std::span<const std::uint8_t>> geometrySimple, double minLat, double maxLat,
                   double minLon, double maxLon);
    void InsertPoi(SqliteTransaction& transaction, std::int64_t id, std::string_view key,
                   std::optional<std::string_view> value, std::optional<std::string_view> name, double lat,
                   double lon);
    void InsertPlace(SqliteTransaction& transaction, std::int64_t id, std::string_view placeType,
                     std::string_view name, double lat, double lon);
    void DisposeInsertCommands() noexcept;

    // Stops before the next index once the token is cancelled
    // (OperationCanceledException).
    void CreateIndexes(const Platform::CancellationToken& token = {});

    // An import's bulk load runs with a rollback journal: each new page is
    // then written once, where the log would write it twice (log, then
    // checkpoint). A kill still leaves a file whose next open rolls the
    // unfinished batch back. Falls back to the log when the switch is refused
    // (another connection has the file open). Call outside a transaction.
    void BeginBulkLoad();
    // Back to the write-ahead log as stored in the file. Never fails: the
    // next Open sets it again.
    void EndBulkLoad() noexcept;

    // Truncates the write-ahead log. Never fails: a failed checkpoint is not
    // reported.
    void Checkpoint() noexcept;

    // Absent when there are no ways.
    std::optional<MapBounds> GetBounds();

    // False on any error, a missing table included.
    bool HasWays() noexcept;

    // SQLite's quick check; false on any error.
    bool CheckIntegrity() noexcept;
    // The same check, passing its errors on, so that a file locked or failing
    // to read is not taken for a damaged one.
    bool RunIntegrityCheck();

    // Whether the ways' box tables are there and were built for the map's
    // latest import; false on any error. Asked again at every QueryWays, so
    // tables that another connection has just built are used at once.
    bool HasBoxIndex() noexcept;

    // Builds the ways' box tables (again) in one transaction: a failure, a
    // cancel or a kill leaves the map as it was. The token interrupts
    // SQLite within moments; a cancel throws OperationCanceledException,
    // other errors pass on. Meant for a connection of its own beside the one
    // that draws, on a pool thread.
    void BuildBoxIndex(const Platform::CancellationToken& token);

    // What the map view draws of a box at a zoom: roads, then water, then
    // parks and land use, then buildings. With the box tables the rows are
    // the same, in the same order. Passes every error on.
    std::vector<WayRow> QueryWays(double minLat, double maxLat, double minLon, double maxLon, double zoom);

    // Passes every error on.
    std::vector<PoiRow> QueryPois(double minLat, double maxLat, double minLon, double maxLon);

    // The place types shown at the zoom. An error while running the query or
    // reading its rows ends the list quietly: the rows read before it are
    // returned.
    std::vector<PlaceRow> QueryPlaces(double minLat, double maxLat, double minLon, double maxLon, double zoom);

private:
    SqliteStatement& InsertCommand(std::optional<SqliteStatement>& command, SqliteTransaction& transaction);
    void ReadWays(std::string_view sql, double minLat, double maxLat, double minLon, double maxLon,
                  std::vector<WayRow>& ways);
    void ReadWaysByBoxIndex(std::string_view sql, double minLat, double maxLat, double minLon, double maxLon,
                            std::vector<WayRow>& ways);

    std::unique_ptr<SqliteConnection> _connection;
    std::filesystem::path _path;
    std::optional<SqliteStatement> _insertWayCommand;
    std::optional<SqliteStatement> _insertPoiCommand;
    std::optional<SqliteStatement> _insertPlaceCommand;
    bool _inBulkLoad = false;
};

} // namespace Kelvane::Data
