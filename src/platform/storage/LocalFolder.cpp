#include "platform/storage/LocalFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <stdexcept>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace Kelvane::Platform {

namespace {

// An empty variable counts as unset, as the XDG rules say.
const char* Variable(const char* name) noexcept
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::filesystem::path HomeFolder()
{
    if (const char* home = Variable("HOME")) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && *result->pw_dir != '\0') {
        return result->pw_dir;
    }
    throw std::runtime_error("No home folder to keep Kelvane's data in.");
}

} // namespace

std::filesystem::path LocalFolder::Path()
{
    if (const char* home = Variable("KELVANE_HOME")) return std::filesystem::absolute(home);
    // XDG asks to ignore a relative XDG_DATA_HOME.
    if (const char* data = Variable("XDG_DATA_HOME"); data != nullptr && *data == '/') {
        return std::filesystem::path(data) / "kelvane";
    }
    return std::filesystem::absolute(HomeFolder() / ".local" / "share" / "kelvane");
}

} // namespace Kelvane::Platform
