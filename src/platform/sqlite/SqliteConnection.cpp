#include "platform/sqlite/SqliteConnection.h"

#include "platform/sqlite/SqliteException.h"
#include "platform/sqlite/SqliteStatement.h"

#include <sqlite3.h>

namespace Kelvane::Platform {

void SqliteConnection::Closer::operator()(sqlite3* handle) const noexcept
{
    // close_v2 defers the close until every statement is finalized, so a late statement never dangles.
    sqlite3_close_v2(handle);
}

SqliteConnection::SqliteConnection(const std::filesystem::path& path, OpenMode mode)
{
    sqlite3* handle = nullptr;
    // Serialized: a read on the UI thread can still meet a renderer query or the row writer on another
    // thread using the same map; SQLite's per-call lock keeps that safe for a small cost per call.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    if (mode == OpenMode::CreateWhenMissing) flags |= SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    _handle.reset(handle);
    if (rc != SQLITE_OK) throw SqliteException::FromConnection(handle, rc);
    sqlite3_extended_result_codes(handle, 1);
}

SqliteConnection::~SqliteConnection() = default;

void SqliteConnection::Execute(std::string_view sql)
{
    SqliteStatement statement(*this, sql);
    statement.ExecuteNonQuery();
}

bool SqliteConnection::IsInTransaction() const noexcept
{
    return sqlite3_get_autocommit(_handle.get()) == 0;
}

void SqliteConnection::Interrupt() noexcept
{
    sqlite3_interrupt(_handle.get());
}

} // namespace Kelvane::Platform
