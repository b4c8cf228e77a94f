/*
 * Runs the "download all" batch through the page's own controls against the loopback catalogue,
 * and checks the row of dots that shows its progress. A test sets what the leaves answer, queues
 * the dialog answers and only then clicks, after which the loop runs until the wanted job is seen.
 * Results are read from the dots, the dialogs, the open database and the installed records. The
 * size and layout of the dots are tested apart, without a download.
 */
#include "DownloadPageTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace Kelvane::Testing {
namespace {

using namespace std::chrono_literals;
using Platform::Visibility;

constexpr std::uint32_t Pending = 0xFF9E9E9E;
constexpr std::uint32_t Current = 0xFF64B5F6;
constexpr std::uint32_t Done = 0xFF4CAF50;

// Great Britain's three leaves, each served a real extract.
class MainPageBatchTest : public DownloadPageTest {
protected:
    void SetUp() override
    {
        DownloadPageTest::SetUp();
        // A skip in the base SetUp only leaves that function, so this one has to stop by itself
        // before it loads the extracts.
        if (IsSkipped()) return;
        _monaco = CatalogueServer::ExtractBytes("monaco-2021-04-21.osm.pbf");
        _small = CatalogueServer::ExtractBytes("liechtenstein-2013-08-03.osm.pbf");
    }

    void Serve(const std::string& id, const std::string& bytes, CatalogueServer::Adjust adjust = {})
    {
        _catalogue->ServeExtract(id, bytes, std::move(adjust));
    }

    // Browses to Great Britain and starts "download all", confirmed, at Low quality.
    void StartBatch()
    {
        StartOnBrowserRoot();
        BrowseTo({"Europe", "Great Britain"});
        ASSERT_EQ(Downloads().DownloadAll().Visibility(), Visibility::Visible);
        // Both answers are queued before the click, in the order the dialogs open: first the
        // confirmation, then the quality.
        _dialogs.Choose("Download All");
        ChooseQuality("Low");
        Click(Downloads().DownloadAll());
        ASSERT_TRUE(IterateUntil([&] { return Downloads().JobRunning(); }));
    }

    std::vector<std::uint32_t> DotColors() const
    {
        std::vector<std::uint32_t> colors;
        for (const auto& element : Downloads().Dots().Children().Elements()) {
            const auto& dot = static_cast<const Platform::Border&>(*element);
            // A dot without a background counts as 0, which equals none of the three colours, so
            // the comparison fails instead of reading through null.
            colors.push_back(dot.Background() ? dot.Background()->Color.ToArgb() : 0);
        }
        return colors;
    }

    bool WaitForJob(const std::string& id)
    {
        // CurrentJob can be empty, so it is tested before its id is read. A leaf that has already
        // passed is not seen again: wait for the ids in batch order.
        return IterateUntil([&] { return Downloads().CurrentJob() && Downloads().CurrentJob()->Id == id; });
    }

    void ExpectDotsGone() const
    {
        EXPECT_EQ(Downloads().Dots().Visibility(), Visibility::Collapsed);
        EXPECT_EQ(Downloads().Dots().Children().Size(), 0u);
        EXPECT_FALSE(Downloads().HasBatchDots());
    }

    std::string _monaco;
    std::string _small;
};

TEST_F(MainPageBatchTest, ThreeLeavesAreImportedIntoOneMapWithARowOfDots)
{
    Serve("england", _monaco);
    // Scotland and Wales are slowed so that the loop can catch them as the current job: 64 KiB
    // every 20 ms is at most about 3.3 MB a second. England is not waited for and needs no delay.
    Serve("scotland", _small, [](LoopbackResponse& answer, const LoopbackRequest&, int) {
        answer.PieceSize = 64 * 1024;
        answer.PieceInterval = 20ms;
    });
    Serve("wales", _monaco, [](LoopbackResponse& answer, const LoopbackRequest&, int) {
        answer.PieceSize = 64 * 1024;
        answer.PieceInterval = 20ms;
    });
    StartBatch();

    const auto& confirm = _dialogs.Shown()[0];
    EXPECT_EQ(confirm.Title, "Download All Sub-regions");
    EXPECT_EQ(confirm.Content, "This will download all 3 sub-regions of \"Great Britain\" one by one:\n\n"
                               "  \u2022 England\n  \u2022 Scotland\n  \u2022 Wales");
    EXPECT_EQ(confirm.Buttons, (std::vector<std::string>{"Download All", "Cancel"}));
    EXPECT_EQ(_dialogs.Shown()[1].Title, "Map Quality");

    ASSERT_EQ(Downloads().Dots().Children().Size(), 3u);
    EXPECT_EQ(Downloads().Dots().Visibility(), Visibility::Visible);
    const auto& elements = Downloads().Dots().Children().Elements();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto& dot = static_cast<const Platform::Border&>(*elements[i]);
        EXPECT_EQ(dot.Width(), 40);
        EXPECT_EQ(dot.Height(), 10);
        EXPECT_EQ(dot.CornerRadius(), 3);
        EXPECT_EQ(dot.Margin().Left, i == 0 ? 0 : 3);
    }
    ASSERT_TRUE(WaitForJob("scotland"));
    EXPECT_EQ(DotColors(), (std::vector<std::uint32_t>{Done, Current, Pending}));
    ASSERT_TRUE(WaitForJob("wales"));
    EXPECT_EQ(DotColors(), (std::vector<std::uint32_t>{Done, Done, Current}));
    ASSERT_TRUE(WaitForJobEnd());

