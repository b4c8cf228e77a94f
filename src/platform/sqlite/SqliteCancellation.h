#pragma once

#include "platform/async/CancellationToken.h"

namespace Kelvane::Platform {

class SqliteConnection;

// Interrupts the connection's running statement once the token is cancelled,
// for as long as it lives: SQLite asks every thousand steps of its machine,
// so a long statement (an index build) ends within moments and fails with
// SQLITE_INTERRUPT. One at a time per connection; it replaces any other
// progress handler and removes it when destroyed.
class SqliteCancellation {
public:
    SqliteCancellation(SqliteConnection& connection, CancellationToken token);
    ~SqliteCancellation();

    SqliteCancellation(const SqliteCancellation&) = delete;
    SqliteCancellation& operator=(const SqliteCancellation&) = delete;

private:
    SqliteConnection& _connection;
    CancellationToken _token;
};

} // namespace Kelvane::Platform
