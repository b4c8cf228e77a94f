#include "download/PartialFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace Kelvane::Download {

namespace {

[[noreturn]] void ThrowErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

} // namespace

PartialFile::PartialFile(const std::filesystem::path& path, bool append)
{
    _fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : 0), 0644);
    if (_fd < 0) ThrowErrno("Cannot open the partial download");
    // Emptied only once it is ours, so that a second download cannot spoil the first.
    if (::flock(_fd, LOCK_EX | LOCK_NB) != 0 || (!append && ::ftruncate(_fd, 0) != 0)) {
        const int error = errno;
        ::close(_fd);
        _fd = -1;
        throw std::system_error(error, std::generic_category(), "Cannot take the partial download");
    }
    _buffer.reserve(BufferSize);
}

PartialFile::~PartialFile()
{
    if (_fd < 0) return;
    try {
        Flush();
    } catch (...) {
        // Whatever reached the disk stays the resume point.
    }
    ::close(_fd);
}

void PartialFile::Write(std::span<const std::uint8_t> bytes)
{
    if (_buffer.size() + bytes.size() > BufferSize) Flush();
    if (bytes.size() >= BufferSize) {
        WriteOut(bytes);
        return;
    }
    _buffer.insert(_buffer.end(), bytes.begin(), bytes.end());
}

void PartialFile::Flush()
{
    // Whatever happens the buffer is spent: written twice, bytes would repeat in the file.
    try {
        WriteOut(_buffer);
    } catch (...) {
        _buffer.clear();
        throw;
    }
    _buffer.clear();
}

void PartialFile::WriteOut(std::span<const std::uint8_t> bytes)
{
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t count = ::write(_fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) ThrowErrno("Cannot write the partial download");
        written += static_cast<std::size_t>(count);
    }
}

void PartialFile::Close()
{
    Flush();
    const int fd = _fd;
    _fd = -1;
    if (::close(fd) != 0) ThrowErrno("Cannot close the partial download");
}

} // namespace Kelvane::Download
