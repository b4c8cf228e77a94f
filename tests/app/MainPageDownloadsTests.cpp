/*
 * Drives region downloads through the page against a loopback catalogue server and checks the
 * overlay, the files on disk and the recorded settings. A typical test scripts the server's
 * answer, starts the page, queues the dialog answer, taps a region and then runs the main loop
 * until the job has started or ended. The extracts read in SetUp serve both as response bodies and
 * as the expected file contents. The outcomes covered are success, cancel, a stall with resume, a
 * window closed midway and a map switch while the imported map is opening.
 */
#include "DownloadPageTest.h"

#include "app/PageSettings.h"
#include "data/MapQuality.h"
#include "platform/async/RunUntilComplete.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

namespace Kelvane::Testing {
namespace {

using namespace std::chrono_literals;
using Platform::Visibility;

class MainPageDownloadsTest : public DownloadPageTest {
protected:
    void SetUp() override
    {
        DownloadPageTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it has to be checked
        // here before the extracts are read.
        if (IsSkipped()) return;
        _liechtenstein = CatalogueServer::ExtractBytes("liechtenstein-2021-05-05.osm.pbf");
        _monaco = CatalogueServer::ExtractBytes("monaco-2021-04-21.osm.pbf");
    }

    // The extract in pieces, so that a test sees the download under way.
    void ServeSlowly(const std::string& id, const std::string& bytes, std::size_t piece,
                     std::chrono::milliseconds interval)
    {
        // Both values are captured by copy, so the callback does not depend on this function's
        // parameters after it has returned.
        _catalogue->ServeExtract(id, bytes, [piece, interval](LoopbackResponse& answer, const LoopbackRequest&, int) {
            answer.PieceSize = piece;
            answer.PieceInterval = interval;
        });
    }

    // From the root to Europe, then a tap on the region's row.
    void DownloadFromEurope(const std::string& name)
    {
        // The tap can raise the quality dialog, so a test that expects it queues the answer with
        // ChooseQuality before calling this.
        BrowseTo({"Europe"});
        TapRow(name);
    }

    // Monaco installed and shown as the active map before the job.
    void StartOnMonaco()
    {
        // The map file, its name and the stored active id are written before Start, because a
        // renderer is expected as soon as Start returns.
        WriteMapFile(MapFile("monaco"), {{"monaco", "Monaco"}}, {{43.73, 7.42}});
        SetNames(R"({"monaco":"Monaco"})");
        _home.Store()->SetString("active_map_id", "monaco");
        Start(1000, 700);
        ASSERT_TRUE(Downloads().HasRenderer());
        // The catalogue, loaded by the browser; the download hides the manager.
        Downloads().ShowBrowser();
        // Waits for the root's title and for its rows, so that the browser is known to be filled
        // when the test goes on.
        ASSERT_TRUE(IterateUntil([&] { return Status() == "Select Region" && !Downloads().BrowseItems().empty(); }));
    }

    // The map recorded as active is open and drawn, with nothing over it.
    void ExpectMonacoShown()
    {
        EXPECT_EQ(Downloads().ActiveMapId(), "monaco");
        // Fatal, because the next lines dereference the pointer.
        ASSERT_NE(Downloads().Database(), nullptr);
        EXPECT_TRUE(Downloads().Database()->IsOpen());
        EXPECT_EQ(Downloads().Database()->Path(), MapFile("monaco"));
        EXPECT_TRUE(Downloads().HasRenderer());
        EXPECT_EQ(Downloads().Overlay().Visibility(), Visibility::Collapsed);
        EXPECT_EQ(Downloads().ManagerPanel().Visibility(), Visibility::Collapsed);
    }

    // Gives -1 for a missing or unreadable file instead of throwing. A polled condition such as
    // Size(Partial(id)) > 0 then just stays false until the file appears, and a comparison with an
    // expected length fails normally.
    static std::int64_t Size(const std::filesystem::path& path)
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        return error ? -1 : static_cast<std::int64_t>(size);
    }

