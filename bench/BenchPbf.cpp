// kelvane-bench-pbf <extract> [--repeat N] [--threads N]
// Parses an extract with subscribers on all four element events, as the
// importer's second pass does, and reports the fastest of N passes.
#include "BenchReport.h"

#include "pbf/OsmPbfParser.h"
#include "platform/io/FileStream.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

using namespace Kelvane;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelvane-bench-pbf <extract> [--repeat N] [--threads N]\n");
        return 2;
    }
    int repeat = 5;
    int threads = Pbf::OsmPbfParser::DefaultThreads();
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--threads") == 0) threads = std::max(1, std::atoi(argv[i + 1]));
    }

    try {
        double best = 1e300;
        long long nodes = 0, ways = 0, pois = 0, places = 0;
        std::int64_t length = 0;
        // Keeps the subscribers' work from being optimised away.
        volatile double sink = 0;
        for (int pass = 0; pass < repeat; ++pass) {
            nodes = ways = pois = places = 0;
            Pbf::OsmPbfParser parser(threads);
            parser.NodeParsed += [&](std::int64_t, double lat, double) {
                ++nodes;
                sink = lat;
            };
            parser.WayParsed += [&](std::int64_t, Pbf::OsmElementType, std::string_view, std::span<const std::int64_t>) {
                ++ways;
            };
            parser.PoiParsed += [&](std::int64_t, std::string_view, std::string_view, std::optional<std::string_view>,
                                    double, double) { ++pois; };
            parser.PlaceParsed += [&](std::int64_t, std::string_view, std::string_view, double, double) { ++places; };
            Platform::FileStream stream(argv[1]);
            length = stream.Length();
            const Bench::Stopwatch watch;
            parser.Parse(stream, length, {});
            best = std::min(best, watch.Seconds());
        }
        Bench::Print("threads", static_cast<long long>(threads));
        Bench::Print("seconds", best, 4);
        Bench::Print("mb_per_s", static_cast<double>(length) / 1e6 / best, 1);
        Bench::Print("nodes", nodes);
        Bench::Print("ways", ways);
        Bench::Print("pois", pois);
        Bench::Print("places", places);
        Bench::Print("peak_rss_mb", Bench::PeakRssMegabytes(), 1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvane-bench-pbf: %s\n", e.what());
        return 1;
    }
    return 0;
}
