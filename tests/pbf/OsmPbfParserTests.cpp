// The file-block layer: blob headers, blobs and their inflation, primitive
// blocks, progress, truncation and cancellation.
#include "pbf/OsmPbfParser.h"

#include "pbf/IncompleteExtractException.h"
#include "pbf/InflateException.h"
#include "pbf/InvalidExtractException.h"
#include "pbf/PbfFormatException.h"
#include "platform/async/CancellationTokenSource.h"
#include "support/OsmBlockWriter.h"
#include "support/PbfWriter.h"
#include "support/ProtoWriter.h"
#include "support/ParserRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Kelvane::Testing;
using Kelvane::Pbf::IncompleteExtractException;
using Kelvane::Pbf::InflateException;
using Kelvane::Pbf::InvalidExtractException;
using Kelvane::Pbf::OsmPbfParser;
using Kelvane::Pbf::PbfFormatException;
using Kelvane::Platform::CancellationTokenSource;
using Kelvane::Platform::OperationCanceledException;
using ::testing::ElementsAre;

namespace {

std::string OneNodeBlock(std::int64_t id)
{
    return OsmBlockWriter().Node(id, 47.1, 9.5).Build();
}

std::string ErrorOf(const std::string& bytes)
{
    OsmPbfParser parser;
    try {
        ParseBytes(parser, bytes);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

std::string Progress(std::size_t position, std::size_t total)
{
    return "progress " + std::to_string(position) + "/" + std::to_string(total);
}

} // namespace

TEST(OsmPbfParserTests, SmallExtractReportsProgressOnlyAtTheEnd)
{
    PbfWriter file;
    file.Header().Data(OneNodeBlock(1)).Data(OsmBlockWriter().Way(5, {{"highway", "primary"}}, {1, 2}).Build());
    OsmPbfParser parser;
    ParserRecorder recorder(parser);
    ParseBytes(parser, file.Bytes());
    EXPECT_THAT(recorder.Lines, ElementsAre("node 1 47.1000000 9.5000000", "way 5 0 primary [1,2]",
                                            Progress(file.Bytes().size(), file.Bytes().size())));
}

TEST(OsmPbfParserTests, ProgressComesAtBlockStartsMoreThanAMebibyteApart)
{
    // Raw blocks of 600,000 bytes: an unknown field pads each primitive block.
    const std::string padding = ProtoWriter().Bytes(99, std::string(600000, 'x')).Data();
    PbfWriter file;
    std::vector<std::size_t> starts;
    for (int i = 0; i < 5; ++i) {
        starts.push_back(file.Bytes().size());
        file.Data(OneNodeBlock(i + 1) + padding, PbfWriter::Compression::Raw);
    }
    OsmPbfParser parser;
    ParserRecorder recorder(parser, ParserRecorder::Progress);
    ParseBytes(parser, file.Bytes());
    const std::size_t total = file.Bytes().size();
    // Block 2 starts about 1.2 MB in; block 4 about 1.2 MB after it.
    EXPECT_THAT(recorder.Lines, ElementsAre(Progress(starts[2], total), Progress(starts[4], total), Progress(total, total)));
}

TEST(OsmPbfParserTests, ExtractCutInsideABlockIsIncomplete)
{
    PbfWriter file;
    file.Header().Data(OneNodeBlock(1));
    const std::size_t secondBlock = file.Bytes().size();
    file.Data(OneNodeBlock(2));
    const std::string& whole = file.Bytes();
    // Cut inside the length prefix, the header and the blob of the last block.
    for (std::size_t cut : {secondBlock + 2, secondBlock + 6, whole.size() - 3}) {
        OsmPbfParser parser;
        ParserRecorder recorder(parser, ParserRecorder::Nodes | ParserRecorder::Progress);
        EXPECT_THROW(
            try { ParseBytes(parser, whole.substr(0, cut)); } catch (const IncompleteExtractException& e) {
                EXPECT_STREQ(e.what(), "The extract is incomplete: it ends inside a block.");
                throw;
            },
            IncompleteExtractException)
            << cut;
        EXPECT_THAT(recorder.Lines, ElementsAre("node 1 47.1000000 9.5000000")) << cut;
    }

    // A cut between two blocks is indistinguishable from the end of the extract.
    OsmPbfParser parser;
    ParserRecorder recorder(parser, ParserRecorder::Nodes | ParserRecorder::Progress);
    ParseBytes(parser, whole.substr(0, secondBlock));
    EXPECT_THAT(recorder.Lines, ElementsAre("node 1 47.1000000 9.5000000", Progress(secondBlock, secondBlock)));
}

TEST(OsmPbfParserTests, FieldsThatRunPastTheirMessageAreFormatErrors)
{
    const std::string block = OneNodeBlock(7);
    const std::string zlib = PbfWriter::Zlib(block);
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"zlib_data past the blob",
         PbfWriter()
             .BlockWithBlob("OSMData", ProtoWriter().Tag(3, 2).RawVarint(zlib.size() + 1).Raw(zlib).Data())
             .Bytes()},
        {"varint past the end of the header",
         PbfWriter().BlockWithHeader(ProtoWriter().Bytes(1, "OSMData").Tag(3, 0).Raw("\x80").Data(), "").Bytes()},
        {"slice past its block",
         PbfWriter().Data(ProtoWriter().Message(1, ProtoWriter()).Tag(2, 2).RawVarint(50).Raw("abc").Data()).Bytes()},
        {"skipped field past its block", PbfWriter().Data(block + ProtoWriter().Tag(9, 1).Raw("abc").Data()).Bytes()},
        {"block cut short inside its last group",
         PbfWriter().Data(block.substr(0, block.size() - 2), PbfWriter::Compression::Raw).Bytes()},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.file), "A field runs past the end of its message") << c.name;
}

