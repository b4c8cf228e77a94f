#pragma once

#include "platform/async/Task.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace Kelvane::Platform {

// The packaged assets: $KELVANE_ASSETS when set; else the installed data
// folder, <prefix>/share/kelvane/assets beside <prefix>/bin, when it exists;
// else, for an executable in a build tree, that tree's "assets" folder (the
// nearest folder above the executable that holds a CMakeCache.txt); else the
// installed data folder.
class AssetFolder {
public:
    // Looked up afresh at every call; the folder need not exist.
    static std::filesystem::path Path();

    // The folder Path() gives, without $KELVANE_ASSETS, to a program in
    // executableFolder.
    static std::filesystem::path PathBeside(const std::filesystem::path& executableFolder);

    // The file of an asset named by its path relative to the folder,
    // "NaturalEarth/x.json": <folder>/NaturalEarth/x.json. Throws
    // std::invalid_argument for a name that is not a plain relative path
    // (empty, absolute, holding "." or ".." or a backslash).
    static std::filesystem::path GetFilePath(std::string_view name);

    // The whole asset as text, read on the thread pool (awaited on the UI
    // thread, the await goes on there); a leading UTF-8 byte-order mark is
    // dropped. Fails with std::filesystem::filesystem_error when the asset is
    // missing or unreadable.
    static Task<std::string> ReadTextAsync(std::string name);
};

} // namespace Kelvane::Platform
