#include "platform/io/MemoryStream.h"

#include <stdexcept>

namespace Kelvane::Platform {

MemoryStream::MemoryStream(std::span<const std::uint8_t> bytes) noexcept : _bytes(bytes)
{
    SetWindow(bytes.data(), bytes.data() + bytes.size(), 0);
    _length = static_cast<std::int64_t>(bytes.size());
}

MemoryStream::MemoryStream(std::span<const std::uint8_t> bytes, std::int64_t offset, std::int64_t length)
{
    if (offset < 0 || length < 0 || offset > static_cast<std::int64_t>(bytes.size()) - length)
        throw std::out_of_range("Slice lies outside the buffer");
    _bytes = bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    SetWindow(_bytes.data(), _bytes.data() + _bytes.size(), 0);
    _length = length;
}

void MemoryStream::Seek(std::int64_t offset)
{
    const std::int64_t target = Position() + offset;
    if (target < 0) throw std::out_of_range("Seek before the start of the stream");
    if (target >= _length) {
        // Past the end: an empty window that remembers where it is.
        const std::uint8_t* end = _bytes.data() + _bytes.size();
        SetWindow(end, end, target);
        return;
    }
    SetWindow(_bytes.data(), _bytes.data() + _bytes.size(), 0);
    _next = _begin + target;
}

} // namespace Kelvane::Platform