TEST(OsmPbfParserTests, BlobVariants)
{
    const std::string block = OneNodeBlock(7);
    const std::string zlib = PbfWriter::Zlib(block);
    struct Case {
        const char* name;
        std::string blob;
    };
    const Case cases[] = {
        {"raw", ProtoWriter().Bytes(1, block).Data()},
        {"raw wins over zlib_data", ProtoWriter().Bytes(3, "garbage").Varint(2, 5).Bytes(1, block).Data()},
        {"zlib", PbfWriter::ZlibBlob(block)},
        {"raw_size above the output is padded with zeros", ProtoWriter().Varint(2, block.size() + 100).Bytes(3, zlib).Data()},
        {"unknown fields are skipped", ProtoWriter().Varint(9, 1).Bytes(1, block).Data()},
    };
    for (const Case& c : cases) {
        PbfWriter file;
        file.BlockWithBlob("OSMData", c.blob);
        OsmPbfParser parser;
        ParserRecorder recorder(parser, ParserRecorder::Nodes);
        ParseBytes(parser, file.Bytes());
        EXPECT_THAT(recorder.Lines, ElementsAre("node 7 47.1000000 9.5000000")) << c.name;
    }
}

TEST(OsmPbfParserTests, PaddingOfAShortBlobIsZerosEvenAfterALargerBlock)
{
    // The first block is the second one followed by one more group: a buffer
    // that kept the first block's bytes would decode that group twice.
    const std::string second = OneNodeBlock(7);
    std::string first = second + ProtoWriter().Message(2, OsmBlockWriter().Node(100, 1.5, 2.5).DenseGroup()).Data();
    // An even number of padding bytes, so that the zeros read as empty fields.
    if ((first.size() - second.size()) % 2 != 0) first += ProtoWriter().Varint(18, 0).Data();
    PbfWriter file;
    file.Data(first).BlockWithBlob("OSMData",
                                   ProtoWriter().Varint(2, first.size()).Bytes(3, PbfWriter::Zlib(second)).Data());
    OsmPbfParser parser;
    ParserRecorder recorder(parser, ParserRecorder::Nodes);
    ParseBytes(parser, file.Bytes());
    EXPECT_THAT(recorder.Lines, ElementsAre("node 7 47.1000000 9.5000000", "node 100 1.5000000 2.5000000",
                                            "node 7 47.1000000 9.5000000"));
}

