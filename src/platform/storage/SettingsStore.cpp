#include "platform/storage/SettingsStore.h"

#include "platform/sqlite/SqliteConnection.h"
#include "platform/sqlite/SqliteException.h"
#include "platform/sqlite/SqliteStatement.h"
#include "platform/storage/DamagedSettingsException.h"
#include "platform/storage/LocalFolder.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace Kelvane::Platform {

namespace {

// The stored type of a value, kept beside it: a boolean is not an integer
// that happens to be 0 or 1, and a double must come back as a double.
enum class Kind : std::int64_t { Double = 1, Boolean = 2, String = 3 };

constexpr std::string_view SchemaSql = "CREATE TABLE IF NOT EXISTS settings("
                                       "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

// Resets a statement however its use ends, so that it holds no views of the caller's values.
class ResetOnExit {
public:
    explicit ResetOnExit(SqliteStatement& statement) noexcept : _statement(statement) {}
    ~ResetOnExit() { _statement.Reset(); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    SqliteStatement& _statement;
};

// SQLite's word that the file is not a sound database of its own.
bool IsDamage(const SqliteException& error) noexcept
{
    return error.ResultCode() == SQLITE_NOTADB || error.ResultCode() == SQLITE_CORRUPT;
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix)
{
    std::filesystem::path result = path;
    result += suffix;
    return result;
}

// Renames a damaged file and its side files to the first free
// "<name>.damaged", "<name>.damaged-2", ...; nothing is ever deleted.
// Answers the error that reports it.
DamagedSettingsException SetAside(const std::filesystem::path& path, const SqliteException& cause)
{
    const std::string text = "The settings file " + path.string() + " is damaged (" + cause.what() + ")";
    const auto notSetAside = [&](const std::error_code& error) {
        return DamagedSettingsException(text + " and could not be set aside: " + error.message() + ".", path,
                                        std::nullopt);
    };
    std::error_code error;
    std::filesystem::path aside = WithSuffix(path, ".damaged");
    for (int n = 2; std::filesystem::exists(aside, error) || std::filesystem::exists(WithSuffix(aside, "-wal"), error);
         ++n) {
        aside = WithSuffix(path, ".damaged-" + std::to_string(n));
    }
    // The log first: left beside a new file it would be replayed into it.
    for (const char* side : {"-wal", "-shm"}) {
        if (!std::filesystem::exists(WithSuffix(path, side), error)) continue;
        std::filesystem::rename(WithSuffix(path, side), WithSuffix(aside, side), error);
        if (error) return notSetAside(error);
    }
    std::filesystem::rename(path, aside, error);
    if (error) return notSetAside(error);
    return DamagedSettingsException(text + "; it was kept as " + aside.string() + " and the settings start afresh.",
                                    path, aside);
}

} // namespace

SettingsStore::SettingsStore(const std::filesystem::path& path) : _path(path)
{
    if (_path.has_parent_path()) std::filesystem::create_directories(_path.parent_path());
    _connection = std::make_unique<SqliteConnection>(_path);
    // Another process (a second Kelvane) may hold the write lock for a moment.
    _connection->Execute("PRAGMA busy_timeout=2000");
    // In WAL mode NORMAL never corrupts the file and loses nothing when the
    // process dies; only a power cut may drop the last writes. FULL would
    // add an fsync to every write, and the view is written on every redraw.
    _connection->Execute("PRAGMA journal_mode=WAL");
    _connection->Execute("PRAGMA synchronous=NORMAL");
    {
        // A damaged page would otherwise fail some later read, and every start again.
        SqliteStatement check(*_connection, "PRAGMA quick_check");
        const std::string verdict = check.Step() ? std::string(check.GetText(0)) : std::string();
        if (verdict != "ok") throw SqliteException(SQLITE_CORRUPT, "quick check: " + verdict);
    }
    _connection->Execute(SchemaSql);
    _select = std::make_unique<SqliteStatement>(*_connection, "SELECT kind, value FROM settings WHERE key=@key", true);
    _upsert = std::make_unique<SqliteStatement>(
        *_connection, "INSERT OR REPLACE INTO settings(key, kind, value) VALUES(@key, @kind, @value)", true);
    _delete = std::make_unique<SqliteStatement>(*_connection, "DELETE FROM settings WHERE key=@key", true);
}

SettingsStore::~SettingsStore()
{
    // Statements before the connection they belong to.
    _select.reset();
    _upsert.reset();
    _delete.reset();
    _connection.reset();
}

std::shared_ptr<SettingsStore> SettingsStore::Local()
{
    static std::mutex mutex;
    static std::shared_ptr<SettingsStore> current;
    const std::filesystem::path path = LocalFolder::Path() / FileName;
    std::lock_guard lock(mutex);
    if (!current || current->Path() != path) {
        current.reset();
        try {
            current = std::make_shared<SettingsStore>(path);
        } catch (const SqliteException& e) {
            if (!IsDamage(e)) throw;
            // Kept for whoever wants to look into it; the next open makes a new file.
            throw SetAside(path, e);
        }
    }
    return current;
}

bool SettingsStore::ContainsKey(std::string_view key)
{
    return TryGetValue(key).has_value();
}

std::optional<SettingsStore::Value> SettingsStore::TryGetValue(std::string_view key)
{
    std::lock_guard lock(_mutex);
    ResetOnExit reset(*_select);
    _select->BindText("@key", key);
    if (!_select->Step()) return std::nullopt;
    switch (static_cast<Kind>(_select->GetInt64(0))) {
    case Kind::Double:
        // SQLite keeps a NaN as NULL.
        if (_select->IsNull(1)) return Value(std::numeric_limits<double>::quiet_NaN());
        return Value(_select->GetDouble(1));
    case Kind::Boolean:
        return Value(_select->GetInt64(1) != 0);
    case Kind::String:
        return Value(std::string(_select->GetText(1)));
    }
    // Written by someone else: not a value of ours.
    return std::nullopt;
}

std::optional<double> SettingsStore::TryGetDouble(std::string_view key)
{
    const std::optional<Value> value = TryGetValue(key);
    if (!value || !std::holds_alternative<double>(*value)) return std::nullopt;
    return std::get<double>(*value);
}

std::optional<bool> SettingsStore::TryGetBoolean(std::string_view key)
{
    const std::optional<Value> value = TryGetValue(key);
    if (!value || !std::holds_alternative<bool>(*value)) return std::nullopt;
    return std::get<bool>(*value);
}

std::optional<std::string> SettingsStore::TryGetString(std::string_view key)
{
    std::optional<Value> value = TryGetValue(key);
    if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
    return std::move(std::get<std::string>(*value));
}

void SettingsStore::SetValue(std::string_view key, const Value& value)
{
    if (const double* number = std::get_if<double>(&value)) {
        SetDouble(key, *number);
    } else if (const bool* flag = std::get_if<bool>(&value)) {
        SetBoolean(key, *flag);
    } else {
        SetString(key, std::get<std::string>(value));
    }
}

void SettingsStore::SetDouble(std::string_view key, double value)
{
    std::lock_guard lock(_mutex);
    ResetOnExit reset(*_upsert);
    _upsert->BindText("@key", key);
    _upsert->BindInt64("@kind", static_cast<std::int64_t>(Kind::Double));
    if (std::isnan(value)) {
        _upsert->BindNull("@value");
    } else {
        _upsert->BindDouble("@value", value);
    }
    // One statement in autocommit mode: one transaction, committed or not at all.
    _upsert->Step();
}

void SettingsStore::SetBoolean(std::string_view key, bool value)
{
    std::lock_guard lock(_mutex);
    ResetOnExit reset(*_upsert);
    _upsert->BindText("@key", key);
    _upsert->BindInt64("@kind", static_cast<std::int64_t>(Kind::Boolean));
    _upsert->BindInt64("@value", value ? 1 : 0);
    _upsert->Step();
}

void SettingsStore::SetString(std::string_view key, std::string_view value)
{
    std::lock_guard lock(_mutex);
    ResetOnExit reset(*_upsert);
    _upsert->BindText("@key", key);
    _upsert->BindInt64("@kind", static_cast<std::int64_t>(Kind::String));
    _upsert->BindText("@value", value);
    _upsert->Step();
}

bool SettingsStore::Remove(std::string_view key)
{
    std::lock_guard lock(_mutex);
    ResetOnExit reset(*_delete);
    _delete->BindText("@key", key);
    _delete->Step();
    return sqlite3_changes(_connection->Handle()) > 0;
}

} // namespace Kelvane::Platform
