#include "data/MapDatabase.h"

#include "data/GeometryBlob.h"
#include "data/MapQuerySql.h"
#include "data/MapSchema.h"
#include "data/UtcTimestamp.h"
#include "platform/async/OperationCanceledException.h"
#include "platform/async/ThreadPool.h"
#include "platform/sqlite/SqliteCancellation.h"
#include "platform/sqlite/SqliteException.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <system_error>
#include <tuple>

namespace Kelvane::Data {

using Pbf::OsmElementType;

namespace {

constexpr std::string_view CacheSizePragma = "PRAGMA cache_size=-32000";
constexpr std::string_view TempStorePragma = "PRAGMA temp_store=MEMORY";

constexpr std::array<std::string_view, 7> ConnectionPragmas{{
    // Another process holding the file for a moment is waited for, not taken for damage.
    "PRAGMA busy_timeout=2000",
    "PRAGMA journal_mode=WAL",
    "PRAGMA synchronous=NORMAL",
    CacheSizePragma,
    TempStorePragma,
    "PRAGMA page_size=4096",
    "PRAGMA mmap_size=67108864",
}};

// SQLite's sorter cuts its runs at the page cache's size: runs of 2 MB sort
// within the processor's caches, where one run of the whole index thrashes
// them. Its helper threads sort and merge runs side by side, but only with
// temporary files (with temporary storage in memory it uses none); on fewer
// processors the helpers only take turns.
constexpr std::array<std::string_view, 3> IndexBuildPragmas{{
    "PRAGMA cache_size=-2000",
    "PRAGMA temp_store=FILE",
    "PRAGMA threads=4",
}};

constexpr std::string_view InsertWaySql =
    "INSERT OR IGNORE INTO ways(id, type, subtype, geometry, geometry_simple, min_lat, max_lat, min_lon, max_lon)\n"
    "VALUES(@id, @type, @sub, @geo, @geoSimple, @minLat, @maxLat, @minLon, @maxLon)";
constexpr std::string_view InsertPoiSql = "INSERT OR IGNORE INTO pois(id, type, subtype, name, lat, lon)\n"
                                          "VALUES(@id, @type, @sub, @name, @lat, @lon)";
constexpr std::string_view InsertPlaceSql = "INSERT OR IGNORE INTO places(id, place_type, name, lat, lon)\n"
                                            "VALUES(@id, @pt, @name, @lat, @lon)";
// A region imported again into a map of several regions brings its newer rows.
constexpr std::string_view ReplaceWaySql =
    "INSERT OR REPLACE INTO ways(id, type, subtype, geometry, geometry_simple, min_lat, max_lat, min_lon, max_lon)\n"
    "VALUES(@id, @type, @sub, @geo, @geoSimple, @minLat, @maxLat, @minLon, @maxLon)";
constexpr std::string_view ReplacePoiSql = "INSERT OR REPLACE INTO pois(id, type, subtype, name, lat, lon)\n"
                                           "VALUES(@id, @type, @sub, @name, @lat, @lon)";
constexpr std::string_view ReplacePlaceSql = "INSERT OR REPLACE INTO places(id, place_type, name, lat, lon)\n"
                                             "VALUES(@id, @pt, @name, @lat, @lon)";

// Parameter positions of the inserts: SQLite numbers named parameters in the order they first appear.
enum InsertWayParameter {
    WayId = 1, WayType, WaySub, WayGeo, WayGeoSimple, WayMinLat, WayMaxLat, WayMinLon, WayMaxLon
};
enum InsertPoiParameter { PoiId = 1, PoiType, PoiSub, PoiName, PoiLat, PoiLon };
enum InsertPlaceParameter { PlaceId = 1, PlacePlaceType, PlaceName, PlaceLat, PlaceLon };

void BindBox(SqliteStatement& statement, double minLat, double maxLat, double minLon, double maxLon)
{
    statement.BindDouble("@minLat", minLat);
    statement.BindDouble("@maxLat", maxLat);
    statement.BindDouble("@minLon", minLon);
    statement.BindDouble("@maxLon", maxLon);
}

// Runs an insert and readies it for the next row; its views of the caller's values end here.
void RunInsert(SqliteStatement& statement)
{
    try {
        statement.ExecuteNonQuery();
    } catch (...) {
        statement.Reset();
        throw;
    }
    statement.Reset();
}

} // namespace

MapDatabase::MapDatabase(std::filesystem::path path) : _path(std::move(path)) {}

MapDatabase::~MapDatabase()
{
    Dispose();
}

void MapDatabase::Open()
{
    if (_connection) throw std::logic_error("The map database is already open.");
    auto connection = std::make_unique<SqliteConnection>(_path);
    for (const std::string_view pragma : ConnectionPragmas) connection->Execute(pragma);
    _connection = std::move(connection);
}

Platform::Task<void> MapDatabase::OpenAsync()
{
    return Platform::RunOnThreadPool([this] { Open(); });
}

void MapDatabase::Dispose() noexcept
{
    DisposeInsertCommands();
    EndBulkLoad();
    _connection.reset();
}

bool MapDatabase::DeleteFiles(const std::filesystem::path& path) noexcept
{
    // A rollback journal is there only after a kill during an import's bulk load.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::path file = path;
        file += suffix;
        std::error_code error;
        const bool exists = std::filesystem::exists(file, error);
        if (error) return false;
        if (!exists) continue;
        if (!std::filesystem::remove(file, error) || error) return false;
    }
    return true;
}

