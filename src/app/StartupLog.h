#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace Kelvane {

// "startup.log" in the local folder: the one log of the system, written by
// App::Log and MainPage::Log. Lines are only ever appended, UTF-8 without a
// byte-order mark, each ending in CR LF; a line that cannot be written is
// dropped without a word.
class StartupLog {
public:
    StartupLog() = delete;

    static constexpr std::string_view FileName = "startup.log";

    // "yyyy-MM-dd HH:mm:ss <message>\r\n" in local time.
    static std::string FormatAppLine(std::chrono::system_clock::time_point time, std::string_view message);
    // "HH:mm:ss.fff <message>\r\n" in local time.
    static std::string FormatPageLine(std::chrono::system_clock::time_point time, std::string_view message);

    // Appends a whole line to the log of the local folder (created with the
    // folder when missing). Never throws; any thread.
    static void Append(std::string_view line) noexcept;
    // The message as a page line of now ("HH:mm:ss.fff <message>"), appended.
    static void AppendPageLine(std::string_view message) noexcept;

    // The log's path; throws when there is no local folder.
    static std::filesystem::path Path();
};

} // namespace Kelvane
