#pragma once

#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvane::Testing {

// A fresh local folder ($KELVANE_HOME) and asset folder ($KELVANE_ASSETS)
// for one test, removed with everything in them; the variables are put back.
class TestFolders {
public:
    TestFolders() { std::filesystem::create_directories(Assets()); }

    std::filesystem::path Home() const { return _root.Path() / "home"; }
    std::filesystem::path Maps() const { return Home() / "Maps"; }
    std::filesystem::path Assets() const { return _root.Path() / "assets"; }

    static void Write(const std::filesystem::path& path, std::string_view text)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    static std::optional<std::string> Read(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file) return std::nullopt;
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

private:
    TempFolder _root;
    ScopedEnvironmentVariable _home{"KELVANE_HOME", Home().c_str()};
    ScopedEnvironmentVariable _assets{"KELVANE_ASSETS", Assets().c_str()};
};

} // namespace Kelvane::Testing
