#include "app/StartupLog.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>

using Kelvane::StartupLog;
using Kelvane::Testing::ReadBytes;
using Kelvane::Testing::ScopedEnvironmentVariable;
using Kelvane::Testing::ScopedHome;
using Kelvane::Testing::WriteBytes;

namespace {

// Log lines are in local time: pin the zone for the formatting tests.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : _variable(std::in_place, "TZ", zone) { ::tzset(); }
    ~ScopedTimeZone()
    {
        _variable.reset();
        ::tzset();
    }

private:
    std::optional<ScopedEnvironmentVariable> _variable;
};

std::chrono::system_clock::time_point At(std::time_t seconds, int milliseconds)
{
    return std::chrono::system_clock::from_time_t(seconds) + std::chrono::milliseconds(milliseconds);
}

} // namespace

TEST(StartupLogTests, LineFormsInLocalTime)
{
    ScopedTimeZone zone("UTC-2"); // two hours east of UTC
    // 2021-05-05 07:04:09.007 UTC
    const auto time = At(1620198249, 7);
    EXPECT_EQ(StartupLog::FormatAppLine(time, "App constructor"), "2021-05-05 09:04:09 App constructor\r\n");
    EXPECT_EQ(StartupLog::FormatPageLine(time, "Opening DB..."), "09:04:09.007 Opening DB...\r\n");
    // Just before midnight, and an empty message still has its blank.
    const auto late = At(1620251999, 999); // 21:59:59.999 UTC
    EXPECT_EQ(StartupLog::FormatAppLine(late, ""), "2021-05-05 23:59:59 \r\n");
    EXPECT_EQ(StartupLog::FormatPageLine(late, ""), "23:59:59.999 \r\n");
    // Past January 2038, where a 32-bit time_t wraps back to the early 1900s.
    using namespace std::chrono;
    const auto later = sys_days{year{2040} / 1 / 2} + 3h + 4min + 5s;
    EXPECT_EQ(StartupLog::FormatAppLine(later, ""), "2040-01-02 05:04:05 \r\n");
}

TEST(StartupLogTests, MessagesAreWrittenUnchanged)
{
    const auto time = At(0, 0);
    const std::string line = StartupLog::FormatPageLine(time, "DB error: first\nsecond \xC3\xA4");
    EXPECT_TRUE(line.ends_with(" DB error: first\nsecond \xC3\xA4\r\n")) << line;
}

TEST(StartupLogTests, AppendCreatesTheFileAndNeverTruncatesIt)
{
    ScopedHome home;
    const auto path = home.Path() / "startup.log";
    EXPECT_EQ(StartupLog::Path(), path);
    EXPECT_FALSE(std::filesystem::exists(path));
    StartupLog::Append("one\r\n");
    StartupLog::Append("two\r\n");
    EXPECT_EQ(ReadBytes(path), "one\r\ntwo\r\n");
    StartupLog::Append("three\r\n");
    EXPECT_EQ(ReadBytes(path), "one\r\ntwo\r\nthree\r\n");
}

TEST(StartupLogTests, ALocalFolderThatIsMissingIsMade)
{
    ScopedHome home;
    ::setenv("KELVANE_HOME", (home.Path() / "new" / "home").c_str(), 1);
    StartupLog::Append("line\r\n");
    EXPECT_EQ(ReadBytes(home.Path() / "new" / "home" / "startup.log"), "line\r\n");
}

TEST(StartupLogTests, AnUnwritableLogDropsTheLineQuietly)
{
    ScopedHome home;
    // The local folder's place is taken by a regular file.
    WriteBytes(home.Path() / "file", "x");
    ::setenv("KELVANE_HOME", (home.Path() / "file").c_str(), 1);
    EXPECT_NO_THROW(StartupLog::Append("lost\r\n"));
    // The log's place is taken by a folder.
    ::setenv("KELVANE_HOME", home.Path().c_str(), 1);
    std::filesystem::create_directories(home.Path() / "startup.log");
    EXPECT_NO_THROW(StartupLog::Append("lost\r\n"));
    EXPECT_TRUE(std::filesystem::is_directory(home.Path() / "startup.log"));
}
