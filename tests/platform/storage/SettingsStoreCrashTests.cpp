// In a program of its own: the test forks, which is only safe while the
// process has a single thread.
#include "platform/sqlite/SqliteConnection.h"
#include "platform/sqlite/SqliteStatement.h"
#include "platform/storage/SettingsStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using Kelvane::Platform::SettingsStore;
using Kelvane::Platform::SqliteConnection;
using Kelvane::Platform::SqliteStatement;
using Kelvane::Testing::TempFolder;

namespace {

std::string TextOf(long i)
{
    return std::string(static_cast<std::size_t>(100 + i % 900), static_cast<char>('a' + i % 26));
}

} // namespace

// A writer killed at an arbitrary moment leaves a sound file in which every
// key holds one whole value that was written, of its own type.
TEST(SettingsStoreCrashTests, AKilledWriterLeavesWholeValues)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "settings.db";
    for (int round = 0; round < 5; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            SettingsStore store(path);
            for (long i = 0;; ++i) {
                store.SetDouble("viewport_lat", static_cast<double>(i) + 0.5);
                store.SetString("map_names", TextOf(i));
                store.SetBoolean("flag", i % 2 == 0);
                // Tell the parent after a few hundred writes, then keep writing until killed.
                if (i == 300 + round * 97) {
                    const char byte = 1;
                    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
                }
            }
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        {
            SqliteConnection connection(path);
            SqliteStatement check(connection, "PRAGMA quick_check");
            ASSERT_TRUE(check.Step());
            EXPECT_EQ(check.GetText(0), "ok");
        }
        SettingsStore store(path);
        const std::optional<double> lat = store.TryGetDouble("viewport_lat");
        const std::optional<std::string> text = store.TryGetString("map_names");
        ASSERT_TRUE(lat && text && store.TryGetBoolean("flag"));
        EXPECT_GE(*lat, 300.5);
        // Whole: the text of the same round of writes, or of the one before.
        const long i = static_cast<long>(*lat);
        EXPECT_TRUE(*text == TextOf(i) || *text == TextOf(i - 1)) << *lat;
    }
}
