/*
 * Checks how a map database is opened, filled, inspected and closed, down to the exact SQL it
 * runs. The fixture only names a file in a temporary folder; the tests open it themselves, so
 * behaviour before opening can be tested too. Writing follows a fixed order: create the tables,
 * prepare the insert commands, begin a transaction, insert, commit, dispose the commands. Results
 * are often read back with plain SQL or the sqlite3 command-line shell, so that the class is not
 * checked only by its own readers.
 */
#include "data/GeometryBlob.h"
#include "data/MapDatabase.h"
#include "data/MapSchema.h"
#include "data/UtcTimestamp.h"
#include "support/TempFolder.h"
#include "platform/sqlite/SqliteException.h"
#include "platform/async/RunUntilComplete.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sys/types.h>
#include <unistd.h>

using Kelvane::Data::GeometryBlob;
using Kelvane::Data::GeoPoint;
using Kelvane::Data::MapBounds;
using Kelvane::Data::MapDatabase;
using Kelvane::Data::MapSchema;
using Kelvane::Data::SqliteConnection;
using Kelvane::Data::SqliteException;
using Kelvane::Data::SqliteStatement;
using Kelvane::Data::SqliteTransaction;
using Kelvane::Pbf::OsmElementType;
using Kelvane::Testing::TempFolder;

namespace {

void CreateTables(MapDatabase& database)
{
    for (const std::string_view sql : MapSchema::CreateTableStatements) database.Execute(sql);
}

// Runs the sqlite3 program, which must be on the search path, and returns what it prints. Error
// messages are merged into the output, so an expected empty text also proves that the command
// reported nothing. Path and command are wrapped in single quotes and therefore must not contain
// any.
std::string RunSqliteShell(const std::filesystem::path& path, const std::string& command)
{
    const std::string line = "sqlite3 '" + path.string() + "' '" + command + "' 2>&1";
    // The deleter closes the pipe on each way out of the function.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(line.c_str(), "r"), ::pclose);
    if (!pipe) return "(popen failed)";
    std::string output;
    // Output can arrive in several pieces. Each round appends just the bytes read, since the
    // buffer has no terminating zero, and a count of 0 ends the loop.
    std::array<char, 4096> buffer;
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) output.append(buffer.data(), n);
    return output;
}

// Returns the first column of the first row as text, so numbers are compared as strings such as
// "1". The copy is made before the statement goes out of scope, and no statement stays open on the
// connection afterwards.
std::string QueryText(MapDatabase& database, std::string_view sql)
{
    SqliteStatement statement(database.Connection(), sql);
    if (!statement.Step()) return "(no row)";
    return std::string(statement.GetText(0));
}

class MapDatabaseTests : public ::testing::Test {
protected:
    // Does not open the database, which leaves a test free to prepare the file or to call methods
    // too early.
    MapDatabaseTests() : _path(_folder / "map.osm.db"), _database(_path) {}

    void OpenWithTables()
    {
        _database.Open();
        CreateTables(_database);
    }

    // Goes through the whole insert cycle for one row, so it needs an open database with tables
    // and no insert commands or transaction in use. A repeated id would be ignored without an
    // error.
    void InsertWayRow(std::int64_t id, double minLat, double maxLat, double minLon, double maxLon)
    {
        const std::vector<GeoPoint> points{{minLat, minLon}, {maxLat, maxLon}};
        const std::vector<std::uint8_t> blob = GeometryBlob::Encode(points);
        _database.PrepareInsertCommands();
        SqliteTransaction transaction(_database.Connection());
        _database.InsertWay(transaction, id, OsmElementType::Road, "primary", blob, std::nullopt, minLat, maxLat,
                            minLon, maxLon);
        // Without the commit the row would be rolled back when the transaction goes out of scope.
        transaction.Commit();
        _database.DisposeInsertCommands();
    }

    // Each member is built from the one before it, so the declaration order matters.
    TempFolder _folder;
    std::filesystem::path _path;
    MapDatabase _database;
};

} // namespace

