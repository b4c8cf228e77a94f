/*
 * Runs whole imports of OSM extracts into SQLite map files and checks the rows, metadata, progress
 * reports and errors that result. Extracts are either real ones from the shared data, whose tests
 * are skipped when the file is absent, or small ones built block by block with PbfWriter and
 * OsmBlockWriter. Most tests go through the Import helper, which opens the database, imports and
 * closes it; Scalar and Text then query the file over a connection of their own. Tests of
 * cancellation, memory limits and cleanup drive MapImporter themselves, because they need its
 * token, budget or exception.
 */
#include "data/MapImporter.h"

#include "data/MapDatabase.h"
#include "pbf/IncompleteExtractException.h"
#include "pbf/PbfFormatException.h"
#include "platform/sqlite/SqliteConnection.h"
#include "platform/sqlite/SqliteStatement.h"
#include "platform/async/CancellationTokenSource.h"
#include "platform/async/RunUntilComplete.h"
#include "support/OsmBlockWriter.h"
#include "support/PbfWriter.h"
#include "support/ProtoWriter.h"
#include "support/SharedData.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sqlite3.h>
#include <system_error>
#include <thread>

using namespace Kelvane::Data;
using namespace Kelvane::Testing;
using Kelvane::Platform::CancellationTokenSource;
using Kelvane::Platform::OperationCanceledException;
using ::testing::ElementsAre;

namespace {

// Returns the first column of the first row, or -1 when the query gives no row. It opens a fresh
// connection, so it sees only what the import committed.
std::int64_t Scalar(const std::filesystem::path& database, const std::string& sql)
{
    SqliteConnection connection(database);
    SqliteStatement statement(connection, sql);
    return statement.Step() ? statement.GetInt64(0) : -1;
}

// Keeps a NULL value and a missing row apart, as "<null>" and "<no row>", so that a failed
// comparison tells which of them occurred.
std::string Text(const std::filesystem::path& database, const std::string& sql)
{
    SqliteConnection connection(database);
    SqliteStatement statement(connection, sql);
    return statement.Step() ? std::string(statement.GetOptionalText(0).value_or("<null>")) : "<no row>";
}

struct ImportResult {
    std::vector<std::string> Reports;
};

// Formats a report as phase, percent, nodes and ways: "0 50.0 0 0" is phase 0 at half way with
// nothing counted. Tests compare these strings directly or take them apart at the spaces, so the
// order and the single decimal matter.
std::string Report(const ImportProgress& p)
{
    char text[80];
    std::snprintf(text, sizeof text, "%d %.1f %lld %lld", static_cast<int>(p.Phase), p.Percent,
                  static_cast<long long>(p.NodeCount), static_cast<long long>(p.WayCount));
    return text;
}

// Imports an extract into the database file with the given quality and
// returns the progress reports as text.
std::vector<std::string> Import(const std::filesystem::path& extract, const std::filesystem::path& database,
                                MapQuality quality = MapQuality::Original, const std::string& regionId = "europe/test",
                                const Kelvane::Platform::CancellationToken& token = {})
{
    MapDatabase db(database);
    db.Open();
    MapImporter importer;
    importer.Quality = quality;
    std::vector<std::string> reports;
    importer.Progress += [&](const ImportProgress& progress) { reports.push_back(Report(progress)); };
    importer.Import(extract, db, token, regionId, "Test Region");
    // Closes the database before the caller queries the file over another connection. When Import
    // throws, this line and the return are skipped, so tests of failures get no reports from here.
    db.Dispose();
    return reports;
}

// Counts the rows of the types 0 to 3, with the type as the index into the result.
std::array<std::int64_t, 4> WaysByType(const std::filesystem::path& database)
{
    std::array<std::int64_t, 4> counts{};
    for (int type = 0; type < 4; ++type)
        counts[static_cast<std::size_t>(type)] =
            Scalar(database, "SELECT COUNT(*) FROM ways WHERE type=" + std::to_string(type));
    return counts;
}

// Needs the sqlite3 command line tool on the PATH. A pipe that can't be opened gives an empty
// string, which then fails the comparison in the caller.
std::string SchemaOf(const std::filesystem::path& database)
{
    std::string command = "sqlite3 '" + database.string() + "' .schema";
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    // A line longer than the buffer arrives in several pieces, which the appending joins again.
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    return output;
}

} // namespace

