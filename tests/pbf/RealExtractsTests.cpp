// Every real extract of the shared data decodes as its published counts say.
#include "pbf/OsmPbfParser.h"

#include "pbf/PbfFormatException.h"
#include "platform/io/FileStream.h"
#include "support/SharedData.h"

#include <gtest/gtest.h>

using Kelvane::Pbf::OsmPbfParser;
using Kelvane::Platform::FileStream;

namespace {

struct Counts {
    std::int64_t Nodes = 0, Ways = 0, Pois = 0, Places = 0, ProgressEvents = 0;
    std::int64_t LastProgress = -1;
};

Counts ParseFile(const std::filesystem::path& path)
{
    OsmPbfParser parser;
    Counts counts;
    parser.NodeParsed += [&](std::int64_t, double, double) { ++counts.Nodes; };
    parser.WayParsed += [&](std::int64_t, auto, std::string_view, std::span<const std::int64_t>) { ++counts.Ways; };
    parser.PoiParsed += [&](std::int64_t, std::string_view, std::string_view, auto, double, double) { ++counts.Pois; };
    parser.PlaceParsed += [&](std::int64_t, std::string_view, std::string_view, double, double) { ++counts.Places; };
    parser.Progress += [&](std::int64_t position, std::int64_t) {
        ++counts.ProgressEvents;
        counts.LastProgress = position;
    };
    FileStream stream(path);
    parser.Parse(stream, stream.Length(), {});
    return counts;
}

} // namespace

TEST(RealExtractsTests, NodeCountsMatchThePublishedCounts)
{
    struct Case {
        const char* file;
        std::int64_t nodes;
    };
    const Case cases[] = {
        {"osm/liechtenstein-2021-05-05.osm.pbf", 270635},
        {"osm/liechtenstein-2013-08-03.osm.pbf", 65733},
        {"osm/monaco-2021-04-21.osm.pbf", 25423},
        {"osm/edge-cases/osmium-tool_f1.osm.pbf", 4},
        {"osm/edge-cases/osmium-tool_f1-nocompression.osm.pbf", 4},
        {"osm/edge-cases/osmium-tool_f1-nometadata.osm.pbf", 4},
        {"osm/edge-cases/osmpbf_test.osm.pbf", 3},
        {"osm/edge-cases/osmpbf_test_nozlib.osm.pbf", 3},
        // Plain nodes are never read.
        {"osm/edge-cases/osmium-tool_f1-nodensenodes.osm.pbf", 0},
        {"osm/edge-cases/osmium-tool_f1-nodensenodes-nometadata.osm.pbf", 0},
        {"osm/edge-cases/osmpbf_test_nozlib_nodense.osm.pbf", 0},
        {"osm/edge-cases/osmpbf_loc_on_ways.osm.pbf", 0},
    };
    for (const Case& c : cases) {
        const auto path = Kelvane::Testing::SharedDataFile(c.file);
        if (!path) GTEST_SKIP() << c.file << " is not there";
        const Counts counts = ParseFile(*path);
        EXPECT_EQ(counts.Nodes, c.nodes) << c.file;
        EXPECT_EQ(counts.LastProgress, static_cast<std::int64_t>(std::filesystem::file_size(*path))) << c.file;
    }
}

TEST(RealExtractsTests, LiechtensteinHasWaysPointsOfInterestAndPlaces)
{
    const auto path = Kelvane::Testing::SharedDataFile("osm/liechtenstein-2021-05-05.osm.pbf");
    if (!path) GTEST_SKIP();
    const Counts counts = ParseFile(*path);
    EXPECT_EQ(counts.Nodes, 270635);
    EXPECT_EQ(counts.Ways, 24941);
    EXPECT_EQ(counts.Pois, 553);
    EXPECT_EQ(counts.Places, 34);
    EXPECT_EQ(counts.ProgressEvents, 3); // two steps of a mebibyte, then the end
}

TEST(RealExtractsTests, EdgeCases)
{
    for (const char* file : {"osm/edge-cases/osmium-tool_empty.osm.pbf", "osm/edge-cases/osmium-tool_empty-nocompression.osm.pbf",
                             "osm/edge-cases/osmium-tool_empty-nodensenodes.osm.pbf"}) {
        const auto path = Kelvane::Testing::SharedDataFile(file);
        if (!path) GTEST_SKIP();
        const Counts counts = ParseFile(*path);
        EXPECT_EQ(counts.Nodes + counts.Ways + counts.Pois + counts.Places, 0) << file;
        EXPECT_EQ(counts.ProgressEvents, 1) << file;
    }

    if (const auto lz4 = Kelvane::Testing::SharedDataFile("osm/edge-cases/monaco-2021-04-21.lz4.osm.pbf")) {
        try {
            ParseFile(*lz4);
            ADD_FAILURE() << "LZ4 blobs decoded";
        } catch (const Kelvane::Pbf::PbfFormatException& e) {
            EXPECT_STREQ(e.what(), "Blob contains no data");
        }
    }

    if (const auto triangle = Kelvane::Testing::SharedDataFile("osm/edge-cases/osmpbf_test.osm.pbf")) {
        OsmPbfParser parser;
        std::string way;
        parser.WayParsed += [&](std::int64_t id, auto type, std::string_view subtype, std::span<const std::int64_t> refs) {
            way = std::to_string(id) + " " + std::to_string(static_cast<int>(type)) + " " + std::string(subtype) + " " +
                  std::to_string(refs.size());
        };
        FileStream stream(*triangle);
        parser.Parse(stream, stream.Length(), {});
        EXPECT_EQ(way, "107 3 triangle\x1F 4");
    }
}
