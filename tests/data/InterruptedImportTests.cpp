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

} // namespace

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
