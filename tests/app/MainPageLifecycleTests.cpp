/*
 * Takes the page through minimising, suspend, resume, closing and back requests, and checks what
 * each does to GPS, the saved view, the map database and the open panels. The outcome is read from
 * the page's probes, from the fixture's list of GeoClue clients, and from the settings and files
 * on disk. Whatever may finish later is awaited with IterateUntil; whatever is compared directly
 * has to be done when the preceding call returns. Tests about an open map begin with StartWithMap,
 * the others with Start.
 */
#include "GpsProbe.h"

#include "platform/app/SystemNavigationManager.h"
#include "platform/async/CancellationTokenSource.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Kelvane::Testing {
namespace {

using Platform::Visibility;

class LifecycleTests : public GpsPageTest {
protected:
    // A client can be listed without being active, so this count and the length of the list are
    // two different facts.
    int ActiveClients()
    {
        int active = 0;
        for (const auto& client : _geoclue->Clients()) active += client.Active ? 1 : 0;
        return active;
    }

    // True only if the completion callback ran before Suspend returned, so expecting true also
    // demands that the page finishes its work within the call.
    bool Suspend()
    {
        bool done = false;
        _application.Suspend([&] { done = true; });
        return done;
    }

    // The log is a file beside the map with "-wal" added to its name. A missing log and an empty
    // one both give 0, so a checkpoint may leave either; the error code keeps a missing file from
    // throwing.
    std::uintmax_t WalSize(const std::string& mapId)
    {
        std::error_code missing;
        const auto size = std::filesystem::file_size(MapFile(mapId).string() + "-wal", missing);
        return missing ? 0 : size;
    }

    // Leaves something in the write-ahead log of the open map.
    void WriteToOpenMap()
    {
        Probe().Database()->Execute("CREATE TABLE IF NOT EXISTS scratch(x)");
        Probe().Database()->Execute("INSERT INTO scratch VALUES (1)");
        // Proves that there is something to checkpoint, without which a later size of 0 would say
        // nothing. The map id is fixed, so the open map has to be liechtenstein.
        ASSERT_GT(WalSize("liechtenstein"), 0u);
    }

    // False means that no handler took the request and it is left to the platform.
    bool Back() { return Platform::SystemNavigationManager::GetForCurrentView().RequestBack(); }

    void Minimise()
    {
        // The window manager must have the window in its normal state before it is asked to
        // minimise it.
        ASSERT_TRUE(WindowManager::WaitUntil(_window->GtkWindow(), WindowManager::State::Normal)) << "managed";
        _window->GtkWindow().minimize();
    }

