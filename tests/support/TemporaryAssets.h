#pragma once

#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace Kelvane::Testing {

// A fresh assets folder that $KELVANE_ASSETS points at while it lives; the
// variable's old value is put back afterwards.
class TemporaryAssets {
public:
    TemporaryAssets() { std::filesystem::create_directories(Path() / "NaturalEarth"); }

    const std::filesystem::path& Path() const noexcept { return _folder.Path(); }

    // Writes NaturalEarth/<name>.
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(Path() / "NaturalEarth" / name, std::ios::binary | std::ios::trunc) << text;
    }

    // Makes NaturalEarth/<name> stand for a file elsewhere.
    void Link(const std::string& name, const std::filesystem::path& target) const
    {
        std::filesystem::remove(Path() / "NaturalEarth" / name);
        std::filesystem::create_symlink(std::filesystem::absolute(target), Path() / "NaturalEarth" / name);
    }

    void Remove(const std::string& name) const { std::filesystem::remove(Path() / "NaturalEarth" / name); }

private:
    TempFolder _folder;
    ScopedEnvironmentVariable _variable{"KELVANE_ASSETS", _folder.Path().c_str()};
};

} // namespace Kelvane::Testing
