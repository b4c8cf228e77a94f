// The ways' box tables: the same rows as the specified queries, built beside
// an open map, all or nothing.
#include "data/MapDatabase.h"
#include "data/MapImporter.h"
#include "data/MapQuerySql.h"
#include "data/MapSchema.h"
#include "platform/async/CancellationTokenSource.h"
#include "platform/async/OperationCanceledException.h"
#include "platform/sqlite/SqliteStatement.h"
#include "support/DatabaseDigest.h"
#include "support/OsmBlockWriter.h"
#include "support/PbfWriter.h"
#include "support/SharedData.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <numbers>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Kelvane::Data;
using namespace Kelvane::Testing;
using Kelvane::Pbf::OsmElementType;
using Kelvane::Platform::CancellationTokenSource;
using Kelvane::Platform::OperationCanceledException;

namespace {

struct View {
    std::string Name;
    double MinLat, MaxLat, MinLon, MaxLon, Zoom;
};

// A 1280x800 view at the zoom with the renderer's margin of half a span on each side.
View ViewAt(std::string name, double lat, double lon, double zoom)
{
    const double lonSpan = 1280 * 360 / (256 * std::exp2(zoom));
    const double latSpan = lonSpan * 800 / 1280 * std::cos(lat * std::numbers::pi / 180);
    return {std::move(name), lat - latSpan, lat + latSpan, lon - lonSpan, lon + lonSpan, zoom};
}

// Views of a map with these bounds: its middle at several zooms, the whole
// map, across its western and northern edges, and beside it.
std::vector<View> ViewsOf(const MapBounds& bounds)
{
    const double lat = (bounds.MinLat + bounds.MaxLat) / 2;
    const double lon = (bounds.MinLon + bounds.MaxLon) / 2;
    std::vector<View> views;
    for (const double zoom : {5.0, 9.5, 10.0, 12.0, 12.5, 13.5, 14.0, 15.0, 16.0, 17.0})
        views.push_back(ViewAt("middle at " + std::to_string(zoom), lat, lon, zoom));
    views.push_back({"whole map", bounds.MinLat, bounds.MaxLat, bounds.MinLon, bounds.MaxLon, 16});
    views.push_back(ViewAt("across the west edge", lat, bounds.MinLon, 14));
    views.push_back(ViewAt("across the north edge", bounds.MaxLat, lon, 12));
    views.push_back(ViewAt("beside the map", lat, bounds.MaxLon + 1, 14));
    return views;
}

std::vector<std::vector<WayRow>> QueryViews(MapDatabase& database, const std::vector<View>& views)
{
    std::vector<std::vector<WayRow>> rows;
    for (const View& v : views) rows.push_back(database.QueryWays(v.MinLat, v.MaxLat, v.MinLon, v.MaxLon, v.Zoom));
    return rows;
}

// Roads in a grid of `count` ways; the last few ids go to water and parks.
void WriteGrid(const std::filesystem::path& path, std::int64_t first, int count, double lonOffset = 0)
{
    OsmBlockWriter block;
    for (int i = 0; i < count; ++i) {
        const double lat = 47 + (i / 100) * 1e-3;
        const double lon = 9 + lonOffset + (i % 100) * 1e-3;
        block.Node(first + 2 * i, lat, lon);
        block.Node(first + 2 * i + 1, lat + 4e-4, lon + 4e-4);
    }
    for (int i = 0; i < count; ++i) {
        const Tags tags = i % 10 == 0 ? Tags{{"natural", "water"}}
                          : i % 10 == 1 ? Tags{{"leisure", "park"}}
                                        : Tags{{"highway", i % 3 == 0 ? "service" : "residential"}};
        block.Way(first + i, tags, {first + 2 * i, first + 2 * i + 1});
    }
    PbfWriter().Data(block.Build()).WriteTo(path);
}

void ImportInto(const std::filesystem::path& extract, const std::filesystem::path& database, const std::string& region)
{
    MapDatabase db(database);
    db.Open();
    MapImporter().Import(extract, db, {}, region, region);
}

void BuildBesideIt(const std::filesystem::path& database)
{
    MapDatabase builder(database);
    builder.Open();
    builder.BuildBoxIndex({});
}

int TraceStatement(unsigned, void* context, void* statement, void*)
{
    static_cast<std::vector<std::string>*>(context)->emplace_back(
        sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    return 0;
}

bool AnyMentions(const std::vector<std::string>& statements, std::string_view text)
{
    return std::any_of(statements.begin(), statements.end(),
                       [text](const std::string& s) { return s.find(text) != std::string::npos; });
}

// Builds the box tables in a child process whose page cache holds 10 pages,
// so that pages of the unfinished transaction reach the log, and that kills
// itself (SIGKILL) at the given row change (0: never). Returns the number of
// changes the build made.
std::int64_t BuildInAChild(const std::filesystem::path& database, std::int64_t killAt)
{
    int pipe[2];
    if (::pipe(pipe) != 0) return -1;
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::close(pipe[0]);
        static std::int64_t changes = 0;
        static std::int64_t kill = killAt;
        MapDatabase db(database);
        db.Open();
        db.Execute("PRAGMA cache_size=10");
        sqlite3_update_hook(
            db.Connection().Handle(),
            [](void*, int, const char*, const char*, sqlite3_int64) {
                if (++changes == kill) ::raise(SIGKILL);
            },
            nullptr);
        try {
            db.BuildBoxIndex({});
        } catch (...) {
            ::_exit(1);
        }
        [[maybe_unused]] const auto written = ::write(pipe[1], &changes, sizeof changes);
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::int64_t changes = -1;
    if (::read(pipe[0], &changes, sizeof changes) != sizeof changes) changes = -1;
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (killAt > 0) return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 0 : -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? changes : -1;
}

} // namespace

TEST(MapBoxIndexTests, EveryExtractGivesTheSameRowsWithAndWithoutTheBoxTables)
{
    const std::filesystem::path osm = SharedDataFolder() / "osm";
    if (!std::filesystem::is_directory(osm)) GTEST_SKIP() << "no extracts in " << osm;
    std::vector<std::filesystem::path> extracts;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(osm)) {
        if (entry.is_regular_file() && entry.path().string().ends_with(".osm.pbf")) extracts.push_back(entry.path());
    }
    std::sort(extracts.begin(), extracts.end());
    TempFolder folder;
    int mapsWithWays = 0;
    for (const std::filesystem::path& extract : extracts) {
        SCOPED_TRACE(extract.string());
        const std::filesystem::path path = folder / (extract.filename().string() + ".db");
        try {
            ImportInto(extract, path, "region");
        } catch (const std::exception& e) {
            // Not a map (no data, or an extract the importer refuses): nothing to read.
            MapDatabase::DeleteFiles(path);
            continue;
        }
        MapDatabase database(path);
        database.Open();
        const std::optional<MapBounds> bounds = database.GetBounds();
        const std::vector<View> views = ViewsOf(bounds.value_or(MapBounds{47, 47.1, 9, 9.1}));
        ASSERT_FALSE(database.HasBoxIndex());
        const auto specified = QueryViews(database, views);
        database.BuildBoxIndex({});
        ASSERT_TRUE(database.HasBoxIndex());
        const auto byBoxIndex = QueryViews(database, views);
        for (std::size_t i = 0; i < views.size(); ++i) {
            SCOPED_TRACE(views[i].Name);
            EXPECT_EQ(byBoxIndex[i].size(), specified[i].size());
            EXPECT_TRUE(byBoxIndex[i] == specified[i]);
        }
        if (!bounds) continue;
        ++mapsWithWays;
        // Not a comparison of empty lists: the middle has ways, beside the map there are none.
        EXPECT_FALSE(specified[6].empty());
        EXPECT_TRUE(specified.back().empty());
    }
    EXPECT_GE(mapsWithWays, 3);
}

