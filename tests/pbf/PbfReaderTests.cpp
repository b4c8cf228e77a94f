#include "pbf/PbfReader.h"

#include "platform/io/MemoryStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Kelvane::Pbf;
using Kelvane::Platform::MemoryStream;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Each input is read from a heap buffer of exactly its size, once at an
// aligned address and once shifted by one byte, so that overruns and
// misaligned reads show.
template <class Body>
void ForEachPlacement(const Bytes& input, Body body)
{
    for (std::size_t shift : {0u, 1u}) {
        std::vector<std::uint8_t> storage(input.size() + shift);
        std::copy(input.begin(), input.end(), storage.begin() + shift);
        std::span<const std::uint8_t> bytes(storage.data() + shift, input.size());
        SCOPED_TRACE("shift " + std::to_string(shift));
        body(bytes);
    }
}

std::string FormatError(const std::function<void()>& action)
{
    try {
        action();
    } catch (const PbfFormatException& e) {
        return e.what();
    }
    return "no error";
}

// A stream that cannot seek, to exercise the read-and-discard path.
class ForwardOnlyStream final : public Kelvane::Platform::Stream {
public:
    explicit ForwardOnlyStream(Bytes bytes) : _bytes(std::move(bytes)) { _length = static_cast<std::int64_t>(_bytes.size()); }
    bool CanSeek() const noexcept override { return false; }
    void Seek(std::int64_t) override { throw std::logic_error("not seekable"); }

protected:
    int Underflow() override
    {
        if (_read >= _bytes.size()) return -1;
        const int b = _bytes[_read++];
        SetWindow(nullptr, nullptr, static_cast<std::int64_t>(_read));
        return b;
    }
    std::size_t ReadUnbuffered(std::span<std::uint8_t> buffer) override
    {
        // One byte at a time, so callers must loop.
        if (_read >= _bytes.size() || buffer.empty()) return 0;
        buffer[0] = _bytes[_read++];
        SetWindow(nullptr, nullptr, static_cast<std::int64_t>(_read));
        return 1;
    }

private:
    Bytes _bytes;
    std::size_t _read = 0;
};

} // namespace

TEST(PbfReaderTests, ReadVarint)
{
    struct Case {
        Bytes input;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {{0x00}, 0},
        {{0x96, 0x01}, 150},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, UINT64_MAX},
        // Only the lowest bit of a tenth byte lands in the value.
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7F}, 1ull << 63},
    };
    for (const Case& c : cases) {
        ForEachPlacement(c.input, [&](std::span<const std::uint8_t> bytes) {
            MemoryStream stream(bytes);
            PbfReader reader(stream);
            EXPECT_EQ(reader.ReadVarint(), c.expected);
            EXPECT_FALSE(reader.HasMore());
        });
    }

    const Bytes tooLong(10, 0x80);
    ForEachPlacement(tooLong, [](std::span<const std::uint8_t> bytes) {
        MemoryStream stream(bytes);
        PbfReader reader(stream);
        EXPECT_EQ(FormatError([&] { reader.ReadVarint(); }), "VarInt too long");
        EXPECT_EQ(stream.Position(), 10);
    });

    for (const Bytes& shortInput : {Bytes{}, Bytes{0x96}}) {
        MemoryStream stream(shortInput);
        PbfReader reader(stream);
        EXPECT_THROW(reader.ReadVarint(), EndOfStreamException);
    }
}

