// Imports that fail, are cancelled or are killed leave the map as it was, or
// no map at all; what older imports left half-built is settled.
#include "data/InterruptedImport.h"

#include "data/ImportSideFile.h"
#include "data/MapDatabase.h"
#include "data/MapImporter.h"
#include "data/MapSchema.h"
#include "pbf/IncompleteExtractException.h"
#include "platform/async/CancellationTokenSource.h"
#include "platform/async/OperationCanceledException.h"
#include "platform/sqlite/SqliteStatement.h"
#include "support/DatabaseDigest.h"
#include "support/OsmBlockWriter.h"
#include "support/PbfWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Kelvane::Data;
using namespace Kelvane::Testing;
using Kelvane::Platform::CancellationTokenSource;
using Kelvane::Platform::OperationCanceledException;

namespace {

std::int64_t Scalar(const std::filesystem::path& database, const std::string& sql)
{
    SqliteConnection connection(database);
    SqliteStatement statement(connection, sql);
    return statement.Step() ? statement.GetInt64(0) : -1;
}

std::int64_t IndexCount(const std::filesystem::path& database)
{
    return Scalar(database, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%'");
}

bool Exists(const std::filesystem::path& path)
{
    return std::filesystem::exists(path);
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, const char* suffix)
{
    return path.string() + suffix;
}

// Nothing of an import is left beside the map: no marker, no side file.
void ExpectNothingBeside(const std::filesystem::path& map)
{
    const std::filesystem::path side = ImportSideFile::PathFor(map);
    for (const auto& file : {InterruptedImport::MarkerPath(map), side, WithSuffix(side, "-journal"),
                             WithSuffix(side, "-wal"), WithSuffix(side, "-shm"), WithSuffix(map, "-journal")})
        EXPECT_FALSE(Exists(file)) << file;
}

// Points of interest with ids from `first`.
void WriteShops(const std::filesystem::path& path, std::int64_t first, int count)
{
    OsmBlockWriter block;
    for (int i = 0; i < count; ++i) block.Node(first + i, 47 + i * 1e-6, 9, {{"shop", "bakery"}});
    PbfWriter().Data(block.Build()).WriteTo(path);
}

// Shops and two-node roads with ids from `first`: several batches of rows
// and ways for the index builds.
void WriteShopsAndRoads(const std::filesystem::path& path, std::int64_t first, int count)
{
    OsmBlockWriter block;
    for (int i = 0; i < count; ++i) block.Node(first + i, 47 + i * 1e-6, 9 + (i % 100) * 1e-4, {{"shop", "bakery"}});
    for (int i = 0; i + 1 < count; i += 4)
        block.Way(first + i, {{"highway", "residential"}}, {first + i, first + i + 1});
    PbfWriter().Data(block.Build()).WriteTo(path);
}

void ImportMap(const std::filesystem::path& extract, const std::filesystem::path& map, const std::string& region)
{
    MapImporter().ImportMap(extract, map, {}, region, region);
}

// SQLite's progress handler on every connection the process opens from here
// on, so that the ticks of a whole import (its copy, its rows, its indexes)
// can be counted and a kill placed among them.
constexpr int TicksPerCall = 1000;
std::int64_t ticks = 0;
std::int64_t killAt = 0;
// What happens at tick killAt: a kill, unless a test says otherwise.
void (*atTick)() = [] { ::raise(SIGKILL); };

int OnTick(void*)
{
    if (++ticks == killAt) atTick();
    return 0;
}

int WatchConnection(sqlite3* connection, char**, const sqlite3_api_routines*)
{
    sqlite3_progress_handler(connection, TicksPerCall, OnTick, nullptr);
    return SQLITE_OK;
}

void WatchEveryConnection()
{
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(WatchConnection));
}

void StopWatching()
{
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(WatchConnection));
}

// The ticks of a whole import of region into a copy of `map` (or a new map
// when it is absent).
std::int64_t CountImportTicks(const std::filesystem::path& extract, const std::filesystem::path& map,
                              const std::filesystem::path& scratch, const std::string& region)
{
    MapDatabase::DeleteFiles(scratch);
    if (Exists(map)) std::filesystem::copy_file(map, scratch);
    ticks = 0;
    killAt = 0;
    WatchEveryConnection();
    ImportMap(extract, scratch, region);
    StopWatching();
    MapDatabase::DeleteFiles(scratch);
    return ticks;
}