TEST(MapBoxIndexTests, AnOlderMapIsReadAsSpecifiedUntilItsTablesAreBuiltBesideItAndAgainAfterAChange)
{
    TempFolder folder;
    const auto first = folder / "first.osm.pbf";
    const auto second = folder / "second.osm.pbf";
    WriteGrid(first, 1, 3000);
    WriteGrid(second, 100000, 3000, 0.05);
    // Maps are imported as before: the import builds no box table.
    const auto path = folder / "map.osm.db";
    ImportInto(first, path, "first");

    MapDatabase page(path);
    page.Open();
    std::vector<std::string> statements;
    sqlite3_trace_v2(page.Connection().Handle(), SQLITE_TRACE_STMT, TraceStatement, &statements);
    const std::vector<View> views = ViewsOf(MapBounds{47, 47.03, 9, 9.15});
    const auto before = QueryViews(page, views);
    EXPECT_FALSE(AnyMentions(statements, "FROM ways_box_"));
    EXPECT_TRUE(AnyMentions(statements, MapQuerySql::Ways(OsmElementType::Road, 14).value()));

    // Built on a connection of its own while the page's stays open.
    BuildBesideIt(path);
    statements.clear();
    const auto after = QueryViews(page, views);
    EXPECT_TRUE(AnyMentions(statements, "FROM ways_box_0"));
    EXPECT_FALSE(AnyMentions(statements, MapQuerySql::Ways(OsmElementType::Road, 14).value()));
    EXPECT_TRUE(after == before);
    EXPECT_FALSE(after[6].empty());

    // Another import makes a new file without them (a copy of the map's
    // rows beside the new ones), which the page opens once the import is
    // over; it closes the map for it.
    sqlite3_trace_v2(page.Connection().Handle(), 0, nullptr, nullptr);
    page.Dispose();
    MapImporter().ImportMap(second, path, {}, "second", "second");
    MapDatabase reopened(path);
    reopened.Open();
    EXPECT_FALSE(reopened.HasBoxIndex());
    const auto imported = QueryViews(reopened, views);
    EXPECT_GT(imported[10].size(), before[10].size()); // the whole first region, now with the second beside it
    BuildBesideIt(path);
    EXPECT_TRUE(reopened.HasBoxIndex());
    EXPECT_TRUE(QueryViews(reopened, views) == imported);

    // A writer that adds ways in place, as imports once did, leaves the
    // tables without them; its import date says they no longer count.
    {
        SqliteConnection writer(path);
        writer.Execute("INSERT INTO ways SELECT id + 1000000, type, subtype, geometry, geometry_simple, min_lat + 0.001, "
                       "max_lat + 0.001, min_lon, max_lon FROM ways WHERE id <= 3000");
        writer.Execute("UPDATE metadata SET value = value || ' again' WHERE key = 'import_date'");
    }
    EXPECT_FALSE(reopened.HasBoxIndex());
    const auto added = QueryViews(reopened, views);
    EXPECT_GT(added[10].size(), imported[10].size());
    BuildBesideIt(path);
    EXPECT_TRUE(reopened.HasBoxIndex());
    EXPECT_TRUE(QueryViews(reopened, views) == added);
}

