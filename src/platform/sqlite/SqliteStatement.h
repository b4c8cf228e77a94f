#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

struct sqlite3_stmt;

namespace Kelvane::Platform {

class SqliteConnection;

// One prepared statement, finalized when destroyed. Parameters are bound by
// name ("@id"). Text and blob values are not copied: they must stay valid
// until the statement is reset, rebound or destroyed. Column values read from
// a row are valid until the next Step or Reset.
class SqliteStatement {
public:
    // Prepares exactly one statement (a trailing ";" is allowed). Persistent
    // statements are meant to be reused many times. Throws SqliteException.
    SqliteStatement(SqliteConnection& connection, std::string_view sql, bool persistent = false);
    ~SqliteStatement();

    SqliteStatement(SqliteStatement&&) noexcept = default;
    SqliteStatement& operator=(SqliteStatement&&) noexcept = default;

    // Each throws SqliteException, also for a name the statement does not have.
    void BindInt64(const char* name, std::int64_t value);
    void BindDouble(const char* name, double value);
    void BindText(const char* name, std::string_view value);
    void BindBlob(const char* name, std::span<const std::uint8_t> value);
    void BindNull(const char* name);
    // NULL when absent.
    void BindOptionalText(const char* name, std::optional<std::string_view> value);
    void BindOptionalBlob(const char* name, std::optional<std::span<const std::uint8_t>> value);

    // The same by 1-based parameter index, for statements rebound on every
    // row: looking a name up costs a string search each time. SQLite numbers
    // named parameters in the order they first appear in the text.
    void BindInt64(int index, std::int64_t value);
    void BindDouble(int index, double value);
    void BindText(int index, std::string_view value);
    void BindBlob(int index, std::span<const std::uint8_t> value);
    void BindNull(int index);
    void BindOptionalText(int index, std::optional<std::string_view> value);
    void BindOptionalBlob(int index, std::optional<std::span<const std::uint8_t>> value);

    // The index of a named parameter. Throws SqliteException when there is none.
    int ParameterIndex(const char* name) const;

    // True when a row is ready, false when the statement has finished.
    // Throws SqliteException.
    bool Step();

    // Runs the statement to its end, ignoring rows, then resets it (keeping
    // its bindings), also when it fails. Throws SqliteException.
    void ExecuteNonQuery();

    // Back to the start with every parameter unbound.
    void Reset() noexcept;

    int ColumnCount() const noexcept;
    bool IsNull(int column) const noexcept;
    std::int64_t GetInt64(int column) const noexcept;
    double GetDouble(int column) const noexcept;
    // Empty for NULL.
    std::string_view GetText(int column) const noexcept;
    // Absent for NULL.
    std::optional<std::string_view> GetOptionalText(int column) const noexcept;
    // Empty for NULL.
    std::span<const std::uint8_t> GetBlob(int column) const noexcept;

    std::string_view Sql() const noexcept;
    sqlite3_stmt* Handle() const noexcept { return _handle.get(); }

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* handle) const noexcept;
    };

    void Check(int resultCode) const;

    std::unique_ptr<sqlite3_stmt, Finalizer> _handle;
    SqliteConnection* _connection;
};

} // namespace Kelvane::Platform
