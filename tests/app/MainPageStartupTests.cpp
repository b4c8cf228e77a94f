#include "BrokenMapCases.h"
#include "PageTestSupport.h"

#include "app/DownloadedMapItem.h"
#include "app/InstalledMapRecords.h"
#include "platform/storage/AssetFolder.h"
#include "support/ImmutableFile.h"
#include "support/TemporaryAssets.h"

#include <gtest/gtest.h>
#include <glibmm/main.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

namespace Kelvane::Testing {
namespace {

using Platform::Visibility;

// Vaduz and Zurich: two small maps far enough apart to tell their centres.
const std::vector<TestWay> VaduzWays{{47.14, 9.52}, {47.16, 9.54}};
const std::vector<TestWay> ZurichWays{{47.36, 8.53}, {47.38, 8.55}};

class StartupTests : public PageTest {
protected:
    // Starts with $KELVANE_HOME at `home` and expects the start-up error with the text.
    void StartInUnusableHome(const std::filesystem::path& home, const std::string& text)
    {
        ::setenv("KELVANE_HOME", home.c_str(), 1);
        Start();
        ::setenv("KELVANE_HOME", _home.Path().c_str(), 1);
        EXPECT_EQ(Probe().ProgressOverlay().Visibility(), Visibility::Visible);
        EXPECT_EQ(Probe().TxtProgressTitle().Text(), "Startup Error");
        EXPECT_EQ(Probe().TxtProgressStatus().Text(), text);
        EXPECT_EQ(Probe().BtnDownload().Visibility(), Visibility::Collapsed);
    }