TEST(MapImporterTests, RealExtractAtEveryQuality)
{
    const auto extract = SharedDataFile("osm/liechtenstein-2021-05-05.osm.pbf");
    if (!extract) GTEST_SKIP();
    TempFolder folder;
    // The maximum values let the first quality pass the comparisons with its predecessor.
    std::array<std::int64_t, 4> previous{INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX};
    std::int64_t previousTotal = INT64_MAX;
    // The order matters: each round is compared with the one before, so the qualities must run
    // from the most detailed to the least.
    for (MapQuality quality : {MapQuality::Original, MapQuality::High, MapQuality::Medium, MapQuality::Low}) {
        const std::string name(MapQualityName(quality));
        SCOPED_TRACE(name);
        const auto database = folder / (name + ".osm.db");
        const auto reports = Import(*extract, database, quality, "europe/liechtenstein");
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.front(), "0 0.0 0 0");
        // The node count is the same at each quality, since quality decides which ways are stored
        // and not how many nodes are read. The way count differs, so the prefix stops before it.
        EXPECT_THAT(reports.back(), ::testing::StartsWith("3 100.0 270635 "));

        EXPECT_EQ(Text(database, "PRAGMA quick_check"), "ok");
        EXPECT_EQ(Text(database, "SELECT value FROM metadata WHERE key='node_count'"), "270635");
        EXPECT_EQ(Text(database, "SELECT value FROM metadata WHERE key='quality'"), name);
        EXPECT_EQ(Text(database, "SELECT value FROM metadata WHERE key='source'"), extract->string());
        // The metadata must count the ways stored, not those read from the extract.
        EXPECT_EQ(Text(database, "SELECT value FROM metadata WHERE key='way_count'"),
                  std::to_string(Scalar(database, "SELECT COUNT(*) FROM ways")));
        EXPECT_EQ(Text(database, "SELECT id || ',' || name FROM regions"), "europe/liechtenstein,Test Region");
        // Both dates are UTC in ISO form with seven digits of fractional seconds, as in
        // 2021-05-05T10:20:30.1234567Z.
        for (const char* sql : {"SELECT value FROM metadata WHERE key='import_date'", "SELECT import_date FROM regions"})
            EXPECT_THAT(Text(database, sql), ::testing::MatchesRegex(R"([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{7}Z)"));
        EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%'"), 4);
        EXPECT_GT(Scalar(database, "SELECT COUNT(*) FROM places"), 10);

        const auto counts = WaysByType(database);
        std::int64_t total = 0;
        for (std::size_t type = 0; type < 4; ++type) {
            // One type may keep its count from one quality to the next, but the total below must
            // fall each time.
            EXPECT_LE(counts[type], previous[type]) << "type " << type;
            total += counts[type];
        }
        EXPECT_LT(total, previousTotal);
        previous = counts;
        previousTotal = total;
        if (quality == MapQuality::Original) {
            EXPECT_EQ(total, 24941);
            EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM pois"), 553);
            EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM places"), 34);
        }
        if (quality == MapQuality::Low) {
            // Low stores nothing of type 3, whatever its size or subtype.
            EXPECT_EQ(counts[3], 0);
        }
    }
}

