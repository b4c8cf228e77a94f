// Dense nodes, ways and the tag classification.
#include "pbf/OsmPbfParser.h"

#include "pbf/PbfFormatException.h"
#include "support/OsmBlockWriter.h"
#include "support/PbfWriter.h"
#include "support/ProtoWriter.h"
#include "support/ParserRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Kelvane::Testing;
using Kelvane::Pbf::OsmPbfParser;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Lines = std::vector<std::string>;

namespace {

// Events of one block, without the final progress.
Lines Parse(const std::string& block, int events = ParserRecorder::All & ~ParserRecorder::Progress)
{
    OsmPbfParser parser;
    ParserRecorder recorder(parser, events);
    ParseBytes(parser, PbfWriter().Data(block).Bytes());
    return recorder.Lines;
}

std::string DenseBlock(const ProtoWriter& dense, const std::vector<std::string>& strings = {""})
{
    ProtoWriter table;
    for (const std::string& s : strings) table.Bytes(1, s);
    return ProtoWriter().Message(1, table).Message(2, ProtoWriter().Message(2, dense)).Data();
}

// Only the lines of one kind; points of interest need a node subscriber too.
Lines Only(const std::string& kind, const Lines& lines)
{
    Lines kept;
    for (const std::string& line : lines)
        if (line.starts_with(kind + " ")) kept.push_back(line);
    return kept;
}

} // namespace

TEST(OsmElementsTests, DenseNodesAreRunningSumsScaledByGranularity)
{
    ProtoWriter dense;
    dense.PackedSInt64(1, {10, 1, 1}).PackedSInt64(8, {0, 100, -50}).PackedSInt64(9, {0, 0, 0});
    EXPECT_THAT(Parse(DenseBlock(dense)), ElementsAre("node 10 0.0000000 0.0000000", "node 11 0.0000100 0.0000000",
                                                      "node 12 0.0000050 0.0000000"));

    // The shortest list decides the count; unknown fields (denseinfo) are skipped.
    ProtoWriter shortLat;
    shortLat.PackedSInt64(1, {1, 1, 1}).Bytes(5, "info").PackedSInt64(8, {5, 5}).PackedSInt64(9, {1, 1, 1});
    EXPECT_EQ(Parse(DenseBlock(shortLat)).size(), 2u);

    ProtoWriter noLon;
    noLon.PackedSInt64(1, {1}).PackedSInt64(8, {1});
    EXPECT_TRUE(Parse(DenseBlock(noLon)).empty());

    // Ids above 2^32 and negative coordinates.
    OsmBlockWriter writer;
    writer.Node(8690980872, -33.8688, -151.2093).Node(8690980873, 89.9999999, 179.9999999);
    EXPECT_THAT(Parse(writer.Build()), ElementsAre("node 8690980872 -33.8688000 -151.2093000",
                                                   "node 8690980873 89.9999999 179.9999999"));
}

TEST(OsmElementsTests, NodesOffTheGlobeAreMissingAndGranularityMustBePositive)
{
    OsmBlockWriter writer;
    writer.Node(1, 90, 180)
        .Node(2, -90, -180)
        .Node(3, 90.0000001, 0)
        .Node(4, 0, -180.0000001)
        .Node(5, 943, 9, {{"place", "city"}, {"name", "Far"}, {"amenity", "cafe"}})
        .Node(6, 47, 9, {{"amenity", "pub"}, {"name", "Near"}});
    EXPECT_THAT(Parse(writer.Build()), ElementsAre("node 1 90.0000000 180.0000000", "node 2 -90.0000000 -180.0000000",
                                                   "node 6 47.0000000 9.0000000", "poi 6 amenity=pub name='Near'"));

    for (const std::int64_t granularity : {0LL, -100LL}) {
        OsmBlockWriter one;
        one.Node(1, 47, 9);
        const std::string block = ProtoWriter()
                                      .Message(1, one.StringTable())
                                      .Message(2, one.DenseGroup())
                                      .Varint(17, static_cast<std::uint64_t>(granularity))
                                      .Data();
        OsmPbfParser parser;
        ParserRecorder recorder(parser);
        try {
            ParseBytes(parser, PbfWriter().Data(block).Bytes());
            ADD_FAILURE() << granularity;
        } catch (const Kelvane::Pbf::PbfFormatException& e) {
            EXPECT_EQ(std::string(e.what()), "Granularity " + std::to_string(granularity) + " is not positive");
        }
        EXPECT_TRUE(recorder.Lines.empty());
    }
}

