#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Kelvane::Testing {

// A fresh local folder ($KELVANE_HOME) and asset folder ($KELVANE_ASSETS)
// for one test, removed with everything in them; the variables are put back.
class TestFolders {
public:
    TestFolders()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-download-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        _root = pattern;
        std::filesystem::create_directories(Assets());
        Swap("KELVANE_HOME", Home().string(), _savedHome);
        Swap("KELVANE_ASSETS", Assets().string(), _savedAssets);
    }
    ~TestFolders()
    {
        Restore("KELVANE_HOME", _savedHome);
        Restore("KELVANE_ASSETS", _savedAssets);
        std::error_code ignored;
        std::filesystem::remove_all(_root, ignored);
    }
    TestFolders(const TestFolders&) = delete;
    TestFolders& operator=(const TestFolders&) = delete;

    std::filesystem::path Home() const { return _root / "home"; }
    std::filesystem::path Maps() const { return Home() / "Maps"; }
    std::filesystem::path Assets() const { return _root / "assets"; }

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
    static void Swap(const char* name, const std::string& value, std::optional<std::string>& saved)
    {
        if (const char* old = std::getenv(name)) saved = old;
        ::setenv(name, value.c_str(), 1);
    }
    static void Restore(const char* name, const std::optional<std::string>& saved)
    {
        if (saved) {
            ::setenv(name, saved->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    std::filesystem::path _root;
    std::optional<std::string> _savedHome;
    std::optional<std::string> _savedAssets;
};

} // namespace Kelvane::Testing