    std::string _liechtenstein;
    std::string _monaco;
};

TEST_F(MainPageDownloadsTest, LiechtensteinIsDownloadedImportedAndShownAsTheActiveMap)
{
    // An extract of about 2.3 MB in pieces of 256 KiB makes roughly nine pieces, 10 ms apart. That
    // leaves time to look at the overlay before the download is over.
    ServeSlowly("liechtenstein", _liechtenstein, 256 * 1024, 10ms);
    StartOnBrowserRoot();
    ChooseQuality("Medium");
    DownloadFromEurope("Liechtenstein");
    ASSERT_TRUE(IterateUntil([&] { return Downloads().ProgressTitle().Text() == "Downloading..."; }));
    EXPECT_EQ(Downloads().Overlay().Visibility(), Visibility::Visible);
    EXPECT_EQ(Downloads().ManagerPanel().Visibility(), Visibility::Collapsed);
    EXPECT_EQ(Downloads().ProgressStatus().Text(), "Liechtenstein");
    EXPECT_EQ(Downloads().Cancel().Visibility(), Visibility::Visible);
    EXPECT_EQ(Downloads().Retry().Visibility(), Visibility::Collapsed);
    EXPECT_GE(Platform::DisplayRequest::ActiveCount(), 1);
    // Sizes in MB with one decimal, the total from the announced length.
    ASSERT_TRUE(IterateUntil([&] {
        // Either decimal separator passes, so "0.8 / 2.3 MB" and "0,8 / 2,3 MB" both match
        // whatever the locale.
        return std::regex_match(Downloads().ProgressDetail().Text(), std::regex(R"(\d+[.,]\d / 2[.,]3 MB)"));
    }));
    ASSERT_TRUE(WaitForJobEnd());

    EXPECT_EQ(Downloads().Overlay().Visibility(), Visibility::Collapsed);
    EXPECT_EQ(Downloads().Cancel().Visibility(), Visibility::Collapsed);
    // The character class lets the counts carry thousands separators of either style. The match
    // must cover the whole text, so nothing may follow "ways".
    const std::regex done(R"(Done: [\d,.]+ nodes, [\d,.]+ ways)");
    EXPECT_TRUE(std::regex_match(Downloads().ProgressDetail().Text(), done))
        << Downloads().ProgressDetail().Text();
    EXPECT_EQ(Downloads().ActiveMapId(), "liechtenstein");
    // The saved setting is checked apart from the page's own state, as the two could differ.
    EXPECT_EQ(PageSettings::LoadActiveMapId(), "liechtenstein");
    ASSERT_NE(Downloads().Database(), nullptr);
    EXPECT_EQ(Downloads().Database()->Path(), MapFile("liechtenstein"));
    EXPECT_TRUE(Downloads().HasRenderer());
    EXPECT_EQ(Downloads().Database()->GetMetadata("quality"), "medium");
    EXPECT_TRUE(Downloads().Database()->HasWays());
    // The view moved onto the map.
    EXPECT_NEAR(Downloads().Viewport().CenterLat, 47.2, 0.4);
    // Longitudes from 8.75 to 9.75 pass: this pins the region the view went to, not the exact
    // centring.
    EXPECT_NEAR(Downloads().Viewport().CenterLon, 9.25, 0.5);

    const OrderedStringMap names = InstalledMapRecords::LoadMapNames();
    // Find answers with a pointer, null when the id has no entry, hence the fatal check before it
    // is dereferenced.
    ASSERT_NE(names.Find("liechtenstein"), nullptr);
    EXPECT_EQ(*names.Find("liechtenstein"), "Liechtenstein");
    EXPECT_TRUE(InstalledMapRecords::LoadInstalledRegions().Contains("liechtenstein"));
    // The extract outlives the import at its full length, while the partial file must be gone.
    EXPECT_EQ(Size(Extract("liechtenstein")), static_cast<std::int64_t>(_liechtenstein.size()));
    EXPECT_FALSE(std::filesystem::exists(Partial("liechtenstein")));
    const auto requests = _catalogue->ExtractRequests("liechtenstein");
    ASSERT_EQ(requests.size(), 1u);
    // With no partial file to continue, the request asks for the whole extract. The stall test
    // below shows the other case.
    EXPECT_FALSE(requests[0].Range.has_value());
    EXPECT_EQ(Downloads().SelectedQuality(), Data::MapQuality::Medium);

    // Installed: the page asks first, and Escape keeps everything as it is.
    _dialogs.PressEscape();
    Downloads().DownloadRegion("liechtenstein");
    ASSERT_TRUE(IterateUntil([&] { return _dialogs.PendingAnswers() == 0; }));
    const auto& asked = _dialogs.Shown().back();
    EXPECT_EQ(asked.Title, "Already Downloaded");
    EXPECT_EQ(asked.Content, "\"Liechtenstein\" is already installed. Download and re-import it?");
    EXPECT_EQ(asked.Buttons, (std::vector<std::string>{"Re-download", "Cancel"}));
    // Lets anything the answer set off run, so that a job started in spite of Escape would show in
    // the two checks below.
    Drain();
    EXPECT_FALSE(Downloads().JobRunning());
    EXPECT_EQ(_catalogue->ExtractRequests("liechtenstein").size(), 1u);
}

TEST_F(MainPageDownloadsTest, AMapImportedFromTheWorldViewIsShownZoomedInToFit)
{
    // The extract is already on disk and this test gives the server no answer for it, so the job
    // has a local file to import.
    WriteBytes(Extract("liechtenstein"), _liechtenstein);
    StartOnBrowserRoot();
    Downloads().SetZoom(4);
    ChooseQuality("Original");
    DownloadFromEurope("Liechtenstein");
    // The job is seen to start first, so that the idle page before it is not taken for a finished
    // job.
    ASSERT_TRUE(WaitForJobStart());
    ASSERT_TRUE(WaitForJobEnd());
    ASSERT_TRUE(Downloads().HasRenderer());
    // At Z4 the map is a few pixels wide: now its whole box is in sight, and
    // would not be one zoom step further in.
    const auto bounds = Downloads().Database()->GetBounds();
    ASSERT_TRUE(bounds);
    // A copy, so that the zoom levels tried below leave the page's own viewport alone.
    Rendering::MapViewport view = Downloads().Viewport();
    EXPECT_GE(view.Zoom, 9);
    // Equal to its own floor, the zoom is a whole level and not a fraction such as 10.5.
    EXPECT_EQ(view.Zoom, std::floor(view.Zoom));
    // Projects the north-west and south-east corners of the map's box and tests them against the
    // view's edges, with half a pixel of slack for rounding. Screen Y grows downwards, so the
    // largest latitude belongs to the top. Each call leaves the tried zoom in view.
    const auto fits = [&](double zoom) {
        view.Zoom = zoom;
        const Rendering::ScreenPoint topLeft = view.LatLonToScreen(bounds->MaxLat, bounds->MinLon);
        const Rendering::ScreenPoint bottomRight = view.LatLonToScreen(bounds->MinLat, bounds->MaxLon);
        return topLeft.X >= -0.5 && topLeft.Y >= -0.5 && bottomRight.X <= view.Width + 0.5 &&
               bottomRight.Y <= view.Height + 0.5;
    };
    EXPECT_TRUE(fits(view.Zoom));
    // The first call put back the zoom it was given, so this one tries exactly one level more:
    // with a chosen zoom of 10 it tests 11.
    EXPECT_FALSE(fits(view.Zoom + 1));
}

// Runs the quality question directly against prepared map files first, then once more through a
// real download into an existing group.
TEST_F(MainPageDownloadsTest, AnExistingMapOfTheGroupAnswersTheQualityQuestion)
{
    StartOnBrowserRoot();
    const std::filesystem::path map = MapFile("great-britain");
    const struct {
        // Empty when the map file is left without a quality entry, the one case in the table that
        // brings up the dialog.
        std::optional<std::string> Stored;
        bool Asks;
        Data::MapQuality Expected;
    } cases[] = {
        {"MEDIUM", false, Data::MapQuality::Medium},
        {"low", false, Data::MapQuality::Low},
        // No quality by that name: the one chosen last stays.
        {"sparkling", false, Data::MapQuality::High},
        {std::nullopt, true, Data::MapQuality::Low},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored.value_or("(none)"));
        // A new file for each case, so that the quality stored by the previous one cannot answer
        // for it.
        std::filesystem::remove(map);
        WriteMapFile(map, {});
        if (c.Stored) {
            // The database object lives only in this block, so the test no longer holds it when
            // the page looks into the file.
            Data::MapDatabase database(map);
            database.Open();
            database.SetMetadata("quality", *c.Stored);
        }
        // High is set before every case. An expected Medium or Low must therefore have come from
        // the file or the dialog, and High means the selection was left as it was.
        Downloads().SetSelectedQuality(Data::MapQuality::High);
        const std::size_t shown = _dialogs.Shown().size();
        if (c.Asks) ChooseQuality("Low");
        EXPECT_TRUE(Platform::RunUntilComplete(Downloads().PickImportQuality("great-britain")));
        // Only the difference counts, since the list of shown dialogs grows over the whole test:
        // one more for the case without a stored quality, none for the others.
        EXPECT_EQ(_dialogs.Shown().size() - shown, c.Asks ? 1u : 0u);
        EXPECT_EQ(Downloads().SelectedQuality(), c.Expected);
    }

