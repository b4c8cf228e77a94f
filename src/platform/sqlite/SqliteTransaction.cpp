#include "platform/sqlite/SqliteTransaction.h"

#include "platform/sqlite/SqliteConnection.h"

#include <stdexcept>

namespace Kelvane::Platform {

SqliteTransaction::SqliteTransaction(SqliteConnection& connection, Lock lock) : _connection(connection)
{
    _connection.Execute(lock == Lock::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    _active = true;
    _connection._currentTransaction = this;
}

SqliteTransaction::~SqliteTransaction()
{
    if (!_active) return;
    // SQLite may already have rolled back by itself after some errors; then there is nothing to undo.
    if (_connection.IsInTransaction()) {
        try {
            _connection.Execute("ROLLBACK");
        } catch (...) {
        }
    }
    Finish();
}

void SqliteTransaction::Commit()
{
    // A finished transaction must not commit whatever was begun on the connection after it.
    if (!_active) throw std::logic_error("The transaction has already completed.");
    _connection.Execute("COMMIT");
    Finish();
}

void SqliteTransaction::Rollback()
{
    if (!_active) return;
    if (_connection.IsInTransaction()) _connection.Execute("ROLLBACK");
    Finish();
}

void SqliteTransaction::Finish() noexcept
{
    _active = false;
    if (_connection._currentTransaction == this) _connection._currentTransaction = nullptr;
}

} // namespace Kelvane::Platform