TEST_F(MapDatabaseTests, SchemaAsTheSqliteShellShowsIt)
{
    OpenWithTables();
    _database.CreateIndexes();
    // Running everything again changes nothing.
    CreateTables(_database);
    _database.CreateIndexes();
    // The shell is a separate process, so the connection is closed first and the comparison sees
    // what is stored in the file.
    _database.Dispose();

    const std::string tables =
        "CREATE TABLE ways (id INTEGER PRIMARY KEY, type INTEGER NOT NULL, subtype TEXT, geometry BLOB NOT NULL, "
        "geometry_simple BLOB, min_lat REAL NOT NULL, max_lat REAL NOT NULL, min_lon REAL NOT NULL, "
        "max_lon REAL NOT NULL);\n"
        "CREATE TABLE metadata (key TEXT PRIMARY KEY, value TEXT);\n"
        "CREATE TABLE pois (id INTEGER PRIMARY KEY, type TEXT NOT NULL, subtype TEXT, name TEXT, lat REAL NOT NULL, "
        "lon REAL NOT NULL);\n"
        "CREATE TABLE places (id INTEGER PRIMARY KEY, place_type TEXT NOT NULL, name TEXT NOT NULL, "
        "lat REAL NOT NULL, lon REAL NOT NULL);\n"
        "CREATE TABLE regions (id TEXT PRIMARY KEY, name TEXT NOT NULL, import_date TEXT NOT NULL);\n";
    // SQLite stores a definition without its IF NOT EXISTS, so these texts are shorter than the
    // statements CreateIndexes runs.
    const std::string indexes =
        "CREATE INDEX idx_ways_bounds ON ways(min_lat, max_lat, min_lon, max_lon);\n"
        "CREATE INDEX idx_ways_type_bounds ON ways(type, min_lat, max_lat, min_lon, max_lon);\n"
        "CREATE INDEX idx_pois_coords ON pois(lat, lon);\n"
        "CREATE INDEX idx_places_coords ON places(lat, lon);\n";
    EXPECT_EQ(RunSqliteShell(_path, ".schema"), tables + indexes);

    // The fixture's database has been disposed, so a second object opens the same file.
    MapDatabase again(_path);
    again.Open();
    for (const std::string_view sql : MapSchema::DropIndexStatements) again.Execute(sql);
    // The second pass finds no indexes left and must still succeed.
    for (const std::string_view sql : MapSchema::DropIndexStatements) again.Execute(sql);
    again.Dispose();
    EXPECT_EQ(RunSqliteShell(_path, ".schema"), tables);
}

TEST_F(MapDatabaseTests, OpenAppliesTheConnectionPragmas)
{
    _database.Open();
    EXPECT_TRUE(_database.IsOpen());
    EXPECT_TRUE(std::filesystem::exists(_path));
    // The journal mode is stored in the file, but settings such as the cache size belong to the
    // connection, so Open has to apply them each time.
    EXPECT_EQ(QueryText(_database, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(QueryText(_database, "PRAGMA synchronous"), "1");
    EXPECT_EQ(QueryText(_database, "PRAGMA cache_size"), "-32000");
    // SQLite answers with a number here: 2 is the value for MEMORY, the word used when the setting
    // is written.
    EXPECT_EQ(QueryText(_database, "PRAGMA temp_store"), "2");
    // The test for damaged pages computes file offsets from this size and has to change along with
    // it.
    EXPECT_EQ(QueryText(_database, "PRAGMA page_size"), "4096");
    EXPECT_EQ(QueryText(_database, "PRAGMA mmap_size"), "67108864");
    // Opening twice is a mistake of the caller and is reported as a logic error, not as a database
    // error.
    EXPECT_THROW(_database.Open(), std::logic_error);
}

TEST_F(MapDatabaseTests, OpenPassesItsErrorsOn)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before Open
    // reads it.
    std::ofstream(_path) << "Not a map: plain text long enough to be read as a database header, which it is not.";
    // Written as try and catch because the result code is checked as well as the type; FAIL covers
    // the case where nothing is thrown.
    try {
        _database.Open();
        FAIL() << "opened a text file";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.ResultCode(), SQLITE_NOTADB);
    }
    EXPECT_FALSE(_database.IsOpen());

    // SQLite creates a file that does not exist, but not the folder around it.
    MapDatabase inMissingFolder(_folder / "missing" / "map.osm.db");
    EXPECT_THROW(inMissingFolder.Open(), SqliteException);
    EXPECT_FALSE(inMissingFolder.IsOpen());
}

