#include "AppTestSupport.h"

#include "app/FolderInUseApp.h"
#include "platform/storage/DataFolderLock.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/ScriptedDialogHost.h"
#include "support/GtkTest.h"
#include "support/ProcessWindows.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <thread>

namespace Kelvane::Testing {
namespace {

// Every file and folder under `folder` (and the folder itself) with its size
// and modification time in nanoseconds.
std::map<std::string, std::pair<std::uintmax_t, long long>> Listing(const std::filesystem::path& folder)
{
    std::map<std::string, std::pair<std::uintmax_t, long long>> listing;
    const auto add = [&](const std::filesystem::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        listing[path.string()] = {static_cast<std::uintmax_t>(info.st_size),
                                  info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
    };
    add(folder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) add(entry.path());
    return listing;
}

// A data folder as a running Kelvane leaves it: log, settings, a map, and the lock file.
void FillDataFolder(const std::filesystem::path& folder)
{
    WriteBytes(folder / "startup.log", "2024-05-01 10:00:00 App constructor\r\n");
    Platform::SettingsStore(folder / Platform::SettingsStore::FileName).SetString("active_map_id", "vaduz");
    std::filesystem::create_directories(folder / "Maps");
    WriteMapFile(folder / "Maps" / "vaduz.osm.db", {}, {{47.14, 9.52}});
}

TEST(ProgramTests, AFolderInUseIsSaidInADialogAndTheApplicationEndsWithStatus1)
{
    EnsureGtk();
    const TempFolder folder;
    FillDataFolder(folder.Path());
    const auto before = Listing(folder.Path());
    Platform::ScriptedDialogHost dialogs;
    dialogs.Choose("Close");
    Platform::DialogHost::SetCurrent(&dialogs);
    const int status = Platform::Application::Start(
        [&] { return std::make_unique<FolderInUseApp>(folder.Path(), false); });
    Platform::DialogHost::SetCurrent(nullptr);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].Content, "Kelvane is already running with this data folder.");
    EXPECT_EQ(dialogs.Shown()[0].Title, "Kelvane");
    EXPECT_EQ(dialogs.Shown()[0].Buttons, (std::vector<std::string>{"Close"}));
    EXPECT_EQ(Listing(folder.Path()), before);
}

// The program itself, a second process on a folder this test holds as a
// running Kelvane would; it has no session bus to be handed to the first on.
TEST(ProgramTests, ASecondProcessOnAFolderInUseShowsWhyAndExitsWritingNothing)
{
    const TempFolder folder;
    FillDataFolder(folder.Path());
    const Platform::DataFolderLock lock(folder.Path());
    ASSERT_TRUE(lock.IsHeld());
    const auto before = Listing(folder.Path());

    gchar** environment = g_get_environ();
    environment = g_environ_setenv(environment, "KELVANE_HOME", folder.Path().c_str(), TRUE);
    environment = g_environ_setenv(environment, "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", TRUE);
    gchar* argv[] = {const_cast<gchar*>(KELVANE_PROGRAM), nullptr};
    GPid pid = 0;
    gint errorPipe = -1;
    GError* error = nullptr;
    const gboolean spawned = g_spawn_async_with_pipes(nullptr, argv, environment, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                                      nullptr, &pid, nullptr, nullptr, &errorPipe, &error);
    g_strfreev(environment);
    ASSERT_TRUE(spawned) << (error ? error->message : "");

    // Until it has shown its dialog, then closed as by the dialog's close button.
    const auto waitFor = [&](const std::function<bool()>& done) {
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
            if (done()) return true;
        }
        return false;
    };
    int status = 0;
    bool exited = false;
    const auto hasExited = [&] {
        if (!exited && ::waitpid(pid, &status, WNOHANG) == pid) exited = true;
        return exited;
    };
    EXPECT_TRUE(waitFor([&] { return hasExited() || ProcessWindows::CloseFirstShown(pid); }));
    EXPECT_FALSE(exited) << "it ended before it showed a window";
    EXPECT_TRUE(waitFor(hasExited));
    if (!exited) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(errorPipe, buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(errorPipe);

    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find("Kelvane is already running with this data folder."), std::string::npos) << output;
    EXPECT_EQ(Listing(folder.Path()), before);
}

} // namespace
} // namespace Kelvane::Testing
