#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kelvane::Data {

// An import marks its map database with a file beside it, written before the
// first change and removed after the last. A marker that outlives its import
// (a failure, a cancellation, a kill) says what may be left half-built: the
// side file it names (ImportSideFile), or, for a marker without a name, left
// by imports into the map file itself, the map.
class InterruptedImport {
public:
    static constexpr const char* MarkerSuffix = ".importing";

    // The marker's path: the database's path followed by MarkerSuffix.
    static std::filesystem::path MarkerPath(const std::filesystem::path& database);

    // Writes the marker naming the side file, which lies in the database's
    // folder. Throws std::filesystem::filesystem_error.
    static void Begin(const std::filesystem::path& database, const std::filesystem::path& sideFile);
    // Removes the marker; a failure is not reported.
    static void End(const std::filesystem::path& database) noexcept;

    // Settles the database after an import that did not finish. A side file
    // the marker names is deleted and the map left alone. Without a name, a
    // map that surely never finished an import (it opens and has no regions
    // row, or SQLite finds it no database or corrupt) is deleted with its
    // side files, and an earlier map keeps its rows and gets its indexes back.
    // The marker goes last, so a kill during the recovery leaves it for the
    // next one. A file that is locked or cannot be read or deleted keeps its
    // marker: the cause is returned and the next recovery tries again. The
    // database must not be open elsewhere in this process. Never fails.
    static std::optional<std::string> Recover(const std::filesystem::path& database) noexcept;

    // Recover for every marked database directly in the folder; the
    // databases kept for a later try, with their causes.
    static std::vector<std::pair<std::filesystem::path, std::string>> RecoverFolder(
        const std::filesystem::path& folder) noexcept;

    // True when the folder holds a marker.
    static bool AnyIn(const std::filesystem::path& folder) noexcept;
};

} // namespace Kelvane::Data