    // The dialog closed without OK starts nothing and keeps the quality.
    std::filesystem::remove(map);
    Downloads().SetSelectedQuality(Data::MapQuality::Medium);
    // With the map file removed there is no stored quality to use, so the dialog opens and takes
    // this Escape.
    _dialogs.PressEscape();
    EXPECT_FALSE(Platform::RunUntilComplete(Downloads().PickImportQuality("great-britain")));
    EXPECT_EQ(Downloads().SelectedQuality(), Data::MapQuality::Medium);
    const auto& dialog = _dialogs.Shown().back();
    EXPECT_EQ(dialog.Title, "Map Quality");
    EXPECT_EQ(dialog.Buttons, (std::vector<std::string>{"OK", "Cancel"}));

    // A second region of a group that exists is imported at its quality, unasked.
    WriteMapFile(map, {});
    {
        Data::MapDatabase database(map);
        database.Open();
        database.SetMetadata("quality", "low");
    }
    // Monaco's bytes are served under Scotland's id. The checks look at the group, the quality and
    // the dialogs, not at where the roads lie.
    _catalogue->ServeExtract("scotland", _monaco);
    const std::size_t shown = _dialogs.Shown().size();
    BrowseTo({"Europe", "Great Britain"});
    TapRow("Scotland");
    ASSERT_TRUE(IterateUntil([&] { return Downloads().JobRunning(); }));
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_EQ(_dialogs.Shown().size(), shown);
    // The tapped region is "scotland", yet the map that opens is the group's, "great-britain".
    EXPECT_EQ(Downloads().ActiveMapId(), "great-britain");
    EXPECT_EQ(Downloads().Database()->GetMetadata("quality"), "low");
    EXPECT_EQ(Downloads().Overlay().Visibility(), Visibility::Collapsed);
}

