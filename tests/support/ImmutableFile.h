#pragma once

#include <filesystem>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Kelvane::Testing {

// A file that not even root may delete or change, or a folder in which not
// even root may add or remove anything, for as long as the guard lives (the
// immutable flag of ext4 and most Linux file systems).
class ImmutableFile {
public:
    explicit ImmutableFile(const std::filesystem::path& path) : _path(path) { _set = SetFlag(true); }
    ~ImmutableFile()
    {
        if (_set) SetFlag(false);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool IsSet() const noexcept { return _set; }

private:
    bool SetFlag(bool on)
    {
        const int fd = ::open(_path.c_str(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::filesystem::path _path;
    bool _set = false;
};

} // namespace Kelvane::Testing
