// Imports arbitrary bytes as an extract into a map database on disk and
// checks what was stored, whether the import succeeded or failed: the file
// passes SQLite's quick check, every stored coordinate is finite and on the
// globe, and every way has at least two points. Only the importer's
// documented errors are expected; anything else is a finding.
#include "data/MapDatabase.h"
#include "data/MapImporter.h"
#include "pbf/InflateException.h"
#include "pbf/PbfFormatException.h"
#include "platform/sqlite/SqliteStatement.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using namespace Kelvane;

[[noreturn]] void Finding(const std::string& what)
{
    std::fprintf(stderr, "finding: %s\n", what.c_str());
    std::abort();
}

bool OnTheGlobe(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && std::abs(lat) <= 90 && std::abs(lon) <= 180;
}

void CheckGeometry(std::span<const std::uint8_t> blob, const char* column)
{
    if (blob.size() % 16 != 0) Finding(std::string(column) + " is not whole points");
    for (std::size_t i = 0; i < blob.size(); i += 16) {
        double lat, lon;
        std::memcpy(&lat, blob.data() + i, 8);
        std::memcpy(&lon, blob.data() + i + 8, 8);
        if (!OnTheGlobe(lat, lon)) Finding(std::string(column) + " has a point off the globe");
    }
}

void CheckStored(Data::MapDatabase& database)
{
    if (!database.CheckIntegrity()) Finding("quick_check failed");
    Platform::SqliteStatement ways(database.Connection(),
                                   "SELECT geometry, geometry_simple, min_lat, max_lat, min_lon, max_lon FROM ways");
    while (ways.Step()) {
        const auto geometry = ways.GetBlob(0);
        if (geometry.size() < 32) Finding("a way has fewer than two points");
        CheckGeometry(geometry, "geometry");
        if (!ways.IsNull(1)) CheckGeometry(ways.GetBlob(1), "geometry_simple");
        if (!OnTheGlobe(ways.GetDouble(2), ways.GetDouble(4)) || !OnTheGlobe(ways.GetDouble(3), ways.GetDouble(5)))
            Finding("a way's bounds are off the globe");
    }
    for (const char* sql : {"SELECT lat, lon FROM pois", "SELECT lat, lon FROM places"}) {
        Platform::SqliteStatement rows(database.Connection(), sql);
        while (rows.Step())
            if (!OnTheGlobe(rows.GetDouble(0), rows.GetDouble(1))) Finding(std::string(sql) + ": off the globe");
    }
}

struct Scratch {
    Scratch()
    {
        // A memory-backed folder where there is one: each input writes a fresh database.
        std::error_code error;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "kelvane-fuzz-import-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) Finding("mkdtemp failed");
        Folder = pattern;
        Extract = Folder / "input.osm.pbf";
        Database = Folder / "map.osm.db";
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    std::filesystem::path Folder, Extract, Database;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Scratch scratch;
    std::ofstream(scratch.Extract, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Data::MapDatabase::DeleteFiles(scratch.Database);
    // The first byte picks the quality, so every filter is reached.
    const auto quality = static_cast<Data::MapQuality>(size > 0 ? data[0] % 4 : 0);

    Data::MapDatabase database(scratch.Database);
    database.Open();
    Data::MapImporter importer;
    importer.Quality = quality;
    bool failed = false;
    try {
        importer.Import(scratch.Extract, database, {}, "fuzz", "Fuzz");
    } catch (const Pbf::PbfFormatException&) {
        failed = true;
    } catch (const Pbf::InflateException&) {
        failed = true;
    }
    CheckStored(database);
    if (failed != database.ReadRegionIds().empty())
        Finding("the regions row does not tell whether the import finished");
    database.Dispose();
    return 0;
}