namespace {

// The callback below receives no context of its own, so it counts in globals. They are atomic
// because the callback may run on another thread than the test. On Linux the main thread is the
// one whose thread id equals the process id.
std::atomic<int> ConnectionsOpenedOnMainThread{0};
std::atomic<int> ConnectionsOpenedElsewhere{0};

// Called by SQLite for every new connection, on the thread that opens it.
int CountConnectionThread(sqlite3*, char**, const sqlite3_api_routines*)
{
    (::gettid() == ::getpid() ? ConnectionsOpenedOnMainThread : ConnectionsOpenedElsewhere)++;
    // Any other result would make the opening of the connection fail.
    return SQLITE_OK;
}

} // namespace

TEST_F(MapDatabaseTests, OpenAsyncOpensOnAPoolThreadAndFailsWithOpensError)
{
    using EntryPoint = void (*)();
    // The registration holds for the whole process, so it covers just this one call and is
    // cancelled before the second database is opened. The cast is needed because SQLite declares
    // the entry point without parameters.
    sqlite3_auto_extension(reinterpret_cast<EntryPoint>(CountConnectionThread));
    // Reset here so that connections counted in an earlier run of the test do not matter.
    ConnectionsOpenedOnMainThread = 0;
    ConnectionsOpenedElsewhere = 0;
    Kelvane::Platform::RunUntilComplete(_database.OpenAsync());
    sqlite3_cancel_auto_extension(reinterpret_cast<EntryPoint>(CountConnectionThread));
    EXPECT_EQ(ConnectionsOpenedOnMainThread, 0);
    // Exactly one connection is allowed: opening on the pool and then again elsewhere would also
    // fail the test.
    EXPECT_EQ(ConnectionsOpenedElsewhere, 1);
    EXPECT_TRUE(_database.IsOpen());
    EXPECT_EQ(QueryText(_database, "PRAGMA journal_mode"), "wal");

    const auto junk = _folder / "junk.osm.db";
    std::ofstream(junk) << "Not a map: plain text long enough to be read as a database header, which it is not.";
    MapDatabase damaged(junk);
    // The error must reach the waiting caller with its own type, although the file is opened away
    // from the main thread.
    EXPECT_THROW(Kelvane::Platform::RunUntilComplete(damaged.OpenAsync()), SqliteException);
    EXPECT_FALSE(damaged.IsOpen());
}

TEST_F(MapDatabaseTests, BeforeOpenOnlyTheForgivingOperationsSucceed)
{
    // These calls have a natural answer without a connection: no ways, not intact, no regions,
    // nothing to checkpoint.
    EXPECT_FALSE(_database.HasWays());
    EXPECT_FALSE(_database.CheckIntegrity());
    EXPECT_TRUE(_database.GetRegions().empty());
    _database.Checkpoint();
    // The remaining calls throw a logic error, which keeps a forgotten Open apart from the
    // SqliteException of a database that fails.
    EXPECT_THROW(_database.Execute("SELECT 1"), std::logic_error);
    EXPECT_THROW(_database.GetMetadata("quality"), std::logic_error);
    EXPECT_THROW(_database.GetBounds(), std::logic_error);
    EXPECT_THROW(_database.PrepareInsertCommands(), std::logic_error);
    EXPECT_THROW(_database.QueryWays(0, 1, 0, 1, 16), std::logic_error);
    EXPECT_THROW(_database.QueryPois(0, 1, 0, 1), std::logic_error);
    EXPECT_THROW(_database.QueryPlaces(0, 1, 0, 1, 16), std::logic_error);
    // Disposing what was never opened is allowed, and none of the calls above may have created the
    // file.
    _database.Dispose();
    EXPECT_FALSE(std::filesystem::exists(_path));
}

TEST_F(MapDatabaseTests, Metadata)
{
    OpenWithTables();
    EXPECT_EQ(_database.GetMetadata("quality"), std::nullopt);
    _database.SetMetadata("quality", "medium");
    // The same key again replaces the value; the row count at the end confirms that no second row
    // was added.
    _database.SetMetadata("quality", "high");
    // An empty value has to stay distinct from an absent one, so it reads back as an empty string.
    _database.SetMetadata("source", "");
    // Quotes in key and value come through unchanged because both are bound as parameters, not
    // pasted into the SQL.
    _database.SetMetadata("it's", "a 'quoted' key");
    // Plain SQL stores the null here. GetMetadata answers it like an unknown key, with no value.
    _database.Execute("INSERT INTO metadata(key, value) VALUES('nothing', NULL)");
    EXPECT_EQ(_database.GetMetadata("quality"), "high");
    EXPECT_EQ(_database.GetMetadata("source"), "");
    EXPECT_EQ(_database.GetMetadata("it's"), "a 'quoted' key");
    EXPECT_EQ(_database.GetMetadata("nothing"), std::nullopt);
    // The four rows are quality, source, it's and nothing.
    EXPECT_EQ(QueryText(_database, "SELECT COUNT(*) FROM metadata"), "4");
}

