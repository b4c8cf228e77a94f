/*
 * Puts map files, records and an active map id into a home folder of its own and checks which map
 * the controller opens at start-up, on a switch, after an import and after a job. Broken, missing,
 * locked and half-imported maps show when a map is deleted with its records and when it is kept.
 * Races are staged by holding an opening at a known point, starting a second operation, draining
 * the main loop and letting go. The overtaken operation must then report that it was superseded,
 * and the later one must own the open database and its renderer.
 */
#include "app/controllers/OpenMapController.h"

#include "app/InstalledMapRecords.h"
#include "data/InterruptedImport.h"
#include "data/MapSchema.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/sqlite/SqliteStatement.h"

#include "AppTestSupport.h"
#include "BrokenMapCases.h"
#include "HeldOpening.h"
#include "support/DatabaseDigest.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kelvane::Testing {
namespace {

using Platform::RunUntilComplete;
using Outcome = OpenMapController::OpenOutcome;
using Startup = OpenMapController::StartupOutcome;

// The latitudes 47.14 and 47.16 have their middle at 47.15, and Zurich's at 47.37, so the middle
// of the bounds tells which map they were read from.
const std::vector<TestWay> VaduzWays{{47.14, 9.52}, {47.16, 9.54}};
const std::vector<TestWay> ZurichWays{{47.36, 8.53}, {47.38, 8.55}};

double MiddleLat(const std::optional<Data::MapBounds>& bounds)
{
    // Missing bounds give -1, far from both expected latitudes, so a comparison fails cleanly
    // instead of reading an empty optional.
    return bounds ? (bounds->MinLat + bounds->MaxLat) * 0.5 : -1;
}

// Runs `action` from the main loop after `delay`, as another program would act meanwhile.
void After(guint milliseconds, std::function<void()> action)
{
    // GLib takes a plain function and a pointer, so the action moves to the heap, where it
    // outlives this call until the timer fires.
    auto* pending = new std::function<void()>(std::move(action));
    g_timeout_add(
        milliseconds,
        [](gpointer data) -> gboolean {
            auto* run = static_cast<std::function<void()>*>(data);
            (*run)();
            delete run;
            // Removing the source makes the timer fire once; a second call would use the action
            // just deleted.
            return G_SOURCE_REMOVE;
        },
        pending);
}

// A controller over a local folder of its own, its texts for the user collected.
class OpenMapControllerTest : public ::testing::Test {
protected:
    OpenMapControllerTest()
    {
        _controller->Notice += [this](const std::string& text) { _notices.push_back(text); };
    }

    ~OpenMapControllerTest() override
    {
        // Nothing may still run on the map when the controller goes.
        EXPECT_TRUE(IterateUntil([&] { return _controller->IsIdle(); }));
        Drain();
        // Destroyed by hand while the notices still exist: they are declared after the controller,
        // so by default they would go first, though its handler writes to them. The drain that
        // follows runs whatever the destruction left queued.
        _controller.reset();
        Drain();
    }

    OpenMapController& Controller() { return *_controller; }
    std::filesystem::path MapFile(const std::string& mapId) { return Platform::GetDatabasePath(mapId); }
    void SetNames(std::string_view json) { _home.Store()->SetString("map_names", json); }