TEST_F(MainPageDownloadsTest, ACancelDuringTheDownloadDeletesThePartialAndTheExtract)
{
    // Some seventy pieces of 32 KiB, 20 ms apart, keep the download going for over a second, long
    // enough to cancel it midway.
    ServeSlowly("liechtenstein", _liechtenstein, 32 * 1024, 20ms);
    StartOnBrowserRoot();
    ChooseQuality("Original");
    DownloadFromEurope("Liechtenstein");
    // The partial file has to exist before the cancel, or its absence afterwards would prove
    // nothing.
    ASSERT_TRUE(IterateUntil([&] { return Size(Partial("liechtenstein")) > 0; }));
    // Likewise the detail line must show sizes first, so that finding it empty later means it was
    // cleared.
    ASSERT_TRUE(IterateUntil([&] { return Downloads().ProgressDetail().Text().ends_with(" MB"); }));

    Click(Downloads().Cancel());
    EXPECT_EQ(Downloads().ProgressStatus().Text(), "Cancelling...");
    // Disabled while the cancel is being carried out, and enabled again below, so that the next
    // job can be cancelled too.
    EXPECT_FALSE(Downloads().Cancel().IsEnabled());
    ASSERT_TRUE(WaitForJobEnd());

    EXPECT_EQ(Downloads().ProgressStatus().Text(), "Cancelled.");
    EXPECT_EQ(Downloads().ProgressDetail().Text(), "");
    EXPECT_FALSE(std::filesystem::exists(Partial("liechtenstein")));
    EXPECT_FALSE(std::filesystem::exists(Extract("liechtenstein")));
    EXPECT_EQ(Downloads().Database(), nullptr);
    EXPECT_EQ(Downloads().Overlay().Visibility(), Visibility::Collapsed);
    EXPECT_EQ(Downloads().Cancel().Visibility(), Visibility::Collapsed);
    EXPECT_TRUE(Downloads().Cancel().IsEnabled());
    // No map recorded: the region browser opens.
    EXPECT_EQ(Downloads().ManagerPanel().Visibility(), Visibility::Visible);
    EXPECT_EQ(Downloads().BrowsePanel().Visibility(), Visibility::Visible);
    EXPECT_TRUE(InstalledMapRecords::LoadMapNames().Empty());
}

