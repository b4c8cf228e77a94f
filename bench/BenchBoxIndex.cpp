// kelvane-bench-box-index <database>
// Builds the ways' box table of an imported map, as the application does
// after an import or at the first open of an older map (a table already
// there is built again), and reports how long that took and how much it
// added to the file.
#include "BenchReport.h"

#include "data/MapDatabase.h"

#include <exception>
#include <filesystem>

using namespace Kelvane;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvane-bench-box-index <database>\n");
        return 2;
    }
    const std::filesystem::path path = argv[1];
    try {
        if (!std::filesystem::exists(path)) throw std::runtime_error("no such map database: " + path.string());
        Data::MapDatabase database(path);
        database.Open();
        const auto before = static_cast<double>(std::filesystem::file_size(path));
        const Bench::Stopwatch watch;
        database.BuildBoxIndex({});
        const double seconds = watch.Seconds();
        database.Dispose();
        const auto after = static_cast<double>(std::filesystem::file_size(path));
        Bench::Print("seconds", seconds, 3);
        Bench::Print("database_mb", after / 1e6, 1);
        Bench::Print("added_mb", (after - before) / 1e6, 1);
        Bench::Print("peak_rss_mb", Bench::PeakRssMegabytes(), 1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvane-bench-box-index: %s\n", e.what());
        return 1;
    }
    return 0;
}
