#include "support/TempFolder.h"
#include "platform/sqlite/SqliteConnection.h"
#include "platform/sqlite/SqliteException.h"
#include "platform/sqlite/SqliteStatement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <string>

using Kelvane::Platform::SqliteConnection;
using Kelvane::Platform::SqliteException;
using Kelvane::Platform::SqliteStatement;
using Kelvane::Testing::TempFolder;

namespace {

class SqliteStatementTests : public ::testing::Test {
protected:
    SqliteStatementTests() : _connection(_folder / "test.db")
    {
        _connection.Execute("CREATE TABLE t(id INTEGER PRIMARY KEY, i, d, s, b)");
    }

    std::string TypesOfRow(std::int64_t id)
    {
        SqliteStatement query(_connection, "SELECT typeof(i), typeof(d), typeof(s), typeof(b) FROM t WHERE id = @id");
        query.BindInt64("@id", id);
        EXPECT_TRUE(query.Step());
        std::string types;
        for (int c = 0; c < 4; ++c) types += std::string(query.GetText(c)) + (c < 3 ? " " : "");
        return types;
    }

    TempFolder _folder;
    SqliteConnection _connection;
};

} // namespace

TEST_F(SqliteStatementTests, BindsByNameAndReadsColumnsBack)
{
    const std::array<std::uint8_t, 3> bytes{1, 0, 255};
    SqliteStatement insert(_connection, "INSERT INTO t(id, i, d, s, b) VALUES(@id, @i, @d, @s, @b)");
    insert.BindInt64("@id", 1);
    insert.BindInt64("@i", -9007199254740993);
    insert.BindDouble("@d", 0.1);
    insert.BindText("@s", "it's \"quoted\"; DROP TABLE t");
    insert.BindBlob("@b", bytes);
    insert.ExecuteNonQuery();

    SqliteStatement query(_connection, "SELECT i, d, s, b, NULL FROM t");
    ASSERT_TRUE(query.Step());
    EXPECT_EQ(query.ColumnCount(), 5);
    EXPECT_EQ(query.GetInt64(0), -9007199254740993);
    EXPECT_EQ(query.GetDouble(1), 0.1);
    EXPECT_EQ(query.GetText(2), "it's \"quoted\"; DROP TABLE t");
    const auto blob = query.GetBlob(3);
    EXPECT_EQ(std::vector<std::uint8_t>(blob.begin(), blob.end()), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_TRUE(query.IsNull(4));
    EXPECT_EQ(query.GetOptionalText(4), std::nullopt);
    EXPECT_EQ(query.GetText(4), "");
    EXPECT_TRUE(query.GetBlob(4).empty());
    EXPECT_FALSE(query.Step());
}

TEST_F(SqliteStatementTests, EmptyValuesAreNotNullAndAbsentOnesAre)
{
    SqliteStatement insert(_connection, "INSERT INTO t(id, i, d, s, b) VALUES(@id, 0, 0, @s, @b)");
    insert.BindInt64("@id", 1);
    insert.BindText("@s", std::string_view());
    insert.BindBlob("@b", std::span<const std::uint8_t>());
    insert.ExecuteNonQuery();
    insert.Reset();
    insert.BindInt64("@id", 2);
    insert.BindOptionalText("@s", std::nullopt);
    insert.BindOptionalBlob("@b", std::nullopt);
    insert.ExecuteNonQuery();
    insert.Reset();
    // Reset unbinds: a parameter left unbound is NULL.
    insert.BindInt64("@id", 3);
    insert.ExecuteNonQuery();

    EXPECT_EQ(TypesOfRow(1), "integer integer text blob");
    EXPECT_EQ(TypesOfRow(2), "integer integer null null");
    EXPECT_EQ(TypesOfRow(3), "integer integer null null");
}

TEST_F(SqliteStatementTests, RejectsUnknownParametersAndSecondStatements)
{
    SqliteStatement insert(_connection, "INSERT INTO t(id) VALUES(@id)");
    EXPECT_THROW(insert.BindInt64("@ID2", 1), SqliteException);
    EXPECT_THROW(insert.BindInt64("id", 1), SqliteException);

    EXPECT_THROW(SqliteStatement(_connection, "DELETE FROM t; DROP TABLE t"), SqliteException);
    EXPECT_THROW(SqliteStatement(_connection, "   "), SqliteException);
    EXPECT_THROW(SqliteStatement(_connection, "SELEC 1"), SqliteException);
    SqliteStatement withSemicolon(_connection, "SELECT COUNT(*) FROM t;\n");
    ASSERT_TRUE(withSemicolon.Step());
    EXPECT_EQ(withSemicolon.GetInt64(0), 0);
    EXPECT_EQ(withSemicolon.Sql(), "SELECT COUNT(*) FROM t;");
}

TEST_F(SqliteStatementTests, AFailedRunLeavesTheStatementReadyForTheNext)
{
    SqliteStatement insert(_connection, "INSERT INTO t(id) VALUES(@id)", true);
    insert.BindInt64("@id", 1);
    insert.ExecuteNonQuery();
    EXPECT_THROW(insert.ExecuteNonQuery(), SqliteException);
    insert.BindInt64("@id", 2);
    insert.ExecuteNonQuery();

    SqliteStatement count(_connection, "SELECT COUNT(*) FROM t");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.GetInt64(0), 2);
}
