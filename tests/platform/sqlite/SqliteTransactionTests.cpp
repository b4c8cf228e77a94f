#include "support/TempFolder.h"
#include "platform/sqlite/SqliteConnection.h"
#include "platform/sqlite/SqliteException.h"
#include "platform/sqlite/SqliteStatement.h"
#include "platform/sqlite/SqliteTransaction.h"

#include <gtest/gtest.h>

#include <optional>

using Kelvane::Platform::SqliteConnection;
using Kelvane::Platform::SqliteException;
using Kelvane::Platform::SqliteStatement;
using Kelvane::Platform::SqliteTransaction;
using Kelvane::Testing::TempFolder;

namespace {

std::int64_t CountRows(SqliteConnection& connection)
{
    SqliteStatement count(connection, "SELECT COUNT(*) FROM t");
    count.Step();
    return count.GetInt64(0);
}

} // namespace

TEST(SqliteTransactionTests, CommitKeepsRowsAndDestructionWithoutCommitRollsBack)
{
    TempFolder folder;
    SqliteConnection connection(folder / "test.db");
    connection.Execute("CREATE TABLE t(a)");

    std::optional<SqliteTransaction> transaction(std::in_place, connection);
    EXPECT_TRUE(connection.IsInTransaction());
    EXPECT_EQ(connection.CurrentTransaction(), &*transaction);
    connection.Execute("INSERT INTO t VALUES(1)");
    transaction->Commit();
    EXPECT_FALSE(transaction->IsActive());
    EXPECT_FALSE(connection.IsInTransaction());
    EXPECT_EQ(connection.CurrentTransaction(), nullptr);
    // A finished transaction must not commit the next one.
    EXPECT_THROW(transaction->Commit(), std::logic_error);

    transaction.emplace(connection);
    connection.Execute("INSERT INTO t VALUES(2)");
    connection.Execute("INSERT INTO t VALUES(3)");
    EXPECT_EQ(CountRows(connection), 3);
    transaction.reset();
    EXPECT_FALSE(connection.IsInTransaction());
    EXPECT_EQ(CountRows(connection), 1);

    {
        SqliteTransaction rolledBack(connection);
        connection.Execute("INSERT INTO t VALUES(4)");
        rolledBack.Rollback();
        rolledBack.Rollback();
        EXPECT_EQ(connection.CurrentTransaction(), nullptr);
    }
    EXPECT_EQ(CountRows(connection), 1);
}

TEST(SqliteTransactionTests, OneTransactionAtATime)
{
    TempFolder folder;
    SqliteConnection connection(folder / "test.db");
    SqliteTransaction outer(connection);
    EXPECT_THROW(SqliteTransaction inner(connection), SqliteException);
    EXPECT_EQ(connection.CurrentTransaction(), &outer);
    EXPECT_TRUE(connection.IsInTransaction());
}
