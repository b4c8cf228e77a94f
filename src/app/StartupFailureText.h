#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace Kelvane {

// What the start-up error says on screen: the data folder or the file at
// fault, in the user's words. The log keeps the failure's type and message.
class StartupFailureText {
public:
    StartupFailureText() = delete;

    // `settingsFile` is the file the failure came from when it came from
    // opening the settings.
    static std::string For(std::exception_ptr failure, const std::optional<std::filesystem::path>& settingsFile);
};

} // namespace Kelvane
