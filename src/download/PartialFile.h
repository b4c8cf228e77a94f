#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace Kelvane::Download {

// The partial file of a download, written through a buffer and locked
// against a second writer. Releasing it without Close still writes out the
// buffer, so that a failed download keeps every byte it received.
class PartialFile {
public:
    static constexpr std::size_t BufferSize = 65536;

    // Appends to the file, or starts it anew (creating or emptying it).
    // Throws std::system_error.
    PartialFile(const std::filesystem::path& path, bool append);
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    ~PartialFile();

    void Write(std::span<const std::uint8_t> bytes);
    // Writes out the buffer and closes the file; throws std::system_error.
    void Close();

private:
    void Flush();
    void WriteOut(std::span<const std::uint8_t> bytes);

    int _fd = -1;
    std::vector<std::uint8_t> _buffer;
};

} // namespace Kelvane::Download