SqliteConnection& MapDatabase::Connection()
{
    if (!_connection) throw std::logic_error("The map database is not open.");
    return *_connection;
}

void MapDatabase::Execute(std::string_view sql)
{
    Connection().Execute(sql);
}

std::optional<std::string> MapDatabase::GetMetadata(std::string_view key)
{
    SqliteStatement statement(Connection(), "SELECT value FROM metadata WHERE key=@k");
    statement.BindText("@k", key);
    if (!statement.Step() || statement.IsNull(0)) return std::nullopt;
    return std::string(statement.GetText(0));
}

void MapDatabase::SetMetadata(std::string_view key, std::string_view value)
{
    SqliteStatement statement(Connection(), "INSERT OR REPLACE INTO metadata(key, value) VALUES(@k, @v)");
    statement.BindText("@k", key);
    statement.BindText("@v", value);
    statement.ExecuteNonQuery();
}

void MapDatabase::InsertRegion(std::string_view regionId, std::string_view name)
{
    SqliteStatement statement(Connection(),
                              "INSERT OR REPLACE INTO regions(id, name, import_date) VALUES(@id, @name, @date)");
    const std::string date = UtcTimestamp::Now();
    statement.BindText("@id", regionId);
    statement.BindText("@name", name);
    statement.BindText("@date", date);
    statement.ExecuteNonQuery();
}

std::vector<std::pair<std::string, std::string>> MapDatabase::GetRegions() noexcept
{
    std::vector<std::pair<std::string, std::string>> regions;
    try {
        SqliteStatement statement(Connection(), "SELECT id, name FROM regions ORDER BY name");
        while (statement.Step()) regions.emplace_back(statement.GetText(0), statement.GetText(1));
    } catch (...) {
        // Callers list what could be read; a damaged file shows up elsewhere.
    }
    return regions;
}