TEST_F(MainPageDownloadsTest, AStallKeepsThePartialAndRetryResumesItWithARangeRequest)
{
    // Static, so the server callback can use it without capturing it.
    static constexpr std::size_t cut = 600000;
    _catalogue->ServeExtract("liechtenstein", _liechtenstein, [](LoopbackResponse& answer, const LoopbackRequest&,
                                                                   int number) {
        // Requests are numbered from 1. Only the first answer stops after 600000 bytes; the one to
        // Retry runs to its end.
        if (number == 1) answer.HangAfter = cut;
    });
    StartOnBrowserRoot();
    // Short for the hang, yet no gap of a busy machine's reads before it comes near.
    Downloads().SetStallWindow(2s);
    ChooseQuality("Low");
    DownloadFromEurope("Liechtenstein");
    ASSERT_TRUE(IterateUntil([&] { return Downloads().JobRunning(); }));
    ASSERT_TRUE(WaitForJobEnd());

    EXPECT_EQ(Downloads().ProgressStatus().Text(), "Download stalled \u2014 no data received for 10 seconds.");
    EXPECT_EQ(Downloads().ProgressDetail().Text(), "The partial download is kept. Tap Retry to resume.");
    EXPECT_EQ(Downloads().ProgressTitle().Text(), "Download stalled");
    EXPECT_EQ(Downloads().Overlay().Visibility(), Visibility::Visible);
    EXPECT_EQ(Downloads().Retry().Visibility(), Visibility::Visible);
    EXPECT_EQ(Downloads().Retry().Content(), "Retry");
    // Every byte sent before the hang must be in the file, because the resumed request starts from
    // its length.
    EXPECT_EQ(Size(Partial("liechtenstein")), static_cast<std::int64_t>(cut));
    // The overlay stays up with its Retry button, but the display request is given back as soon as
    // the job has ended.
    EXPECT_EQ(Platform::DisplayRequest::ActiveCount(), 0);

    // Retry asks nothing again and goes on from the partial file's length.
    const std::size_t shown = _dialogs.Shown().size();
    Click(Downloads().Retry());
    ASSERT_TRUE(IterateUntil([&] { return Downloads().JobRunning(); }));
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_EQ(_dialogs.Shown().size(), shown);
    const auto requests = _catalogue->ExtractRequests("liechtenstein");
    ASSERT_EQ(requests.size(), 2u);
    // The 600000 bytes at hand are offsets 0 to 599999, so the first one missing is 600000 and the
    // header reads "bytes=600000-".
    EXPECT_EQ(requests[1].Range, "bytes=" + std::to_string(cut) + "-");
    EXPECT_EQ(Size(Extract("liechtenstein")), static_cast<std::int64_t>(_liechtenstein.size()));
    // The right length alone would not reveal a second part joined on at the wrong place, so the
    // contents are compared as well.
    EXPECT_EQ(ReadBytes(Extract("liechtenstein")), _liechtenstein);
    EXPECT_EQ(Downloads().ActiveMapId(), "liechtenstein");
    EXPECT_EQ(Downloads().Overlay().Visibility(), Visibility::Collapsed);
    // The quality picked before the stall still applies to the import after Retry.
    EXPECT_EQ(Downloads().Database()->GetMetadata("quality"), "low");
}