TEST(MapImporterTests, SchemaIsExactlyTheMapFormat)
{
    const auto extract = SharedDataFile("osm/monaco-2021-04-21.osm.pbf");
    if (!extract) GTEST_SKIP();
    TempFolder folder;
    const auto database = folder / "monaco.osm.db";
    Import(*extract, database);
    // SQLite keeps the text of its CREATE statements, so a change in spacing, column order or the
    // order of creation fails here, even where queries would still work.
    EXPECT_EQ(SchemaOf(database),
              "CREATE TABLE ways (id INTEGER PRIMARY KEY, type INTEGER NOT NULL, subtype TEXT, geometry BLOB NOT NULL, "
              "geometry_simple BLOB, min_lat REAL NOT NULL, max_lat REAL NOT NULL, min_lon REAL NOT NULL, max_lon REAL "
              "NOT NULL);\n"
              "CREATE TABLE metadata (key TEXT PRIMARY KEY, value TEXT);\n"
              "CREATE TABLE pois (id INTEGER PRIMARY KEY, type TEXT NOT NULL, subtype TEXT, name TEXT, lat REAL NOT "
              "NULL, lon REAL NOT NULL);\n"
              "CREATE TABLE places (id INTEGER PRIMARY KEY, place_type TEXT NOT NULL, name TEXT NOT NULL, lat REAL NOT "
              "NULL, lon REAL NOT NULL);\n"
              "CREATE TABLE regions (id TEXT PRIMARY KEY, name TEXT NOT NULL, import_date TEXT NOT NULL);\n"
              "CREATE INDEX idx_ways_bounds ON ways(min_lat, max_lat, min_lon, max_lon);\n"
              "CREATE INDEX idx_ways_type_bounds ON ways(type, min_lat, max_lat, min_lon, max_lon);\n"
              "CREATE INDEX idx_pois_coords ON pois(lat, lon);\n"
              "CREATE INDEX idx_places_coords ON places(lat, lon);\n");
}

TEST(MapImporterTests, ImportingTwiceAndASecondRegionAddRowsWithoutChangingThem)
{
    const auto monaco = SharedDataFile("osm/monaco-2021-04-21.osm.pbf");
    const auto liechtenstein = SharedDataFile("osm/liechtenstein-2013-08-03.osm.pbf");
    if (!monaco || !liechtenstein) GTEST_SKIP();
    TempFolder folder;
    const auto database = folder / "group.osm.db";
    // Packs three counts into one number: 2 ways, 3 pois and 4 places give 2003004. The value
    // serves only for comparing one state of the file with another.
    const std::string rows = "SELECT (SELECT COUNT(*) FROM ways) * 1000000 + (SELECT COUNT(*) FROM pois) * 1000 + "
                             "(SELECT COUNT(*) FROM places)";
    // Catches changes that leave the row counts alone, such as a way stored again with another
    // type or a geometry of another length. The modulo keeps the sum of large ids small.
    const std::string checksum = "SELECT SUM(id % 1000003 + type + length(geometry)) FROM ways";

    Import(*monaco, database, MapQuality::Original, "europe/monaco");
    const std::int64_t firstRows = Scalar(database, rows);
    const std::int64_t firstChecksum = Scalar(database, checksum);
    // Same extract and same region id: the rows must be matched by their keys rather than added
    // again, and the region must keep its single row.
    Import(*monaco, database, MapQuality::Original, "europe/monaco");
    EXPECT_EQ(Scalar(database, rows), firstRows);
    EXPECT_EQ(Scalar(database, checksum), firstChecksum);
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM regions"), 1);

    Import(*liechtenstein, database, MapQuality::High, "europe/liechtenstein");
    EXPECT_GT(Scalar(database, rows), firstRows);
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM regions"), 2);
    // Ways and regions accumulate over imports, but the metadata has one value per key and
    // describes the last import.
    EXPECT_EQ(Text(database, "SELECT value FROM metadata WHERE key='quality'"), "high");
    EXPECT_EQ(Text(database, "SELECT value FROM metadata WHERE key='source'"), liechtenstein->string());
}

