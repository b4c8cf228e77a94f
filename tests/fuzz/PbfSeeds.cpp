// kelvane-pbf-seeds <folder>: writes small extracts that reach every layer
// of the parser, as the fuzzer's starting corpus.
#include "support/OsmBlockWriter.h"
#include "support/PbfWriter.h"

#include <cstdio>
#include <filesystem>

using namespace Kelvane::Testing;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvane-pbf-seeds <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    OsmBlockWriter tagged(1000);
    tagged.Node(1, 47.14, 9.52, {{"amenity", "cafe"}, {"name", "Caf\xC3\xA9"}})
        .Node(2, 47.15, 9.53, {{"place", "town"}, {"name", "Vaduz"}})
        .Node(3, 47.16, 9.54)
        .Way(10, {{"highway", "primary"}, {"name", "Landstrasse"}}, {1, 2, 3})
        .Way(11, {{"building", "yes"}, {"shop", "bakery"}, {"name", "B"}}, {1, 2, 3, 1})
        .Way(12, {{"landuse", "grass"}}, {3, 2, 1, 3});
    const std::string block = tagged.Build();

    PbfWriter().Header().Data(block).WriteTo(folder / "zlib.osm.pbf");
    PbfWriter().Header().Data(block, PbfWriter::Compression::Raw).WriteTo(folder / "raw.osm.pbf");
    PbfWriter()
        .Data(OsmBlockWriter().Node(5, -33.9, 151.2).Build())
        .Data(OsmBlockWriter().Way(6, {{"waterway", "river"}}, {5}).Build())
        .WriteTo(folder / "two-blocks.osm.pbf");
    return 0;
}
