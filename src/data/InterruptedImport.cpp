#include "data/InterruptedImport.h"

#include "data/MapDatabase.h"

#include <fstream>
#include <string>
#include <system_error>
#include <vector>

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

} // namespace

std::filesystem::path InterruptedImport::MarkerPath(const std::filesystem::path& database)
{
    std::filesystem::path marker = database;
    marker += MarkerSuffix;
    return marker;
}

void InterruptedImport::Begin(const std::filesystem::path& database)
{
    const std::filesystem::path marker = MarkerPath(database);
    std::ofstream file(marker, std::ios::binary | std::ios::trunc);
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

void InterruptedImport::Recover(const std::filesystem::path& database) noexcept
{
    std::error_code error;
    if (std::filesystem::exists(database, error)) {
        bool keep = false;
        try {
            MapDatabase map(database);
            map.Open();
            keep = !map.GetRegions().empty();
            if (keep) {
                map.CreateIndexes();
                map.Checkpoint();
            }
        } catch (...) {
            // An earlier map whose indexes could not be rebuilt keeps its
            // marker for the next try; a file that cannot be read is no map.
            if (keep) return;
        }
        if (!keep && !MapDatabase::DeleteFiles(database)) return;
    }
    End(database);
}

bool InterruptedImport::RecoverFolder(const std::filesystem::path& folder) noexcept
{
    const std::vector<std::filesystem::path> databases = MarkedDatabases(folder);
    for (const std::filesystem::path& database : databases) Recover(database);
    return !databases.empty();
}

bool InterruptedImport::AnyIn(const std::filesystem::path& folder) noexcept
{
    return !MarkedDatabases(folder).empty();
}

} // namespace Kelvane::Data
