#include "platform/storage/DataFolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Kelvane::Platform {

DataFolderLock::DataFolderLock(const std::filesystem::path& folder)
{
    const std::filesystem::path path = folder / FileName;
    // An existing file is only opened: a second process must leave no trace.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // Nobody holds a file that is not there: this process is the first.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    }
    if (fd < 0) return;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        _fd = fd;
        return;
    }
    _heldElsewhere = errno == EWOULDBLOCK;
    ::close(fd);
}

DataFolderLock::~DataFolderLock()
{
    // Closing the last descriptor of the file releases the lock.
    if (_fd >= 0) ::close(_fd);
}

} // namespace Kelvane::Platform
