#pragma once

#include "platform/io/Stream.h"

namespace Kelvane::Platform {

// A read-only view of bytes owned elsewhere; seekable, never copies.
class MemoryStream final : public Stream {
public:
    explicit MemoryStream(std::span<const std::uint8_t> bytes) noexcept;
    // The slice [offset, offset + length) of bytes.
    // Throws std::out_of_range when the slice does not lie inside bytes.
    MemoryStream(std::span<const std::uint8_t> bytes, std::int64_t offset, std::int64_t length);

    bool CanSeek() const noexcept override { return true; }
    void Seek(std::int64_t offset) override;

    // The bytes of the stream from the current position to its end.
    std::span<const std::uint8_t> Remaining() const noexcept
    {
        return {_next, static_cast<std::size_t>(_end - _next)};
    }

protected:
    int Underflow() override { return -1; }
    std::size_t ReadUnbuffered(std::span<std::uint8_t>) override { return 0; }

private:
    std::span<const std::uint8_t> _bytes;
};

} // namespace Kelvane::Platform