    // The log's start-up error line: the error's type and message.
    std::string LoggedStartupError()
    {
        for (const std::string& line : LogMessages()) {
            if (line.starts_with("Startup Error: ")) return line;
        }
        return {};
    }
};

TEST_F(StartupTests, WithoutMapsTheManagerOpensOnTheRegionBrowser)
{
    Start();
    EXPECT_EQ(Probe().MapManagerPanel().Visibility(), Visibility::Visible);
    EXPECT_EQ(Probe().BrowsePanel().Visibility(), Visibility::Visible);
    EXPECT_EQ(Probe().MyMapsPanel().Visibility(), Visibility::Collapsed);
    EXPECT_EQ(Probe().ProgressOverlay().Visibility(), Visibility::Collapsed);
    EXPECT_TRUE(PageLines().empty());
    EXPECT_FALSE(Probe().Database());
    EXPECT_FALSE(Probe().Renderer());
}

TEST_F(StartupTests, AnUnlistedMapFileIsRegisteredOpenedAndCentredOn)
{
    WriteMapFile(MapFile("liechtenstein"), {{"europe/liechtenstein", "Liechtenstein"}}, VaduzWays);
    Start();
    EXPECT_EQ(PageLines(), (std::vector<std::string>{"Opening DB...", "Checking data...", "Creating renderer...",
                                                     "Showing map...", "Startup complete."}));
    EXPECT_EQ(Probe().ActiveMapId(), "liechtenstein");
    EXPECT_EQ(InstalledMapRecords::LoadMapNames().Find("liechtenstein") != nullptr, true);
    ASSERT_TRUE(Probe().Renderer());
    // No view was saved before: the middle of the data's box, at zoom 16.
    EXPECT_NEAR(Probe().Viewport().CenterLat, 47.15, 1e-9);
    EXPECT_NEAR(Probe().Viewport().CenterLon, 9.53, 1e-9);
    EXPECT_EQ(Probe().Viewport().Zoom, 16);
    EXPECT_EQ(Probe().MapManagerPanel().Visibility(), Visibility::Collapsed);
    EXPECT_EQ(Probe().TxtZoom().Text(), "Z16");
    EXPECT_EQ(Probe().TxtCoordinates().Text(), "47.1500\xC2\xB0 N, 9.5300\xC2\xB0 E");
    // The first redraw saved the view.
    EXPECT_EQ(_home.Store()->TryGetDouble("viewport_lat"), Probe().Viewport().CenterLat);
}

TEST_F(StartupTests, TheSavedCentreIsRestoredAtZoom16AndNotMovedToTheData)
{
    WriteMapFile(MapFile("liechtenstein"), {}, VaduzWays);
    _home.Store()->SetDouble("viewport_lat", 47.1);
    _home.Store()->SetDouble("viewport_lon", 9.5);
    _home.Store()->SetDouble("viewport_zoom", 12.5);
    Start();
    ASSERT_TRUE(Probe().Renderer());
    EXPECT_EQ(Probe().Viewport().CenterLat, 47.1);
    EXPECT_EQ(Probe().Viewport().CenterLon, 9.5);
    EXPECT_EQ(Probe().Viewport().Zoom, 16);
    EXPECT_EQ(Probe().TxtZoom().Text(), "Z16");
    EXPECT_EQ(_home.Store()->TryGetDouble("viewport_zoom"), 16.0);
}

TEST_F(StartupTests, AnEmptyMapIdInTheNamesIsPassedOver)
{
    WriteMapFile(MapFile("zurich"), {}, ZurichWays);
    SetNames(R"({"":"Nameless","zurich":"Zurich"})");
    _home.Store()->SetString("active_map_id", "");
    Start();
    EXPECT_EQ(Probe().ProgressOverlay().Visibility(), Visibility::Collapsed);
    EXPECT_EQ(Probe().ActiveMapId(), "zurich");
    ASSERT_TRUE(Probe().Database());
    EXPECT_EQ(Probe().Database()->Path(), MapFile("zurich"));

    // The installed-maps list shows the map that has a file.
    Probe().ShowMapManager(false);
    ASSERT_TRUE(IterateUntil([&] { return Probe().LvMyMaps().ItemsSource().size() == 1 && Probe().IsIdle(); }));
    EXPECT_EQ(std::any_cast<DownloadedMapItem>(Probe().LvMyMaps().ItemsSource()[0]).Id, "zurich");
}

class BrokenActiveMapTests : public StartupTests, public ::testing::WithParamInterface<BrokenMapCase> {};

// The active map broken: it goes (or moves aside) with its records, the log
// and a dialog say so, and the next map is shown.
TEST_P(BrokenActiveMapTests, IsSettledSaidAndTheNextMapShown)
{
    InstallBrokenMapBesideZurich(GetParam(), "broken");
    _dialogs.Choose("Close");
    Start();
    ASSERT_TRUE(IterateUntil([&] { return !_dialogs.Shown().empty(); }));

    const std::string text = ExpectBrokenMapSettled(GetParam());
    ASSERT_EQ(_dialogs.Shown().size(), 1u);
    EXPECT_EQ(_dialogs.Shown()[0].Content, text);
    EXPECT_EQ(_dialogs.Shown()[0].Title, "Kelvane Error");
    EXPECT_EQ(Probe().ActiveMapId(), "zurich");
    ASSERT_TRUE(Probe().Database());
    EXPECT_EQ(Probe().Database()->Path(), MapFile("zurich"));
}

// One case end to end, up to the dialog; the controller's tests take every case.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenActiveMapTests, ::testing::Values(BrokenMapCaseNamed("Foreign")),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(StartupTests, ASwitchDuringTheStartupsOpeningTakesThePageOver)
{
    WriteMapFile(MapFile("liechtenstein"), {}, VaduzWays);
    WriteMapFile(MapFile("zurich"), {}, ZurichWays);
    SetNames(R"({"liechtenstein":"Liechtenstein","zurich":"Zurich"})");
    _home.Store()->SetString("active_map_id", "liechtenstein");
    // The active map held by another process: registering it waits for a
    // while and gives up, start-up's opening waits; a switch comes meanwhile,
    // and then the other process lets go.
    std::optional<MapFileLock> lock(std::in_place, MapFile("liechtenstein"));
    std::optional<Platform::Task<void>> switching;
    sigc::connection watch = Glib::signal_timeout().connect(
        [&] {
            if (!LogHas("Opening DB...")) return true;
            switching = Probe().SwitchToMap("zurich");
            Glib::signal_timeout().connect_once([&] { lock.reset(); }, 100);
            return false;
        },
        5);
    Start();
    watch.disconnect();
    ASSERT_TRUE(switching);
    ASSERT_TRUE(IterateUntil([&] { return switching->IsCompleted() && Probe().IsIdle(); }));
    switching->GetResult();
    // Start-up stood down: no renderer was made on the database the switch closed.
    EXPECT_EQ(PageLines(), (std::vector<std::string>{"Opening DB..."}));
    ASSERT_TRUE(Probe().Renderer());
    EXPECT_EQ(&Probe().Renderer()->Database, Probe().Database().get());
    EXPECT_EQ(Probe().Database()->Path(), MapFile("zurich"));
    EXPECT_EQ(Probe().ActiveMapId(), "zurich");
    EXPECT_TRUE(std::filesystem::exists(MapFile("liechtenstein")));
    EXPECT_TRUE(InstalledMapRecords::LoadMapNames().Contains("liechtenstein"));
    for (const std::string& line : LogMessages()) EXPECT_FALSE(line.starts_with("RedrawMap error")) << line;
}

TEST_F(StartupTests, AMapsFolderThatIsAFileShowsTheStartupErrorWithItsPath)
{
    // The Maps folder's place is taken by a file: listing it fails outside any map's handling.
    std::filesystem::remove_all(_home.Path() / "Maps");
    WriteBytes(_home.Path() / "Maps", "not a folder");
    Start();
    EXPECT_EQ(Probe().ProgressOverlay().Visibility(), Visibility::Visible);
    EXPECT_EQ(Probe().TxtProgressTitle().Text(), "Startup Error");
    EXPECT_EQ(Probe().TxtProgressStatus().Text(), "Kelvane cannot use its data folder: '" +
                                                      (_home.Path() / "Maps").string() + "' is a file, not a folder.");
    EXPECT_EQ(Probe().BtnDownload().Visibility(), Visibility::Collapsed);
    // The log keeps what the program saw.
    const std::string logged = LoggedStartupError();
    EXPECT_NE(logged.find("filesystem_error"), std::string::npos) << logged;
    EXPECT_NE(logged.find((_home.Path() / "Maps").string()), std::string::npos) << logged;
}

TEST_F(StartupTests, ADamagedSettingsFileIsKeptAsideAndTheStartGoesOnWithFreshSettings)
{
    ScopedHome damaged;
    const std::string garbage(8192, 'g');
    WriteBytes(damaged.Path() / "settings.db", garbage);
    WriteMapFile(MapFile("zurich"), {}, ZurichWays);
    _dialogs.Choose("Close");
    // The fresh store that replaces it must not send the download offer to the provider.
    Start(640, 480, [&] { damaged.Store()->SetString("download_server", "http://127.0.0.1:9/"); });
    // In the same session: the map is found and shown.
    EXPECT_NE(Probe().TxtProgressTitle().Text(), "Startup Error");
    EXPECT_EQ(Probe().ProgressOverlay().Visibility(), Visibility::Collapsed);
    EXPECT_EQ(Probe().ActiveMapId(), "zurich");
    ASSERT_TRUE(Probe().Renderer());
    EXPECT_EQ(damaged.Store()->TryGetString("active_map_id"), "zurich");
    ASSERT_TRUE(IterateUntil([&] { return !_dialogs.Shown().empty(); }));
    const std::filesystem::path file = damaged.Path() / "settings.db";
    EXPECT_EQ(_dialogs.Shown()[0].Content, "Kelvane's settings file '" + file.string() +
                                               "' was damaged, so the settings have been reset. The damaged file "
                                               "was kept as '" +
                                               file.string() + ".damaged'.");
    const auto messages = LogMessages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& line) {
        return line.find(file.string()) != std::string::npos &&
               line.find("file is not a database") != std::string::npos;
    }));
    // Kept, not deleted.
    EXPECT_EQ(ReadBytes(damaged.Path() / "settings.db.damaged"), garbage);
    EXPECT_EQ(damaged.Store()->TryGetString("download_server"), "http://127.0.0.1:9/");
}

