/*
 * Ties a cancellation token to SQLite's progress handler for the lifetime of one scope object.
 */
#include "platform/sqlite/SqliteCancellation.h"

#include "platform/sqlite/SqliteConnection.h"

#include <sqlite3.h>

#include <utility>

namespace Kelvane::Platform {

namespace {

constexpr int StepsPerCheck = 1000;

} // namespace

SqliteCancellation::SqliteCancellation(SqliteConnection& connection, CancellationToken token)
    : _connection(connection), _token(std::move(token))
{
    // SQLite keeps the raw address of _token, so the destructor must unregister the handler before
    // the member goes.
    sqlite3_progress_handler(
        _connection.Handle(), StepsPerCheck,
        [](void* context) { return static_cast<CancellationToken*>(context)->IsCancellationRequested() ? 1 : 0; },
        &_token);
}

SqliteCancellation::~SqliteCancellation()
{
    sqlite3_progress_handler(_connection.Handle(), 0, nullptr, nullptr);
}

} // namespace Kelvane::Platform