TEST_F(MapDatabaseTests, RegionsAreReplacedByIdAndListedByName)
{
    OpenWithTables();
    // Times taken before and after the inserts enclose the stored import date, so the test needs
    // no fixed clock.
    const std::string before = Kelvane::Data::UtcTimestamp::Now();
    _database.InsertRegion("us/alaska", "Alaska");
    _database.InsertRegion("europe/germany/berlin", "Berlin");
    _database.InsertRegion("us/alaska", "Alaska (again)");
    const std::string after = Kelvane::Data::UtcTimestamp::Now();

    using Regions = std::vector<std::pair<std::string, std::string>>;
    // By id, europe would come before us; Alaska standing first shows that the list is sorted by
    // name.
    EXPECT_EQ(_database.GetRegions(), (Regions{{"us/alaska", "Alaska (again)"}, {"europe/germany/berlin", "Berlin"}}));
    const std::string date = QueryText(_database, "SELECT import_date FROM regions WHERE id = 'us/alaska'");
    // Seven digits of fraction and a closing Z, always the same length. The text comparisons that
    // follow depend on it.
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}Z)"))) << date;
    // The fixed-width form sorts like the times it writes.
    EXPECT_LE(before, date);
    EXPECT_GE(after, date);
}

TEST_F(MapDatabaseTests, GetRegionsReturnsTheRowsReadBeforeAnError)
{
    _database.Open();
    // Without a regions table the list is empty and nothing is thrown.
    EXPECT_TRUE(_database.GetRegions().empty());

    // A view whose third row fails to evaluate (integer overflow) while the list is read.
    _database.Execute("CREATE TABLE r(id TEXT, name TEXT)");
    // With this index SQLite can read the rows in name order one at a time. Without it, it would
    // have to collect and sort all rows first, and the bad one would fail before any row was
    // returned.
    _database.Execute("CREATE INDEX r_name ON r(name)");
    _database.Execute("INSERT INTO r VALUES('1', 'a'), ('3', 'c'), ('2', 'b'), ('4', 'd')");
    _database.Execute("CREATE VIEW regions AS SELECT CASE WHEN name = 'c' THEN abs(-9223372036854775808) ELSE id END "
                      "AS id, name FROM r");
    using Regions = std::vector<std::pair<std::string, std::string>>;
    // The names come in the order a, b, c, d, and c fails. So a and b are returned, and d is never
    // reached, although its row is valid.
    EXPECT_EQ(_database.GetRegions(), (Regions{{"1", "a"}, {"2", "b"}}));
}

