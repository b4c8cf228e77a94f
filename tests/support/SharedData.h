#pragma once

#include <filesystem>
#include <optional>

namespace Kelvane::Testing {

// The real data folder shared beside the repository ($KELVANE_SHARED_DATA
// overrides the path found at configure time).
std::filesystem::path SharedDataFolder();

// The file at relative path inside the shared data folder, or nothing when
// it is not there (tests then skip).
std::optional<std::filesystem::path> SharedDataFile(const std::filesystem::path& relative);

} // namespace Kelvane::Testing