TEST(MapImporterTests, ProgressOfEmptyExtracts)
{
    // Without a data block an extract is no map: the import fails after its first pass and leaves no map.
    TempFolder folder;
    const auto headerOnly = folder / "header.osm.pbf";
    PbfWriter().Header().WriteTo(headerOnly);
    const auto zeroBytes = folder / "zero.osm.pbf";
    std::ofstream(zeroBytes).close();
    // The first pass covers the first half of the percentage. A file with a header gets to 50 at
    // its end, while a file of zero bytes has nothing to measure progress by and stays at 0.
    const struct {
        std::filesystem::path Extract;
        std::vector<std::string> Reports;
    } cases[] = {
        {headerOnly, {"0 0.0 0 0", "0 50.0 0 0"}},
        {zeroBytes, {"0 0.0 0 0", "0 0.0 0 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Extract.filename());
        MapImporter importer;
        std::vector<std::string> reports;
        importer.Progress += [&](const ImportProgress& progress) { reports.push_back(Report(progress)); };
        try {
            // Unlike Import, ImportMap takes the path of the map and leaves no file there on
            // failure. That is why both cases can use the same name.
            importer.ImportMap(c.Extract, folder / "empty.osm.db", {}, "europe/test", "Test Region");
            // Reached only if no exception came; without it, an import that wrongly succeeds would
            // pass unnoticed up to here.
            ADD_FAILURE() << "imported";
        } catch (const Kelvane::Pbf::PbfFormatException& e) {
            EXPECT_STREQ(e.what(), "The extract holds no map data.");
        }
        EXPECT_EQ(reports, c.Reports);
        // The extracts alone: no map and no side file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
    }
}

// A way is built from the nodes read before it, and one with fewer than two points left is not
// stored. Of the three ways only way 10 remains, with nodes 1 and 3.
TEST(MapImporterTests, WayPointsComeOnlyFromNodesThatArrived)
{
    TempFolder folder;
    const auto extract = folder / "ways.osm.pbf";
    PbfWriter()
        .Data(OsmBlockWriter().Node(1, 47.1, 9.1).Node(3, 47.3, 9.3).Build())
        .Data(OsmBlockWriter()
                  .Way(10, {{"highway", "primary"}}, {1, 2, 3}) // node 2 is missing from the file
                  .Way(11, {{"highway", "primary"}}, {1, 2})    // one point left
                  .Way(12, {{"highway", "primary"}}, {1, 4})    // node 4 comes after the way
                  .Build())
        .Data(OsmBlockWriter().Node(4, 47.4, 9.4).Build())
        .WriteTo(extract);
    const auto database = folder / "ways.osm.db";
    Import(extract, database);
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM ways"), 1);
    // Two points of 16 bytes each; the missing node 2 leaves no gap or placeholder.
    EXPECT_EQ(Scalar(database, "SELECT length(geometry) FROM ways WHERE id=10"), 32);
    // With two points there is nothing to thin out, so the simplified column stays NULL.
    EXPECT_EQ(Scalar(database, "SELECT geometry_simple IS NULL FROM ways WHERE id=10"), 1);
    // Coordinates pass through 32-bit floats.
    {
        SqliteConnection connection(database);
        SqliteStatement statement(connection, "SELECT min_lat, max_lon FROM ways");
        ASSERT_TRUE(statement.Step());
        // 47.1f widened to a double is about 47.0999985, not 47.1, so an exact comparison must
        // start from the float.
        EXPECT_EQ(statement.GetDouble(0), static_cast<double>(47.1f));
        EXPECT_EQ(statement.GetDouble(1), static_cast<double>(9.3f));
    }
    // Four decimals hide the float rounding, which is a few millionths of a degree at these
    // values.
    EXPECT_EQ(Text(database, "SELECT printf('%.4f %.4f %.4f %.4f', min_lat, max_lat, min_lon, max_lon) FROM ways"),
              "47.1000 47.3000 9.1000 9.3000");
}

// Node 2 has an impossible latitude. It must vanish in both its roles: its shop tag gives no poi,
// and way 10 keeps just nodes 1 and 3. Were it left in, min_lat would be -40709 and the bounds of
// the way would be useless for lookups.
TEST(MapImporterTests, NodesOffTheGlobeAreLeftOut)
{
    TempFolder folder;
    const auto extract = folder / "far.osm.pbf";
    PbfWriter()
        .Data(OsmBlockWriter()
                  .Node(1, 47.1, 9.1)
                  .Node(2, -40709, 9.2, {{"shop", "bakery"}})
                  .Node(3, 47.3, 9.3)
                  .Way(10, {{"highway", "primary"}}, {1, 2, 3})
                  .Build())
        .WriteTo(extract);
    const auto database = folder / "far.osm.db";
    Import(extract, database);
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM pois"), 0);
    EXPECT_EQ(Scalar(database, "SELECT length(geometry) FROM ways WHERE id=10"), 32);
    EXPECT_EQ(Text(database, "SELECT printf('%.1f %.1f', min_lat, max_lat) FROM ways"), "47.1 47.3");
}

TEST(MapImporterTests, CompactionOfTheNeededIdsKeepsTheNodesOfEarlierWays)
{
    // Way 1 needs its nodes before the list passes 2,000,000 ids; 21 ways of
    // 100,000 references to a node that never comes push it past. The blocks
    // are raw: compressed, so many repeats of one id would be refused as crafted.
    TempFolder folder;
    const auto extract = folder / "many-refs.osm.pbf";
    PbfWriter file;
    file.Data(OsmBlockWriter().Node(1, 47.1, 9.1).Node(2, 47.2, 9.2).Way(1, {{"highway", "primary"}}, {1, 2}).Build());
    // No block holds node 5000000, so the 21 ways made of it end up without points and are not
    // stored.
    const std::vector<std::int64_t> absent(100000, 5000000);
    for (int block = 0; block < 3; ++block) {
        OsmBlockWriter bulk;
        // Gives the ways the ids 100 to 120 across the three blocks, with no repeats and clear of
        // way 1. Together they add 21 * 100,000 = 2,100,000 references.
        for (int way = 0; way < 7; ++way) bulk.Way(100 + block * 7 + way, {{"highway", "primary"}}, absent);
        file.Data(bulk.Build(), PbfWriter::Compression::Raw);
    }
    file.WriteTo(extract);
    const auto database = folder / "many-refs.osm.db";
    Import(extract, database);
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM ways"), 1);
    // Both nodes of way 1 survived the compaction. Had either id been lost, the way would have had
    // a single point and no row.
    EXPECT_EQ(Scalar(database, "SELECT length(geometry) FROM ways WHERE id=1"), 32);
}

TEST(MapImporterTests, ExtractsWhoseWaysWouldExhaustMemoryAreRefused)
{
    // Roads of 99,999 references each to nodes the extract lacks, ids in a row: a byte a
    // reference, which zlib packs about a thousand to one.
    OsmBlockWriter crafted;
    std::vector<std::int64_t> refs(99999);
    for (std::int64_t way = 0; way < 20; ++way) {
        // Each way starts 100,000 above the one before and uses 99,999 ids, so no id occurs twice.
        // Way references are stored as differences, and a step of 1 takes one byte.
        std::iota(refs.begin(), refs.end(), 10000000 + way * 100000);
        crafted.Way(900000000 + way, {{"highway", "primary"}}, refs);
    }
    const std::string block = crafted.Build();
    const std::uint64_t references = 20 * 99999;
    const auto liechtenstein = SharedDataFile("osm/liechtenstein-2021-05-05.osm.pbf");
    if (!liechtenstein) GTEST_SKIP();
    std::ifstream in(*liechtenstein, std::ios::binary);
    // A PBF file is a plain sequence of blocks, each with its length in front, so the crafted
    // block can simply be appended to the bytes of a real extract.
    const std::string real((std::istreambuf_iterator<char>(in)), {});

    const std::string tooDense = "The extract holds more way references than a real extract can: it is damaged or "
                                 "crafted, and was not imported.";
    const std::string tooMany =
        "The extract is too large to import: its ways hold more node references than an import may keep in memory.";
    // Two limits are at work: one compares the references with the size of the data, the other
    // bounds the sum over the import. The last two cases differ by one reference, 1,999,979
    // against 1,999,980, and show that a total equal to the budget is still accepted.
    const struct {
        std::string Name;
        std::string Bytes;
        std::uint64_t Budget;
        std::string Refusal; // empty: imported
    } cases[] = {
        {"compressed", PbfWriter().Data(block).Bytes(), MapImporter::DefaultNodeReferenceBudget, tooDense},
        // Among real blocks, which hold far fewer references for their size.
        {"after a real extract", real + PbfWriter().Data(block).Bytes(), MapImporter::DefaultNodeReferenceBudget,
         tooDense},
        // A byte a reference passes the blocks' bound; the whole import's budget still holds.
        {"raw", PbfWriter().Data(block, PbfWriter::Compression::Raw).Bytes(), references - 1, tooMany},
        {"raw within the budget", PbfWriter().Data(block, PbfWriter::Compression::Raw).Bytes(), references, ""},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto extract = folder / "crafted.osm.pbf";
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before the import opens it. Each case overwrites the extract of the one before.
        std::ofstream(extract, std::ios::binary).write(c.Bytes.data(), static_cast<std::streamsize>(c.Bytes.size()));
        const auto map = folder / (c.Name + ".osm.db");
        MapImporter importer;
        // The budget has to be set before the import starts; it counts node references, not bytes.
        importer.NodeReferenceBudget = c.Budget;
        std::string refusal;
        try {
            importer.ImportMap(extract, map, {}, "europe/test", "Test Region");
        } catch (const std::runtime_error& e) {
            refusal = e.what();
            // A format error, for which the application drops the file rather than keep it for Retry.
            EXPECT_EQ(dynamic_cast<const Kelvane::Pbf::PbfFormatException*>(&e) != nullptr, c.Refusal == tooDense);
        }
        EXPECT_EQ(refusal, c.Refusal);
        EXPECT_EQ(std::filesystem::exists(map), c.Refusal.empty());
        if (c.Refusal.empty()) {
            EXPECT_EQ(Scalar(map, "SELECT COUNT(*) FROM regions"), 1);
            // The accepted extract has no nodes, so none of its 20 ways gets a point, yet the
            // import completes and records its region.
            EXPECT_EQ(Scalar(map, "SELECT COUNT(*) FROM ways"), 0);
        }
    }
}

TEST(MapImporterTests, EachQualitySimplifiesWithItsOwnTolerance)
{
    // 37 points up a meridian, 0.00012 degrees apart: every third point stays
    // at 0.0003, every fifth at 0.0005, every ninth at 0.001.
    TempFolder folder;
    const auto extract = folder / "line.osm.pbf";
    OsmBlockWriter block;
    std::vector<std::int64_t> refs;
    for (int i = 0; i < 37; ++i) {
        // Latitudes start at 1.0, where neighbouring 32-bit floats are about 0.00000012 apart.
        // That is far below the smallest margin here, 0.0005 against four steps of 0.00012 =
        // 0.00048.
        block.Node(i + 1, 1.0 + i * 0.00012, 2.0);
        refs.push_back(i + 1);
    }
    PbfWriter().Data(block.Way(1, {{"highway", "primary"}}, refs).Build()).WriteTo(extract);
    // At 0.0003 the indexes 0, 3, up to 36 stay, 13 points. At 0.0005 they are 0, 5, up to 35, 8
    // points, and the last point, which always stays, makes 9. At 0.001 they are 0, 9, 18, 27 and
    // 36. Original simplifies like High.
    const std::pair<MapQuality, std::int64_t> cases[] = {
        {MapQuality::Original, 13 * 16},
        {MapQuality::High, 13 * 16},
        {MapQuality::Medium, 9 * 16},
        {MapQuality::Low, 5 * 16},
    };
    for (const auto& [quality, bytes] : cases) {
        const auto database = folder / (std::string(MapQualityName(quality)) + ".osm.db");
        Import(extract, database, quality);
        EXPECT_EQ(Scalar(database, "SELECT length(geometry_simple) FROM ways WHERE id=1"), bytes)
            << MapQualityName(quality);
    }
}

TEST(MapImporterTests, TheSecondPassReportsWaysOnceTheFirstWayIsWritten)
{
    // Raw blocks padded past a mebibyte, so that each block start is reported.
    const std::string padding = ProtoWriter().Bytes(99, std::string(1100000, 'x')).Data();
    TempFolder folder;
    const auto extract = folder / "padded.osm.pbf";
    PbfWriter()
        .Data(OsmBlockWriter().Node(1, 47.1, 9.1).Node(2, 47.2, 9.2).Build() + padding, PbfWriter::Compression::Raw)
        .Data(OsmBlockWriter().Way(5, {{"highway", "primary"}}, {1, 2}).Build() + padding, PbfWriter::Compression::Raw)
        .Data(OsmBlockWriter().Node(3, 47.3, 9.3).Build(), PbfWriter::Compression::Raw)
        .WriteTo(extract);
    std::vector<std::string> secondPass;
    for (const std::string& report : Import(extract, folder / "padded.osm.db")) {
        const double percent = std::stod(report.substr(report.find(' ') + 1));
        // The phase alone can't tell the passes apart, as the second one also reports 0 until a
        // way is written. Its reports are those above 50 percent; phases 2 and 3 come after it and
        // are left out.
        if (percent > 50 && (report[0] == '0' || report[0] == '1')) secondPass.push_back(report.substr(0, 1));
    }
    // At the second block no way is written yet; at the third and at the end, one is.
    EXPECT_THAT(secondPass, ElementsAre("0", "1", "1"));
}

TEST(MapImporterTests, BatchesOfFiftyThousandRowsSurviveACancellation)
{
    TempFolder folder;
    const auto extract = folder / "many.osm.pbf";
    OsmBlockWriter many;
    for (int i = 1; i <= 120000; ++i) many.Node(i, 47 + i * 1e-6, 9, {{"shop", "bakery"}});
    // The lone node in a second block is work that remains after the cancellation. If the import
    // ignored the token, this node would raise the insert count to 120,001.
    PbfWriter().Data(many.Build()).Data(OsmBlockWriter().Node(200000, 47, 9, {{"shop", "kiosk"}}).Build()).WriteTo(extract);

    const auto database = folder / "many.osm.db";
    MapDatabase db(database);
    db.Open();
    CancellationTokenSource source;
    std::int64_t inserted = 0;
    // SQLite takes a plain function pointer, so the lambda captures nothing and gets the counter
    // and the token source through the context pointer. The hook runs inside the insert and must
    // not use the connection; it just counts and cancels.
    const auto onInsert = [](void* context, int, const char*, const char*, sqlite3_int64) {
        auto* state = static_cast<std::pair<std::int64_t*, CancellationTokenSource*>*>(context);
        if (++*state->first == 120000) state->second->Cancel();
    };
    std::pair<std::int64_t*, CancellationTokenSource*> context{&inserted, &source};
    sqlite3_update_hook(db.Connection().Handle(), onInsert, &context);
    MapImporter importer;
    EXPECT_THROW(importer.Import(extract, db, source.Token(), "r", "R"), OperationCanceledException);
    // Takes the hook off while the context it points to is still alive and the connection still
    // open.
    sqlite3_update_hook(db.Connection().Handle(), nullptr, nullptr);
    db.Dispose();

    EXPECT_EQ(inserted, 120000);
    // Of the 120,000 rows inserted, two batches of 50,000 were committed. The remaining 20,000
    // belonged to the open transaction and are rolled back.
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM pois"), 100000);
    // Metadata and the region are written at the end of an import, so their absence marks the file
    // as unfinished.
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM metadata"), 0);
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM regions"), 0);
    // The file is the caller's to discard: no time goes into its indexes.
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%'"), 0);
}

TEST(MapImporterTests, ExtractCutInsideABlockFailsAsIncomplete)
{
    const auto extract = SharedDataFile("osm/liechtenstein-2021-05-05.osm.pbf");
    if (!extract) GTEST_SKIP();
    TempFolder folder;
    const auto cut = folder / "cut.osm.pbf";
    {
        std::ifstream in(*extract, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Needs an extract of more than 1,000,000 bytes, with that offset inside a block. The
        // enclosing scope closes both streams, so the cut file is complete before it is imported.
        std::ofstream(cut, std::ios::binary).write(bytes.data(), 1000000);
    }
    const auto database = folder / "cut.osm.db";
    // The inner catch checks the message and throws again, so that EXPECT_THROW still sees the
    // exception and checks its type.
    EXPECT_THROW(
        try { Import(cut, database); } catch (const Kelvane::Pbf::IncompleteExtractException& e) {
            EXPECT_STREQ(e.what(), "The extract is incomplete: it ends inside a block.");
            throw;
        },
        Kelvane::Pbf::IncompleteExtractException);
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM metadata"), 0);
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM regions"), 0);
}

TEST(MapImporterTests, MissingExtractFailsAfterCreatingTheTables)
{
    TempFolder folder;
    const auto database = folder / "missing.osm.db";
    EXPECT_THROW(Import(folder / "nothing.osm.pbf", database), std::system_error);
    // The tables are created before the extract is opened. Import writes into a database its
    // caller opened, so the five empty tables stay behind.
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM sqlite_master WHERE type='table'"), 5);
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM regions"), 0);
}

TEST(MapImporterTests, AFailedAllocationEndsTheImportWithAClearError)
{
    TempFolder folder;
    const auto extract = folder / "one.osm.pbf";
    PbfWriter().Data(OsmBlockWriter().Node(1, 47.1, 9.1).Build()).WriteTo(extract);
    const auto database = folder / "one.osm.db";
    MapDatabase db(database);
    db.Open();
    MapImporter importer;
    // The first pass's last report stands for any allocation inside a pass.
    importer.Progress += [](const ImportProgress& progress) {
        // The comparison with 50 is exact, as the first pass ends on that very value. Throwing
        // from the handler works because it is called within the import.
        if (progress.Phase == ImportPhase::Nodes && progress.Percent == 50) throw std::bad_alloc();
    };
    try {
        importer.Import(extract, db, {}, "r", "R");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Not enough memory to import this extract.");
    }
    db.Dispose();
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM regions"), 0);
}

TEST(MapImporterTests, ImportAsyncRunsOnThePoolAndHonoursAnEarlyCancellation)
{
    TempFolder folder;
    const auto extract = folder / "one.osm.pbf";
    PbfWriter()
        .Data(OsmBlockWriter().Node(1, 47.1, 9.1).Node(2, 47.2, 9.2).Way(5, {{"waterway", "river"}}, {1, 2}).Build())
        .WriteTo(extract);
    const auto database = folder / "one.osm.db";
    MapImporter importer;
    const auto caller = std::this_thread::get_id();
    std::thread::id importThread;
    // Written on the thread that runs the import and read only after RunUntilComplete has
    // returned, so the two accesses don't overlap.
    importer.Progress += [&](const ImportProgress&) { importThread = std::this_thread::get_id(); };

    CancellationTokenSource canceled;
    canceled.Cancel();
    // This run must come before the successful one: importThread still has its default value, and
    // any report would change it.
    EXPECT_THROW(Kelvane::Platform::RunUntilComplete(importer.ImportAsync(extract, database, canceled.Token(), "r", "R")),
                 OperationCanceledException);
    EXPECT_EQ(importThread, std::thread::id{}); // nothing ran

    // The default token never cancels, and the same importer is used again after the cancelled
    // call.
    Kelvane::Platform::RunUntilComplete(importer.ImportAsync(extract, database, {}, "r", "R"));
    EXPECT_NE(importThread, caller);
    EXPECT_EQ(Scalar(database, "SELECT COUNT(*) FROM ways"), 1);
}
