#include "download/CacheFile.h"

#include "platform/async/ThreadPool.h"
#include "platform/storage/LocalFolder.h"
#include "platform/storage/MapsFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace Kelvane::Download {

namespace {

[[noreturn]] void ThrowFileError(const char* what, const std::filesystem::path& path)
{
    throw std::filesystem::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// Closes (when open) and removes the side file, keeping errno for the error.
[[noreturn]] void ThrowAndDiscard(const char* what, int fd, const std::string& side)
{
    const int error = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(side.c_str());
    errno = error;
    ThrowFileError(what, side);
}

} // namespace

std::optional<std::string> CacheFile::ReadText(const std::string& name)
{
    try {
        const std::filesystem::path path = Platform::LocalFolder::Path() / "Maps" / name;
        std::ifstream file(path, std::ios::binary);
        if (!file) return std::nullopt;
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.bad()) return std::nullopt;
        return text;
    } catch (...) {
        return std::nullopt;
    }
}

void CacheFile::WriteText(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = Platform::GetMapsFolder() / name;
    // A side file of its own per write, so that two writes at once never share
    // one; hidden, and ending in random letters, so that no cache pattern
    // ("*.json") takes it for a cache file.
    std::string side = (path.parent_path() / ("." + name + ".XXXXXX")).string();
    const int fd = ::mkostemp(side.data(), O_CLOEXEC);
    if (fd < 0) ThrowFileError("Cannot create cache file", side);
    if (::fchmod(fd, 0644) != 0) ThrowAndDiscard("Cannot create cache file", fd, side);
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) ThrowAndDiscard("Cannot write cache file", fd, side);
        written += static_cast<std::size_t>(count);
    }
    if (::close(fd) != 0) ThrowAndDiscard("Cannot write cache file", -1, side);
    std::error_code error;
    std::filesystem::rename(side, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(side, ignored);
        throw std::filesystem::filesystem_error("Cannot replace cache file", path, error);
    }
}

std::filesystem::path CacheFile::SetAside(const std::string& name)
{
    const std::filesystem::path path = Platform::GetMapsFolder() / name;
    std::filesystem::path aside = path.parent_path() / (name + ".damaged");
    for (int n = 2; std::filesystem::exists(aside); ++n) {
        aside = path.parent_path() / (name + ".damaged-" + std::to_string(n));
    }
    std::filesystem::rename(path, aside);
    return aside;
}

Platform::Task<std::filesystem::path> CacheFile::SetAsideAsync(std::string name)
{
    const auto setAside = [name] { return SetAside(name); };
    co_return co_await Platform::RunOnThreadPool(setAside);
}

Platform::Task<std::optional<std::string>> CacheFile::ReadTextAsync(std::string name)
{
    const auto read = [name] { return ReadText(name); };
    co_return co_await Platform::RunOnThreadPool(read);
}

Platform::Task<void> CacheFile::WriteTextAsync(std::string name, std::string text)
{
    const auto write = [name, text = std::move(text)] { WriteText(name, text); };
    co_await Platform::RunOnThreadPool(write);
}

} // namespace Kelvane::Download