TEST(OsmElementsTests, NodeTagsMakePointsOfInterestAndPlaces)
{
    struct Case {
        const char* name;
        Tags tags;
        Lines expected;
    };
    const Case cases[] = {
        {"ignored value without a name", {{"amenity", "bench"}}, {}},
        {"ignored value with a name", {{"amenity", "bench"}, {"name", "Rest"}}, {"poi 1 amenity=bench name='Rest'"}},
        {"empty name counts as unnamed", {{"amenity", "bench"}, {"name", ""}}, {}},
        {"empty name is passed on", {{"amenity", "cafe"}, {"name", ""}}, {"poi 1 amenity=cafe name=''"}},
        {"later category wins", {{"amenity", "cafe"}, {"shop", "bakery"}}, {"poi 1 shop=bakery name=absent"}},
        {"healthcare is a node category", {{"healthcare", "doctor"}}, {"poi 1 healthcare=doctor name=absent"}},
        {"city with name and category",
         {{"place", "city"}, {"name", "Vaduz"}, {"tourism", "museum"}},
         {"place 1 city Vaduz", "poi 1 tourism=museum name='Vaduz'"}},
        {"place without a name", {{"place", "town"}}, {}},
        {"locality is no place", {{"place", "locality"}, {"name", "Ried"}}, {}},
        {"untagged-looking tags", {{"highway", "crossing"}, {"name", "X"}}, {}},
    };
    for (const Case& c : cases) {
        OsmBlockWriter writer;
        writer.Node(1, 47, 9, c.tags);
        EXPECT_THAT(Parse(writer.Build(), ParserRecorder::Nodes | ParserRecorder::Pois | ParserRecorder::Places),
                    ElementsAreArray([&] {
                        Lines expected{"node 1 47.0000000 9.0000000"};
                        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
                        return expected;
                    }()))
            << c.name;
    }
}

TEST(OsmElementsTests, NodeTagWalkRunsAcrossNodesAndToleratesBadIndexes)
{
    // strings: 0 "", 1 amenity, 2 cafe, 3 name, 4 A
    const std::vector<std::string> strings{"", "amenity", "cafe", "name", "A"};
    ProtoWriter dense;
    dense.PackedSInt64(1, {1, 1, 1, 1}).PackedSInt64(8, {0, 0, 0, 0}).PackedSInt64(9, {0, 0, 0, 0});
    // node 1: amenity=cafe; node 2: none; node 3: amenity=<index 99>, name=A; node 4: a dangling key.
    dense.PackedVarints(10, {1, 2, 0, 0, 1, 99, 3, 4, 0, 1});
    EXPECT_THAT(Only("poi", Parse(DenseBlock(dense, strings), ParserRecorder::Nodes | ParserRecorder::Pois)),
                ElementsAre("poi 1 amenity=cafe name=absent", "poi 3 amenity= name='A'"));

    // Without a point-of-interest or place subscriber the tags are not read at all.
    ProtoWriter badTags;
    badTags.PackedSInt64(1, {1}).PackedSInt64(8, {0}).PackedSInt64(9, {0}).Bytes(10, "\xFF");
    EXPECT_THAT(Parse(DenseBlock(badTags), ParserRecorder::Nodes), ElementsAre("node 1 0.0000000 0.0000000"));
}