std::vector<std::string> MapDatabase::ReadRegionIds()
{
    SqliteConnection& connection = Connection();
    std::vector<std::string> ids;
    SqliteStatement table(connection, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='regions'");
    if (!table.Step()) return ids;
    SqliteStatement statement(connection, "SELECT id FROM regions");
    while (statement.Step()) ids.emplace_back(statement.GetText(0));
    return ids;
}

void MapDatabase::PrepareInsertCommands(bool replaceRows)
{
    SqliteConnection& connection = Connection();
    DisposeInsertCommands();
    _insertWayCommand.emplace(connection, replaceRows ? ReplaceWaySql : InsertWaySql, true);
    _insertPoiCommand.emplace(connection, replaceRows ? ReplacePoiSql : InsertPoiSql, true);
    _insertPlaceCommand.emplace(connection, replaceRows ? ReplacePlaceSql : InsertPlaceSql, true);
}

SqliteStatement& MapDatabase::InsertCommand(std::optional<SqliteStatement>& command, SqliteTransaction& transaction)
{
    SqliteConnection& connection = Connection();
    if (!command) throw std::logic_error("The insert commands are not prepared.");
    // SQLite joins every statement to the connection's open transaction; the one given must be it.
    if (!transaction.IsActive() || &transaction.Connection() != &connection ||
        connection.CurrentTransaction() != &transaction) {
        throw std::logic_error("The transaction is not the current transaction of the map database's connection.");
    }
    return *command;
}

void MapDatabase::InsertWay(SqliteTransaction& transaction, std::int64_t id, OsmElementType type,
                            std::optional<std::string_view> subtype, std::span<const std::uint8_t> geometry,
                            std::optional<std::span<const std::uint8_t>> geometrySimple, double minLat,
                            double maxLat, double minLon, double maxLon)
{
    SqliteStatement& statement = InsertCommand(_insertWayCommand, transaction);
    statement.BindInt64(WayId, id);
    statement.BindInt64(WayType, static_cast<std::int64_t>(type));
    statement.BindOptionalText(WaySub, subtype);
    statement.BindBlob(WayGeo, geometry);
    statement.BindOptionalBlob(WayGeoSimple, geometrySimple);
    statement.BindDouble(WayMinLat, minLat);
    statement.BindDouble(WayMaxLat, maxLat);
    statement.BindDouble(WayMinLon, minLon);
    statement.BindDouble(WayMaxLon, maxLon);
    RunInsert(statement);
}

void MapDatabase::InsertPoi(SqliteTransaction& transaction, std::int64_t id, std::string_view key,
                            std::optional<std::string_view> value, std::optional<std::string_view> name, double lat,
                            double lon)
{
    SqliteStatement& statement = InsertCommand(_insertPoiCommand, transaction);
    statement.BindInt64(PoiId, id);
    statement.BindText(PoiType, key);
    statement.BindOptionalText(PoiSub, value);
    statement.BindOptionalText(PoiName, name);
    statement.BindDouble(PoiLat, lat);
    statement.BindDouble(PoiLon, lon);
    RunInsert(statement);
}

void MapDatabase::InsertPlace(SqliteTransaction& transaction, std::int64_t id, std::string_view placeType,
                              std::string_view name, double lat, double lon)
{
    SqliteStatement& statement = InsertCommand(_insertPlaceCommand, transaction);
    statement.BindInt64(PlaceId, id);
    statement.BindText(PlacePlaceType, placeType);
    statement.BindText(PlaceName, name);
    statement.BindDouble(PlaceLat, lat);
    statement.BindDouble(PlaceLon, lon);
    RunInsert(statement);
}

void MapDatabase::DisposeInsertCommands() noexcept
{
    _insertWayCommand.reset();
    _insertPoiCommand.reset();
    _insertPlaceCommand.reset();
}

void MapDatabase::CreateIndexes(const Platform::CancellationToken& token)
{
    SqliteConnection& connection = Connection();
    for (const std::string_view sql : IndexBuildPragmas) connection.Execute(sql);
    const auto restore = [&connection]() noexcept {
        try {
            connection.Execute("PRAGMA threads=0");
            connection.Execute(CacheSizePragma);
            connection.Execute(TempStorePragma);
        } catch (...) {
            // Only speed is at stake; the next Open sets them again.
        }
    };
    try {
        for (const std::string_view sql : MapSchema::CreateIndexStatements) {
            // An interrupt reaches only a statement under way: one between two builds is seen here.
            token.ThrowIfCancellationRequested();
            connection.Execute(sql);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void MapDatabase::BeginBulkLoad()
{
    SqliteConnection& connection = Connection();
    std::string mode;
    try {
        SqliteStatement statement(connection, "PRAGMA journal_mode=DELETE");
        if (statement.Step()) mode = statement.GetText(0);
    } catch (const SqliteException&) {
        // Busy: another connection reads the file; the log stays.
    }
    _inBulkLoad = mode == "delete";
}

void MapDatabase::EndBulkLoad() noexcept
{
    if (!_connection) return;
    try {
        if (_inBulkLoad) _connection->Execute("PRAGMA journal_mode=WAL");
        _inBulkLoad = false;
    } catch (...) {
        // Open sets the log again.
    }
}

void MapDatabase::Checkpoint() noexcept
{
    try {
        if (_connection) _connection->Execute("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (...) {
        // Only a log size is at stake; the next checkpoint tries again.
    }
}

std::optional<MapBounds> MapDatabase::GetBounds()
{
    SqliteStatement statement(Connection(), "SELECT MIN(min_lat), MAX(max_lat), MIN(min_lon), MAX(max_lon)\n"
                                            "    FROM ways");
    if (!statement.Step() || statement.IsNull(0)) return std::nullopt;
    return MapBounds{statement.GetDouble(0), statement.GetDouble(1), statement.GetDouble(2), statement.GetDouble(3)};
}

bool MapDatabase::HasWays() noexcept
{
    try {
        SqliteStatement statement(Connection(), "SELECT COUNT(*) FROM ways");
        return statement.Step() && statement.GetInt64(0) > 0;
    } catch (...) {
        return false;
    }
}

bool MapDatabase::CheckIntegrity() noexcept
{
    try {
        return RunIntegrityCheck();
    } catch (...) {
        return false;
    }
}

bool MapDatabase::RunIntegrityCheck()
{
    SqliteStatement statement(Connection(), "PRAGMA quick_check");
    return statement.Step() && !statement.IsNull(0) && statement.GetText(0) == "ok";
}

bool MapDatabase::HasBoxIndex() noexcept
{
    try {
        SqliteConnection& connection = Connection();
        {
            SqliteStatement tables(connection, MapSchema::CountBoxIndexTables);
            if (!tables.Step() || tables.GetInt64(0) != std::ssize(MapSchema::BoxIndexTables)) return false;
        }
        SqliteStatement marker(connection, MapSchema::BoxIndexMarkerMatches);
        return marker.Step() && marker.GetInt64(0) == 1;
    } catch (...) {
        return false;
    }
}

void MapDatabase::BuildBoxIndex(const Platform::CancellationToken& token)
{
    SqliteConnection& connection = Connection();
    token.ThrowIfCancellationRequested();
    try {
        // A writer from the start: it waits for another writer to finish.
        SqliteTransaction transaction(connection, SqliteTransaction::Lock::Immediate);
        {
            // Gone before the rollback, which must not be interrupted.
            const Platform::SqliteCancellation cancellation(connection, token);
            for (const std::string_view sql : MapSchema::BuildBoxIndexStatements) connection.Execute(sql);
        }
        transaction.Commit();
    } catch (const SqliteException&) {
        // The interrupt's own error says less than the cancel that caused it.
        token.ThrowIfCancellationRequested();
        throw;
    }
    // The table went through the log; it need not stay there.
    Checkpoint();
}

void MapDatabase::ReadWays(std::string_view sql, double minLat, double maxLat, double minLon, double maxLon,
                           std::vector<WayRow>& ways)
{
    SqliteStatement statement(Connection(), sql);
    BindBox(statement, minLat, maxLat, minLon, maxLon);
    while (statement.Step()) {
        const std::span<const std::uint8_t> blob = statement.GetBlob(2);
        if (GeometryBlob::PointCount(blob) < 2) continue;
        WayRow& way = ways.emplace_back();
        way.Type = static_cast<OsmElementType>(statement.GetInt64(0));
        if (const auto subtype = statement.GetOptionalText(1)) way.Subtype.emplace(*subtype);
        GeometryBlob::Decode(blob, way.Points);
    }
}

void MapDatabase::ReadWaysByBoxIndex(std::string_view sql, double minLat, double maxLat, double minLon,
                                     double maxLon, std::vector<WayRow>& ways)
{
    // The rows come in the box table's order; they are put in the order of
    // the class's own query, which reads them as the bounds index holds them
    // (its columns, then the id), so that what is drawn over what stays the same.
    struct Order {
        double MinLat, MaxLat, MinLon, MaxLon;
        std::int64_t Id;
        std::size_t Row;
        bool operator<(const Order& other) const noexcept
        {
            return std::tie(MinLat, MaxLat, MinLon, MaxLon, Id) <
                   std::tie(other.MinLat, other.MaxLat, other.MinLon, other.MaxLon, other.Id);
        }
    };
    std::vector<WayRow> rows;
    std::vector<Order> order;
    SqliteStatement statement(Connection(), sql);
    BindBox(statement, minLat, maxLat, minLon, maxLon);
    while (statement.Step()) {
        const std::span<const std::uint8_t> blob = statement.GetBlob(3);
        if (GeometryBlob::PointCount(blob) < 2) continue;
        order.push_back({statement.GetDouble(4), statement.GetDouble(5), statement.GetDouble(6),
                         statement.GetDouble(7), statement.GetInt64(0), rows.size()});
        WayRow& way = rows.emplace_back();
        way.Type = static_cast<OsmElementType>(statement.GetInt64(1));
        if (const auto subtype = statement.GetOptionalText(2)) way.Subtype.emplace(*subtype);
        GeometryBlob::Decode(blob, way.Points);
    }
    std::sort(order.begin(), order.end());
    ways.reserve(ways.size() + rows.size());
    for (const Order& entry : order) ways.push_back(std::move(rows[entry.Row]));
}

std::vector<WayRow> MapDatabase::QueryWays(double minLat, double maxLat, double minLon, double maxLon, double zoom)
{
    std::vector<WayRow> ways;
    const bool byBoxIndex = HasBoxIndex();
    for (const OsmElementType type :
         {OsmElementType::Road, OsmElementType::Water, OsmElementType::Park, OsmElementType::Building}) {
        if (byBoxIndex) {
            if (const auto sql = MapQuerySql::WaysByBoxIndex(type, zoom))
                ReadWaysByBoxIndex(*sql, minLat, maxLat, minLon, maxLon, ways);
        } else if (const auto sql = MapQuerySql::Ways(type, zoom)) {
            ReadWays(*sql, minLat, maxLat, minLon, maxLon, ways);
        }
    }
    return ways;
}

std::vector<PoiRow> MapDatabase::QueryPois(double minLat, double maxLat, double minLon, double maxLon)
{
    std::vector<PoiRow> pois;
    SqliteStatement statement(Connection(), MapQuerySql::Pois);
    BindBox(statement, minLat, maxLat, minLon, maxLon);
    while (statement.Step()) {
        PoiRow& poi = pois.emplace_back();
        poi.Type = statement.GetText(0);
        if (const auto subtype = statement.GetOptionalText(1)) poi.Subtype.emplace(*subtype);
        if (const auto name = statement.GetOptionalText(2)) poi.Name.emplace(*name);
        poi.Lat = statement.GetDouble(3);
        poi.Lon = statement.GetDouble(4);
    }
    return pois;
}

std::vector<PlaceRow> MapDatabase::QueryPlaces(double minLat, double maxLat, double minLon, double maxLon,
                                               double zoom)
{
    std::vector<PlaceRow> places;
    const std::string sql = MapQuerySql::Places(zoom);
    SqliteConnection& connection = Connection();
    std::optional<SqliteStatement> statement;
    try {
        // Preparing is where a missing table shows: it belongs to running the query.
        statement.emplace(connection, sql);
    } catch (const SqliteException&) {
        return places;
    }
    BindBox(*statement, minLat, maxLat, minLon, maxLon);
    try {
        while (statement->Step()) {
            places.push_back({std::string(statement->GetText(0)), std::string(statement->GetText(1)),
                              statement->GetDouble(2), statement->GetDouble(3)});
        }
    } catch (const std::exception&) {
        // The places read so far are still worth drawing.
    }
    return places;
}

} // namespace Kelvane::Data
