#include "platform/storage/AssetFolder.h"

#include "platform/async/ThreadPool.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace Kelvane::Platform {

namespace {

std::filesystem::path ExecutableFolder()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) return std::filesystem::current_path();
    return executable.parent_path();
}

std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        if (!error) error = std::make_error_code(std::errc::no_such_file_or_directory);
        throw std::filesystem::filesystem_error("Cannot open asset", path, error);
    }
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        const int code = errno != 0 ? errno : EACCES;
        throw std::filesystem::filesystem_error("Cannot open asset", path, std::error_code(code, std::generic_category()));
    }
    const std::streamoff size = file.tellg();
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    file.seekg(0);
    if (size < 0 || !file.read(text.data(), size)) {
        throw std::filesystem::filesystem_error("Cannot read asset", path, std::make_error_code(std::errc::io_error));
    }
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

} // namespace

std::filesystem::path AssetFolder::Path()
{
    if (const char* assets = std::getenv("KELVANE_ASSETS"); assets != nullptr && *assets != '\0') {
        return std::filesystem::absolute(assets);
    }
    return PathBeside(ExecutableFolder());
}

std::filesystem::path AssetFolder::PathBeside(const std::filesystem::path& executableFolder)
{
    // An installed program uses its own prefix even when that prefix lies
    // inside a build tree (an install into build/...): the build's assets
    // may be newer or older than the ones installed with it.
    const std::filesystem::path installed = executableFolder.parent_path() / "share" / "kelvane" / "assets";
    std::error_code error;
    if (std::filesystem::is_directory(installed, error)) return installed;
    for (std::filesystem::path folder = executableFolder; !folder.empty(); folder = folder.parent_path()) {
        if (std::filesystem::exists(folder / "CMakeCache.txt", error)) return folder / "assets";
        if (folder == folder.root_path()) break;
    }
    return installed;
}

std::filesystem::path AssetFolder::GetFilePath(std::string_view name)
{
    // Only plain names below the folder: nothing may lead out of it.
    std::filesystem::path relative;
    while (true) {
        const std::size_t slash = name.find('/');
        const std::string_view part = name.substr(0, slash);
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string_view::npos ||
            part.find('\0') != std::string_view::npos) {
            throw std::invalid_argument("Not a valid asset name.");
        }
        relative /= std::string(part);
        if (slash == std::string_view::npos) break;
        name.remove_prefix(slash + 1);
    }
    return Path() / relative;
}

Task<std::string> AssetFolder::ReadTextAsync(std::string name)
{
    // The name is checked before anything leaves the calling thread.
    const std::filesystem::path path = GetFilePath(name);
    const auto read = [path] { return ReadWholeFile(path); };
    co_return co_await RunOnThreadPool(read);
}

} // namespace Kelvane::Platform