    void Restore()
    {
        // Minimising is asynchronous too, so the minimised state is awaited before it is undone.
        ASSERT_TRUE(WindowManager::WaitUntil(_window->GtkWindow(), WindowManager::State::Iconic)) << "minimised";
        _window->GtkWindow().unminimize();
    }
};

TEST_F(LifecycleTests, MinimisingStopsGpsSuspendOnlySavesAndChecksResumeAndRestoreStartItAgain)
{
    // Created before the window, so that there is a manager to minimise and restore it.
    WindowManager openbox;
    StartWithMap();
    ASSERT_TRUE(IterateUntil([&] { return ActiveClients() == 1; }));
    Gps().Fix(47.1410, 9.5215, 10);

    Minimise();
    ASSERT_TRUE(IterateUntil([&] { return !Gps().Running(); })) << "hiding stops GPS";
    // Wanted stays true while Running is false. The page can tell from this that GPS was only
    // interrupted and has to start again on return.
    EXPECT_TRUE(Gps().Wanted());
    EXPECT_FALSE(Gps().AnimRunning());
    EXPECT_FALSE(Gps().HeadingRunning());
    EXPECT_FALSE(Gps().DisplayRequestActive());
    EXPECT_TRUE(IterateUntil([&] { return ActiveClients() == 0; })) << "GeoClue's client is gone";

    // Differs from the latitude of the fix above, 47.1410, so the value found in the settings must
    // come from this view.
    Probe().Viewport().CenterLat = 47.15;
    WaitUntilIdle(); // the last cache refresh of the following view
    WriteToOpenMap();
    EXPECT_TRUE(Suspend()) << "the deferral completes";
    EXPECT_EQ(_home.Store()->TryGetDouble("viewport_lat"), 47.15);
    EXPECT_EQ(WalSize("liechtenstein"), 0u) << "checkpointed";
    EXPECT_FALSE(Gps().Running());

    // Resume and restore both start GPS; the second start replaces the first source.
    _application.Resume();
    Restore();
    // The length of the list is checked as well as the active count: the client of a replaced
    // source has to be gone, not merely inactive.
    const auto settled = [&] { return Gps().Running() && ActiveClients() == 1 && _geoclue->Clients().size() == 1; };
    ASSERT_TRUE(IterateUntil(settled));
    // Whichever start came second, one source is left.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // The condition holds only once the 300 ms are over, so events go on being handled for that
    // long and a late second start would show up in the check below.
    IterateUntil([&] { return std::chrono::steady_clock::now() > end; });
    EXPECT_TRUE(settled());
    WaitUntilIdle();
}

TEST_F(LifecycleTests, SuspendSkipsTheCheckpointWhileTheMapIsInUseAndWorksWithoutAMap)
{
    StartWithMap();
    WriteToOpenMap();
    {
        // Marks the map as in use until the block ends. Suspend must still complete meanwhile, but
        // leaves the log alone.
        const auto import = Gps().MapWork();
        EXPECT_TRUE(Suspend());
        EXPECT_GT(WalSize("liechtenstein"), 0u) << "the map is in use off the UI thread";
    }
    EXPECT_FALSE(Gps().Running()) << "suspend stopped GPS";
    EXPECT_TRUE(Gps().Wanted());
    // A second suspend with no resume between: the map is free now, so the checkpoint skipped
    // before is made.
    EXPECT_TRUE(Suspend());
    EXPECT_EQ(WalSize("liechtenstein"), 0u);
    _application.Resume();
    EXPECT_TRUE(IterateUntil([&] { return Gps().Running(); }));
    WaitUntilIdle();
}

TEST_F(LifecycleTests, SuspendWithoutAMapSavesTheViewAndCompletesAtOnce)
{
    Start();
    ASSERT_FALSE(Probe().Database());
    Probe().Viewport().CenterLat = 12.5;
    EXPECT_TRUE(Suspend());
    EXPECT_EQ(_home.Store()->TryGetDouble("viewport_lat"), 12.5);
    WaitUntilIdle();
}

TEST_F(LifecycleTests, UnloadCancelsTheJobStopsGpsAndClosesTheMapOnlyAfterTheImportLetGo)
{
    StartWithMap();
    Gps().Fix(47.1410, 9.5215, 10);
    ASSERT_TRUE(Gps().DisplayRequestActive());
    // The token and the database are fetched before the window closes, so that they can still be
    // asked after the page has let go of its own.
    const Platform::CancellationToken job = Gps().JobCancellation()->Token();
    std::shared_ptr<Data::MapDatabase> database = Probe().Database();
    auto import = Gps().MapWork();
    Probe().Viewport().CenterLat = 47.155;

    _window->Close();
    // The checks that follow don't wait, so the unload must have done all of this once the pending
    // events are handled.
    Drain();
    EXPECT_TRUE(job.IsCancellationRequested());
    EXPECT_FALSE(Gps().Running());
    EXPECT_FALSE(Gps().AnimRunning());
    EXPECT_FALSE(Gps().DisplayRequestActive());
    EXPECT_FALSE(Gps().HasMapCanvas());
    EXPECT_EQ(_home.Store()->TryGetDouble("viewport_lat"), 47.155);
    EXPECT_TRUE(database->IsOpen()) << "the import still uses it";
    EXPECT_FALSE(Back()) << "the back handler is gone";

    import.reset();
    // The test's own pointer keeps the object alive, so IsOpen turning false means that the
    // database was closed, not just released.
    EXPECT_TRUE(IterateUntil([&] { return !database->IsOpen(); }));
    EXPECT_TRUE(IterateUntil([&] { return ActiveClients() == 0; }));
}

TEST_F(LifecycleTests, BackClosesThePanelsOneAtATimeAndLeavesTheRestToThePlatform)
{
    StartWithMap();
    EXPECT_FALSE(Back()) << "nothing open";

    Gps().Panel("SideMenu").SetVisibility(Visibility::Visible);
    // Both are open at once to show the order: the menu goes first and the preferences need a
    // second request. The menu's closing is awaited, while the panels are expected to be closed at
    // once.
    Gps().Panel("PreferencesPanel").SetVisibility(Visibility::Visible);
    EXPECT_TRUE(Back());
    ASSERT_TRUE(IterateUntil([&] { return Gps().Panel("SideMenu").Visibility() == Visibility::Collapsed; }));
    EXPECT_EQ(Gps().Panel("PreferencesPanel").Visibility(), Visibility::Visible) << "only the menu";
    EXPECT_TRUE(Back());
    EXPECT_EQ(Gps().Panel("PreferencesPanel").Visibility(), Visibility::Collapsed);
    Gps().Panel("ThemePanel").SetVisibility(Visibility::Visible);
    EXPECT_TRUE(Back());
    EXPECT_EQ(Gps().Panel("ThemePanel").Visibility(), Visibility::Collapsed);
    EXPECT_EQ(Probe().MapManagerPanel().Visibility(), Visibility::Collapsed) << "no panel opened";

    // The browser's root with installed maps: back to the installed maps.
    SetNames(R"({"liechtenstein":"Liechtenstein"})");
    Probe().ShowMapManager(true);
    EXPECT_TRUE(Back());
    EXPECT_EQ(Probe().BrowsePanel().Visibility(), Visibility::Collapsed);
    EXPECT_EQ(Probe().MyMapsPanel().Visibility(), Visibility::Visible);
    EXPECT_EQ(Probe().MapManagerPanel().Visibility(), Visibility::Visible);
    // The installed maps (or the picker): the manager closes.
    EXPECT_TRUE(Back());
    EXPECT_EQ(Probe().MapManagerPanel().Visibility(), Visibility::Collapsed);
    WaitUntilIdle();

    // One level down in the browser: one level up.
    Probe().ShowMapManager(true);
    // The levels are set by hand, the last being the one shown. One request removes only that one
    // and leaves europe.
    Gps().BrowseStack() = {"europe", "europe/liechtenstein"};
    EXPECT_TRUE(Back());
    EXPECT_EQ(Gps().BrowseStack(), (std::vector<std::string>{"europe"}));
    EXPECT_EQ(Probe().BrowsePanel().Visibility(), Visibility::Visible);
    WaitUntilIdle();
}

TEST_F(LifecycleTests, BackAtTheBrowsersRootWithoutInstalledMapsClosesTheManager)
{
    Start();
    ASSERT_EQ(Probe().MapManagerPanel().Visibility(), Visibility::Visible);
    ASSERT_EQ(Probe().BrowsePanel().Visibility(), Visibility::Visible);
    // The same request as in the test before, but with no list of installed maps to return to, so
    // the manager itself closes.
    EXPECT_TRUE(Back());
    EXPECT_EQ(Probe().MapManagerPanel().Visibility(), Visibility::Collapsed);
    WaitUntilIdle();
}

} // namespace
} // namespace Kelvane::Testing
