#include "platform/io/Stream.h"

#include <algorithm>
#include <cstring>

namespace Kelvane::Platform {

std::size_t Stream::Read(std::span<std::uint8_t> buffer)
{
    if (buffer.empty()) return 0;
    const auto buffered = static_cast<std::size_t>(_end - _next);
    if (buffered > 0) {
        const std::size_t count = std::min(buffered, buffer.size());
        std::memcpy(buffer.data(), _next, count);
        _next += count;
        return count;
    }
    return ReadUnbuffered(buffer);
}

} // namespace Kelvane::Platform
