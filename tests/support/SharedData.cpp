#include "support/SharedData.h"

#include <cstdlib>

namespace Kelvane::Testing {

std::filesystem::path SharedDataFolder()
{
    if (const char* overridden = std::getenv("KELVANE_SHARED_DATA"); overridden && *overridden) return overridden;
    return KELVANE_SHARED_DATA;
}

std::optional<std::filesystem::path> SharedDataFile(const std::filesystem::path& relative)
{
    auto path = SharedDataFolder() / relative;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

} // namespace Kelvane::Testing
