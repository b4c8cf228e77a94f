// Imports that fail, are cancelled or are killed leave no half-built map.
#include "data/InterruptedImport.h"

#include "data/MapDatabase.h"
#include "data/MapImporter.h"
#include "pbf/IncompleteExtractException.h"
#include "platform/sqlite/SqliteStatement.h"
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

// Points of interest with ids from `first`, enough for several batches.
void WriteShops(const std::filesystem::path& path, std::int64_t first, int count)
{
    OsmBlockWriter block;
    for (int i = 0; i < count; ++i) block.Node(first + i, 47 + i * 1e-6, 9, {{"shop", "bakery"}});
    PbfWriter().Data(block.Build()).WriteTo(path);
}

void ImportInto(const std::filesystem::path& extract, const std::filesystem::path& database, const std::string& region)
{
    MapDatabase db(database);
    db.Open();
    MapImporter().Import(extract, db, {}, region, region);
}

bool Exists(const std::filesystem::path& path)
{
    return std::filesystem::exists(path);
}

// Runs an import in a child process that kills itself after `rows` inserts,
// as a crash or a kill -9 would end it.
void ImportAndKill(const std::filesystem::path& extract, const std::filesystem::path& database, int rows)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        MapDatabase db(database);
        db.Open();
        static int left = rows;
        sqlite3_update_hook(
            db.Connection().Handle(),
            [](void*, int, const char*, const char*, sqlite3_int64) {
                if (--left == 0) ::raise(SIGKILL);
            },
            nullptr);
        try {
            MapImporter().Import(extract, db, {}, "killed", "Killed");
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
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

constexpr int TicksPerCall = 1000;

// How often SQLite's progress handler fires over a whole import into a copy
// of `database` (or a new file when it is absent).
std::int64_t CountImportTicks(const std::filesystem::path& extract, const std::filesystem::path& database,
                              const std::filesystem::path& scratch)
{
    MapDatabase::DeleteFiles(scratch);
    if (Exists(database)) std::filesystem::copy_file(database, scratch);
    MapDatabase db(scratch);
    db.Open();
    static std::int64_t ticks = 0;
    ticks = 0;
    sqlite3_progress_handler(
        db.Connection().Handle(), TicksPerCall,
        [](void*) {
            ++ticks;
            return 0;
        },
        nullptr);
    MapImporter().Import(extract, db, {}, "counted", "Counted");
    db.Dispose();
    MapDatabase::DeleteFiles(scratch);
    InterruptedImport::End(scratch);
    return ticks;
}

// Runs an import in a child process that is killed (SIGKILL) at the given
// progress tick: inside inserts, commits, index builds or the journal switches.
void ImportAndKillAtTick(const std::filesystem::path& extract, const std::filesystem::path& database, std::int64_t tick)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        MapDatabase db(database);
        db.Open();
        static std::int64_t left = tick;
        sqlite3_progress_handler(
            db.Connection().Handle(), TicksPerCall,
            [](void*) {
                if (--left == 0) ::raise(SIGKILL);
                return 0;
            },
            nullptr);
        try {
            MapImporter().Import(extract, db, {}, "killed", "Killed");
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

} // namespace

TEST(InterruptedImportTests, AnImportKilledAtTenMomentsLeavesAnIntactFileAndKeepsAnEarlierMap)
{
    TempFolder folder;
    const auto extract = folder / "shops.osm.pbf";
    WriteShopsAndRoads(extract, 1000000, 110000);
    const auto first = folder / "first.osm.pbf";
    WriteShopsAndRoads(first, 1, 10);
    const auto earlier = folder / "earlier.osm.db";
    ImportInto(first, earlier, "first");
    ASSERT_TRUE(StoredInWalMode(earlier));

    const auto scratch = folder / "count.osm.db";
    const std::int64_t freshTicks = CountImportTicks(extract, folder / "none.osm.db", scratch);
    const std::int64_t earlierTicks = CountImportTicks(extract, earlier, scratch);
    ASSERT_GT(freshTicks, 20);
    for (int moment = 1; moment <= 10; ++moment) {
        SCOPED_TRACE(moment);
        // A map that never finished an import: intact as left, then gone.
        const auto fresh = folder / "fresh.osm.db";
        ImportAndKillAtTick(extract, fresh, freshTicks * moment / 11);
        ASSERT_TRUE(Exists(InterruptedImport::MarkerPath(fresh)));
        EXPECT_EQ(QuickCheck(fresh), "ok");
        InterruptedImport::Recover(fresh);
        for (const char* suffix : {"", "-wal", "-shm", "-journal", InterruptedImport::MarkerSuffix})
            EXPECT_FALSE(Exists(fresh.string() + suffix)) << suffix;

        // An earlier map: intact with its rows as left, then with its indexes and its log back.
        const auto again = folder / "again.osm.db";
        MapDatabase::DeleteFiles(again);
        std::filesystem::copy_file(earlier, again);
        ImportAndKillAtTick(extract, again, earlierTicks * moment / 11);
        ASSERT_TRUE(Exists(InterruptedImport::MarkerPath(again)));
        EXPECT_EQ(QuickCheck(again), "ok");
        EXPECT_EQ(Scalar(again, "SELECT COUNT(*) FROM pois WHERE id < 1000000"), 10);
        EXPECT_EQ(Scalar(again, "SELECT COUNT(*) FROM ways WHERE id < 1000000"), 3);
        InterruptedImport::Recover(again);
        EXPECT_FALSE(Exists(InterruptedImport::MarkerPath(again)));
        EXPECT_FALSE(Exists(again.string() + "-journal"));
        EXPECT_EQ(QuickCheck(again), "ok");
        EXPECT_EQ(Scalar(again, "SELECT COUNT(*) FROM pois WHERE id < 1000000"), 10);
        EXPECT_EQ(Scalar(again, "SELECT COUNT(*) FROM regions WHERE id = 'first'"), 1);
        EXPECT_EQ(IndexCount(again), 4);
        EXPECT_TRUE(StoredInWalMode(again));
    }
}

TEST(InterruptedImportTests, AFailedImportKeepsAnEarlierMapWithItsIndexesAndLeavesItsMarker)
{
    TempFolder folder;
    const auto database = folder / "map.osm.db";
    const auto good = folder / "good.osm.pbf";
    WriteShops(good, 1, 10);
    ImportInto(good, database, "first");
    EXPECT_FALSE(Exists(InterruptedImport::MarkerPath(database)));

    // Cut inside its only block, the extract fails in the first pass.
    const auto cut = folder / "cut.osm.pbf";
    WriteShops(cut, 100, 10);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 5);
    EXPECT_THROW(ImportInto(cut, database, "second"), Kelvane::Pbf::IncompleteExtractException);
    EXPECT_EQ(IndexCount(database), 4);
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM pois"), 10);
    EXPECT_TRUE(Exists(InterruptedImport::MarkerPath(database)));

    InterruptedImport::Recover(database);
    EXPECT_FALSE(Exists(InterruptedImport::MarkerPath(database)));
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM pois"), 10);
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM regions"), 1);
    EXPECT_EQ(IndexCount(database), 4);
}

