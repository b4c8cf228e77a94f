#include "platform/io/FileStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

static_assert(sizeof(off_t) == 8, "positions past 2 GiB need _FILE_OFFSET_BITS=64 on 32-bit targets");

namespace Kelvane::Platform {

FileStream::FileStream(const std::filesystem::path& path, std::size_t bufferSize) : _buffer(bufferSize == 0 ? 1 : bufferSize)
{
    _fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (_fd < 0) throw std::system_error(errno, std::generic_category(), path.string());
    struct stat info {};
    if (::fstat(_fd, &info) != 0) {
        const int error = errno;
        ::close(_fd);
        throw std::system_error(error, std::generic_category(), path.string());
    }
    _length = static_cast<std::int64_t>(info.st_size);
    SetWindow(_buffer.data(), _buffer.data(), 0);
}

FileStream::~FileStream()
{
    if (_fd >= 0) ::close(_fd);
}

std::size_t FileStream::ReadAt(std::int64_t position, std::uint8_t* data, std::size_t count)
{
    for (;;) {
        const ssize_t n = ::pread(_fd, data, count, static_cast<off_t>(position));
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "read");
    }
}

int FileStream::Underflow()
{
    const std::int64_t position = Position();
    const std::size_t n = position < _length ? ReadAt(position, _buffer.data(), _buffer.size()) : 0;
    SetWindow(_buffer.data(), _buffer.data() + n, position);
    if (n == 0) return -1;
    return *_next++;
}

std::size_t FileStream::ReadUnbuffered(std::span<std::uint8_t> buffer)
{
    const std::int64_t position = Position();
    if (position >= _length) return 0;
    // Large reads go straight into the caller's buffer; small ones refill the window.
    if (buffer.size() >= _buffer.size()) {
        const std::size_t n = ReadAt(position, buffer.data(), buffer.size());
        SetWindow(_buffer.data(), _buffer.data(), position + static_cast<std::int64_t>(n));
        return n;
    }
    if (Underflow() < 0) return 0;
    --_next;
    return Read(buffer);
}

void FileStream::Seek(std::int64_t offset)
{
    const std::int64_t target = Position() + offset;
    if (target < 0) throw std::system_error(EINVAL, std::generic_category(), "seek");
    if (target >= _windowPosition && target <= _windowPosition + (_end - _begin)) {
        _next = _begin + (target - _windowPosition);
        return;
    }
    SetWindow(_buffer.data(), _buffer.data(), target);
}

} // namespace Kelvane::Platform
