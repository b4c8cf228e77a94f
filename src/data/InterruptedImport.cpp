#include "data/InterruptedImport.h"

#include "data/ImportSideFile.h"
#include "data/MapDatabase.h"

#include <fstream>
#include <iterator>
#include <sqlite3.h>
#include <system_error>

namespace Kelvane::Data {

namespace {

std::vector<std::filesystem::path> MarkedDatabases(const std::filesystem::path& folder) noexcept
{
    std::vector<std::filesystem::path> databases;
    try {
        const std::string suffix = InterruptedImport::MarkerSuffix;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
            name.resize(name.size() - suffix.size());
            databases.push_back(folder / name);
        }
    } catch (...) {
        // A folder that cannot be listed holds nothing to recover.
    }
    return databases;
}

// The side file the marker names; none for a marker without a name (or one
// that names anything but the database's own side file, which is not touched).
std::optional<std::filesystem::path> NamedSideFile(const std::filesystem::path& database)
{
    std::ifstream marker(InterruptedImport::MarkerPath(database), std::ios::binary);
    if (!marker) throw std::filesystem::filesystem_error("Cannot read the import marker",
                                                         InterruptedImport::MarkerPath(database),
                                                         std::make_error_code(std::errc::io_error));
    const std::string name{std::istreambuf_iterator<char>(marker), std::istreambuf_iterator<char>()};
    const std::filesystem::path side = ImportSideFile::PathFor(database);
    if (name.empty() || name != side.filename().string()) return std::nullopt;
    return side;
}

// SQLite's word that the file is no map at all, as opposed to one it cannot
// reach just now (locked, busy, failing to read).
bool IsNoDatabase(const SqliteException& e) noexcept
{
    return e.ResultCode() == SQLITE_NOTADB || e.ResultCode() == SQLITE_CORRUPT;
}

std::optional<std::string> RecoverInPlace(const std::filesystem::path& database)
{
    bool keep = false;
    try {
        MapDatabase map(database);
        map.Open();
        keep = !map.ReadRegionIds().empty();
        if (keep) {
            map.CreateIndexes();
            map.Checkpoint();
        }
    } catch (const SqliteException& e) {
        if (keep || !IsNoDatabase(e)) return e.what();
    }
    if (!keep && !MapDatabase::DeleteFiles(database)) return "the file could not be deleted";
    return std::nullopt;
}

} // namespace

std::filesystem::path InterruptedImport::MarkerPath(const std::filesystem::path& database)
{
    std::filesystem::path marker = database;
    marker += MarkerSuffix;
    return marker;
}

void InterruptedImport::Begin(const std::filesystem::path& database, const std::filesystem::path& sideFile)
{
    const std::filesystem::path marker = MarkerPath(database);
    std::ofstream file(marker, std::ios::binary | std::ios::trunc);
    file << sideFile.filename().string();
    file.flush();
    if (!file) {
        throw std::filesystem::filesystem_error("Cannot mark the map database as being imported", marker,
                                                std::make_error_code(std::errc::io_error));
    }
}

void InterruptedImport::End(const std::filesystem::path& database) noexcept
{
    std::error_code ignored;
    std::filesystem::remove(MarkerPath(database), ignored);
}

std::optional<std::string> InterruptedImport::Recover(const std::filesystem::path& database) noexcept
{
    try {
        if (!std::filesystem::exists(MarkerPath(database))) return std::nullopt;
        if (const std::optional<std::filesystem::path> side = NamedSideFile(database)) {
            if (!MapDatabase::DeleteFiles(*side)) return "the side file '" + side->string() + "' could not be deleted";
        } else if (std::filesystem::exists(database)) {
            if (std::optional<std::string> cause = RecoverInPlace(database)) return cause;
        }
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
    End(database);
    return std::nullopt;
}

std::vector<std::pair<std::filesystem::path, std::string>> InterruptedImport::RecoverFolder(
    const std::filesystem::path& folder) noexcept
{
    std::vector<std::pair<std::filesystem::path, std::string>> kept;
    for (const std::filesystem::path& database : MarkedDatabases(folder)) {
        std::optional<std::string> cause = Recover(database);
        if (!cause) continue;
        try {
            kept.emplace_back(database, std::move(*cause));
        } catch (...) {
            // Out of memory: the marker stays all the same.
        }
    }
    return kept;
}

bool InterruptedImport::AnyIn(const std::filesystem::path& folder) noexcept
{
    return !MarkedDatabases(folder).empty();
}

} // namespace Kelvane::Data