// Runs the import in a child process that is killed (SIGKILL) at the given
// tick: inside the copy, the inserts, the commits or the index builds.
void ImportAndKillAtTick(const std::filesystem::path& extract, const std::filesystem::path& map,
                         const std::string& region, std::int64_t tick)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ticks = 0;
        killAt = tick;
        WatchEveryConnection();
        try {
            ImportMap(extract, map, region);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

std::string QuickCheck(const std::filesystem::path& database)
{
    SqliteConnection connection(database);
    SqliteStatement check(connection, "PRAGMA quick_check");
    return check.Step() ? std::string(check.GetText(0)) : std::string();
}

// Bytes 18 and 19 of the header: 2 for a file in write-ahead-log mode.
bool StoredInWalMode(const std::filesystem::path& database)
{
    std::ifstream file(database, std::ios::binary);
    char header[20] = {};
    file.read(header, sizeof header);
    return file && header[18] == 2 && header[19] == 2;
}

// What an import before side files left after a kill: rows without indexes
// and a marker that names nothing.
void LeaveInPlaceImport(const std::filesystem::path& database)
{
    {
        MapDatabase map(database);
        map.Open();
        for (std::string_view sql : MapSchema::DropIndexStatements) map.Execute(sql);
    }
    std::ofstream(InterruptedImport::MarkerPath(database)).close();
}

} // namespace

