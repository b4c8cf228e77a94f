#include "data/BrokenMapFile.h"
#include "data/MapDatabase.h"
#include "data/MapSchema.h"
#include "platform/sqlite/SqliteConnection.h"
#include "platform/sqlite/SqliteException.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <stdexcept>
#include <string>

using Kelvane::Data::BrokenMapFile;
using Kelvane::Platform::SqliteConnection;
using Kelvane::Platform::SqliteException;
using Kelvane::Testing::TempFolder;

namespace {

// What a map query meets in a file without the map's tables.
std::exception_ptr NoSuchTable()
{
    return std::make_exception_ptr(SqliteException(SQLITE_ERROR, "no such table: ways"));
}

} // namespace

// A foreign file that another process holds locked is kept: its tables
// cannot be looked at, so nothing is known about it yet.
TEST(BrokenMapFileTests, AFileLockedWhileItsTablesAreLookedAtIsKept)
{
    const TempFolder folder;
    const std::filesystem::path path = folder / "other.osm.db";
    std::optional<SqliteConnection> other(std::in_place, path);
    other->Execute("CREATE TABLE tiles (data BLOB)");
    other->Execute("PRAGMA locking_mode=EXCLUSIVE");
    other->Execute("BEGIN EXCLUSIVE");
    EXPECT_EQ(BrokenMapFile::Judge(path, NoSuchTable()).What, BrokenMapFile::Fate::Keep);

    other.reset();
    const BrokenMapFile::Verdict verdict = BrokenMapFile::Judge(path, NoSuchTable());
    EXPECT_EQ(verdict.What, BrokenMapFile::Fate::MoveAside);
    EXPECT_EQ(verdict.Cause, "not a Kelvane map");
}

// Only SQLite's word on the file costs it: a lock, a failed read, a missing
// column or any other error keeps it, and so does a missing table in a file
// that has all of the map's tables by now.
TEST(BrokenMapFileTests, OtherFailuresKeepTheFile)
{
    const TempFolder folder;
    const std::filesystem::path path = folder / "map.osm.db";
    {
        SqliteConnection map(path);
        for (const char* table : {"ways", "metadata", "pois", "places", "regions"}) {
            map.Execute(std::string("CREATE TABLE ") + table + " (id INTEGER)");
        }
    }
    const std::exception_ptr failures[] = {
        std::make_exception_ptr(SqliteException(SQLITE_BUSY, "database is locked")),
        std::make_exception_ptr(SqliteException(SQLITE_IOERR_READ, "disk I/O error")),
        std::make_exception_ptr(SqliteException(SQLITE_ERROR, "no such column: min_lat")),
        std::make_exception_ptr(std::runtime_error("database or disk is full")),
        NoSuchTable(),
    };
    for (const std::exception_ptr& failure : failures) {
        EXPECT_EQ(BrokenMapFile::Judge(path, failure).What, BrokenMapFile::Fate::Keep);
    }
    EXPECT_TRUE(std::filesystem::exists(path));
}

// The ways' box tables (and the tables SQLite keeps for them) are the map's
// own: beside them a file is judged by the map's tables alone.
TEST(BrokenMapFileTests, TheBoxTablesBelongToTheMap)
{
    const TempFolder folder;
    const std::filesystem::path path = folder / "map.osm.db";
    {
        Kelvane::Data::MapDatabase map(path);
        map.Open();
        for (const std::string_view sql : Kelvane::Data::MapSchema::CreateTableStatements) map.Execute(sql);
        map.BuildBoxIndex({});
    }
    EXPECT_EQ(BrokenMapFile::Judge(path, NoSuchTable()).What, BrokenMapFile::Fate::Keep);

    SqliteConnection(path).Execute("DROP TABLE pois");
    const BrokenMapFile::Verdict verdict = BrokenMapFile::Judge(path, NoSuchTable());
    EXPECT_EQ(verdict.What, BrokenMapFile::Fate::Delete);
    EXPECT_EQ(verdict.Cause, BrokenMapFile::TablesMissingCause);
}