TEST(MapBoxIndexTests, AKillDuringTheBuildLeavesTheMapAsItWasAndTheNextBuildCompletes)
{
    TempFolder folder;
    const auto extract = folder / "grid.osm.pbf";
    WriteGrid(extract, 1, 6000);
    const auto original = folder / "original.osm.db";
    ImportInto(extract, original, "grid");
    const std::string digest = DatabaseDigest(original);

    const auto scratch = folder / "scratch.osm.db";
    std::filesystem::copy_file(original, scratch);
    const std::int64_t changes = BuildInAChild(scratch, 0);
    ASSERT_GT(changes, 6000);
    const std::string built = DatabaseDigest(scratch);
    ASSERT_NE(built, digest);

    // Through the fills, and at the marker, the last change before the commit.
    for (const std::int64_t moment : {changes / 20, changes / 3, changes * 2 / 3, changes}) {
        SCOPED_TRACE(moment);
        const auto map = folder / "map.osm.db";
        MapDatabase::DeleteFiles(map);
        std::filesystem::copy_file(original, map);
        ASSERT_EQ(BuildInAChild(map, moment), 0);
        EXPECT_EQ(DatabaseDigest(map), digest);
        {
            MapDatabase database(map);
            database.Open();
            EXPECT_FALSE(database.HasBoxIndex());
            EXPECT_TRUE(database.CheckIntegrity());
            database.BuildBoxIndex({});
            EXPECT_TRUE(database.HasBoxIndex());
        }
        EXPECT_EQ(DatabaseDigest(map), built);
    }
}

TEST(MapBoxIndexTests, ACancelledBuildLeavesTheMapAsItWas)
{
    TempFolder folder;
    const auto extract = folder / "grid.osm.pbf";
    WriteGrid(extract, 1, 6000);
    const auto path = folder / "map.osm.db";
    ImportInto(extract, path, "grid");
    const std::string digest = DatabaseDigest(path);

    MapDatabase database(path);
    database.Open();
    CancellationTokenSource cancelled;
    cancelled.Cancel();
    EXPECT_THROW(database.BuildBoxIndex(cancelled.Token()), OperationCanceledException);
    EXPECT_EQ(DatabaseDigest(path), digest);

    // Cancelled halfway through the fill of the roads' table.
    static CancellationTokenSource* source = nullptr;
    static int changes = 0;
    CancellationTokenSource halfway;
    source = &halfway;
    changes = 0;
    sqlite3_update_hook(
        database.Connection().Handle(),
        [](void*, int, const char*, const char*, sqlite3_int64) {
            if (++changes == 2000) source->Cancel();
        },
        nullptr);
    EXPECT_THROW(database.BuildBoxIndex(halfway.Token()), OperationCanceledException);
    sqlite3_update_hook(database.Connection().Handle(), nullptr, nullptr);
    EXPECT_GE(changes, 2000);
    EXPECT_FALSE(database.Connection().IsInTransaction());
    EXPECT_FALSE(database.HasBoxIndex());
    database.Dispose();
    EXPECT_EQ(DatabaseDigest(path), digest);
}