TEST_F(StartupTests, ALocalFolderThatIsAFileShowsTheStartupErrorWithItsPath)
{
    WriteBytes(_home.Path() / "plain-file", "x");
    StartInUnusableHome(_home.Path() / "plain-file", "Kelvane cannot use its data folder: '" +
                                                         (_home.Path() / "plain-file").string() +
                                                         "' is a file, not a folder.");
}

TEST_F(StartupTests, ALocalFolderThatCannotBeMadeShowsTheFileInItsWay)
{
    WriteBytes(_home.Path() / "plain-file", "x");
    StartInUnusableHome(_home.Path() / "plain-file" / "kelvane", "Kelvane cannot use its data folder: '" +
                                                                     (_home.Path() / "plain-file").string() +
                                                                     "' is a file, not a folder.");
}

TEST_F(StartupTests, ALocalFolderThatCannotBeWrittenShowsItsPath)
{
    const std::filesystem::path home = _home.Path() / "locked";
    std::filesystem::create_directory(home);
    // Root ignores the permission bits, not the immutable flag.
    const ImmutableFile locked(home);
    if (!locked.IsSet()) GTEST_SKIP() << "the file system keeps no immutable flag";
    StartInUnusableHome(home, "Kelvane cannot write to its data folder '" + home.string() + "'.");
}

