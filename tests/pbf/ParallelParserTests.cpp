// Decoding on worker threads changes nothing a subscriber can see: the same
// events, progress reports and errors, at the same points, as one thread.
#include "pbf/OsmPbfParser.h"

#include "pbf/IncompleteExtractException.h"
#include "pbf/InflateException.h"
#include "pbf/PbfFormatException.h"
#include "platform/async/CancellationTokenSource.h"
#include "support/OsmBlockWriter.h"
#include "support/ParserRecorder.h"
#include "support/PbfWriter.h"
#include "support/ProtoWriter.h"
#include "support/SharedData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

using namespace Kelvane::Testing;
using Kelvane::Pbf::IncompleteExtractException;
using Kelvane::Pbf::InflateException;
using Kelvane::Pbf::OsmPbfParser;
using Kelvane::Pbf::PbfFormatException;
using Kelvane::Platform::CancellationTokenSource;
using Kelvane::Platform::OperationCanceledException;

namespace {

// The events of a whole parse, ending with the error that stopped it.
std::vector<std::string> Record(const std::string& bytes, int threads, int events = ParserRecorder::All)
{
    OsmPbfParser parser(threads);
    ParserRecorder recorder(parser, events);
    try {
        ParseBytes(parser, bytes);
    } catch (const IncompleteExtractException& e) {
        recorder.Lines.push_back(std::string("incomplete: ") + e.what());
    } catch (const InflateException& e) {
        recorder.Lines.push_back(std::string("inflate: ") + e.what());
    } catch (const PbfFormatException& e) {
        recorder.Lines.push_back(std::string("format: ") + e.what());
    } catch (const std::exception& e) {
        recorder.Lines.push_back(std::string("other: ") + e.what());
    }
    return recorder.Lines;
}

// Also without node subscribers, where no dense node is decoded, unless only all events are asked for.
void ExpectSameOnEveryThreadCount(const std::string& bytes, const std::string& name, bool allEventsOnly = false)
{
    for (int events : {int{ParserRecorder::All}, ParserRecorder::Ways | ParserRecorder::Progress}) {
        if (allEventsOnly && events != ParserRecorder::All) continue;
        const auto sequential = Record(bytes, 1, events);
        for (int threads : {2, 5}) {
            const auto parallel = Record(bytes, threads, events);
            ASSERT_EQ(parallel.size(), sequential.size()) << name << ", " << threads << " threads";
            for (std::size_t i = 0; i < sequential.size(); ++i)
                ASSERT_EQ(parallel[i], sequential[i]) << name << ", " << threads << " threads, event " << i;
        }
    }
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Blocks with nodes, points of interest, places and ways, and a raw padding
// field so that progress comes between them.
std::string NamedBlock(int i)
{
    OsmBlockWriter writer;
    for (int n = 0; n < 20; ++n) {
        Tags tags;
        if (n % 7 == 0) tags = {{"amenity", "cafe"}, {"name", "Cafe " + std::to_string(i)}};
        if (n % 9 == 0) tags = {{"place", "village"}, {"name", "Dorf " + std::to_string(i)}};
        writer.Node(i * 100 + n, 47 + n * 0.001, 9.5, tags);
    }
    writer.Way(i * 100, {{"highway", "primary"}}, {i * 100, i * 100 + 1});
    writer.Way(i * 100 + 1, {{"building", "yes"}, {"name", "Haus"}, {"shop", "bakery"}}, {i * 100 + 2});
    return writer.Build() + ProtoWriter().Bytes(99, std::string(300000, 'x')).Data();
}

PbfWriter GoodBlocks(int count)
{
    PbfWriter file;
    file.Header();
    for (int i = 1; i <= count; ++i) file.Data(NamedBlock(i), i % 2 ? PbfWriter::Compression::Zlib : PbfWriter::Compression::Raw);
    return file;
}

} // namespace

TEST(ParallelParserTests, RealExtractsGiveTheSameEventsWholeAndDamaged)
{
    const char* files[] = {
        "osm/liechtenstein-2021-05-05.osm.pbf",
        "osm/liechtenstein-2013-08-03.osm.pbf",
        "osm/monaco-2021-04-21.osm.pbf",
        "osm/edge-cases/monaco-2021-04-21.lz4.osm.pbf",
        "osm/edge-cases/osmium-tool_empty-nocompression.osm.pbf",
        "osm/edge-cases/osmium-tool_empty-nodensenodes.osm.pbf",
        "osm/edge-cases/osmium-tool_empty.osm.pbf",
        "osm/edge-cases/osmium-tool_f1-nocompression.osm.pbf",
        "osm/edge-cases/osmium-tool_f1-nodensenodes-nometadata.osm.pbf",
        "osm/edge-cases/osmium-tool_f1-nodensenodes.osm.pbf",
        "osm/edge-cases/osmium-tool_f1-nometadata.osm.pbf",
        "osm/edge-cases/osmium-tool_f1.osm.pbf",
        "osm/edge-cases/osmpbf_deleted_nodes.osh.pbf",
        "osm/edge-cases/osmpbf_loc_on_ways.osm.pbf",
        "osm/edge-cases/osmpbf_test.osm.pbf",
        "osm/edge-cases/osmpbf_test_nozlib.osm.pbf",
        "osm/edge-cases/osmpbf_test_nozlib_nodense.osm.pbf",
    };
    for (const char* file : files) {
        const auto path = SharedDataFile(file);
        if (!path) continue;
        const std::string bytes = ReadFile(*path);
        ExpectSameOnEveryThreadCount(bytes, file);
    }

    const auto path = SharedDataFile("osm/liechtenstein-2021-05-05.osm.pbf");
    if (!path) GTEST_SKIP() << "the Liechtenstein extract is not there";
    const std::string whole = ReadFile(*path);
    // Cut at a third and two thirds; a flipped byte in the middle of a blob, of
    // a length prefix or of a header, wherever those fall.
    ExpectSameOnEveryThreadCount(whole.substr(0, whole.size() / 3), "cut at a third", true);
    ExpectSameOnEveryThreadCount(whole.substr(0, whole.size() * 2 / 3), "cut at two thirds", true);
    for (std::size_t at : {whole.size() / 2, whole.size() / 4 + 1, whole.size() * 3 / 4 + 2}) {
        std::string damaged = whole;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        ExpectSameOnEveryThreadCount(damaged, "byte flipped at " + std::to_string(at), true);
    }
}

TEST(ParallelParserTests, DamagedBlocksFailAtTheSameEvent)
{
    const std::string good = NamedBlock(50);
    const std::string zlib = PbfWriter::Zlib(good);
    std::string badChecksum = zlib;
    badChecksum.back() ^= 0x01;
    OsmBlockWriter tooLong;
    tooLong.Node(1, 1, 1).Way(7, {{"highway", "primary"}}, std::vector<std::int64_t>(100001, 1));
    // A way group whose second way's refs end inside a varint.
    OsmBlockWriter twoWays;
    twoWays.Way(1, {{"waterway", "river"}}, {1, 2});
    const std::string badWay = ProtoWriter()
                                   .Varint(1, 2)
                                   .PackedVarints(2, {twoWays.StringIndex("waterway")})
                                   .PackedVarints(3, {twoWays.StringIndex("river")})
                                   .Bytes(8, "\x80")
                                   .Data();
    const std::string withBadWay =
        ProtoWriter().Message(1, twoWays.StringTable()).Bytes(2, twoWays.WayGroup().Bytes(3, badWay).Data()).Data();

    const auto withBlob = [](const std::string& blob) { return PbfWriter().BlockWithBlob("OSMData", blob).Bytes(); };
    struct Case {
        const char* name;
        std::string tail;
        const char* error;
    };
    const Case cases[] = {
        {"Adler-32 mismatch", withBlob(ProtoWriter().Varint(2, good.size()).Bytes(3, badChecksum).Data()),
         "inflate: Adler-32 checksum mismatch"},
        {"raw_size too small", withBlob(ProtoWriter().Varint(2, good.size() - 1).Bytes(3, zlib).Data()),
         "inflate: Inflated data exceeds the blob's raw_size"},
        {"blob without data", withBlob(ProtoWriter().Varint(2, 10).Bytes(6, "lz4!").Data()),
         "format: Blob contains no data"},
        {"header above 64 KiB", std::string("\x00\x01\x00\x01", 4) + std::string(10, '\0'),
         "format: BlobHeader of 65537 bytes exceeds the limit of 65536"},
        {"block cut in its last group",
         PbfWriter().Data(good.substr(0, good.size() / 2), PbfWriter::Compression::Raw).Bytes(),
         "format: A field runs past the end of its message"},
        {"too many way nodes", PbfWriter().Data(tooLong.Build()).Bytes(),
         "format: Way 7 has more than 100000 node references"},
        {"truncated way refs", PbfWriter().Data(withBadWay).Bytes(), "format: Truncated packed varint"},
        {"unknown wire type", PbfWriter().Data(ProtoWriter().Tag(5, 3).Data()).Bytes(), "format: Unknown wire type 3"},
    };
    const std::string head = GoodBlocks(9).Bytes();
    const std::string after = GoodBlocks(4).Bytes();
    for (const Case& c : cases) {
        const std::string file = head + c.tail + after;
        EXPECT_EQ(Record(file, 1).back(), c.error) << c.name;
        ExpectSameOnEveryThreadCount(file, c.name);
    }

    // Cut inside the length prefix, the header and the blob of a block.
    const std::string whole = GoodBlocks(12).Bytes();
    const std::size_t last = GoodBlocks(11).Bytes().size();
    for (std::size_t cut : {last + 2, last + 6, whole.size() - 3}) {
        const auto lines = Record(whole.substr(0, cut), 4);
        EXPECT_EQ(lines.back(), "incomplete: The extract is incomplete: it ends inside a block.") << cut;
        ExpectSameOnEveryThreadCount(whole.substr(0, cut), "cut at " + std::to_string(cut));
    }
}

TEST(ParallelParserTests, SubscriberErrorsAndCancellationStopTheWorkers)
{
    const std::string file = GoodBlocks(20).Bytes();
    OsmPbfParser parser(4);
    int nodes = 0;
    const auto subscription = parser.NodeParsed += [&](std::int64_t, double, double) {
        if (++nodes == 250) throw std::runtime_error("disk full");
    };
    EXPECT_THROW(ParseBytes(parser, file), std::runtime_error);
    EXPECT_EQ(nodes, 250);

    // The parser is used again after the failure, with its blocks kept.
    parser.NodeParsed -= subscription;
    ParserRecorder recorder(parser);
    ParseBytes(parser, file);
    EXPECT_EQ(recorder.Lines, Record(file, 1));

    // Cancellation takes effect at the next group, as with one thread.
    for (int threads : {1, 4}) {
        CancellationTokenSource source;
        OsmPbfParser canceled(threads);
        std::vector<std::int64_t> seen;
        canceled.NodeParsed += [&](std::int64_t id, double, double) {
            seen.push_back(id);
            if (id == 305) source.Cancel();
        };
        EXPECT_THROW(ParseBytes(canceled, file, source.Token()), OperationCanceledException);
        EXPECT_EQ(seen.back(), 319) << threads;
        EXPECT_EQ(seen.size(), 60u) << threads;
    }
}
