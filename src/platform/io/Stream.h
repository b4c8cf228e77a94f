#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Kelvane::Platform {

// A readable byte stream with a 64-bit position and length.
// Derived streams expose a window of bytes already in memory, so that the
// single-byte read the wire reader lives on is inline; only an empty window
// costs a virtual call.
class Stream {
public:
    virtual ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // The next byte, or -1 at the end of the stream.
    int ReadByte() { return _next != _end ? *_next++ : Underflow(); }

    // Reads up to buffer.size() bytes; returns 0 only at the end of the stream.
    std::size_t Read(std::span<std::uint8_t> buffer);

    std::int64_t Position() const noexcept { return _windowPosition + (_next - _begin); }
    std::int64_t Length() const noexcept { return _length; }
    virtual bool CanSeek() const noexcept = 0;

    // Moves offset bytes from the current position; a position past the end is
    // allowed and reads as the end.
    virtual void Seek(std::int64_t offset) = 0;

protected:
    Stream() = default;

    // Refills the window at the current position; returns the next byte or -1.
    virtual int Underflow() = 0;
    // Reads past the window straight into buffer (the window is empty).
    virtual std::size_t ReadUnbuffered(std::span<std::uint8_t> buffer) = 0;

    void SetWindow(const std::uint8_t* begin, const std::uint8_t* end, std::int64_t position) noexcept
    {
        _begin = begin;
        _next = begin;
        _end = end;
        _windowPosition = position;
    }

    const std::uint8_t* _begin = nullptr;
    const std::uint8_t* _next = nullptr;
    const std::uint8_t* _end = nullptr;
    std::int64_t _windowPosition = 0;
    std::int64_t _length = 0;
};

} // namespace Kelvane::Platform