TEST(OsmElementsTests, WayClassification)
{
    struct Case {
        const char* name;
        Tags tags;
        std::string expected; // "" when the way is dropped
    };
    const Case cases[] = {
        {"road", {{"highway", "residential"}}, "0 residential"},
        {"highway outside the set goes on", {{"highway", "bus_stop"}, {"waterway", "stream"}}, "1 stream"},
        {"highway outside the set alone", {{"highway", "bus_stop"}}, ""},
        {"waterway", {{"waterway", "canal"}}, "1 canal"},
        {"natural water", {{"natural", "water"}}, "1 water"},
        {"natural wood", {{"natural", "wood"}}, "2 wood"},
        {"natural scrub", {{"natural", "scrub"}}, "2 scrub"},
        {"natural other", {{"natural", "peak"}}, ""},
        {"water", {{"water", "lake"}}, "1 lake"},
        {"leisure park", {{"leisure", "nature_reserve"}}, "2 nature_reserve"},
        {"leisure other", {{"leisure", "pitch"}}, ""},
        {"landuse", {{"landuse", "vineyard"}}, "2 vineyard"},
        {"landuse other", {{"landuse", "quarry"}}, ""},
        {"first class in file order wins", {{"landuse", "grass"}, {"highway", "residential"}}, "2 grass"},
        {"class beats building", {{"building", "yes"}, {"natural", "water"}}, "1 water"},
        {"building with name only", {{"highway", "bus_stop"}, {"building", "yes"}, {"name", "Post"}}, "3 Post|"},
        {"building subtype takes the first value",
         {{"building", "yes"}, {"amenity", "school"}, {"amenity", "pub"}, {"name", "Gymnasium"}},
         "3 Gymnasium|school"},
        {"healthcare is no way category", {{"building", "yes"}, {"healthcare", "clinic"}}, "3 |"},
        {"case matters", {{"Highway", "primary"}, {"highway", "Primary"}}, ""},
        {"no tags", {}, ""},
    };
    for (const Case& c : cases) {
        OsmBlockWriter writer;
        writer.Way(42, c.tags, {1, 2});
        const Lines lines = Parse(writer.Build(), ParserRecorder::Ways);
        if (c.expected.empty()) {
            EXPECT_TRUE(lines.empty()) << c.name;
        } else {
            EXPECT_THAT(lines, ElementsAre("way 42 " + c.expected + " [1,2]")) << c.name;
        }
    }
}

TEST(OsmElementsTests, WayRefsAreDeltaCodedAndRequired)
{
    const std::vector<std::string> strings{"", "highway", "primary"};
    const auto wayBlock = [&](const ProtoWriter& way) {
        ProtoWriter table;
        for (const std::string& s : strings) table.Bytes(1, s);
        return ProtoWriter().Message(1, table).Message(2, ProtoWriter().Message(3, way)).Data();
    };
    ProtoWriter refs;
    refs.Varint(1, 3).PackedVarints(2, {1}).PackedVarints(3, {2}).Bytes(4, "info").PackedSInt64(8, {5, 2, -3});
    EXPECT_THAT(Parse(wayBlock(refs), ParserRecorder::Ways), ElementsAre("way 3 0 primary [5,7,4]"));

    ProtoWriter noRefs;
    noRefs.Varint(1, 3).PackedVarints(2, {1}).PackedVarints(3, {2});
    EXPECT_TRUE(Parse(wayBlock(noRefs), ParserRecorder::Ways).empty());

    ProtoWriter emptyRefs;
    emptyRefs.Varint(1, 3).PackedVarints(2, {1}).PackedVarints(3, {2}).Bytes(8, "");
    EXPECT_THAT(Parse(wayBlock(emptyRefs), ParserRecorder::Ways), ElementsAre("way 3 0 primary []"));

    // More keys than values: only complete pairs count; an index outside the table is "".
    ProtoWriter unbalanced;
    unbalanced.Varint(1, 4).PackedVarints(2, {7, 1}).PackedVarints(3, {2}).PackedSInt64(8, {1});
    EXPECT_TRUE(Parse(wayBlock(unbalanced), ParserRecorder::Ways).empty());
    // A way of more than 100,000 references is refused, however it is classified. Raw, so that the
    // block's bound on references for its size stays far off.
    for (const std::size_t count : {std::size_t{100000}, std::size_t{100001}}) {
        ProtoWriter huge;
        huge.Varint(1, 9).PackedVarints(2, {1}).PackedVarints(3, {2});
        huge.PackedSInt64(8, std::vector<std::int64_t>(count, 1));
        OsmPbfParser parser;
        std::size_t delivered = 0;
        parser.WayParsed += [&](std::int64_t, Kelvane::Pbf::OsmElementType, std::string_view,
                                std::span<const std::int64_t> ids) { delivered = ids.size(); };
        try {
            ParseBytes(parser, PbfWriter().Data(wayBlock(huge), PbfWriter::Compression::Raw).Bytes());
            EXPECT_EQ(count, 100000u);
            EXPECT_EQ(delivered, 100000u);
        } catch (const Kelvane::Pbf::PbfFormatException& e) {
            EXPECT_EQ(count, 100001u);
            EXPECT_STREQ(e.what(), "Way 9 has more than 100000 node references");
        }
    }
    // Compressed, the same list takes a byte for hundreds of references, which no real block comes near.
    ProtoWriter packed;
    packed.Varint(1, 9).PackedVarints(2, {1}).PackedVarints(3, {2});
    packed.PackedSInt64(8, std::vector<std::int64_t>(100000, 1));
    EXPECT_THAT(
        [&] {
            OsmPbfParser parser;
            parser.WayParsed += [](std::int64_t, Kelvane::Pbf::OsmElementType, std::string_view,
                                   std::span<const std::int64_t>) {};
            ParseBytes(parser, PbfWriter().Data(wayBlock(packed)).Bytes());
        },
        ::testing::ThrowsMessage<Kelvane::Pbf::PbfFormatException>(::testing::StrEq(
            "The extract holds more way references than a real extract can: it is damaged or crafted, and was not "
            "imported.")));
}

