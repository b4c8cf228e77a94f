#include "platform/sqlite/SqliteException.h"

#include <sqlite3.h>

namespace Kelvane::Platform {

SqliteException::SqliteException(int extendedResultCode, const std::string& message)
    : std::runtime_error(message), _extendedResultCode(extendedResultCode)
{
}

SqliteException SqliteException::FromConnection(sqlite3* handle, int resultCode)
{
    if (handle == nullptr) return SqliteException(resultCode, sqlite3_errstr(resultCode));
    // The extended code names the cause more precisely when the connection has one for this failure.
    const int extended = sqlite3_extended_errcode(handle);
    const int code = (extended & 0xFF) == (resultCode & 0xFF) ? extended : resultCode;
    return SqliteException(code, sqlite3_errmsg(handle));
}

} // namespace Kelvane::Platform