TEST(OsmPbfParserTests, CorruptBlobsFailWithTheInflatersError)
{
    const std::string block = OneNodeBlock(7);
    std::string badChecksum = PbfWriter::Zlib(block);
    badChecksum.back() ^= 0x01;
    std::string badData = PbfWriter::Zlib(block);
    badData[2] = static_cast<char>(0xFF); // reserved block type
    const std::string noTrailer = PbfWriter::Zlib(block).substr(0, PbfWriter::Zlib(block).size() - 4);
    struct Case {
        std::string zlib;
        std::size_t rawSize;
        const char* error;
    };
    const Case cases[] = {
        {badChecksum, block.size(), "Adler-32 checksum mismatch"},
        {noTrailer, block.size(), "Missing Adler-32 checksum"},
        {badData, block.size(), "Corrupt deflate data"},
        {"x", block.size(), "Corrupt deflate data"},
        {PbfWriter::Zlib(block), block.size() - 1, "Inflated data exceeds the blob's raw_size"},
    };
    for (const Case& c : cases) {
        PbfWriter file;
        file.BlockWithBlob("OSMData", ProtoWriter().Varint(2, c.rawSize).Bytes(3, c.zlib).Data());
        OsmPbfParser parser;
        EXPECT_THROW(
            try { ParseBytes(parser, file.Bytes()); } catch (const InflateException& e) {
                EXPECT_STREQ(e.what(), c.error);
                throw;
            },
            InflateException);
    }
}

TEST(OsmPbfParserTests, FormatErrorsOfBlobsAndHeaders)
{
    const auto withBlob = [](const std::string& blob) { return PbfWriter().BlockWithBlob("OSMData", blob).Bytes(); };
    const auto lengthPrefix = [](std::uint32_t length) {
        return std::string{static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                           static_cast<char>(length >> 8), static_cast<char>(length)};
    };
    struct Case {
        const char* name;
        std::string file;
        std::string error;
    };
    const Case cases[] = {
        {"lz4 only", withBlob(ProtoWriter().Varint(2, 10).Bytes(6, "lz4!").Data()), "Blob contains no data"},
        {"header without datasize", PbfWriter().BlockWithHeader(ProtoWriter().Bytes(1, "OSMData").Data(), "").Bytes(),
         "Blob contains no data"},
        {"header above 64 KiB", lengthPrefix(65537) + std::string(10, '\0'),
         "BlobHeader of 65537 bytes exceeds the limit of 65536"},
        {"negative header length", lengthPrefix(0xFFFFFFFF), "Negative length -1"},
        {"datasize above 32 MiB",
         PbfWriter().BlockWithHeader(ProtoWriter().Bytes(1, "OSMData").Varint(3, 33554433).Data(), "").Bytes(),
         "Blob of 33554433 bytes exceeds the limit of 33554432"},
        {"raw_size above 32 MiB", withBlob(ProtoWriter().Varint(2, 33554433).Bytes(3, PbfWriter::Zlib("a")).Data()),
         "Blob raw_size of 33554433 bytes is outside 0 to 33554432"},
        {"unknown wire type in a block", PbfWriter().Data(ProtoWriter().Tag(5, 3).Data()).Bytes(), "Unknown wire type 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.file), c.error) << c.name;

}

// What a caller asks of a failed parse is whether the file is at fault.
TEST(OsmPbfParserTests, EveryFaultOfTheFileIsAnInvalidExtract)
{
    PbfWriter file;
    file.Header().Data(OneNodeBlock(1));
    const std::string& whole = file.Bytes();
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"cut inside a block", whole.substr(0, whole.size() - 3)},
        {"the header ends inside a value",
         PbfWriter().BlockWithHeader(ProtoWriter().Bytes(1, "OSMData").Tag(3, 0).Raw("\x80").Data(), "").Bytes()},
        {"a blob that does not inflate",
         PbfWriter().BlockWithBlob("OSMData", ProtoWriter().Varint(2, 10).Bytes(3, "x").Data()).Bytes()},
        {"an unknown wire type", PbfWriter().Data(ProtoWriter().Tag(5, 3).Data()).Bytes()},
    };
    for (const auto& c : cases) {
        OsmPbfParser parser;
        EXPECT_THROW(ParseBytes(parser, c.file), InvalidExtractException) << c.name;
    }
}

