#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

struct sqlite3;

namespace Kelvane::Platform {

class SqliteTransaction;

// One open SQLite connection. Statements and transactions made on it keep a
// reference to it, so it neither moves nor copies and must outlive them.
// SQLite serializes calls from several threads; a statement or a transaction
// still belongs to one thread at a time.
class SqliteConnection {
public:
    enum class OpenMode {
        CreateWhenMissing,
        // Fails (SQLITE_CANTOPEN) where there is no file, making none.
        ExistingOnly,
    };

    // Opens the file for reading and writing. The path is taken literally
    // (no URI). Throws SqliteException.
    explicit SqliteConnection(const std::filesystem::path& path, OpenMode mode = OpenMode::CreateWhenMissing);
    ~SqliteConnection();

    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs one statement to its end, ignoring any rows.
    void Execute(std::string_view sql);

    // True while a transaction is open, whoever began it.
    bool IsInTransaction() const noexcept;

    // The transaction begun through SqliteTransaction that is still open, if any.
    SqliteTransaction* CurrentTransaction() const noexcept { return _currentTransaction; }

    sqlite3* Handle() const noexcept { return _handle.get(); }

    // Makes the statements running on the connection fail with SQLITE_INTERRUPT
    // as soon as they can; safe from any thread while the connection is open.
    void Interrupt() noexcept;

private:
    friend class SqliteTransaction;

    struct Closer {
        void operator()(sqlite3* handle) const noexcept;
    };

    std::unique_ptr<sqlite3, Closer> _handle;
    SqliteTransaction* _currentTransaction = nullptr;
};

} // namespace Kelvane::Platform
