#include "data/ImportSideFile.h"

#include "data/InterruptedImport.h"
#include "data/MapDatabase.h"
#include "data/MapSchema.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace Kelvane::Data {

namespace {

// Every table of a map; the indexes are built after the import.
constexpr std::array<std::string_view, 5> CopyStatements{{
    "INSERT INTO main.ways SELECT * FROM earlier.ways",
    "INSERT INTO main.metadata SELECT * FROM earlier.metadata",
    "INSERT INTO main.pois SELECT * FROM earlier.pois",
    "INSERT INTO main.places SELECT * FROM earlier.places",
    "INSERT INTO main.regions SELECT * FROM earlier.regions",
}};

std::filesystem::path WithSuffix(const std::filesystem::path& path, const char* suffix)
{
    std::filesystem::path result = path;
    result += suffix;
    return result;
}

bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    if (error) throw std::filesystem::filesystem_error("Cannot look at the map file", path, error);
    return exists;
}

void Remove(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) throw std::filesystem::filesystem_error("Cannot remove the map's side file", path, error);
}

// A rename lasts only once its folder is written out.
void SyncFolder(const std::filesystem::path& folder) noexcept
{
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

// Runs the copy in one transaction; a cancel interrupts the statement under way.
void CopyRows(const std::filesystem::path& map, MapDatabase& copy, const Platform::CancellationToken& token)
{
    SqliteConnection& connection = copy.Connection();
    const Platform::CancellationTokenRegistration interrupt = token.Register([&connection] { connection.Interrupt(); });
    {
        const std::string path = map.string();
        SqliteStatement attach(connection, "ATTACH DATABASE @path AS earlier");
        attach.BindText("@path", path);
        attach.ExecuteNonQuery();
    }
    try {
        SqliteTransaction transaction(connection);
        for (const std::string_view sql : CopyStatements) {
            token.ThrowIfCancellationRequested();
            connection.Execute(sql);
        }
        transaction.Commit();
    } catch (...) {
        try {
            connection.Execute("DETACH DATABASE earlier");
        } catch (...) {
            // Closing the connection lets it go too.
        }
        if (token.IsCancellationRequested()) throw Platform::OperationCanceledException();
        throw;
    }
    connection.Execute("DETACH DATABASE earlier");
}

} // namespace

ImportSideFile::ImportSideFile(std::filesystem::path map) : _map(std::move(map)), _path(PathFor(_map)) {}

std::filesystem::path ImportSideFile::PathFor(const std::filesystem::path& map)
{
    return WithSuffix(map, Suffix);
}

bool ImportSideFile::Create(const std::string& regionId, const Platform::CancellationToken& token)
{
    // Left by an import that ended before its recovery ran: it is nobody's.
    if (!MapDatabase::DeleteFiles(_path)) {
        throw std::filesystem::filesystem_error("Cannot remove an earlier side file of the map", _path,
                                                std::make_error_code(std::errc::io_error));
    }
    InterruptedImport::Begin(_map, _path);

    bool merge = false;
    if (Exists(_map)) {
        MapDatabase earlier(_map);
        earlier.Open();
        const std::vector<std::string> regions = earlier.ReadRegionIds();
        merge = std::any_of(regions.begin(), regions.end(), [&](const std::string& id) { return id != regionId; });
    }
    if (!merge) return false;

    MapDatabase copy(_path);
    copy.Open();
    for (std::string_view sql : MapSchema::CreateTableStatements) copy.Execute(sql);
    copy.BeginBulkLoad();
    CopyRows(_map, copy, token);
    copy.EndBulkLoad();
    return true;
}

void ImportSideFile::ReplaceMap()
{
    // A log left beside the map would be read into the new file: it goes into
    // the map first, which then closes without one.
    const std::filesystem::path wal = WithSuffix(_map, "-wal");
    if (Exists(wal) && Exists(_map)) {
        MapDatabase earlier(_map);
        earlier.Open();
        earlier.Connection().Execute("PRAGMA wal_checkpoint(TRUNCATE)");
        earlier.Dispose();
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) Remove(WithSuffix(_map, suffix));
    // Likewise a log of the side file would be lost in the rename.
    if (Exists(WithSuffix(_path, "-wal")) || Exists(WithSuffix(_path, "-journal"))) {
        throw std::filesystem::filesystem_error("The map's side file was not closed", _path,
                                                std::make_error_code(std::errc::device_or_resource_busy));
    }
    Remove(WithSuffix(_path, "-shm"));
    std::filesystem::rename(_path, _map);
    SyncFolder(_map.parent_path());
    InterruptedImport::End(_map);
}

void ImportSideFile::Discard() noexcept
{
    if (MapDatabase::DeleteFiles(_path)) InterruptedImport::End(_map);
}

} // namespace Kelvane::Data
