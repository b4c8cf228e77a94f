#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Kelvane::Platform {

class SqliteConnection;
class SqliteStatement;

// The application's local settings: typed values (double, boolean, string)
// under string keys, kept in an SQLite file. Every write is one transaction
// of its own in a write-ahead log, so a crash leaves either the old value or
// the new one, never a torn file. Safe to call from any thread; every error
// is thrown (SqliteException, std::filesystem::filesystem_error).
class SettingsStore {
public:
    using Value = std::variant<double, bool, std::string>;

    static constexpr const char* FileName = "settings.db";

    // Opens the file, creating it and its folder when missing; a file that
    // fails SQLite's quick check throws SqliteException (SQLITE_CORRUPT).
    explicit SettingsStore(const std::filesystem::path& path);
    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The store of the local folder ("settings.db" in LocalFolder::Path()),
    // opened on first use and again whenever the local folder has changed.
    // A file SQLite finds damaged (not a database, corrupt, failing the quick
    // check) is renamed to "settings.db.damaged" (or "-2", "-3", ... when
    // taken) with its side files, never deleted, and a
    // DamagedSettingsException naming both files and the cause is thrown; the
    // next call opens a new file.
    static std::shared_ptr<SettingsStore> Local();

    const std::filesystem::path& Path() const noexcept { return _path; }

    bool ContainsKey(std::string_view key);

    // Absent when the key is not stored.
    std::optional<Value> TryGetValue(std::string_view key);
    // Absent when the key is not stored or holds another type.
    std::optional<double> TryGetDouble(std::string_view key);
    std::optional<bool> TryGetBoolean(std::string_view key);
    std::optional<std::string> TryGetString(std::string_view key);

    // Each replaces whatever the key held, of any type.
    void SetValue(std::string_view key, const Value& value);
    void SetDouble(std::string_view key, double value);
    void SetBoolean(std::string_view key, bool value);
    void SetString(std::string_view key, std::string_view value);

    // False when the key was not stored.
    bool Remove(std::string_view key);

private:
    std::filesystem::path _path;
    std::mutex _mutex;
    std::unique_ptr<SqliteConnection> _connection;
    std::unique_ptr<SqliteStatement> _select;
    std::unique_ptr<SqliteStatement> _upsert;
    std::unique_ptr<SqliteStatement> _delete;
};

} // namespace Kelvane::Platform