TEST_F(MainPageDownloadsTest, ClosingTheWindowKeepsWhatWasDownloaded)
{
    // Closed during the download: the partial stays, byte for byte.
    ServeSlowly("liechtenstein", _liechtenstein, 32 * 1024, 20ms);
    StartOnBrowserRoot();
    ChooseQuality("Original");
    DownloadFromEurope("Liechtenstein");
    // Three pieces, 98304 bytes, are on disk by now, while most of the extract is still to come.
    ASSERT_TRUE(IterateUntil([&] { return Size(Partial("liechtenstein")) >= 3 * 32 * 1024; }));
    _window->Close();
    // The loop runs on after the close until the job has wound up; only then is the partial file
    // read.
    ASSERT_TRUE(WaitForJobEnd());
    const std::string partial = ReadBytes(Partial("liechtenstein"));
    EXPECT_GT(partial.size(), 0u);
    // How many pieces arrive before the close depends on timing, so a prefix of whatever length is
    // accepted as long as each byte agrees.
    EXPECT_EQ(partial, _liechtenstein.substr(0, partial.size()));
    // The import was never reached, so no map name may have been recorded.
    EXPECT_TRUE(InstalledMapRecords::LoadMapNames().Empty());
}

TEST_F(MainPageDownloadsTest, ASwitchWhileTheImportedMapOpensLeavesTheMapSwitchedTo)
{
    StartOnMonaco();
    WriteBytes(Extract("liechtenstein"), _liechtenstein);
    // Set up before the download is requested, so that the hold is in place by the time the
    // imported map is opened.
    HeldOpening held(MapFile("liechtenstein"));
    ChooseQuality("Original");
    Downloads().DownloadRegion("liechtenstein");
    // The import is over and recorded; the page is opening its map.
    SwitchWhileTheJobsMapOpens(held, "monaco");
    // A fatal failure inside the helper returns only from the helper, so the test stops itself
    // before the checks that need the switch.
    if (HasFatalFailure()) return;

    ExpectMonacoShown();
    ASSERT_NE(Probe().Renderer(), nullptr);
    // Compares addresses: the renderer must draw from the very database object the page holds, not
    // from the imported map's.
    EXPECT_EQ(&Probe().Renderer()->Database, Downloads().Database().get());
    EXPECT_EQ(PageSettings::LoadActiveMapId(), "monaco");
    // Switching away does not undo the import: the region still counts as installed.
    EXPECT_TRUE(InstalledMapRecords::LoadInstalledRegions().Contains("liechtenstein"));
    EXPECT_EQ(Downloads().Cancel().Visibility(), Visibility::Collapsed);
}
} // namespace
} // namespace Kelvane::Testing