TEST(OsmPbfParserTests, BlockSettingsApplyToGroupsWhereverTheyStand)
{
    OsmBlockWriter writer(1000);
    writer.Node(1, 1.0, 2.0);
    // Groups first, then the string table, granularity and offsets.
    ProtoWriter block;
    block.Message(2, writer.DenseGroup()).Message(1, writer.StringTable()).Varint(17, 1000).Varint(19, 5000000).Varint(
        20, static_cast<std::uint64_t>(-3000000LL));
    OsmPbfParser parser;
    ParserRecorder recorder(parser, ParserRecorder::Nodes);
    ParseBytes(parser, PbfWriter().Data(block.Data()).Bytes());
    EXPECT_THAT(recorder.Lines, ElementsAre("node 1 1.0050000 1.9970000"));

    ProtoWriter noStrings;
    noStrings.Message(2, writer.DenseGroup());
    OsmPbfParser parser2;
    ParserRecorder recorder2(parser2);
    ParseBytes(parser2, PbfWriter().Data(noStrings.Data()).Bytes());
    EXPECT_THAT(recorder2.Lines, ElementsAre(::testing::StartsWith("progress")));
}

TEST(OsmPbfParserTests, OnlyOsmDataBlocksAreParsedButEveryBlobIsDecoded)
{
    const std::string block = OneNodeBlock(3);
    PbfWriter file;
    file.Block("OSMHeader", block).Block("OSMDatum", block).Block("osmdata", block).Data(block);
    OsmPbfParser parser;
    ParserRecorder recorder(parser, ParserRecorder::Nodes);
    ParseBytes(parser, file.Bytes());
    EXPECT_THAT(recorder.Lines, ElementsAre("node 3 47.1000000 9.5000000"));

    PbfWriter corruptHeader;
    corruptHeader.BlockWithBlob("OSMHeader", ProtoWriter().Varint(2, 4).Bytes(3, "zz").Data()).Data(block);
    EXPECT_EQ(ErrorOf(corruptHeader.Bytes()), "Corrupt deflate data");
}

TEST(OsmPbfParserTests, SubscribersDecideWhichNodesAreDecoded)
{
    // A dense group whose lat field is malformed: decoding it fails.
    OsmBlockWriter writer;
    writer.Node(1, 1, 1, {{"amenity", "cafe"}}).Way(9, {{"waterway", "river"}}, {1});
    ProtoWriter badDense;
    badDense.PackedSInt64(1, {1}).Bytes(8, "\x80").PackedSInt64(9, {1});
    ProtoWriter block;
    block.Message(1, writer.StringTable()).Message(2, ProtoWriter().Message(2, badDense)).Message(2, writer.WayGroup());
    const std::string file = PbfWriter().Data(block.Data()).Bytes();

    for (int events : {int{ParserRecorder::Ways}, ParserRecorder::Ways | ParserRecorder::Pois | ParserRecorder::Places}) {
        OsmPbfParser parser;
        ParserRecorder recorder(parser, events);
        ParseBytes(parser, file);
        EXPECT_THAT(recorder.Lines, ElementsAre("way 9 1 river [1]"));
    }
    OsmPbfParser withNodes;
    ParserRecorder recorder(withNodes, ParserRecorder::Nodes);
    EXPECT_THROW(ParseBytes(withNodes, file), PbfFormatException);
}

TEST(OsmPbfParserTests, CancellationTakesEffectAtTheNextGroupOrBlock)
{
    OsmBlockWriter first;
    first.Node(1, 1, 1);
    OsmBlockWriter second;
    second.Node(2, 2, 2);
    ProtoWriter twoGroups;
    twoGroups.Message(1, first.StringTable()).Message(2, first.DenseGroup()).Message(2, second.DenseGroup());
    const std::string file = PbfWriter().Data(twoGroups.Data()).Data(OneNodeBlock(3)).Bytes();

    CancellationTokenSource source;
    OsmPbfParser parser;
    std::vector<std::int64_t> seen;
    parser.NodeParsed += [&](std::int64_t id, double, double) {
        seen.push_back(id);
        source.Cancel();
    };
    EXPECT_THROW(ParseBytes(parser, file, source.Token()), OperationCanceledException);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1}));

    OsmPbfParser idle;
    ParserRecorder recorder(idle);
    EXPECT_THROW(ParseBytes(idle, file, source.Token()), OperationCanceledException);
    EXPECT_TRUE(recorder.Lines.empty());
}

TEST(OsmPbfParserTests, SubscriberErrorsPassThrough)
{
    OsmPbfParser parser;
    parser.NodeParsed += [](std::int64_t, double, double) { throw std::runtime_error("disk full"); };
    EXPECT_THROW(ParseBytes(parser, PbfWriter().Data(OneNodeBlock(1)).Bytes()), std::runtime_error);
}
