#pragma once

#include "support/ScopedEnvironmentVariable.h"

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
    TemporaryAssets() = default;
    ~TemporaryAssets()
    {
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }
    TemporaryAssets(const TemporaryAssets&) = delete;
    TemporaryAssets& operator=(const TemporaryAssets&) = delete;

    const std::filesystem::path& Path() const noexcept { return _folder; }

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
    static std::filesystem::path FreshFolder()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() /
            ("kelvane-basemap-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "NaturalEarth");
        return folder;
    }

    std::filesystem::path _folder = FreshFolder();
    ScopedEnvironmentVariable _variable{"KELVANE_ASSETS", _folder.c_str()};
};

} // namespace Kelvane::Testing
