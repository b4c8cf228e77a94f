// kelvane-bench-query <database> <lat> <lon> <zoom> [<width>x<height>] [--plan]
// Runs the three queries of one view the way the renderer's refresh does:
// the visible box grown by its margin, ways always, points of interest from
// zoom 17, places from zoom 6. Reports the fastest of several runs; with
// --plan first SQLite's plan of each ways statement, one line per step.
#include "BenchReport.h"

#include "data/MapDatabase.h"
#include "data/MapQuerySql.h"
#include "rendering/MapViewport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>

using namespace Kelvane;

namespace {

void PrintPlans(Data::MapDatabase& database, double minLat, double maxLat, double minLon, double maxLon, double zoom)
{
    const bool byBoxIndex = database.HasBoxIndex();
    for (const Pbf::OsmElementType type : {Pbf::OsmElementType::Road, Pbf::OsmElementType::Water,
                                           Pbf::OsmElementType::Park, Pbf::OsmElementType::Building}) {
        const auto sql = byBoxIndex ? Data::MapQuerySql::WaysByBoxIndex(type, zoom) : Data::MapQuerySql::Ways(type, zoom);
        if (!sql) continue;
        Data::SqliteStatement plan(database.Connection(), "EXPLAIN QUERY PLAN " + *sql);
        plan.BindDouble("@minLat", minLat);
        plan.BindDouble("@maxLat", maxLat);
        plan.BindDouble("@minLon", minLon);
        plan.BindDouble("@maxLon", maxLon);
        while (plan.Step()) {
            std::printf("plan: type %d: %.*s\n", static_cast<int>(type), static_cast<int>(plan.GetText(3).size()),
                        plan.GetText(3).data());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: kelvane-bench-query <database> <lat> <lon> <zoom> [<width>x<height>] [--plan]\n");
        return 2;
    }
    const bool plans = std::strcmp(argv[argc - 1], "--plan") == 0;
    if (plans) --argc;
    const double lat = std::atof(argv[2]), lon = std::atof(argv[3]), zoom = std::atof(argv[4]);
    double width = 1280, height = 800;
    if (argc > 5 && std::sscanf(argv[5], "%lfx%lf", &width, &height) != 2) {
        std::fprintf(stderr, "kelvane-bench-query: size must be <width>x<height>\n");
        return 2;
    }
    try {
        Rendering::MapViewport viewport;
        viewport.CenterLat = lat;
        viewport.CenterLon = lon;
        viewport.Zoom = zoom;
        viewport.Width = width;
        viewport.Height = height;
        const Data::MapBounds visible = viewport.GetVisibleBounds();
        // The renderer's margin: a share of the span on each side.
        const double f = zoom < 12 ? 0.15 : 0.5;
        const double latSpan = visible.MaxLat - visible.MinLat, lonSpan = visible.MaxLon - visible.MinLon;
        const double minLat = visible.MinLat - f * latSpan, maxLat = visible.MaxLat + f * latSpan;
        const double minLon = visible.MinLon - f * lonSpan, maxLon = visible.MaxLon + f * lonSpan;

        Data::MapDatabase database(argv[1]);
        database.Open();
        if (plans) PrintPlans(database, minLat, maxLat, minLon, maxLon, zoom);
        double best = 1e300;
        std::size_t ways = 0, pois = 0, places = 0;
        for (int run = 0; run < 20; ++run) {
            const Bench::Stopwatch watch;
            ways = database.QueryWays(minLat, maxLat, minLon, maxLon, zoom).size();
            pois = zoom >= 17 ? database.QueryPois(minLat, maxLat, minLon, maxLon).size() : 0;
            places = zoom >= 6 ? database.QueryPlaces(minLat, maxLat, minLon, maxLon, zoom).size() : 0;
            best = std::min(best, watch.Seconds());
        }
        Bench::Print("ways", ways);
        Bench::Print("pois", pois);
        Bench::Print("places", places);
        Bench::Print("query_ms", best * 1000, 2);
        database.Dispose();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvane-bench-query: %s\n", e.what());
        return 1;
    }
    return 0;
}
