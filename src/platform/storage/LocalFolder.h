#pragma once

#include <filesystem>

namespace Kelvane::Platform {

// The application's local folder: $KELVANE_HOME when set, else
// $XDG_DATA_HOME/kelvane, else ~/.local/share/kelvane.
class LocalFolder {
public:
    // The absolute path, looked up afresh at every call; nothing is created.
    // Throws std::runtime_error when no home folder can be found.
    static std::filesystem::path Path();
};

} // namespace Kelvane::Platform
