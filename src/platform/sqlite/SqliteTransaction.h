#pragma once

namespace Kelvane::Platform {

class SqliteConnection;

// A transaction on one connection, begun at construction. It rolls back when
// destroyed without a commit; the destructor never throws. One at a time per
// connection; it does not move, so keep it in a std::optional to renew it.
class SqliteTransaction {
public:
    enum class Lock {
        // Reads first, writes later: "BEGIN".
        Deferred,
        // Takes the write lock at once, waiting as the busy timeout says:
        // "BEGIN IMMEDIATE". A deferred transaction that reads, then finds
        // another writer, fails at once instead.
        Immediate,
    };

    // Runs "BEGIN" (or "BEGIN IMMEDIATE"). Throws SqliteException, also when
    // a transaction is already open.
    explicit SqliteTransaction(SqliteConnection& connection, Lock lock = Lock::Deferred);
    ~SqliteTransaction();

    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    // Throws SqliteException, and std::logic_error once finished; the
    // transaction stays open when COMMIT fails.
    void Commit();
    // Does nothing once finished.
    void Rollback();

    // False once committed or rolled back.
    bool IsActive() const noexcept { return _active; }
    SqliteConnection& Connection() const noexcept { return _connection; }

private:
    void Finish() noexcept;

    SqliteConnection& _connection;
    bool _active = false;
};

} // namespace Kelvane::Platform
