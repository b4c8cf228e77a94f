#pragma once

#include <filesystem>

namespace Kelvane::Platform {

// One process at a time on a data folder: an advisory lock (flock) on
// "kelvane.lock" in it, held while this object lives. The process that gets
// the lock creates the folder and the file when missing and never deletes
// the file (a file deleted under a waiting opener would let two processes
// hold locks on two files). A process that finds the lock taken has written
// nothing: opening an existing file for reading changes neither it nor the
// folder.
class DataFolderLock {
public:
    static constexpr const char* FileName = "kelvane.lock";

    // Tries once, without waiting. When the folder or the file cannot be made
    // or the file system takes no locks, nobody is kept out: the lock is then
    // neither held nor taken elsewhere.
    explicit DataFolderLock(const std::filesystem::path& folder);
    ~DataFolderLock();

    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    bool IsHeld() const noexcept { return _fd >= 0; }
    // Another process (or another open of the file in this one) holds it.
    bool IsHeldElsewhere() const noexcept { return _heldElsewhere; }

private:
    int _fd = -1;
    bool _heldElsewhere = false;
};

} // namespace Kelvane::Platform
