#pragma once

#include "pbf/PbfReader.h"

#include <cstdint>
#include <span>
#include <utility>

namespace Kelvane::Pbf {

// Walks one message of a block held in memory, field by field, as PbfReader
// does over a MemoryStream of the same bytes, with the same errors; the
// position lives in a local, so the walk of the many small messages of a
// block (ways, groups) costs no stream calls.
class MessageCursor {
public:
    // The message is block[offset, offset + length), a slice already checked to lie inside it.
    MessageCursor(std::span<const std::uint8_t> block, std::int64_t offset, std::int64_t length) noexcept
        : _data(block.data() + offset), _base(offset), _length(static_cast<std::uint64_t>(length))
    {
    }

    bool HasMore() const noexcept { return _position < _length; }

    std::uint64_t ReadVarint()
    {
        // Fast path: a varint of one byte, the common case of tags and small values.
        if (_position < _length && _data[_position] < 0x80) return _data[_position++];
        return PbfReader::ReadVarint([this] { return _position < _length ? int{_data[_position++]} : -1; });
    }

    PbfTag ReadTag() { return PbfReader::TagOf(ReadVarint()); }
    std::int32_t ReadLength() { return PbfReader::LengthOf(ReadVarint()); }

    // A length-delimited field as its (offset, length) in the block. One that
    // runs past the message is a damaged block.
    std::pair<std::int64_t, std::int64_t> ReadSlice()
    {
        const std::int32_t length = ReadLength();
        if (static_cast<std::uint64_t>(length) > _length - _position) ThrowOverrun();
        const auto offset = _base + static_cast<std::int64_t>(_position);
        _position += static_cast<std::uint64_t>(length);
        return {offset, length};
    }

    // A skip may end beyond the message; HasMore is then false and EndWalk throws.
    void SkipField(int wireType)
    {
        switch (wireType) {
        case 0:
            ReadVarint();
            return;
        case 1:
            _position += 8;
            return;
        case 2:
            _position += static_cast<std::uint64_t>(ReadLength());
            return;
        case 5:
            _position += 4;
            return;
        default:
            PbfReader::ThrowUnknownWireType(wireType);
        }
    }

    void EndWalk() const
    {
        if (_position > _length) ThrowOverrun();
    }

    [[noreturn]] static void ThrowOverrun();

private:
    const std::uint8_t* _data;
    std::int64_t _base;
    std::uint64_t _length;
    std::uint64_t _position = 0;
};

} // namespace Kelvane::Pbf
