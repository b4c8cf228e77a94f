#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace Kelvane::Testing {

// A fresh assets folder that $KELVANE_ASSETS points at while it lives; the
// variable's old value is put back afterwards.
class TemporaryAssets {
public:
    TemporaryAssets()
    {
        if (const char* value = std::getenv("KELVANE_ASSETS")) _saved = value;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        _folder = std::filesystem::temp_directory_path() /
                  ("kelvane-basemap-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name());
        std::filesystem::remove_all(_folder);
        std::filesystem::create_directories(_folder / "NaturalEarth");
        ::setenv("KELVANE_ASSETS", _folder.c_str(), 1);
    }
    ~TemporaryAssets()
    {
        if (_saved) {
            ::setenv("KELVANE_ASSETS", _saved->c_str(), 1);
        } else {
            ::unsetenv("KELVANE_ASSETS");
        }
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }
    TemporaryAssets(const TemporaryAssets&) = delete;
    TemporaryAssets& operator=(const TemporaryAssets&) = delete;

    // Writes NaturalEarth/<name>.
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(_folder / "NaturalEarth" / name, std::ios::binary | std::ios::trunc) << text;
    }

    // Makes NaturalEarth/<name> stand for a file elsewhere.
    void Link(const std::string& name, const std::filesystem::path& target) const
    {
        std::filesystem::remove(_folder / "NaturalEarth" / name);
        std::filesystem::create_symlink(std::filesystem::absolute(target), _folder / "NaturalEarth" / name);
    }

    void Remove(const std::string& name) const { std::filesystem::remove(_folder / "NaturalEarth" / name); }

private:
    std::filesystem::path _folder;
    std::optional<std::string> _saved;
};

} // namespace Kelvane::Testing