TEST(PbfReaderTests, ReadTagAndSkipField)
{
    struct Case {
        std::uint8_t input;
        std::int32_t field;
        int wireType;
    };
    for (const Case& c : {Case{0x08, 1, 0}, Case{0x1A, 3, 2}, Case{0x0B, 1, 3}, Case{0x00, 0, 0}}) {
        const Bytes input{c.input};
        MemoryStream stream(input);
        PbfReader reader(stream);
        const PbfTag tag = reader.ReadTag();
        EXPECT_EQ(tag.FieldNumber, c.field);
        EXPECT_EQ(tag.WireType, c.wireType);
    }

    const Bytes empty{};
    MemoryStream stream(empty);
    PbfReader reader(stream);
    for (int wireType : {3, 4, 6, 7})
        EXPECT_EQ(FormatError([&] { reader.SkipField(wireType); }), "Unknown wire type " + std::to_string(wireType));

    const Bytes fields{0x00, 0x96, 0x01, 0xAA, 0xBB};
    ForEachPlacement(fields, [](std::span<const std::uint8_t> bytes) {
        MemoryStream s(bytes);
        PbfReader r(s);
        r.SkipField(2); // length 0 skips nothing
        EXPECT_EQ(s.Position(), 1);
        r.SkipField(0);
        EXPECT_EQ(s.Position(), 3);
        r.SkipField(1); // runs past the end without a check
        EXPECT_EQ(s.Position(), 11);
        EXPECT_FALSE(r.HasMore());
    });

    // A negative length would move a walk backwards.
    const Bytes negative{0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    MemoryStream ns(negative);
    PbfReader nr(ns);
    EXPECT_EQ(FormatError([&] { nr.SkipField(2); }), "Negative length -1");
}

TEST(PbfReaderTests, BytesAndBigEndianLengths)
{
    const Bytes input{0x00, 0x00, 0x00, 0x0D, 1, 2, 3};
    ForEachPlacement(input, [](std::span<const std::uint8_t> bytes) {
        MemoryStream stream(bytes);
        PbfReader reader(stream);
        EXPECT_EQ(reader.ReadInt32BigEndian(), 13);
        EXPECT_TRUE(reader.ReadBytes(0).empty());
        EXPECT_EQ(reader.ReadBytes(2), (Bytes{1, 2}));
        EXPECT_THROW(reader.ReadBytes(2), EndOfStreamException);
        EXPECT_THROW(reader.ReadBytes(-1), PbfFormatException);
    });

    const Bytes three{0x00, 0x00, 0x0D};
    MemoryStream stream(three);
    PbfReader reader(stream);
    EXPECT_THROW(reader.ReadInt32BigEndian(), EndOfStreamException);

    const Bytes big{0x80, 0x00, 0x00, 0x01};
    MemoryStream bigStream(big);
    EXPECT_EQ(PbfReader(bigStream).ReadInt32BigEndian(), INT32_MIN + 1);
}

TEST(PbfReaderTests, ForwardOnlyStreamsAreReadAndSkippedInPieces)
{
    Bytes input(10000, 0x55);
    input[0] = 0x00;
    input[1] = 0x00;
    input[2] = 0x00;
    input[3] = 0x07;
    ForwardOnlyStream stream(input);
    PbfReader reader(stream);
    EXPECT_EQ(reader.ReadInt32BigEndian(), 7);
    reader.SkipBytes(9000);
    EXPECT_EQ(reader.ReadBytes(996).size(), 996u);
    EXPECT_THROW(reader.SkipBytes(1), EndOfStreamException);
}

TEST(PbfReaderTests, ZigZag)
{
    struct Case {
        std::uint64_t input;
        std::int64_t expected;
    };
    for (const Case& c : {Case{0, 0}, Case{1, -1}, Case{2, 1}, Case{3, -2}, Case{4294967294, 2147483647},
                          Case{4294967295, -2147483648LL}, Case{UINT64_MAX - 1, INT64_MAX}, Case{UINT64_MAX, INT64_MIN}})
        EXPECT_EQ(PbfReader::DecodeZigZag(c.input), c.expected) << c.input;
}

TEST(PbfReaderTests, PackedVarints)
{
    const Bytes input{0xFF, 0x96, 0x01, 0x05, 0x96};
    ForEachPlacement(input, [](std::span<const std::uint8_t> bytes) {
        std::vector<std::uint64_t> values;
        const auto collect = [&](std::uint64_t v) { values.push_back(v); };
        PbfReader::ReadPackedVarints(bytes, 1, 3, collect);
        EXPECT_EQ(values, (std::vector<std::uint64_t>{150, 5}));

        values.clear();
        PbfReader::ReadPackedVarints(bytes, 1, 0, collect);
        EXPECT_TRUE(values.empty());

        EXPECT_EQ(FormatError([&] { PbfReader::ReadPackedVarints(bytes, 4, 1, collect); }), "Truncated packed varint");
        EXPECT_THROW(PbfReader::ReadPackedVarints(bytes, 3, 3, collect), std::out_of_range);
        EXPECT_THROW(PbfReader::ReadPackedVarints(bytes, -1, 2, collect), std::out_of_range);

        std::vector<std::int64_t> signedValues;
        PbfReader::ReadPackedSInt64(bytes, 3, 1, [&](std::int64_t v) { signedValues.push_back(v); });
        EXPECT_EQ(signedValues, (std::vector<std::int64_t>{-3}));
    });

    // Values longer than ten bytes are not rejected and must not misbehave.
    const Bytes overlong{0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
    std::vector<std::uint64_t> values;
    PbfReader::ReadPackedVarints(overlong, 0, static_cast<std::int64_t>(overlong.size()),
                                 [&](std::uint64_t v) { values.push_back(v); });
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0] & 0x7F, 1u);
}
