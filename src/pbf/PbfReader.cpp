#include "pbf/PbfReader.h"

#include <algorithm>
#include <string>

namespace Kelvane::Pbf {

void PbfReader::ThrowNegativeCount(std::int64_t count)
{
    throw PbfFormatException("Negative length " + std::to_string(count));
}

void PbfReader::ThrowUnknownWireType(int wireType)
{
    throw PbfFormatException("Unknown wire type " + std::to_string(wireType));
}

void PbfReader::SkipField(int wireType)
{
    switch (wireType) {
    case 0:
        ReadVarint();
        return;
    case 1:
        SkipBytes(8);
        return;
    case 2:
        SkipBytes(ReadLength());
        return;
    case 5:
        SkipBytes(4);
        return;
    default:
        ThrowUnknownWireType(wireType);
    }
}

void PbfReader::SkipBytes(std::int32_t count)
{
    if (count < 0) ThrowNegativeCount(count);
    if (_stream.CanSeek()) {
        _stream.Seek(count);
        return;
    }
    std::vector<std::uint8_t> discard(std::min<std::int32_t>(count, 8192));
    while (count > 0) {
        const auto want = std::min<std::size_t>(static_cast<std::size_t>(count), discard.size());
        const std::size_t got = _stream.Read(std::span(discard).first(want));
        if (got == 0) throw EndOfStreamException();
        count -= static_cast<std::int32_t>(got);
    }
}

std::vector<std::uint8_t> PbfReader::ReadBytes(std::int32_t count)
{
    std::vector<std::uint8_t> bytes;
    ReadBytes(count, bytes);
    return bytes;
}

void PbfReader::ReadBytes(std::int32_t count, std::vector<std::uint8_t>& bytes)
{
    if (count < 0) ThrowNegativeCount(count);
    // A count beyond the end would fail after the reads anyway; failing first
    // keeps a crafted length from costing an allocation.
    if (_stream.CanSeek() && count > _stream.Length() - _stream.Position()) throw EndOfStreamException();
    bytes.resize(static_cast<std::size_t>(count));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const std::size_t got = _stream.Read(std::span(bytes).subspan(filled));
        if (got == 0) throw EndOfStreamException();
        filled += got;
    }
}

std::int32_t PbfReader::ReadInt32BigEndian()
{
    std::size_t filled = 0;
    while (filled < _scratch.size()) {
        const std::size_t got = _stream.Read(std::span(_scratch).subspan(filled));
        if (got == 0) throw EndOfStreamException();
        filled += got;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(_scratch[0]) << 24 |
                                     static_cast<std::uint32_t>(_scratch[1]) << 16 |
                                     static_cast<std::uint32_t>(_scratch[2]) << 8 | _scratch[3]);
}

} // namespace Kelvane::Pbf