TEST(InterruptedImportTests, AfterAKillTheRecoveryRemovesANewMapAndRestoresAnEarlierOne)
{
    TempFolder folder;
    const auto extract = folder / "shops.osm.pbf";
    WriteShops(extract, 1000000, 120000);

    // A map that never finished an import: gone with its side files.
    const auto fresh = folder / "fresh.osm.db";
    ImportAndKill(extract, fresh, 60000);
    ASSERT_TRUE(Exists(InterruptedImport::MarkerPath(fresh)));
    EXPECT_EQ(Scalar(fresh, "SELECT COUNT(*) FROM pois"), 50000); // the first batch was committed

    // An earlier map: its rows stay and its dropped indexes come back.
    const auto earlier = folder / "earlier.osm.db";
    const auto first = folder / "first.osm.pbf";
    WriteShops(first, 1, 10);
    ImportInto(first, earlier, "first");
    ImportAndKill(extract, earlier, 60000);
    ASSERT_TRUE(Exists(InterruptedImport::MarkerPath(earlier)));
    EXPECT_EQ(IndexCount(earlier), 0);

    // A map without a marker is left alone, and so is every other file.
    const auto unmarked = folder / "unmarked.osm.db";
    MapDatabase(unmarked).Open();
    // A marker whose database is gone just goes.
    std::ofstream(InterruptedImport::MarkerPath(folder / "gone.osm.db")).close();

    EXPECT_TRUE(InterruptedImport::AnyIn(folder.Path()));
    EXPECT_TRUE(InterruptedImport::RecoverFolder(folder.Path()));
    EXPECT_FALSE(InterruptedImport::AnyIn(folder.Path()));
    for (const char* suffix : {"", "-wal", "-shm", InterruptedImport::MarkerSuffix})
        EXPECT_FALSE(Exists(fresh.string() + suffix)) << suffix;
    EXPECT_EQ(Scalar(earlier, "SELECT COUNT(*) FROM pois WHERE id < 1000000"), 10);
    EXPECT_EQ(Scalar(earlier, "SELECT COUNT(*) FROM regions"), 1);
    EXPECT_EQ(IndexCount(earlier), 4);
    {
        SqliteConnection connection(earlier);
        SqliteStatement check(connection, "PRAGMA quick_check");
        ASSERT_TRUE(check.Step());
        EXPECT_EQ(check.GetText(0), "ok");
    }
    EXPECT_TRUE(Exists(unmarked));
    EXPECT_TRUE(Exists(extract));
    EXPECT_FALSE(InterruptedImport::RecoverFolder(folder.Path()));
}
