#pragma once

#include <filesystem>

namespace Kelvane::Data {

// An import marks its map database with a file beside it, written before the
// first change and removed after the last. A marker that outlives its import
// (a failure, a cancellation, a kill) says the database may be half-built.
class InterruptedImport {
public:
    static constexpr const char* MarkerSuffix = ".importing";

    // The marker's path: the database's path followed by MarkerSuffix.
    static std::filesystem::path MarkerPath(const std::filesystem::path& database);

    // Writes the marker. Throws std::filesystem::filesystem_error.
    static void Begin(const std::filesystem::path& database);
    // Removes the marker; a failure is not reported.
    static void End(const std::filesystem::path& database) noexcept;

    // Settles the database after an import that did not finish, with or
    // without a marker: a map that never finished an import (no regions row)
    // is deleted with its -wal and -shm files; an earlier map keeps its rows
    // and gets its indexes back. The marker goes last, so a kill during the
    // recovery leaves it for the next one. The database must not be open
    // elsewhere. Never fails.
    static void Recover(const std::filesystem::path& database) noexcept;

    // Recover for every marked database directly in the folder; true when
    // there was any.
    static bool RecoverFolder(const std::filesystem::path& folder) noexcept;

    // True when the folder holds a marker.
    static bool AnyIn(const std::filesystem::path& folder) noexcept;
};

} // namespace Kelvane::Data