    OpenMapController::StartupResult Start(bool readBounds = true)
    {
        // Runs the main loop until the task is done, so a test that has to act in the middle of an
        // opening calls the controller itself and keeps the task.
        return RunUntilComplete(Controller().StartAsync(readBounds));
    }
    OpenMapController::OpenResult Switch(const std::string& mapId)
    {
        return RunUntilComplete(Controller().SwitchToMap(mapId));
    }
    // The switch's failure as the user reads it; empty when it did not fail.
    std::string SwitchFailure(const std::string& mapId)
    {
        // A failed switch reaches the caller as an exception, and its message is the text meant
        // for the user.
        try {
            Switch(mapId);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
    // A failed assertion leaves just this helper; the calling test goes on, with the failure
    // recorded.
    void WaitUntilIdle() { ASSERT_TRUE(IterateUntil([&] { return Controller().IsIdle(); })); }

    // Liechtenstein and Zurich installed, Liechtenstein the active one.
    void InstallLiechtensteinAndZurich()
    {
        WriteMapFile(MapFile("liechtenstein"), {}, VaduzWays);
        WriteMapFile(MapFile("zurich"), {}, ZurichWays);
        SetNames(R"({"liechtenstein":"Liechtenstein","zurich":"Zurich"})");
        _home.Store()->SetString("active_map_id", "liechtenstein");
    }

    void ExpectOpen(const std::string& mapId)
    {
        // Ends the helper before the lines below would use an empty pointer.
        ASSERT_TRUE(Controller().Database());
        EXPECT_TRUE(Controller().Database()->IsOpen());
        EXPECT_EQ(Controller().Database()->Path(), MapFile(mapId));
        ASSERT_TRUE(Controller().Renderer());
        // Compares addresses: the renderer has to draw from the very database that the controller
        // holds, not from another connection to the same file.
        EXPECT_EQ(&Controller().Renderer()->Database, Controller().Database().get());
    }

    // Declared before the controller, so the home folder and its settings are in place when the
    // controller is made and outlast it.
    ScopedHome _home;
    Rendering::MapViewport _viewport;
    // Optional so that the destructor above can end it at a chosen moment; it is built in place
    // inside the optional.
    std::optional<OpenMapController> _controller{std::in_place, _viewport, [] { return nullptr; }};
    std::vector<std::string> _notices;
};

class OpenMapStartupTests : public OpenMapControllerTest {};

TEST_F(OpenMapStartupTests, AMissingActiveMapIsPassedOverAndKept)
{
    // The map "gone" has a name and is the active one, but no file is written for it.
    WriteMapFile(MapFile("zurich"), {}, ZurichWays);
    SetNames(R"({"gone":"Gone","zurich":"Zurich"})");
    _home.Store()->SetString("active_map_id", "gone");
    const auto started = Start();
    EXPECT_EQ(started.Outcome, Startup::OtherMapShown);
    EXPECT_EQ(Controller().ActiveMapId(), "zurich");
    // The fallback is stored as the new active map, so the next start goes straight to it.
    EXPECT_EQ(_home.Store()->TryGetString("active_map_id"), "zurich");
    // Nothing was removed, and the fallback does not say "Startup complete.".
    EXPECT_TRUE(InstalledMapRecords::LoadMapNames().Contains("gone"));
    EXPECT_TRUE(PageLines().empty());
    EXPECT_NEAR(MiddleLat(started.Bounds), 47.37, 1e-9);
}

TEST_F(OpenMapStartupTests, AnActiveMapWithoutWaysIsSkippedButKept)
{
    WriteMapFile(MapFile("empty"), {});
    WriteMapFile(MapFile("zurich"), {}, ZurichWays);
    SetNames(R"({"empty":"Empty","zurich":"Zurich"})");
    _home.Store()->SetString("active_map_id", "empty");
    const auto started = Start();
    // The steps stop before "Creating renderer...": the check found no ways, so the opening of the
    // active map was given up there.
    EXPECT_EQ(PageLines(), (std::vector<std::string>{"Opening DB...", "Checking data..."}));
    // The first installed map with a file is switched to: the same one, shown without ways.
    EXPECT_EQ(started.Outcome, Startup::OtherMapShown);
    EXPECT_EQ(Controller().ActiveMapId(), "empty");
    ASSERT_TRUE(Controller().Renderer());
    // A renderer does exist, but it has nothing to draw. The file is valid, so it is no reason to
    // delete the map.
    EXPECT_FALSE(Controller().Renderer()->HasData());
    EXPECT_TRUE(std::filesystem::exists(MapFile("empty")));
}

TEST_F(OpenMapStartupTests, TheActiveMapIsOpenedWithItsStepsLoggedAndItsExtentOnlyWhenAsked)
{
    for (const bool readBounds : {true, false}) {
        SCOPED_TRACE(readBounds);
        WriteMapFile(MapFile("liechtenstein"), {{"europe/liechtenstein", "Liechtenstein"}}, VaduzWays);
        // The test stores neither a name nor an active id: start-up registers the map files it
        // finds, so the file alone is enough.
        const auto started = Start(readBounds);
        EXPECT_EQ(started.Outcome, Startup::ActiveMapShown);
        EXPECT_EQ(started.Bounds.has_value(), readBounds);
        if (readBounds) {
            EXPECT_NEAR(MiddleLat(started.Bounds), 47.15, 1e-9);
        }
        EXPECT_EQ(Controller().ActiveMapId(), "liechtenstein");
        ExpectOpen("liechtenstein");
        // Closed again so that the second pass opens the map anew and logs its steps once more,
        // which gives the two runs of three lines checked below.
        RunUntilComplete(Controller().CloseOpenMapAsync());
    }
    EXPECT_EQ(PageLines(), (std::vector<std::string>{"Opening DB...", "Checking data...", "Creating renderer...",
                                                     "Opening DB...", "Checking data...", "Creating renderer..."}));
}

TEST_F(OpenMapStartupTests, ADamagedActiveMapIsDeletedAndTheNextOneShown)
{
    // These 8192 bytes do not begin with SQLite's header, so the first read of the file reports
    // that it is no database.
    WriteBytes(MapFile("broken"), std::string(8192, 'x'));
    WriteBytes(Platform::GetMapsFolder() / "broken.osm.db-wal", "w");
    WriteMapFile(MapFile("zurich"), {{"europe/switzerland/zurich", "Zurich"}}, ZurichWays);
    SetNames(R"({"broken":"Broken","zurich":"Zurich"})");
    _home.Store()->SetString("installed_regions", R"(["europe/broken/a"])");
    // Ties the region to the map "broken". Through this the purge knows which installed region to
    // drop along with the file.
    _home.Store()->SetString("region_country_map", R"({"europe/broken/a":"broken"})");
    _home.Store()->SetString("active_map_id", "broken");
    Start();
    EXPECT_EQ(PageLines(), (std::vector<std::string>{"Opening DB...", "DB error"}));
    // The page shows a bare "DB error", while the log has the full line with the type of the
    // exception.
    const auto messages = LogMessages();
    const auto error = std::find_if(messages.begin(), messages.end(),
                                    [](const std::string& line) { return line.starts_with("DB error: "); });
    // Stops the test here if no such line was logged, since the next check reads through the
    // iterator.
    ASSERT_NE(error, messages.end());
    EXPECT_NE(error->find("SqliteException"), std::string::npos) << *error;
    EXPECT_FALSE(std::filesystem::exists(MapFile("broken")));
    // A write-ahead log left behind would be picked up by the next database of the same name.
    EXPECT_FALSE(std::filesystem::exists(Platform::GetMapsFolder() / "broken.osm.db-wal"));
    EXPECT_FALSE(InstalledMapRecords::LoadMapNames().Contains("broken"));
    EXPECT_FALSE(InstalledMapRecords::LoadInstalledRegions().Contains("europe/broken/a"));
    EXPECT_EQ(Controller().ActiveMapId(), "zurich");
    ASSERT_TRUE(Controller().Database());
    EXPECT_EQ(Controller().Database()->Path(), MapFile("zurich"));
}

// Joins the start-up fixture with the shared table of broken maps, so that each case runs as a
// test of its own.
class OpenMapBrokenActiveMapTests : public OpenMapStartupTests, public ::testing::WithParamInterface<BrokenMapCase> {};

// The active map broken: it goes (or moves aside) with its records, the log
// and a text for the user say so, and the next map is shown.
TEST_P(OpenMapBrokenActiveMapTests, IsSettledSaidAndTheNextMapShown)
{
    // The second argument is the id stored as active: the broken map itself here, and "zurich" in
    // the tests of a switch.
    InstallBrokenMapBesideZurich(GetParam(), "broken");
    const auto started = Start();
    const std::string text = ExpectBrokenMapSettled(GetParam());
    // The whole list is compared, so the user must be told exactly once.
    EXPECT_EQ(_notices, (std::vector<std::string>{text}));
    EXPECT_EQ(started.Outcome, Startup::OtherMapShown);
    EXPECT_EQ(Controller().ActiveMapId(), "zurich");
    ASSERT_TRUE(Controller().Database());
    EXPECT_EQ(Controller().Database()->Path(), MapFile("zurich"));
}

// The generator names each test after its case, which makes a failing one readable in the results.
INSTANTIATE_TEST_SUITE_P(Cases, OpenMapBrokenActiveMapTests, ::testing::ValuesIn(BrokenMapCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(OpenMapStartupTests, InterruptedImportsAreSettledBeforeTheMapFilesAreRegistered)
{
    // The marker file is empty: its presence beside the database is what says that an import did
    // not finish.
    const auto mark = [](const std::filesystem::path& database) {
        WriteBytes(Data::InterruptedImport::MarkerPath(database), "");
    };
    // A first import killed half-way: rows but no regions row yet.
    WriteMapFile(MapFile("vaduz"), {}, VaduzWays);
    WriteBytes(Platform::GetMapsFolder() / "vaduz.osm.db-wal", "");
    mark(MapFile("vaduz"));
    // An earlier map killed during a later import, which had dropped its indexes.
    WriteMapFile(MapFile("zurich"), {{"europe/switzerland/zurich", "Zurich"}}, ZurichWays);
    // Each statement gets a connection that closes at the end of its pass, so none is left open on
    // the file when start-up repairs it.
    for (std::string_view sql : Data::MapSchema::DropIndexStatements) {
        Data::MapDatabase database(MapFile("zurich"));
        database.Open();
        database.Execute(sql);
    }
    mark(MapFile("zurich"));

    Start();
    // With no regions row nothing in this map was ever completely imported, so it is deleted.
    // Zurich has one from an earlier import, so it is kept and repaired.
    EXPECT_FALSE(std::filesystem::exists(MapFile("vaduz")));
    EXPECT_FALSE(std::filesystem::exists(Platform::GetMapsFolder() / "vaduz.osm.db-wal"));
    EXPECT_FALSE(InstalledMapRecords::LoadMapNames().Contains("vaduz"));
    // No marker may remain, or the next start would settle the same maps again.
    EXPECT_FALSE(Data::InterruptedImport::AnyIn(Platform::GetMapsFolder()));
    EXPECT_EQ(Controller().ActiveMapId(), "zurich");
    ASSERT_TRUE(Controller().Renderer());
    // Reads through a connection of the test's own, so that the checks see what is in the file and
    // not what the controller holds.
    Data::MapDatabase zurich(MapFile("zurich"));
    zurich.Open();
    EXPECT_EQ(zurich.GetRegions().size(), 1u);
    EXPECT_TRUE(zurich.HasWays());
    // Counts by the name's beginning, which leaves out the indexes SQLite makes by itself, as
    // their names begin with "sqlite_".
    Platform::SqliteStatement indexes(zurich.Connection(),
                                      "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%'");
    ASSERT_TRUE(indexes.Step());
    // The four dropped indexes are back, so lookups in the repaired map have them again.
    EXPECT_EQ(indexes.GetInt64(0), 4);
}

TEST_F(OpenMapStartupTests, ALockedActiveMapIsKeptAndWhyIsShownAndLogged)
{
    WriteMapFile(MapFile("liechtenstein"), {{"europe/liechtenstein", "Liechtenstein"}}, VaduzWays);
    WriteMapFile(MapFile("zurich"), {}, ZurichWays);
    SetNames(R"({"liechtenstein":"Liechtenstein","zurich":"Zurich"})");
    _home.Store()->SetString("installed_regions", R"(["europe/liechtenstein"])");
    _home.Store()->SetString("active_map_id", "liechtenstein");
    // Held to the end of the test, so that no try during start-up can get through.
    const MapFileLock lock(MapFile("liechtenstein"));
    Start();
    EXPECT_EQ(PageLines(), (std::vector<std::string>{"Opening DB...", "DB error"}));
    const auto messages = LogMessages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& line) {
        // The cause is in the log and in the user's text, while the page line stays short.
        return line.starts_with("DB error: ") && line.find("database is locked") != std::string::npos;
    }));
    // Exactly one notice, and the test ends here without it, because the lines below read the
    // first element.
    ASSERT_EQ(_notices.size(), 1u);
    EXPECT_NE(_notices[0].find("'liechtenstein'"), std::string::npos) << _notices[0];
    EXPECT_NE(_notices[0].find("database is locked"), std::string::npos);
    // Kept with its records for the next try; the next map is shown meanwhile.
    EXPECT_TRUE(std::filesystem::exists(MapFile("liechtenstein")));
    EXPECT_TRUE(InstalledMapRecords::LoadMapNames().Contains("liechtenstein"));
    EXPECT_TRUE(InstalledMapRecords::LoadInstalledRegions().Contains("europe/liechtenstein"));
    ASSERT_TRUE(Controller().Database());
    EXPECT_EQ(Controller().Database()->Path(), MapFile("zurich"));
}

TEST_F(OpenMapStartupTests, WhenNoMapCanBeShownTheManagerOpens)
{
    WriteBytes(MapFile("broken"), std::string(8192, 'x'));
    SetNames(R"({"broken":"Broken"})");
    _home.Store()->SetString("active_map_id", "broken");
    EXPECT_EQ(Start().Outcome, Startup::NoMapShown);
    EXPECT_FALSE(Controller().Database());
    EXPECT_FALSE(Controller().Renderer());
    // The purge also clears the active id; otherwise the next start would look for a map that no
    // longer exists.
    EXPECT_FALSE(_home.Store()->ContainsKey("active_map_id"));
}

TEST_F(OpenMapStartupTests, ASwitchDuringTheOpeningTakesOverAndStartUpStandsDown)
{
    InstallLiechtensteinAndZurich();
    // Optional, so that the opening can be let go in the middle of the test by resetting it.
    std::optional<HeldOpening> held(std::in_place, MapFile("liechtenstein"));
    Platform::Task<OpenMapController::StartupResult> starting = Controller().StartAsync(true);
    ASSERT_TRUE(IterateUntil([&] { return held->Arrived(); }));
    // The controller publishes the database while it is still being opened. This copy keeps it
    // alive, so that its state can be checked after the switch.
    const std::shared_ptr<Data::MapDatabase> startups = Controller().Database();
    Platform::Task<OpenMapController::OpenResult> switching = Controller().SwitchToMap("zurich");
    // Lets the switch register itself and come to its wait before the held opening goes on;
    // otherwise start-up might finish first.
    Drain();
    held.reset();
    EXPECT_EQ(RunUntilComplete(std::move(switching)).Outcome, Outcome::Opened);
    // Being overtaken is an outcome and not an error, so the caller can simply leave the page
    // alone.
    EXPECT_EQ(RunUntilComplete(std::move(starting)).Outcome, Startup::Superseded);
    // No renderer was made on the database the switch closed.
    EXPECT_EQ(PageLines(), (std::vector<std::string>{"Opening DB..."}));
    EXPECT_FALSE(startups->IsOpen());
    ExpectOpen("zurich");
    EXPECT_EQ(Controller().ActiveMapId(), "zurich");
    // An opening that was broken off says nothing about the file, so the map keeps its records.
    EXPECT_TRUE(InstalledMapRecords::LoadMapNames().Contains("liechtenstein"));
}

class OpenMapSwitchTests : public OpenMapControllerTest {};

TEST_F(OpenMapSwitchTests, AMapThatFailsItsCheckIsPurged)
{
    WriteMapFile(MapFile("liechtenstein"), {}, VaduzWays);
    WriteCorruptMapFile(MapFile("corrupt"));
    // A shared-memory file beside the database, to see that the purge takes the companions too.
    WriteBytes(Platform::GetMapsFolder() / "corrupt.osm.db-shm", std::string(32768, '\0'));
    SetNames(R"({"liechtenstein":"Liechtenstein","corrupt":"Corrupt"})");
    _home.Store()->SetString("installed_regions", R"(["europe/corrupt/x","europe/liechtenstein"])");
    _home.Store()->SetString("region_country_map", R"({"europe/corrupt/x":"corrupt"})");
    _home.Store()->SetString("active_map_id", "liechtenstein");
    // The region id "europe/corrupt/x" has its slashes written as "%2F", which makes it one file
    // name instead of a path of folders.
    WriteBytes(Platform::GetMapsFolder() / "europe%2Fcorrupt%2Fx.osm.pbf", "extract");
    Start();

    EXPECT_EQ(SwitchFailure("corrupt"), "The map 'corrupt' was damaged and has been removed: the database is damaged");
    for (const char* suffix : {"", "-wal", "-shm"}) {
        EXPECT_FALSE(std::filesystem::exists(Platform::GetMapsFolder() / (std::string("corrupt.osm.db") + suffix)))
            << suffix;
    }
    // The extract stays; the records lose the map; nothing is open now.
    EXPECT_TRUE(std::filesystem::exists(Platform::GetMapsFolder() / "europe%2Fcorrupt%2Fx.osm.pbf"));
    EXPECT_FALSE(InstalledMapRecords::LoadMapNames().Contains("corrupt"));
    EXPECT_FALSE(InstalledMapRecords::LoadInstalledRegions().Contains("europe/corrupt/x"));
    EXPECT_TRUE(InstalledMapRecords::LoadInstalledRegions().Contains("europe/liechtenstein"));
    EXPECT_FALSE(Controller().Database());
    EXPECT_FALSE(Controller().Renderer());
    // The previous map was closed before the failure; it is still the stored active one.
    EXPECT_EQ(Controller().ActiveMapId(), "liechtenstein");
}

TEST_F(OpenMapSwitchTests, AMapWhoseFileWentIsPurgedWhenSwitchedTo)
{
    SetNames(R"({"ghost":"Ghost"})");
    _home.Store()->SetString("active_map_id", "ghost");
    Start();
    // Start-up passed this map over and kept its records; choosing it by hand is what removes
    // them.
    EXPECT_EQ(SwitchFailure("ghost"), "The map 'ghost' was damaged and has been removed: the file is missing");
    // No file was made for it, and the records are gone.
    EXPECT_FALSE(std::filesystem::exists(MapFile("ghost")));
    EXPECT_FALSE(InstalledMapRecords::LoadMapNames().Contains("ghost"));
    EXPECT_FALSE(_home.Store()->ContainsKey("active_map_id"));
    EXPECT_FALSE(Controller().ActiveMapId());
}

class OpenMapBrokenMapUseTests : public OpenMapSwitchTests, public ::testing::WithParamInterface<BrokenMapCase> {};

// "Use" on a broken map: it goes (or moves aside) with its records, the log
// says so and the failure says why.
TEST_P(OpenMapBrokenMapUseTests, SettlesTheMapAndSaysWhy)
{
    // Zurich is the active map here, so start-up goes well and the broken one is met by the switch
    // alone.
    InstallBrokenMapBesideZurich(GetParam(), "zurich");
    Start();
    const std::string failure = SwitchFailure("broken");
    const std::string text = ExpectBrokenMapSettled(GetParam());
    EXPECT_EQ(failure, text);
    // The text travels in the exception; a notice as well would tell the user the same thing
    // twice.
    EXPECT_TRUE(_notices.empty());
    EXPECT_FALSE(Controller().Database());
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenMapBrokenMapUseTests, ::testing::ValuesIn(BrokenMapCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(OpenMapSwitchTests, ALockedMapIsKeptWhenUsedAndOpensOnceFree)
{
    WriteMapFile(MapFile("liechtenstein"), {{"europe/liechtenstein", "Liechtenstein"}}, VaduzWays);
    WriteMapFile(MapFile("zurich"), {}, ZurichWays);
    SetNames(R"({"liechtenstein":"Liechtenstein","zurich":"Zurich"})");
    _home.Store()->SetString("active_map_id", "zurich");
    Start();

    // Taken after start-up, so the lock meets the switch and not the first reading of the maps.
    std::optional<MapFileLock> lock(std::in_place, MapFile("liechtenstein"));
    const std::string failure = SwitchFailure("liechtenstein");
    EXPECT_NE(failure.find("database is locked"), std::string::npos) << failure;
    EXPECT_TRUE(std::filesystem::exists(MapFile("liechtenstein")));
    EXPECT_TRUE(InstalledMapRecords::LoadMapNames().Contains("liechtenstein"));
    // The test never stored this region: start-up read it from the map file, and the failed switch
    // must leave that record alone.
    EXPECT_TRUE(InstalledMapRecords::LoadInstalledRegions().Contains("europe/liechtenstein"));

    // Freed while the next try waits: it gets through.
    After(300, [&] { lock.reset(); });
    // The switch runs the main loop while it waits, and that is what lets the timer fire and drop
    // the lock 300 ms in. Without a waiting retry inside the opening this would fail like the try
    // before.
    EXPECT_EQ(Switch("liechtenstein").Outcome, Outcome::Opened);
    ExpectOpen("liechtenstein");
    EXPECT_EQ(Controller().ActiveMapId(), "liechtenstein");
}

TEST_F(OpenMapSwitchTests, AShownMapGainsItsBoxTablesAndClosingItCancelsTheirBuild)
{
    // Maps as made before the box tables; built once a map is shown.
    InstallLiechtensteinAndZurich();
    Start();
    // Starts the build and returns; it counts as work on the map, so the wait for idleness below
    // covers it.
    Controller().BuildBoxIndexAsync();
    WaitUntilIdle();
    ASSERT_TRUE(Controller().Renderer());
    EXPECT_TRUE(Controller().Database()->HasBoxIndex());

    // Another connection holds Zurich's write lock: its build waits for it,
    // and the switch back cancels the build and waits for its end.
    const std::string zurich = DatabaseDigest(MapFile("zurich"));
    std::optional<Platform::SqliteConnection> writer(std::in_place, MapFile("zurich"));
    // Takes the write lock at once without changing anything. Others can still read, so the switch
    // opens the map, but the build cannot begin to write.
    writer->Execute("BEGIN IMMEDIATE");
    Switch("zurich");
    Controller().BuildBoxIndexAsync();
    // Proves that the build is really waiting; had it finished already, the switch back would have
    // nothing to cancel.
    EXPECT_FALSE(Controller().IsIdle());
    Switch("liechtenstein");
    WaitUntilIdle();
    // Closing the connection rolls its transaction back, which frees the file for the digest and
    // for the later build.
    writer.reset();
    // The same digest as before the build: a cancelled build leaves no half-filled tables behind.
    EXPECT_EQ(DatabaseDigest(MapFile("zurich")), zurich);
    // A cancel is expected here and must not be logged as an error.
    for (const std::string& line : LogMessages()) EXPECT_FALSE(line.starts_with("Box index error")) << line;

    // The next opening builds them.
    Switch("zurich");
    Controller().BuildBoxIndexAsync();
    WaitUntilIdle();
    EXPECT_TRUE(Controller().Database()->HasBoxIndex());
}

TEST_F(OpenMapSwitchTests, AFailedSettingsWriteOnUseKeepsTheMap)
{
    InstallLiechtensteinAndZurich();
    Start();
    {
        // As a full disk would: the store refuses to write the active map.
        Platform::SqliteConnection settings(_home.Path() / Platform::SettingsStore::FileName);
        // The trigger refuses one key and lets the others through, so the failure falls exactly on
        // storing the new active map.
        settings.Execute("CREATE TRIGGER full BEFORE INSERT ON settings WHEN NEW.key = 'active_map_id' "
                         "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    }
    const std::string failure = SwitchFailure("zurich");
    EXPECT_NE(failure.find("database or disk is full"), std::string::npos) << failure;
    // The error comes from the settings database and not from the map, so it must not be taken for
    // damage and lead to a purge.
    EXPECT_TRUE(std::filesystem::exists(MapFile("zurich")));
    EXPECT_TRUE(InstalledMapRecords::LoadMapNames().Contains("zurich"));
    EXPECT_EQ(_home.Store()->TryGetString("active_map_id"), "liechtenstein");
    // The old map was closed before the write failed and the new one was not kept, so none is
    // open, while the stored id still names the old one.
    EXPECT_FALSE(Controller().Database());
}

TEST_F(OpenMapSwitchTests, AnImportedMapsOpeningOvertakenByASwitchLeavesTheSwitchedMapOpen)
{
    InstallLiechtensteinAndZurich();
    std::optional<HeldOpening> held(std::in_place, MapFile("liechtenstein"));
    Platform::Task<Outcome> importing = Controller().OpenImportedMapAsync(MapFile("liechtenstein"));
    ASSERT_TRUE(IterateUntil([&] { return held->Arrived(); }));
    // Keeps a hold on the database that the switch will close, as the controller lets go of it.
    const std::shared_ptr<Data::MapDatabase> imported = Controller().Database();
    Platform::Task<OpenMapController::OpenResult> switching = Controller().SwitchToMap("zurich");
    Drain();
    // The switch waits for the opening's work before it closes that map.
    EXPECT_FALSE(switching.IsCompleted());
    held.reset();
    // The overtaken opening returns a result and does not throw, so a job can tell this from a
    // failed import.
    EXPECT_EQ(RunUntilComplete(std::move(importing)), Outcome::Superseded);
    EXPECT_EQ(RunUntilComplete(std::move(switching)).Outcome, Outcome::Opened);
    EXPECT_FALSE(imported->IsOpen());
    ExpectOpen("zurich");
    // The active id follows the switch, though the other opening had started first.
    EXPECT_EQ(Controller().ActiveMapId(), "zurich");
}

TEST_F(OpenMapSwitchTests, ClosingTheMapWaitsUntilItsWorkHasEnded)
{
    InstallLiechtensteinAndZurich();
    Start();
    const std::shared_ptr<Data::MapDatabase> open = Controller().Database();
    // Stands for a job that still uses the database; the scope ends its claim when it is
    // destroyed.
    std::optional<OpenMapController::WorkScope> importing(Controller().BeginWork());
    Platform::Task<void> closing = Controller().CloseOpenMapAsync();
    Drain();
    // The map is no longer the open one at once, but stays usable for its work.
    EXPECT_FALSE(Controller().Database());
    EXPECT_FALSE(Controller().Renderer());
    // The close has already detached the map from the controller but must not finish while the
    // work scope lives.
    EXPECT_FALSE(closing.IsCompleted());
    EXPECT_TRUE(open->IsOpen());
    // Ending the work is what lets the close go on and dispose of the database.
    importing.reset();
    RunUntilComplete(std::move(closing));
    EXPECT_FALSE(open->IsOpen());

    // The page's end: the same wait before the database is disposed.
    Switch("zurich");
    const std::shared_ptr<Data::MapDatabase> zurich = Controller().Database();
    importing.emplace(Controller().BeginWork());
    // Returns without a task to wait for, so the test later polls the database to see it close.
    Controller().DisposeWhenIdle();
    Drain();
    EXPECT_TRUE(zurich->IsOpen());
    importing.reset();
    // Polled through the main loop, because the disposal is carried out there after the last work
    // has ended.
    ASSERT_TRUE(IterateUntil([&] { return !zurich->IsOpen(); }));
}

TEST_F(OpenMapSwitchTests, RestoringTheActiveMapAfterAJob)
{
    InstallLiechtensteinAndZurich();
    Start();
    RunUntilComplete(Controller().CloseOpenMapAsync());
    // A job left the active map open without its renderer: the same database is drawn again.
    ASSERT_EQ(RunUntilComplete(Controller().OpenImportedMapAsync(MapFile("liechtenstein"))), Outcome::Opened);
    // OpenImportedMapAsync opens the database but makes no renderer, and that is the state a job
    // leaves behind.
    EXPECT_FALSE(Controller().Renderer());
    const std::shared_ptr<Data::MapDatabase> kept = Controller().Database();
    EXPECT_TRUE(RunUntilComplete(Controller().RestoreActiveMapAsync()));
    // The same pointer shows that the map was drawn again from the open connection and was not
    // closed and reopened.
    EXPECT_EQ(Controller().Database(), kept);
    ExpectOpen("liechtenstein");

    // Another map open: it is closed, and the active one opened.
    ASSERT_EQ(RunUntilComplete(Controller().OpenImportedMapAsync(MapFile("zurich"))), Outcome::Opened);
    const std::shared_ptr<Data::MapDatabase> other = Controller().Database();
    EXPECT_TRUE(RunUntilComplete(Controller().RestoreActiveMapAsync()));
    // The other map has to be closed, not just replaced, or its file would stay in use.
    EXPECT_FALSE(other->IsOpen());
    ExpectOpen("liechtenstein");

    // The active map's file gone, or no active map: nothing is open.
    RunUntilComplete(Controller().CloseOpenMapAsync());
    // Removed after the close, so the controller has no open connection that could hide the
    // missing file.
    std::filesystem::remove(MapFile("liechtenstein"));
    EXPECT_FALSE(RunUntilComplete(Controller().RestoreActiveMapAsync()));
    EXPECT_FALSE(Controller().Database());
    Controller().ForgetActiveMap();
    // Opens a map though none is active, so that the restore has something to close.
    ASSERT_EQ(RunUntilComplete(Controller().OpenImportedMapAsync(MapFile("zurich"))), Outcome::Opened);
    // False tells the caller that no map is shown; the open Zurich map is closed and not adopted
    // as the active one.
    EXPECT_FALSE(RunUntilComplete(Controller().RestoreActiveMapAsync()));
    EXPECT_FALSE(Controller().Database());
    EXPECT_FALSE(_home.Store()->ContainsKey("active_map_id"));
}

} // namespace
} // namespace Kelvane::Testing