TEST_F(MapDatabaseTests, InsertsBindTheirValuesAndIgnoreDuplicates)
{
    OpenWithTables();
    // Three points make 48 bytes and two make 32, the lengths expected in the ways check below.
    const std::vector<std::uint8_t> geometry = GeometryBlob::Encode(std::vector<GeoPoint>{{1, 2}, {3, 4}, {5, 6}});
    const std::vector<std::uint8_t> simple = GeometryBlob::Encode(std::vector<GeoPoint>{{1, 2}, {5, 6}});
    _database.PrepareInsertCommands();
    {
        SqliteTransaction transaction(_database.Connection());
        _database.InsertWay(transaction, 1, OsmElementType::Water, std::nullopt, geometry, std::nullopt, 1, 5, 2, 6);
        _database.InsertWay(transaction, 2, OsmElementType::Building, "Town hall\x1F" "townhall", geometry, simple, 1, 5,
                            2, 6);
        // Repeats id 1 with other values throughout. The row must be dropped without an error and
        // leave the first one untouched; the second inserts with ids 10 and 20 check the same for
        // POIs and places.
        _database.InsertWay(transaction, 1, OsmElementType::Road, "motorway", simple, simple, 0, 0, 0, 0);
        _database.InsertPoi(transaction, 10, "amenity", "cafe", "Café Ü", 48.5, 9.25);
        _database.InsertPoi(transaction, 11, "shop", std::nullopt, std::nullopt, -1, -2);
        _database.InsertPoi(transaction, 10, "shop", "bakery", "Other", 0, 0);
        _database.InsertPlace(transaction, 20, "city", "Stuttgart", 48.7758, 9.1829);
        _database.InsertPlace(transaction, 20, "town", "Other", 0, 0);
        transaction.Commit();
    }
    _database.DisposeInsertCommands();

    // QueryText reads a single value, so group_concat joins all rows into one. Wrapping a column
    // in quote keeps a null apart from a text that reads NULL.
    EXPECT_EQ(QueryText(_database, "SELECT group_concat(id || ':' || type || ':' || quote(subtype) || ':' || "
                                   "length(geometry) || ':' || quote(length(geometry_simple)) || ':' || min_lat || ',' "
                                   "|| max_lat || ',' || min_lon || ',' || max_lon, ' | ') FROM ways"),
              "1:1:NULL:48:NULL:1.0,5.0,2.0,6.0 | 2:3:'Town hall\x1Ftownhall':48:32:1.0,5.0,2.0,6.0");
    // The blob holds latitude and longitude in turn as little-endian doubles: the first value, 1,
    // appears as 000000000000F03F. Stored maps depend on this layout.
    EXPECT_EQ(QueryText(_database, "SELECT quote(geometry) FROM ways WHERE id = 1"),
              "X'000000000000F03F0000000000000040000000000000084000000000000010400000000000001440"
              "0000000000001840'");
    // Whole numbers come back as -1.0 and -2.0 because the columns are REAL.
    EXPECT_EQ(QueryText(_database, "SELECT group_concat(id || ':' || type || ':' || quote(subtype) || ':' || "
                                   "quote(name) || ':' || lat || ',' || lon, ' | ') FROM pois"),
              "10:amenity:'cafe':'Café Ü':48.5,9.25 | 11:shop:NULL:NULL:-1.0,-2.0");
    EXPECT_EQ(QueryText(_database, "SELECT group_concat(id || ':' || place_type || ':' || name || ':' || lat || ',' "
                                   "|| lon, ' | ') FROM places"),
              "20:city:Stuttgart:48.7758,9.1829");
}

TEST_F(MapDatabaseTests, InsertsNeedPreparedCommandsAndTheConnectionsCurrentTransaction)
{
    OpenWithTables();
    const std::vector<std::uint8_t> geometry(32);
    const auto insert = [&](SqliteTransaction& transaction) {
        _database.InsertWay(transaction, 1, OsmElementType::Road, "primary", geometry, std::nullopt, 0, 0, 0, 0);
    };
    {
        // Each transaction has its own block, because SQLite does not nest them: one must end
        // before the next can begin on the same connection.
        SqliteTransaction transaction(_database.Connection());
        EXPECT_THROW(insert(transaction), std::logic_error);
    }
    _database.PrepareInsertCommands();
    {
        // The object still exists after its commit, but it is no longer the connection's current
        // transaction, so the insert has to refuse it.
        SqliteTransaction finished(_database.Connection());
        finished.Commit();
        EXPECT_THROW(insert(finished), std::logic_error);
    }
    {
        TempFolder otherFolder;
        // This transaction is active, but on a connection to another file. Accepting it would
        // write the row outside the transaction the caller meant.
        SqliteConnection other(otherFolder / "other.db");
        SqliteTransaction foreign(other);
        EXPECT_THROW(insert(foreign), std::logic_error);
    }
    {
        SqliteTransaction transaction(_database.Connection());
        insert(transaction);
        // Not committed: rolled back.
    }
    // The last insert was accepted, so an empty table proves the rollback and not another refusal.
    EXPECT_FALSE(_database.HasWays());
    _database.DisposeInsertCommands();
    SqliteTransaction transaction(_database.Connection());
    // Once disposed, the commands count as not prepared, even with a valid transaction.
    EXPECT_THROW(insert(transaction), std::logic_error);
}

