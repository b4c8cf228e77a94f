// kelvane-bench-query <database> <lat> <lon> <zoom> [<width>x<height>]
// Runs the three queries of one view the way the renderer's refresh does:
// the visible box grown by its margin, ways always, points of interest from
// zoom 17, places from zoom 6. Reports the fastest of several runs.
#include "BenchReport.h"

#include "data/MapDatabase.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <numbers>

using namespace Kelvane;

namespace {

// Spherical Web Mercator with a world of 256 x 2^zoom pixels.
double LonToX(double lon, double world) { return (lon + 180.0) / 360.0 * world; }
double LatToY(double lat, double world)
{
    const double s = std::sin(lat * std::numbers::pi / 180.0);
    return (0.5 - std::log((1 + s) / (1 - s)) / (4 * std::numbers::pi)) * world;
}
double XToLon(double x, double world) { return x / world * 360.0 - 180.0; }
double YToLat(double y, double world)
{
    const double n = std::numbers::pi - 2 * std::numbers::pi * y / world;
    return 180.0 / std::numbers::pi * std::atan(std::sinh(n));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: kelvane-bench-query <database> <lat> <lon> <zoom> [<width>x<height>]\n");
        return 2;
    }
    const double lat = std::atof(argv[2]), lon = std::atof(argv[3]), zoom = std::atof(argv[4]);
    double width = 1280, height = 800;
    if (argc > 5 && std::sscanf(argv[5], "%lfx%lf", &width, &height) != 2) {
        std::fprintf(stderr, "kelvane-bench-query: size must be <width>x<height>\n");
        return 2;
    }
    try {
        const double world = 256.0 * std::pow(2.0, zoom);
        const double cx = LonToX(lon, world), cy = LatToY(lat, world);
        double minLat = YToLat(cy + height / 2, world), maxLat = YToLat(cy - height / 2, world);
        double minLon = XToLon(cx - width / 2, world), maxLon = XToLon(cx + width / 2, world);
        const double f = zoom < 12 ? 0.15 : 0.5;
        const double latSpan = maxLat - minLat, lonSpan = maxLon - minLon;
        minLat -= f * latSpan;
        maxLat += f * latSpan;
        minLon -= f * lonSpan;
        maxLon += f * lonSpan;

        Data::MapDatabase database(argv[1]);
        database.Open();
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
