#pragma once

#include <stdexcept>
#include <string>

struct sqlite3;

namespace Kelvane::Platform {

// An error reported by SQLite, with its result code and message.
class SqliteException : public std::runtime_error {
public:
    SqliteException(int extendedResultCode, const std::string& message);

    // The connection's current error message for a failed call's code; the
    // generic text of the code when there is no connection.
    static SqliteException FromConnection(sqlite3* handle, int resultCode);

    int ResultCode() const noexcept { return _extendedResultCode & 0xFF; }
    int ExtendedResultCode() const noexcept { return _extendedResultCode; }

private:
    int _extendedResultCode;
};

} // namespace Kelvane::Platform