TEST_F(MapDatabaseTests, AFailedInsertPassesItsErrorOnAndTheNextInsertWorks)
{
    OpenWithTables();
    // OR IGNORE skips constraint conflicts, but not a trigger's abort.
    _database.Execute("CREATE TRIGGER no_poles BEFORE INSERT ON places WHEN abs(NEW.lat) > 90 "
                      "BEGIN SELECT RAISE(ABORT, 'latitude out of range'); END");
    _database.PrepareInsertCommands();
    SqliteTransaction transaction(_database.Connection());
    // The message is compared too, since the text given to RAISE is what a caller gets to see.
    try {
        _database.InsertPlace(transaction, 1, "city", "Nowhere", 91, 0);
        FAIL() << "inserted a place the trigger refuses";
    } catch (const SqliteException& e) {
        EXPECT_STREQ(e.what(), "latitude out of range");
    }
    // ABORT undoes only the failing statement and leaves the transaction open. The same prepared
    // command must therefore be usable again, and the commit keeps this row.
    _database.InsertPlace(transaction, 2, "town", "Somewhere", 45, 0);
    transaction.Commit();
    EXPECT_EQ(QueryText(_database, "SELECT group_concat(name) FROM places"), "Somewhere");
}

TEST_F(MapDatabaseTests, GetBounds)
{
    OpenWithTables();
    // The minimum of no rows is null, and that becomes no bounds instead of a box of zeros.
    EXPECT_EQ(_database.GetBounds(), std::nullopt);
    InsertWayRow(1, 1, 2, 3, 4);
    EXPECT_EQ(_database.GetBounds(), (MapBounds{1, 2, 3, 4}));
    InsertWayRow(2, -1, 1.5, 3.5, 5);
    // Each side is taken on its own: -1 and 5 come from the second way, 2 and 3 from the first.
    // The result need not be the box of a single way.
    EXPECT_EQ(_database.GetBounds(), (MapBounds{-1, 2, 3, 5}));
}

TEST_F(MapDatabaseTests, GetBoundsPassesItsErrorsOn)
{
    _database.Open();
    // With no ways table this throws, so an unreadable map is not mistaken for an empty one.
    EXPECT_THROW(_database.GetBounds(), SqliteException);
}

TEST_F(MapDatabaseTests, HasWaysIsFalseForNoTableAndNoRows)
{
    _database.Open();
    // HasWays does not throw for an absent table, so false covers both a new file and an empty
    // map.
    EXPECT_FALSE(_database.HasWays());
    CreateTables(_database);
    EXPECT_FALSE(_database.HasWays());
    InsertWayRow(1, 1, 2, 3, 4);
    EXPECT_TRUE(_database.HasWays());
}

TEST_F(MapDatabaseTests, CheckIntegrityOfAHealthyFile)
{
    OpenWithTables();
    InsertWayRow(1, 1, 2, 3, 4);
    EXPECT_TRUE(_database.CheckIntegrity());
}

// The pages of this file are intact and only a row contradicts its table's definition, so the
// quick check has to report a problem in the content. The SQL uses double quotes because
// RunSqliteShell puts the command in single ones.
TEST_F(MapDatabaseTests, CheckIntegrityIsFalseWhenTheQuickCheckFindsProblems)
{
    // A NULL where the schema (rewritten behind SQLite's back) forbids one.
    EXPECT_EQ(RunSqliteShell(_path, "CREATE TABLE t(a); INSERT INTO t VALUES(NULL); PRAGMA writable_schema=ON; "
                                    "UPDATE sqlite_schema SET sql = \"CREATE TABLE t(a NOT NULL)\" WHERE name = \"t\";"),
              "");
    _database.Open();
    EXPECT_FALSE(_database.CheckIntegrity());
}