TEST(InterruptedImportTests, AnImportKilledAtTenMomentsLeavesTheMapAsItWasOnceRecovered)
{
    TempFolder folder;
    const auto extract = folder / "shops.osm.pbf";
    WriteShopsAndRoads(extract, 1000000, 110000);
    const auto first = folder / "first.osm.pbf";
    WriteShopsAndRoads(first, 1, 10);
    const auto earlier = folder / "earlier.osm.db";
    ImportMap(first, earlier, "first");
    ASSERT_TRUE(StoredInWalMode(earlier));
    const std::string earlierDigest = DatabaseDigest(earlier);

    struct Case {
        const char* Name;
        bool HasEarlierMap;
        const char* Region;
    };
    const Case cases[] = {
        {"a new map", false, "killed"},
        {"the map's only region again", true, "first"},
        {"a second region", true, "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto none = folder / "none.osm.db";
        const std::int64_t total =
            CountImportTicks(extract, c.HasEarlierMap ? earlier : none, folder / "count.osm.db", c.Region);
        ASSERT_GT(total, 20);
        const auto map = folder / "map.osm.db";
        for (int moment = 1; moment <= 10; ++moment) {
            SCOPED_TRACE(moment);
            MapDatabase::DeleteFiles(map);
            if (c.HasEarlierMap) std::filesystem::copy_file(earlier, map);
            ImportAndKillAtTick(extract, map, c.Region, total * moment / 11);
            ASSERT_TRUE(Exists(InterruptedImport::MarkerPath(map)));
            // At once, as a restart would: the kill's locks and journals are still there.
            EXPECT_EQ(InterruptedImport::Recover(map), std::nullopt);
            ExpectNothingBeside(map);
            if (c.HasEarlierMap) {
                EXPECT_EQ(QuickCheck(map), "ok");
                EXPECT_EQ(DatabaseDigest(map), earlierDigest);
                EXPECT_TRUE(StoredInWalMode(map));
            } else {
                EXPECT_FALSE(Exists(map));
            }
        }

        // Left to finish, the import gives its whole result.
        MapDatabase::DeleteFiles(map);
        if (c.HasEarlierMap) std::filesystem::copy_file(earlier, map);
        ImportMap(extract, map, c.Region);
        ExpectNothingBeside(map);
        EXPECT_EQ(Scalar(map, "SELECT COUNT(*) FROM pois WHERE id >= 1000000"), 110000);
        EXPECT_EQ(Scalar(map, "SELECT COUNT(*) FROM ways WHERE id >= 1000000"), 27500);
        // The map's only region brought again holds the new extract's rows alone.
        const bool keepsEarlierRows = c.HasEarlierMap && std::string(c.Region) != "first";
        EXPECT_EQ(Scalar(map, "SELECT COUNT(*) FROM pois WHERE id < 1000000"), keepsEarlierRows ? 10 : 0);
        EXPECT_EQ(Scalar(map, "SELECT COUNT(*) FROM regions"), keepsEarlierRows ? 2 : 1);
        EXPECT_EQ(IndexCount(map), 4);
        EXPECT_TRUE(StoredInWalMode(map));
    }
}

TEST(InterruptedImportTests, ARedownloadedRegionBringsItsMovedAndDeletedWays)
{
    TempFolder folder;
    // Way 10 runs from node 1 to node 2, way 11 from 3 to 4; the newer
    // extract moves way 10 onto nodes 5 and 6 and deletes way 11.
    const auto older = folder / "older.osm.pbf";
    PbfWriter()
        .Data(OsmBlockWriter()
                  .Node(1, 47.10, 9.50).Node(2, 47.11, 9.51).Node(3, 47.12, 9.52).Node(4, 47.13, 9.53)
                  .Way(10, {{"highway", "primary"}}, {1, 2})
                  .Way(11, {{"highway", "primary"}}, {3, 4})
                  .Build())
        .WriteTo(older);
    const auto newer = folder / "newer.osm.pbf";
    PbfWriter()
        .Data(OsmBlockWriter()
                  .Node(5, 47.20, 9.60).Node(6, 47.21, 9.61)
                  .Way(10, {{"highway", "primary"}}, {5, 6})
                  .Build())
        .WriteTo(newer);
    const auto other = folder / "other.osm.pbf";
    PbfWriter()
        .Data(OsmBlockWriter().Node(7, 46.0, 8.0).Node(8, 46.1, 8.1).Way(20, {{"highway", "primary"}}, {7, 8}).Build())
        .WriteTo(other);

    const auto only = folder / "only.osm.db";
    ImportMap(older, only, "region");
    ImportMap(newer, only, "region");
    EXPECT_EQ(Scalar(only, "SELECT COUNT(*) FROM ways"), 1);
    EXPECT_EQ(Scalar(only, "SELECT CAST(min_lat * 100 + 0.5 AS INTEGER) FROM ways WHERE id = 10"), 4720);

    // In a map of several regions the newer rows replace those with the same
    // id; a way deleted from the region stays until the map is built afresh.
    const auto group = folder / "group.osm.db";
    ImportMap(other, group, "other");
    ImportMap(older, group, "region");
    ImportMap(newer, group, "region");
    EXPECT_EQ(Scalar(group, "SELECT CAST(min_lat * 100 + 0.5 AS INTEGER) FROM ways WHERE id = 10"), 4720);
    EXPECT_EQ(Scalar(group, "SELECT COUNT(*) FROM ways WHERE id IN (11, 20)"), 2);
    EXPECT_EQ(Scalar(group, "SELECT COUNT(*) FROM regions"), 2);

    // The same extract twice leaves the rows as they were.
    const auto rows = [](const std::string& digest, const char* table) {
        const auto start = digest.find(std::string("\n") + table + ":");
        return digest.substr(start, digest.find('\n', start + 1) - start);
    };
    const std::string before = DatabaseDigest(group);
    ImportMap(newer, group, "region");
    const std::string after = DatabaseDigest(group);
    for (const char* table : {"ways", "pois", "places"}) EXPECT_EQ(rows(before, table), rows(after, table)) << table;
}

TEST(InterruptedImportTests, AFailedOrCancelledImportLeavesTheMapAsItWas)
{
    TempFolder folder;
    const auto map = folder / "map.osm.db";
    const auto good = folder / "good.osm.pbf";
    WriteShopsAndRoads(good, 1, 10);
    ImportMap(good, map, "first");
    const std::string digest = DatabaseDigest(map);

    // Cut inside its only block, the extract fails in the first pass.
    const auto cut = folder / "cut.osm.pbf";
    WriteShops(cut, 100, 10);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 5);
    for (const char* region : {"first", "second"}) {
        SCOPED_TRACE(region);
        EXPECT_THROW(ImportMap(cut, map, region), Kelvane::Pbf::IncompleteExtractException);
        ExpectNothingBeside(map);
        EXPECT_EQ(DatabaseDigest(map), digest);
    }

    // A cancel while an index is built ends the import there, for a new
    // file and for a copy of the map alike.
    const auto big = folder / "big.osm.pbf";
    WriteShopsAndRoads(big, 1000000, 110000);
    static CancellationTokenSource* cancelling = nullptr;
    for (const char* region : {"first", "second"}) {
        SCOPED_TRACE(region);
        const auto scratch = folder / "count.osm.db";
        MapDatabase::DeleteFiles(scratch);
        std::filesystem::copy_file(map, scratch);
        std::int64_t building = 0;
        MapImporter counting;
        counting.Progress += [&](const ImportProgress& progress) {
            if (progress.Phase == ImportPhase::BuildingIndex) building = ticks;
        };
        ticks = 0;
        killAt = 0;
        WatchEveryConnection();
        counting.ImportMap(big, scratch, {}, region, region);
        StopWatching();
        const std::int64_t total = ticks;
        ASSERT_GT(total - building, 4);

        CancellationTokenSource source;
        cancelling = &source;
        ticks = 0;
        killAt = (building + total) / 2;
        atTick = [] { cancelling->Cancel(); };
        WatchEveryConnection();
        EXPECT_THROW(MapImporter().ImportMap(big, map, source.Token(), region, region), OperationCanceledException);
        StopWatching();
        atTick = [] { ::raise(SIGKILL); };
        // Within the build: the kill tick was reached, and not many after it.
        EXPECT_GE(ticks, killAt);
        EXPECT_LT(ticks, total);
        ExpectNothingBeside(map);
        EXPECT_EQ(DatabaseDigest(map), digest);
    }
}

