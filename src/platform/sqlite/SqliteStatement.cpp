#include "platform/sqlite/SqliteStatement.h"

#include "platform/sqlite/SqliteConnection.h"
#include "platform/sqlite/SqliteException.h"

#include <sqlite3.h>

#include <climits>
#include <string>

namespace Kelvane::Platform {

namespace {

// A non-null pointer for empty values: SQLite binds a null pointer as NULL, not as "" or an empty blob.
constexpr char EmptyValue[1] = {};

bool IsStatementTail(std::string_view tail) noexcept
{
    for (const char c : tail) {
        if (c != ';' && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
    }
    return true;
}

} // namespace

void SqliteStatement::Finalizer::operator()(sqlite3_stmt* handle) const noexcept
{
    sqlite3_finalize(handle);
}

SqliteStatement::SqliteStatement(SqliteConnection& connection, std::string_view sql, bool persistent)
    : _connection(&connection)
{
    if (sql.size() > static_cast<std::size_t>(INT_MAX)) throw SqliteException(SQLITE_TOOBIG, "SQL text too long");
    sqlite3_stmt* handle = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(connection.Handle(), sql.data(), static_cast<int>(sql.size()),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &handle, &tail);
    _handle.reset(handle);
    if (rc != SQLITE_OK) throw SqliteException::FromConnection(connection.Handle(), rc);
    if (handle == nullptr) throw SqliteException(SQLITE_MISUSE, "The SQL text holds no statement");
    // Only the first statement of a text is prepared; silently dropping the rest would hide a mistake.
    const std::size_t used = static_cast<std::size_t>(tail - sql.data());
    if (!IsStatementTail(sql.substr(used))) throw SqliteException(SQLITE_MISUSE, "The SQL text holds more than one statement");
}

SqliteStatement::~SqliteStatement() = default;

int SqliteStatement::ParameterIndex(const char* name) const
{
    const int index = sqlite3_bind_parameter_index(_handle.get(), name);
    if (index == 0) throw SqliteException(SQLITE_RANGE, std::string("No parameter named ") + name);
    return index;
}

void SqliteStatement::Check(int resultCode) const
{
    if (resultCode != SQLITE_OK) throw SqliteException::FromConnection(_connection->Handle(), resultCode);
}

void SqliteStatement::BindInt64(const char* name, std::int64_t value)
{
    BindInt64(ParameterIndex(name), value);
}

void SqliteStatement::BindDouble(const char* name, double value)
{
    BindDouble(ParameterIndex(name), value);
}

void SqliteStatement::BindText(const char* name, std::string_view value)
{
    BindText(ParameterIndex(name), value);
}

void SqliteStatement::BindBlob(const char* name, std::span<const std::uint8_t> value)
{
    BindBlob(ParameterIndex(name), value);
}

void SqliteStatement::BindNull(const char* name)
{
    BindNull(ParameterIndex(name));
}

void SqliteStatement::BindOptionalText(const char* name, std::optional<std::string_view> value)
{
    BindOptionalText(ParameterIndex(name), value);
}

void SqliteStatement::BindOptionalBlob(const char* name, std::optional<std::span<const std::uint8_t>> value)
{
    BindOptionalBlob(ParameterIndex(name), value);
}

void SqliteStatement::BindInt64(int index, std::int64_t value)
{
    Check(sqlite3_bind_int64(_handle.get(), index, value));
}

void SqliteStatement::BindDouble(int index, double value)
{
    Check(sqlite3_bind_double(_handle.get(), index, value));
}

void SqliteStatement::BindText(int index, std::string_view value)
{
    const char* data = value.empty() ? EmptyValue : value.data();
    Check(sqlite3_bind_text64(_handle.get(), index, data, value.size(), SQLITE_STATIC, SQLITE_UTF8));
}

void SqliteStatement::BindBlob(int index, std::span<const std::uint8_t> value)
{
    const void* data = value.empty() ? static_cast<const void*>(EmptyValue) : value.data();
    Check(sqlite3_bind_blob64(_handle.get(), index, data, value.size(), SQLITE_STATIC));
}

void SqliteStatement::BindNull(int index)
{
    Check(sqlite3_bind_null(_handle.get(), index));
}

void SqliteStatement::BindOptionalText(int index, std::optional<std::string_view> value)
{
    if (value) {
        BindText(index, *value);
    } else {
        BindNull(index);
    }
}

void SqliteStatement::BindOptionalBlob(int index, std::optional<std::span<const std::uint8_t>> value)
{
    if (value) {
        BindBlob(index, *value);
    } else {
        BindNull(index);
    }
}

bool SqliteStatement::Step()
{
    const int rc = sqlite3_step(_handle.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw SqliteException::FromConnection(_connection->Handle(), rc);
}

void SqliteStatement::ExecuteNonQuery()
{
    try {
        while (Step()) {
        }
    } catch (...) {
        sqlite3_reset(_handle.get());
        throw;
    }
    sqlite3_reset(_handle.get());
}

void SqliteStatement::Reset() noexcept
{
    sqlite3_reset(_handle.get());
    sqlite3_clear_bindings(_handle.get());
}

int SqliteStatement::ColumnCount() const noexcept
{
    return sqlite3_column_count(_handle.get());
}

bool SqliteStatement::IsNull(int column) const noexcept
{
    return sqlite3_column_type(_handle.get(), column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::GetInt64(int column) const noexcept
{
    return sqlite3_column_int64(_handle.get(), column);
}

double SqliteStatement::GetDouble(int column) const noexcept
{
    return sqlite3_column_double(_handle.get(), column);
}

std::string_view SqliteStatement::GetText(int column) const noexcept
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_handle.get(), column));
    if (text == nullptr) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(_handle.get(), column))};
}

std::optional<std::string_view> SqliteStatement::GetOptionalText(int column) const noexcept
{
    if (IsNull(column)) return std::nullopt;
    return GetText(column);
}

std::span<const std::uint8_t> SqliteStatement::GetBlob(int column) const noexcept
{
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(_handle.get(), column));
    if (data == nullptr) return {};
    return {data, static_cast<std::size_t>(sqlite3_column_bytes(_handle.get(), column))};
}

std::string_view SqliteStatement::Sql() const noexcept
{
    const char* sql = sqlite3_sql(_handle.get());
    return sql == nullptr ? std::string_view() : std::string_view(sql);
}

} // namespace Kelvane::Platform
