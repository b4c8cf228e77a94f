#pragma once

#include "platform/io/Stream.h"

#include <filesystem>
#include <vector>

namespace Kelvane::Platform {

// A buffered, seekable read-only file.
class FileStream final : public Stream {
public:
    // Throws std::system_error when the file cannot be opened.
    explicit FileStream(const std::filesystem::path& path, std::size_t bufferSize = 4096);
    ~FileStream() override;

    bool CanSeek() const noexcept override { return true; }
    void Seek(std::int64_t offset) override;

protected:
    int Underflow() override;
    std::size_t ReadUnbuffered(std::span<std::uint8_t> buffer) override;

private:
    std::size_t ReadAt(std::int64_t position, std::uint8_t* data, std::size_t count);

    int _fd = -1;
    std::vector<std::uint8_t> _buffer;
};

} // namespace Kelvane::Platform
