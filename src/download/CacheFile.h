#pragma once

#include "platform/async/Task.h"

#include <filesystem>
#include <optional>
#include <string>

namespace Kelvane::Download {

// A text file of the catalogue caches in the local folder's "Maps" folder;
// the work is done on the thread pool.
class CacheFile {
public:
    CacheFile() = delete;

    // The whole text; none when the folder or the file is missing or cannot
    // be read. Creates nothing.
    static Platform::Task<std::optional<std::string>> ReadTextAsync(std::string name);

    // Creates the folder when missing and replaces the file by the text. The
    // text goes to a side file first, renamed into place, so that a crash
    // never leaves a cut cache behind. Fails with the file system's error.
    static Platform::Task<void> WriteTextAsync(std::string name, std::string text);

    // Renames a file that does not parse to the first free "<name>.damaged",
    // "<name>.damaged-2", ...: kept for whoever wants to look into it, out of
    // the way of the next load. Answers the new path; fails with the file
    // system's error.
    static Platform::Task<std::filesystem::path> SetAsideAsync(std::string name);

    static std::optional<std::string> ReadText(const std::string& name);
    static void WriteText(const std::string& name, const std::string& text);
    static std::filesystem::path SetAside(const std::string& name);
};

} // namespace Kelvane::Download
