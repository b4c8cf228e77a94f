#include "app/StartupFailureText.h"

#include "platform/sqlite/SqliteException.h"
#include "platform/storage/DamagedSettingsException.h"
#include "platform/storage/LocalFolder.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace Kelvane {

namespace {

using std::filesystem::path;

bool IsFile(const path& candidate)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(candidate, error);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// A file where the data folder, a folder on its way or its maps folder should be.
std::optional<path> FileInTheWay(const path& folder)
{
    if (IsFile(folder / "Maps")) return folder / "Maps";
    for (path candidate = folder; !candidate.empty(); candidate = candidate.parent_path()) {
        std::error_code error;
        if (std::filesystem::exists(candidate, error)) {
            if (IsFile(candidate)) return candidate;
            return std::nullopt;
        }
        if (candidate == candidate.parent_path()) break;
    }
    return std::nullopt;
}

// The folder of the data that cannot be written (also by root: an immutable
// folder or a read-only mount); a folder that does not exist yet counts by
// the one that would hold it.
std::optional<path> UnwritableFolder(const path& folder)
{
    const auto unwritable = [](const path& candidate) {
        if (::access(candidate.c_str(), W_OK) == 0) return false;
        return errno == EACCES || errno == EPERM || errno == EROFS;
    };
    std::error_code error;
    const path maps = folder / "Maps";
    if (std::filesystem::is_directory(maps, error)) return unwritable(maps) ? std::optional(maps) : std::nullopt;
    for (path candidate = folder; !candidate.empty(); candidate = candidate.parent_path()) {
        if (std::filesystem::is_directory(candidate, error)) {
            return unwritable(candidate) ? std::optional(folder) : std::nullopt;
        }
        if (candidate == candidate.parent_path()) break;
    }
    return std::nullopt;
}

bool IsStorageFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::system_error&) {
        return true;
    } catch (const Platform::SqliteException&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::string WhatFailed(const std::exception_ptr& failure, const std::optional<path>& settingsFile)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Platform::DamagedSettingsException& e) {
        if (!e.KeptAs()) return "the settings file '" + e.Path().string() + "' is damaged and could not be set aside.";
        return e.what();
    } catch (const std::filesystem::filesystem_error& e) {
        if (!e.path1().empty()) return "'" + e.path1().string() + "' could not be used: " + e.code().message() + ".";
        return e.code().message() + ".";
    } catch (const std::exception& e) {
        std::string message = e.what();
        if (settingsFile) {
            message = "the settings file '" + settingsFile->string() + "' could not be opened: " + message;
        }
        if (!message.empty() && message.back() != '.') message += '.';
        return message;
    } catch (...) {
        return "unknown error.";
    }
}

} // namespace

std::string StartupFailureText::For(std::exception_ptr failure, const std::optional<path>& settingsFile)
{
    std::optional<path> folder;
    try {
        folder = Platform::LocalFolder::Path();
    } catch (...) {
        // No home folder: the failure says so itself.
    }
    if (folder && IsStorageFailure(failure)) {
        if (const std::optional<path> file = FileInTheWay(*folder)) {
            return "Kelvane cannot use its data folder: '" + file->string() + "' is a file, not a folder.";
        }
        if (const std::optional<path> locked = UnwritableFolder(*folder)) {
            return "Kelvane cannot write to its data folder '" + locked->string() + "'.";
        }
    }
    return "Kelvane could not start: " + WhatFailed(failure, settingsFile);
}

} // namespace Kelvane