    ExpectDotsGone();
    EXPECT_EQ(Downloads().Overlay().Visibility(), Visibility::Collapsed);
    // The leaves share one map under their parent's id, while the installed records and the map's
    // region table name them one by one.
    EXPECT_EQ(Downloads().ActiveMapId(), "great-britain");
    ASSERT_NE(Downloads().Database(), nullptr);
    EXPECT_EQ(Downloads().Database()->Path(), MapFile("great-britain"));
    EXPECT_TRUE(Downloads().HasRenderer());
    EXPECT_EQ(Downloads().Database()->GetMetadata("quality"), "low");
    const OrderedStringSet installed = InstalledMapRecords::LoadInstalledRegions();
    for (const char* id : {"england", "scotland", "wales"}) EXPECT_TRUE(installed.Contains(id)) << id;
    EXPECT_EQ(*InstalledMapRecords::LoadMapNames().Find("great-britain"), "Great Britain");
    std::vector<std::string> regions;
    for (const auto& [id, name] : Downloads().Database()->GetRegions()) regions.push_back(id);
    EXPECT_EQ(regions, (std::vector<std::string>{"england", "scotland", "wales"}));
}

TEST_F(MainPageBatchTest, ASwitchWhileACancelledBatchReopensItsMapLeavesTheMapSwitchedTo)
{
    WriteMapFile(MapFile("monaco"), {{"monaco", "Monaco"}}, {{43.73, 7.42}});
    SetNames(R"({"monaco":"Monaco"})");
    _home.Store()->SetString("active_map_id", "monaco");
    Serve("england", _monaco);
    Serve("scotland", _monaco);
    // Only Wales is slow, 16 KiB every 30 ms, so that Cancel falls in its download with two leaves
    // already in: hence "2 of 3" below.
    Serve("wales", _small, [](LoopbackResponse& answer, const LoopbackRequest&, int) {
        answer.PieceSize = 16 * 1024;
        answer.PieceInterval = 30ms;
    });
    Start(1000, 700);
    Downloads().ShowBrowser();
    ASSERT_TRUE(IterateUntil([&] { return Status() == "Select Region" && !Downloads().BrowseItems().empty(); }));
    BrowseTo({"Europe", "Great Britain"});
    _dialogs.Choose("Download All");
    ChooseQuality("Low");
    Click(Downloads().DownloadAll());
    ASSERT_TRUE(WaitForJob("wales"));
    ASSERT_TRUE(IterateUntil([&] { return std::filesystem::exists(Partial("wales")); }));
    // The clean-up closes the batch's map; the batch then opens it again.
    HeldOpening held(MapFile("great-britain"));
    Click(Downloads().Cancel());
    SwitchWhileTheJobsMapOpens(held, "monaco");
    // A failed ASSERT inside the helper returns only from the helper, so the test stops itself
    // here.
    if (HasFatalFailure()) return;

    EXPECT_EQ(Downloads().ProgressStatus().Text(), "Cancelled after 2 of 3 regions.");
    EXPECT_EQ(Downloads().ActiveMapId(), "monaco");
    ASSERT_NE(Downloads().Database(), nullptr);
    EXPECT_TRUE(Downloads().Database()->IsOpen());
    EXPECT_EQ(Downloads().Database()->Path(), MapFile("monaco"));
    ASSERT_NE(Probe().Renderer(), nullptr);
    // Compares addresses: the renderer must draw from the very database the page holds, not from
    // the batch's map.
    EXPECT_EQ(&Probe().Renderer()->Database, Downloads().Database().get());
    EXPECT_EQ(Downloads().Overlay().Visibility(), Visibility::Collapsed);
    EXPECT_TRUE(InstalledMapRecords::LoadInstalledRegions().Contains("scotland"));
    ExpectDotsGone();
}