TEST_F(StartupTests, OtherStartupFailuresNameTheFile)
{
    // A folder where the settings file should be.
    const std::filesystem::path home = _home.Path() / "other";
    std::filesystem::create_directories(home / "settings.db");
    StartInUnusableHome(home, "Kelvane could not start: the settings file '" + (home / "settings.db").string() +
                                  "' could not be opened: unable to open database file.");
}

TEST_F(StartupTests, EachElementFieldIsBoundToTheMarkupsElementOfItsName)
{
    Start();
    for (const auto& element : Probe().ElementFields()) {
        EXPECT_NE(element.Field, nullptr) << element.Name;
        EXPECT_EQ(element.Field, element.Named) << element.Name;
    }
}

TEST_F(StartupTests, AMarkupWithoutAnElementOrWithOneOfAnotherKindFailsThePageNamingIt)
{
    const std::string markup = ReadBytes(Platform::AssetFolder::Path() / MainPage::MarkupFileName);
    const struct {
        std::string From;
        std::string To;
        std::string Message;
    } cases[] = {
        {R"(id="BtnGps")", R"(id="BtnGpsGone")", "The markup has no element BtnGps"},
        // Bound for its handler only.
        {R"(id="BtnClearCache")", R"(id="BtnClearCacheGone")", "The markup has no element BtnClearCache"},
        {R"(class="GtkLabel" id="GpsIcon")", R"(class="GtkButton" id="GpsIcon")",
         "The element GpsIcon is not a TextBlock"},
    };
    for (const auto& change : cases) {
        std::string text = markup;
        const std::size_t at = text.find(change.From);
        ASSERT_NE(at, std::string::npos) << change.From;
        text.replace(at, change.From.size(), change.To);
        const TemporaryAssets assets;
        WriteBytes(assets.Path() / MainPage::MarkupFileName, text);
        try {
            std::make_shared<MainPage>();
            ADD_FAILURE() << "a page was made from a markup with " << change.To;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), change.Message);
        }
    }
}

} // namespace
} // namespace Kelvane::Testing
