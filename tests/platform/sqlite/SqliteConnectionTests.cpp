#include "support/TempFolder.h"
#include "platform/sqlite/SqliteConnection.h"
#include "platform/sqlite/SqliteException.h"
#include "platform/sqlite/SqliteStatement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

using Kelvane::Platform::SqliteConnection;
using Kelvane::Platform::SqliteException;
using Kelvane::Platform::SqliteStatement;
using Kelvane::Testing::TempFolder;

TEST(SqliteConnectionTests, CreatesAMissingFileAndTakesThePathLiterally)
{
    TempFolder folder;
    // Characters that would mean something in a URI or a connection string.
    const auto path = folder / "a;Mode=ReadOnly?x=1#y.db";
    {
        SqliteConnection connection(path);
        connection.Execute("CREATE TABLE t(a)");
        connection.Execute("INSERT INTO t VALUES(1);");
        EXPECT_FALSE(connection.IsInTransaction());
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(SqliteConnectionTests, OpeningOnlyAnExistingFileMakesNone)
{
    TempFolder folder;
    try {
        SqliteConnection connection(folder / "gone.db", SqliteConnection::OpenMode::ExistingOnly);
        FAIL() << "opened a file that is not there";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.ResultCode(), SQLITE_CANTOPEN);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 0);
}

TEST(SqliteConnectionTests, ErrorsCarrySqlitesCodeAndMessage)
{
    TempFolder folder;
    try {
        SqliteConnection connection(folder / "missing" / "map.db");
        FAIL() << "opened a file in a missing folder";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.ResultCode(), SQLITE_CANTOPEN);
        EXPECT_STREQ(e.what(), "unable to open database file");
    }

    SqliteConnection connection(folder / "map.db");
    try {
        connection.Execute("SELECT * FROM missing");
        FAIL() << "ran a query on a missing table";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.ResultCode(), SQLITE_ERROR);
        EXPECT_STREQ(e.what(), "no such table: missing");
    }
    connection.Execute("CREATE TABLE t(a PRIMARY KEY)");
    connection.Execute("INSERT INTO t VALUES(1)");
    try {
        connection.Execute("INSERT INTO t VALUES(1)");
        FAIL() << "inserted a duplicate key";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.ResultCode(), SQLITE_CONSTRAINT);
        EXPECT_EQ(e.ExtendedResultCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
        EXPECT_STREQ(e.what(), "UNIQUE constraint failed: t.a");
    }
}

TEST(SqliteConnectionTests, AFileThatIsNotADatabaseFailsAtItsFirstStatement)
{
    TempFolder folder;
    const auto path = folder / "junk.db";
    std::ofstream(path) << "This is not an SQLite file, only some text that is long enough to hold a header.";
    SqliteConnection connection(path);
    try {
        connection.Execute("PRAGMA journal_mode=WAL");
        FAIL() << "read a text file as a database";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.ResultCode(), SQLITE_NOTADB);
    }
}
