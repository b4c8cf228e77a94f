#pragma once

#include "pbf/EndOfStreamException.h"
#include "pbf/PbfFormatException.h"
#include "platform/io/Stream.h"

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace Kelvane::Pbf {

struct PbfTag {
    std::int32_t FieldNumber;
    int WireType;
};

// Reads the protocol buffers wire format from a stream it borrows. It has no
// schema and no position of its own: callers walk each message field by field
// and hand nested messages to new readers over in-memory views.
//
// Running out of bytes throws EndOfStreamException; malformed data throws
// PbfFormatException with a fixed text.
class PbfReader {
public:
    explicit PbfReader(Platform::Stream& stream) noexcept : _stream(stream) {}

    bool HasMore() const noexcept { return _stream.Position() < _stream.Length(); }

    std::uint64_t ReadVarint()
    {
        return ReadVarint([this] { return _stream.ReadByte(); });
    }

    PbfTag ReadTag() { return TagOf(ReadVarint()); }

    // A length or count: the low 32 bits of a varint, signed. A negative one
    // would move a walk backwards, so it is a format error at once.
    std::int32_t ReadLength() { return LengthOf(ReadVarint()); }

    // The varint whose bytes readByte returns one by one, -1 at the end.
    template <class ReadByte>
    static std::uint64_t ReadVarint(ReadByte&& readByte)
    {
        std::uint64_t value = 0;
        int shift = 0;
        for (;;) {
            const int b = readByte();
            if (b < 0) throw EndOfStreamException();
            value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return value;
            shift += 7;
            if (shift > 63) throw PbfFormatException("VarInt too long");
        }
    }

    static PbfTag TagOf(std::uint64_t v) noexcept
    {
        return {static_cast<std::int32_t>(static_cast<std::uint32_t>(v >> 3)), static_cast<int>(v & 7)};
    }

    static std::int32_t LengthOf(std::uint64_t v)
    {
        const auto length = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        if (length < 0) ThrowNegativeCount(length);
        return length;
    }

    [[noreturn]] static void ThrowNegativeCount(std::int64_t count);
    [[noreturn]] static void ThrowUnknownWireType(int wireType);

    void SkipField(int wireType);
    void SkipBytes(std::int32_t count);
    std::vector<std::uint8_t> ReadBytes(std::int32_t count);
    // As ReadBytes, into a buffer the caller reuses.
    void ReadBytes(std::int32_t count, std::vector<std::uint8_t>& bytes);
    std::int32_t ReadInt32BigEndian();

    // Calls callback with each varint of bytes[offset, offset + length).
    // Throws std::out_of_range when the slice lies outside bytes and
    // PbfFormatException("Truncated packed varint") when a value runs past it.
    template <class Callback>
    static void ReadPackedVarints(std::span<const std::uint8_t> bytes, std::int64_t offset, std::int64_t length,
                                  Callback&& callback)
    {
        if (length <= 0) return;
        if (offset < 0 || offset > static_cast<std::int64_t>(bytes.size()) - length)
            throw std::out_of_range("Packed field lies outside the block");
        const std::uint8_t* p = bytes.data() + offset;
        const std::uint8_t* const end = p + length;
        while (p < end) {
            std::uint64_t b = *p++;
            if (b < 0x80) {
                callback(b);
                continue;
            }
            std::uint64_t value = b & 0x7F;
            unsigned shift = 7;
            for (;;) {
                if (p == end) throw PbfFormatException("Truncated packed varint");
                b = *p++;
                // Bits beyond the 64th of an over-long value are dropped.
                if (shift < 64) value |= (b & 0x7F) << shift;
                if (b < 0x80) break;
                shift += 7;
            }
            callback(value);
        }
    }

    template <class Callback>
    static void ReadPackedSInt64(std::span<const std::uint8_t> bytes, std::int64_t offset, std::int64_t length,
                                 Callback&& callback)
    {
        ReadPackedVarints(bytes, offset, length, [&](std::uint64_t v) { callback(DecodeZigZag(v)); });
    }

    static constexpr std::int64_t DecodeZigZag(std::uint64_t v) noexcept
    {
        return static_cast<std::int64_t>((v >> 1) ^ (~(v & 1) + 1));
    }

private:
    Platform::Stream& _stream;
    std::array<std::uint8_t, 4> _scratch{};
};

} // namespace Kelvane::Pbf