TEST_F(MapDatabaseTests, CheckIntegrityIsFalseForDamagedPages)
{
    OpenWithTables();
    // 200 geometries of 32 bytes are 6400 bytes, more than one 4096-byte page holds. The table
    // therefore spreads over several pages, which are found through the root.
    for (int i = 1; i <= 200; ++i) InsertWayRow(i, i, i + 1, i, i + 1);
    const int rootPage = std::stoi(QueryText(_database, "SELECT rootpage FROM sqlite_schema WHERE name = 'ways'"));
    // Closing moves the log into the main file. Otherwise intact copies of the pages in the log
    // could hide the damage made below.
    _database.Dispose();
    {
        // Overwrite the header of the ways table's root page.
        std::fstream file(_path, std::ios::in | std::ios::out | std::ios::binary);
        // SQLite numbers pages from 1, so page 2 starts at byte 4096. Opening for both reading and
        // writing keeps the rest of the file, and the end of the block writes the bytes out before
        // the database is opened again.
        file.seekp(static_cast<std::streamoff>(rootPage - 1) * 4096);
        const std::string junk(12, '\x5A');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    MapDatabase damaged(_path);
    // Opening still succeeds, so the damage comes to light only through the check.
    damaged.Open();
    EXPECT_FALSE(damaged.CheckIntegrity());
}

TEST_F(MapDatabaseTests, CheckpointTruncatesTheLogAndNeverFails)
{
    OpenWithTables();
    InsertWayRow(1, 1, 2, 3, 4);
    const auto wal = std::filesystem::path(_path.string() + "-wal");
    // Asserted, because asking for the size of a file that does not exist would throw.
    ASSERT_TRUE(std::filesystem::exists(wal));
    EXPECT_GT(std::filesystem::file_size(wal), 0u);
    _database.Checkpoint();
    // The log file stays while the connection is open, but is cut to zero bytes.
    EXPECT_EQ(std::filesystem::file_size(wal), 0u);

    _database.Dispose();
    // After Dispose there is no connection left, and the call must pass without an error.
    _database.Checkpoint();
}

TEST_F(MapDatabaseTests, DisposeReleasesEverythingSoTheSideFilesGo)
{
    // Closing is complete only when no statement is left; then SQLite removes the side files.
    for (const bool withInsertCommands : {false, true}) {
        SCOPED_TRACE(withInsertCommands);
        // A separate object for each round. The fixture's own database is never opened here, as a
        // second connection would keep the side files in place.
        MapDatabase database(_path);
        database.Open();
        CreateTables(database);
        // The second round leaves the prepared commands to Dispose, which has to release them
        // before the connection can close.
        if (withInsertCommands) database.PrepareInsertCommands();
        database.Dispose();
        EXPECT_FALSE(database.IsOpen());
        EXPECT_FALSE(std::filesystem::exists(_path.string() + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(_path.string() + "-shm"));
        // A second Dispose has nothing to do and must not fail.
        database.Dispose();
    }
}

namespace {

// SQLite passes back the pointer given at registration, here the test's vector. The text is copied
// because it belongs to SQLite and need not outlive the call.
int TraceStatement(unsigned, void* context, void*, void* text)
{
    static_cast<std::vector<std::string>*>(context)->emplace_back(static_cast<const char*>(text));
    return 0;
}

} // namespace

TEST_F(MapDatabaseTests, RunsExactlyItsStatementTexts)
{
    OpenWithTables();
    std::vector<std::string> statements;
    // Installed after the tables exist, so the statements of opening and creating are not
    // recorded. A statement is reported when it starts to run, which is why preparing the insert
    // commands leaves no entry.
    sqlite3_trace_v2(_database.Connection().Handle(), SQLITE_TRACE_STMT, TraceStatement, &statements);

    _database.SetMetadata("quality", "low");
    _database.GetMetadata("quality");
    _database.InsertRegion("de", "Germany");
    _database.GetRegions();
    _database.PrepareInsertCommands();
    {
        SqliteTransaction transaction(_database.Connection());
        const std::vector<std::uint8_t> geometry(32);
        _database.InsertWay(transaction, 1, OsmElementType::Road, "primary", geometry, std::nullopt, 0, 0, 0, 0);
        _database.InsertPoi(transaction, 1, "shop", "bakery", "Bäcker", 0, 0);
        _database.InsertPlace(transaction, 1, "city", "Stadt", 0, 0);
        transaction.Commit();
    }
    _database.DisposeInsertCommands();
    _database.CreateIndexes();
    _database.GetBounds();
    _database.HasWays();
    _database.CheckIntegrity();
    _database.Checkpoint();
    _database.QueryPois(0, 1, 0, 1);
    // Zoom 8.5 asks for cities only, which fixes the text of the place type list.
    _database.QueryPlaces(0, 1, 0, 1, 8.5);
    // Zoom 9.5 gives one statement each for roads, water and parks, in type order, and none for
    // buildings. It is below 14, so the simplified geometry is preferred where there is one.
    _database.QueryWays(0, 1, 0, 1, 9.5);
    // The vector is a local and dies before the fixture closes the connection, so a callback left
    // in place could write to freed memory.
    sqlite3_trace_v2(_database.Connection().Handle(), 0, nullptr, nullptr);

    // Listed in the order of the calls above, with parameter names in place of the bound values.
    // Changing a statement, even just its line breaks, means changing its text here.
    const std::vector<std::string> expected{
        "INSERT OR REPLACE INTO metadata(key, value) VALUES(@k, @v)",
        "SELECT value FROM metadata WHERE key=@k",
        "INSERT OR REPLACE INTO regions(id, name, import_date) VALUES(@id, @name, @date)",
        "SELECT id, name FROM regions ORDER BY name",
        "BEGIN",
        "INSERT OR IGNORE INTO ways(id, type, subtype, geometry, geometry_simple, min_lat, max_lat, min_lon, max_lon)\n"
        "VALUES(@id, @type, @sub, @geo, @geoSimple, @minLat, @maxLat, @minLon, @maxLon)",
        "INSERT OR IGNORE INTO pois(id, type, subtype, name, lat, lon)\nVALUES(@id, @type, @sub, @name, @lat, @lon)",
        "INSERT OR IGNORE INTO places(id, place_type, name, lat, lon)\nVALUES(@id, @pt, @name, @lat, @lon)",
        "COMMIT",
        "PRAGMA cache_size=-2000",
        "PRAGMA temp_store=FILE",
        "PRAGMA threads=4",
        "CREATE INDEX IF NOT EXISTS idx_ways_bounds ON ways(min_lat, max_lat, min_lon, max_lon)",
        "CREATE INDEX IF NOT EXISTS idx_ways_type_bounds ON ways(type, min_lat, max_lat, min_lon, max_lon)",
        "CREATE INDEX IF NOT EXISTS idx_pois_coords ON pois(lat, lon)",
        "CREATE INDEX IF NOT EXISTS idx_places_coords ON places(lat, lon)",
        // The connection's own settings again.
        "PRAGMA threads=0",
        "PRAGMA cache_size=-32000",
        "PRAGMA temp_store=MEMORY",
        "SELECT MIN(min_lat), MAX(max_lat), MIN(min_lon), MAX(max_lon)\n    FROM ways",
        "SELECT COUNT(*) FROM ways",
        "PRAGMA quick_check",
        "PRAGMA wal_checkpoint(TRUNCATE)",
        "SELECT type, subtype, name, lat, lon FROM pois\n    WHERE lat >= @minLat AND lat <= @maxLat\n"
        "    AND lon >= @minLon AND lon <= @maxLon",
        "SELECT place_type, name, lat, lon FROM places WHERE lat >= @minLat AND lat <= @maxLat   AND lon >= @minLon "
        "AND lon <= @maxLon   AND place_type IN ('city')",
        // Whether the map has the box tables: it has not, and is read as specified.
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
        "AND name IN ('ways_box_0', 'ways_box_1', 'ways_box_2', 'ways_box_3')",
        "SELECT type, subtype, COALESCE(geometry_simple, geometry) FROM ways\n"
        "    WHERE type = 0 AND min_lat <= @maxLat AND max_lat >= @minLat\n"
        "    AND min_lon <= @maxLon AND max_lon >= @minLon AND subtype IN "
        "('motorway','trunk','primary','motorway_link','trunk_link','primary_link')",
        "SELECT type, subtype, COALESCE(geometry_simple, geometry) FROM ways\n"
        "    WHERE type = 1 AND min_lat <= @maxLat AND max_lat >= @minLat\n"
        "    AND min_lon <= @maxLon AND max_lon >= @minLon\n"
        "    AND (max_lat - min_lat) * (max_lon - min_lon) >= 0.0002",
        "SELECT type, subtype, COALESCE(geometry_simple, geometry) FROM ways\n"
        "    WHERE type = 2 AND min_lat <= @maxLat AND max_lat >= @minLat\n"
        "    AND min_lon <= @maxLon AND max_lon >= @minLon\n"
        "    AND (max_lat - min_lat) * (max_lon - min_lon) >= 0.0002",
    };
    // Comparing the whole list also catches an additional, absent or reordered statement, such as
    // a setting that CreateIndexes does not restore.
    EXPECT_EQ(statements, expected);
}