TEST_F(MainPageBatchTest, DeclinedQuestionsStartNothing)
{
    StartOnBrowserRoot();
    BrowseTo({"Europe", "Great Britain"});
    _dialogs.PressEscape();
    Click(Downloads().DownloadAll());
    ASSERT_TRUE(IterateUntil([&] { return _dialogs.PendingAnswers() == 0; }));
    // The last answer can be taken before the page has acted on it; draining gives a job that
    // should not start the chance to show itself.
    Drain();
    // Enter accepts the confirmation, so the quality is asked and Cancel answers that. One dialog
    // in the first round and two in this one make three.
    _dialogs.PressEnter();
    _dialogs.Choose("Cancel");
    Click(Downloads().DownloadAll());
    ASSERT_TRUE(IterateUntil([&] { return _dialogs.PendingAnswers() == 0; }));
    Drain();
    ASSERT_EQ(_dialogs.Shown().size(), 3u);
    EXPECT_EQ(_dialogs.Shown()[2].Title, "Map Quality");
    EXPECT_FALSE(Downloads().JobRunning());
    EXPECT_EQ(Downloads().Overlay().Visibility(), Visibility::Collapsed);
    EXPECT_TRUE(_catalogue->ExtractRequests("england").empty());
}

// With gaps of 3 pixels, 8 dots take 8 * 39 + 7 * 3 = 333 pixels and 36 take 36 * 6 + 35 * 3 =
// 321. At 120 the size is still 6, which makes 1077 pixels in one line.
TEST(MainPageBatchDotsTest, DotsShrinkWithTheirCountBetweenSixAndFortyPixels)
{
    const std::pair<int, int> sizes[] = {{1, 40}, {7, 40}, {8, 39}, {9, 34},  {10, 30}, {12, 25},
                                         {15, 19}, {20, 13}, {25, 10}, {30, 8}, {36, 6}, {120, 6}};
    for (const auto& [count, size] : sizes) EXPECT_EQ(DownloadsProbe::BatchDotSize(count), size) << count;
}

class MainPageBatchDotsLayoutTest : public PageTest {};

TEST_F(MainPageBatchDotsLayoutTest, FortySevenDotsFitAPhoneWindowThreePixelsApart)
{
    Start(360, 720);
    DownloadsProbe downloads{*_page};
    // GTK gives hidden widgets no size, so the overlay is shown before anything is measured.
    downloads.Overlay().SetVisibility(Visibility::Visible);
    // 47 dots of 6 pixels with 46 gaps of 3 need 282 + 138 = 420 pixels, more than the window's
    // 360, so they must break into at least two rows.
    downloads.BuildBatchDots(47);
    GtkWidget* window = GTK_WIDGET(_window->GtkWindow().gobj());
    ASSERT_TRUE(IterateUntil([&] { return gtk_widget_get_width(window) == 360; }));
    // The dots have their boxes once the window has laid them out.
    ASSERT_TRUE(IterateUntilNextFrame(window));

    std::vector<graphene_rect_t> boxes;
    for (const auto& element : downloads.Dots().Children().Elements()) {
        graphene_rect_t box;
        ASSERT_TRUE(gtk_widget_compute_bounds(element->Widget().gobj(), window, &box));
        boxes.push_back(box);
    }
    ASSERT_EQ(boxes.size(), 47u);
    int rows = 1;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const graphene_rect_t& box = boxes[i];
        EXPECT_GE(box.origin.x, 0) << i;
        EXPECT_LE(box.origin.x + box.size.width, 360) << i;
        EXPECT_EQ(box.size.width, 6) << i;
        if (i == 0) continue;
        const graphene_rect_t& before = boxes[i - 1];
        // Equal tops mean the same row, where the gap must be exactly 3; otherwise the dot must
        // start a lower row, which is counted.
        if (box.origin.y == before.origin.y) {
            EXPECT_EQ(box.origin.x - (before.origin.x + before.size.width), 3) << i;
        } else {
            EXPECT_GT(box.origin.y, before.origin.y) << i;
            ++rows;
        }
    }
    EXPECT_GE(rows, 2);
}

} // namespace
} // namespace Kelvane::Testing
