// kelvane-bench-import <extract> <database> [--quality original|high|medium|low]
// Imports an extract into a fresh database (region id and name from the
// extract's file name), then measures separately how long SQLite takes to
// write the same rows (write_ms). Rows and megabytes of database per second
// are given for both.
#include "BenchReport.h"

#include "data/MapDatabase.h"
#include "data/MapImporter.h"
#include "data/MapRowWriter.h"
#include "data/MapSchema.h"
#include "platform/sqlite/SqliteStatement.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace Kelvane;
using namespace Kelvane::Data;

namespace {

void RemoveDatabase(const std::filesystem::path& path)
{
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
}

std::int64_t Count(MapDatabase& database, const char* sql)
{
    SqliteStatement statement(database.Connection(), sql);
    return statement.Step() ? statement.GetInt64(0) : 0;
}

struct StoredWay {
    std::int64_t Id;
    int Type;
    std::optional<std::string> Subtype;
    std::vector<std::uint8_t> Geometry;
    std::optional<std::vector<std::uint8_t>> Simple;
    double MinLat, MaxLat, MinLon, MaxLon;
};
struct StoredPoi {
    std::int64_t Id;
    std::string Key;
    std::optional<std::string> Value, Name;
    double Lat, Lon;
};
struct StoredPlace {
    std::int64_t Id;
    std::string Type, Name;
    double Lat, Lon;
};

std::optional<std::string> OptionalText(const SqliteStatement& s, int column)
{
    const auto text = s.GetOptionalText(column);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// Reads back every row of the import and writes it into a new file the way
// the importer does: the bulk load, its row writer (prepared inserts, 50,000
// rows per transaction), indexes afterwards, one checkpoint.
struct WriteFigures {
    double Milliseconds;
    std::uintmax_t Bytes;
};

WriteFigures MeasureWrite(MapDatabase& source, const std::filesystem::path& scratch)
{
    std::vector<StoredWay> ways;
    std::vector<StoredPoi> pois;
    std::vector<StoredPlace> places;
    {
        SqliteStatement s(source.Connection(),
                          "SELECT id, type, subtype, geometry, geometry_simple, min_lat, max_lat, min_lon, max_lon FROM ways");
        while (s.Step()) {
            const auto geometry = s.GetBlob(3);
            std::optional<std::vector<std::uint8_t>> simple;
            if (!s.IsNull(4)) simple.emplace(s.GetBlob(4).begin(), s.GetBlob(4).end());
            ways.push_back({s.GetInt64(0), static_cast<int>(s.GetInt64(1)), OptionalText(s, 2),
                            {geometry.begin(), geometry.end()}, std::move(simple), s.GetDouble(5), s.GetDouble(6),
                            s.GetDouble(7), s.GetDouble(8)});
        }
        SqliteStatement p(source.Connection(), "SELECT id, type, subtype, name, lat, lon FROM pois");
        while (p.Step())
            pois.push_back({p.GetInt64(0), std::string(p.GetText(1)), OptionalText(p, 2), OptionalText(p, 3),
                            p.GetDouble(4), p.GetDouble(5)});
        SqliteStatement q(source.Connection(), "SELECT id, place_type, name, lat, lon FROM places");
        while (q.Step())
            places.push_back(
                {q.GetInt64(0), std::string(q.GetText(1)), std::string(q.GetText(2)), q.GetDouble(3), q.GetDouble(4)});
    }

    RemoveDatabase(scratch);
    const Bench::Stopwatch watch;
    {
        MapDatabase target(scratch);
        target.Open();
        for (std::string_view sql : MapSchema::CreateTableStatements) target.Execute(sql);
        target.BeginBulkLoad();
        target.PrepareInsertCommands();
        {
            MapRowWriter writer(target);
            for (const StoredWay& w : ways) {
                std::optional<std::span<const std::uint8_t>> simple;
                if (w.Simple) simple = *w.Simple;
                writer.Way(w.Id, static_cast<Pbf::OsmElementType>(w.Type), w.Subtype, w.Geometry, simple, w.MinLat,
                           w.MaxLat, w.MinLon, w.MaxLon);
            }
            for (const StoredPoi& p : pois) writer.Poi(p.Id, p.Key, p.Value, p.Name, p.Lat, p.Lon);
            for (const StoredPlace& p : places) writer.Place(p.Id, p.Type, p.Name, p.Lat, p.Lon);
            writer.Finish();
        }
        target.DisposeInsertCommands();
        target.CreateIndexes();
        target.EndBulkLoad();
        target.Checkpoint();
        target.Dispose();
    }
    const double milliseconds = watch.Seconds() * 1000;
    const std::uintmax_t bytes = std::filesystem::file_size(scratch);
    RemoveDatabase(scratch);
    return {milliseconds, bytes};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: kelvane-bench-import <extract> <database> [--quality original|high|medium|low]\n");
        return 2;
    }
    const std::filesystem::path extract = argv[1];
    const std::filesystem::path database = argv[2];
    MapQuality quality = MapQuality::Original;
    for (int i = 3; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--quality") != 0) continue;
        const auto parsed = ParseMapQuality(argv[i + 1]);
        if (!parsed) {
            std::fprintf(stderr, "kelvane-bench-import: unknown quality %s\n", argv[i + 1]);
            return 2;
        }
        quality = *parsed;
    }
    try {
        std::string regionId = extract.filename().string();
        if (const auto dot = regionId.find('.'); dot != std::string::npos) regionId.resize(dot);

        RemoveDatabase(database);
        MapImporter importer;
        importer.Quality = quality;
        const Bench::Stopwatch watch;
        // As the application imports: into a side file renamed over the map.
        importer.ImportMap(extract, database, {}, regionId, regionId);
        const double seconds = watch.Seconds();
        const double peak = Bench::PeakRssMegabytes();
        MapDatabase db(database);
        db.Open();

        Bench::Print("seconds", seconds, 4);
        Bench::Print("mb_per_s", static_cast<double>(std::filesystem::file_size(extract)) / 1e6 / seconds, 1);
        const std::int64_t ways = Count(db, "SELECT COUNT(*) FROM ways");
        const std::int64_t pois = Count(db, "SELECT COUNT(*) FROM pois");
        const std::int64_t places = Count(db, "SELECT COUNT(*) FROM places");
        const auto rows = static_cast<double>(ways + pois + places);
        const double databaseMegabytes = static_cast<double>(std::filesystem::file_size(database)) / 1e6;
        Bench::Print("nodes", std::stoll(db.GetMetadata("node_count").value_or("0")));
        Bench::Print("ways", ways);
        Bench::Print("pois", pois);
        Bench::Print("places", places);
        Bench::Print("database_mb", databaseMegabytes, 1);
        Bench::Print("rows_per_s", rows / seconds, 0);
        Bench::Print("database_mb_per_s", databaseMegabytes / seconds, 1);
        Bench::Print("peak_rss_mb", peak, 1);
        const WriteFigures write = MeasureWrite(db, database.string() + ".write-bench");
        const double writeSeconds = write.Milliseconds / 1000;
        Bench::Print("write_ms", write.Milliseconds, 1);
        Bench::Print("write_rows_per_s", rows / writeSeconds, 0);
        Bench::Print("write_database_mb_per_s", static_cast<double>(write.Bytes) / 1e6 / writeSeconds, 1);
        Bench::Print("import_per_write", seconds / writeSeconds, 3);
        db.Dispose();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvane-bench-import: %s\n", e.what());
        return 1;
    }
    return 0;
}
