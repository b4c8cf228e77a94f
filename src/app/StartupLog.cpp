/*
 * Builds log lines and appends them to the log file. The two formatting functions put a local time
 * in front of the message and let WithMessage add the line end. Append writes the bytes it is
 * given and adds nothing, so its callers must hand it a finished line. It opens and closes the
 * file for every line, so no handle or buffer is held between calls.
 */
#include "app/StartupLog.h"

#include "platform/storage/LocalFolder.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace Kelvane {

namespace {

std::tm LocalTime(std::chrono::system_clock::time_point time) noexcept
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return local;
}

int Milliseconds(std::chrono::system_clock::time_point time) noexcept
{
    using namespace std::chrono;
    // The remainder keeps the sign of the count: 1250 ms leaves 250, while -250 ms leaves -250,
    // which becomes 750.
    const auto sinceEpoch = duration_cast<milliseconds>(time.time_since_epoch()).count() % 1000;
    // Times before 1970 count down.
    return static_cast<int>(sinceEpoch < 0 ? sinceEpoch + 1000 : sinceEpoch);
}

std::string WithMessage(const char* prefix, std::string_view message)
{
    std::string line(prefix);
    line += ' ';
    line += message;
    line += "\r\n";
    return line;
}

} // namespace

std::string StartupLog::FormatAppLine(std::chrono::system_clock::time_point time, std::string_view message)
{
    const std::tm t = LocalTime(time);
    char prefix[64];
    // tm_year counts from 1900 and tm_mon from 0, so 99 and 0 print as 1999-01.
    std::snprintf(prefix, sizeof prefix, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return WithMessage(prefix, message);
}

std::string StartupLog::FormatPageLine(std::chrono::system_clock::time_point time, std::string_view message)
{
    const std::tm t = LocalTime(time);
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%02d:%02d:%02d.%03d", t.tm_hour, t.tm_min, t.tm_sec, Milliseconds(time));
    return WithMessage(prefix, message);
}

void StartupLog::AppendPageLine(std::string_view message) noexcept
{
    try {
        // Formatting allocates and may throw; Append does not.
        Append(FormatPageLine(std::chrono::system_clock::now(), message));
    } catch (...) {
        // The log never fails its writer.
    }
}

std::filesystem::path StartupLog::Path()
{
    return Platform::LocalFolder::Path() / FileName;
}

void StartupLog::Append(std::string_view line) noexcept
{
    try {
        const std::filesystem::path path = Path();
        std::error_code ignored;
        // A failure here needs no check of its own: without the folder the open below fails and
        // the line is dropped.
        std::filesystem::create_directories(path.parent_path(), ignored);
        // One write in append mode, so lines written from two threads do not cut into each other.
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return;
        std::size_t written = 0;
        // A write may take only part of the line, so the loop goes on from the first byte not yet
        // written.
        while (written < line.size()) {
            const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        ::close(fd);
    } catch (...) {
        // A lost line is all a failure costs.
    }
}

} // namespace Kelvane