// Packed values are read a word at a time where eight bytes of the block
// follow them and byte by byte near its end: both give the same values, for
// every length of varint and for sums that wrap.
TEST(OsmElementsTests, PackedValuesOfEveryLengthReadTheSameAtAndAwayFromTheBlockEnd)
{
    const std::vector<std::int64_t> deltas{1, -1, 100, -8000, 1 << 20, -(1 << 27), 1LL << 34, -(1LL << 41),
                                           1LL << 48, -(1LL << 55), 1LL << 62, INT64_MIN, 3, INT64_MAX, 0, -2};
    std::string refs;
    std::uint64_t sum = 0;
    for (const std::int64_t delta : deltas) {
        sum += static_cast<std::uint64_t>(delta);
        refs += (refs.empty() ? "" : ",") + std::to_string(static_cast<std::int64_t>(sum));
    }
    ProtoWriter way;
    way.Varint(1, 3).PackedVarints(2, {1}).PackedVarints(3, {2}).PackedSInt64(8, deltas);
    // Node ids take the same deltas; coordinates stay on the globe.
    ProtoWriter dense;
    dense.PackedSInt64(1, deltas)
        .PackedSInt64(8, std::vector<std::int64_t>(deltas.size(), 1))
        .PackedSInt64(9, std::vector<std::int64_t>(deltas.size(), -200000))
        .PackedVarints(10, std::vector<std::uint64_t>(deltas.size(), 0));
    ProtoWriter table;
    for (const std::string s : {"", "highway", "primary"}) table.Bytes(1, s);
    const std::string wayLast =
        ProtoWriter().Message(1, table).Message(2, ProtoWriter().Message(2, dense).Message(3, way)).Data();
    for (const std::string& block : {wayLast, wayLast + ProtoWriter().Bytes(30, std::string(16, '\xFF')).Data()}) {
        const Lines lines = Parse(block);
        ASSERT_EQ(lines.size(), deltas.size() + 1);
        EXPECT_EQ(lines.back(), "way 3 0 primary [" + refs + "]");
        std::uint64_t id = 0;
        for (std::size_t i = 0; i < deltas.size(); ++i) {
            id += static_cast<std::uint64_t>(deltas[i]);
            const double lat = static_cast<double>(i + 1) * 1e-7;
            const double lon = static_cast<double>(i + 1) * -0.02;
            EXPECT_EQ(lines[i], "node " + std::to_string(static_cast<std::int64_t>(id)) + " " +
                                    ParserRecorder::Coordinate(lat) + " " + ParserRecorder::Coordinate(lon));
        }
    }
}

TEST(OsmElementsTests, InvalidUtf8InStringsIsReplaced)
{
    OsmBlockWriter writer;
    writer.Node(1, 0, 0, {{"amenity", "cafe"}, {"name", "Caf\xE9"}});
    EXPECT_THAT(Only("poi", Parse(writer.Build(), ParserRecorder::Nodes | ParserRecorder::Pois)),
                ElementsAre("poi 1 amenity=cafe name='Caf\xEF\xBF\xBD'"));
}