TEST(InterruptedImportTests, ALockedMapKeepsItsFileAndMarkerUntilItCanBeSettled)
{
    TempFolder folder;
    const auto map = folder / "locked.osm.db";
    const auto extract = folder / "shops.osm.pbf";
    WriteShopsAndRoads(extract, 1, 100);
    ImportMap(extract, map, "first");
    LeaveInPlaceImport(map);
    {
        // Another process's lock, as SQLite takes it.
        SqliteConnection other(map);
        other.Execute("PRAGMA locking_mode=EXCLUSIVE");
        other.Execute("BEGIN EXCLUSIVE");
        const std::optional<std::string> cause = InterruptedImport::Recover(map);
        ASSERT_TRUE(cause.has_value());
        EXPECT_NE(cause->find("locked"), std::string::npos) << *cause;
        const auto kept = InterruptedImport::RecoverFolder(folder.Path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].first, map);
        EXPECT_TRUE(Exists(map));
        EXPECT_TRUE(Exists(InterruptedImport::MarkerPath(map)));
        // An import into it waits for the recovery too, and says why.
        EXPECT_THROW(ImportMap(extract, map, "second"), std::runtime_error);
        other.Execute("ROLLBACK");
    }
    // Once free, the next try settles it: the rows stay, the indexes come back.
    EXPECT_EQ(InterruptedImport::Recover(map), std::nullopt);
    EXPECT_FALSE(Exists(InterruptedImport::MarkerPath(map)));
    EXPECT_EQ(Scalar(map, "SELECT COUNT(*) FROM pois"), 100);
    EXPECT_EQ(IndexCount(map), 4);
}

TEST(InterruptedImportTests, ImportsBeforeSideFilesAreSettledInPlace)
{
    TempFolder folder;
    const auto extract = folder / "shops.osm.pbf";
    WriteShops(extract, 1, 10);

    // A map that never finished an import, and files that are no map at all: gone with their side files.
    const auto fresh = folder / "fresh.osm.db";
    {
        MapDatabase database(fresh);
        database.Open();
        for (std::string_view sql : MapSchema::CreateTableStatements) database.Execute(sql);
    }
    std::ofstream(InterruptedImport::MarkerPath(fresh)).close();
    const auto empty = folder / "empty.osm.db";
    std::ofstream(empty).close();
    std::ofstream(InterruptedImport::MarkerPath(empty)).close();
    const auto garbage = folder / "garbage.osm.db";
    std::ofstream(garbage) << std::string(8192, 'x');
    std::ofstream(InterruptedImport::MarkerPath(garbage)).close();

    // An earlier map: its rows stay and its dropped indexes come back.
    const auto earlier = folder / "earlier.osm.db";
    ImportMap(extract, earlier, "first");
    LeaveInPlaceImport(earlier);
    ASSERT_EQ(IndexCount(earlier), 0);

    // A side file the marker names goes; its map is not touched.
    const auto replaced = folder / "replaced.osm.db";
    ImportMap(extract, replaced, "first");
    const std::string replacedDigest = DatabaseDigest(replaced);
    std::filesystem::copy_file(replaced, ImportSideFile::PathFor(replaced));
    InterruptedImport::Begin(replaced, ImportSideFile::PathFor(replaced));

    // A map without a marker is left alone, and so is every other file.
    const auto unmarked = folder / "unmarked.osm.db";
    MapDatabase(unmarked).Open();
    // A marker whose database is gone just goes.
    std::ofstream(InterruptedImport::MarkerPath(folder / "gone.osm.db")).close();

    EXPECT_TRUE(InterruptedImport::AnyIn(folder.Path()));
    EXPECT_TRUE(InterruptedImport::RecoverFolder(folder.Path()).empty());
    EXPECT_FALSE(InterruptedImport::AnyIn(folder.Path()));
    for (const auto& gone : {fresh, empty, garbage})
        for (const char* suffix : {"", "-wal", "-shm", InterruptedImport::MarkerSuffix})
            EXPECT_FALSE(Exists(WithSuffix(gone, suffix))) << gone << suffix;
    EXPECT_EQ(Scalar(earlier, "SELECT COUNT(*) FROM pois"), 10);
    EXPECT_EQ(Scalar(earlier, "SELECT COUNT(*) FROM regions"), 1);
    EXPECT_EQ(IndexCount(earlier), 4);
    EXPECT_EQ(QuickCheck(earlier), "ok");
    ExpectNothingBeside(replaced);
    EXPECT_EQ(DatabaseDigest(replaced), replacedDigest);
    EXPECT_TRUE(Exists(unmarked));
    EXPECT_TRUE(Exists(extract));
}
