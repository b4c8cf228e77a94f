#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace Kelvane::Platform {

// The settings file was found damaged. Kept as KeptAs when it could be set
// aside, and the next open of the store then makes a new file; without
// KeptAs it is still in the way.
class DamagedSettingsException : public std::runtime_error {
public:
    DamagedSettingsException(const std::string& message, std::filesystem::path path,
                             std::optional<std::filesystem::path> keptAs)
        : std::runtime_error(message), _path(std::move(path)), _keptAs(std::move(keptAs))
    {
    }

    const std::filesystem::path& Path() const noexcept { return _path; }
    const std::optional<std::filesystem::path>& KeptAs() const noexcept { return _keptAs; }

private:
    std::filesystem::path _path;
    std::optional<std::filesystem::path> _keptAs;
};

} // namespace Kelvane::Platform
