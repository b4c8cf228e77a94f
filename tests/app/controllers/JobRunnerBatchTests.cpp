#include "JobRunnerTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace Kelvane::Testing {
namespace {

using namespace std::chrono_literals;
using View = JobRunner::View;

// Great Britain's three leaves, each served a real extract.
class JobRunnerBatchTest : public JobRunnerTest {
protected:
    void Serve(const std::string& id, const std::string& bytes, CatalogueServer::Adjust adjust = {})
    {
        _catalogue->ServeExtract(id, bytes, std::move(adjust));
    }

    void ExpectDotsGone() const { EXPECT_EQ(Overlay().DotCount, 0); }
};

TEST_F(JobRunnerBatchTest, ThreeLeavesAreImportedIntoOneMapWithTheirDotsInStep)
{
    Serve("england", _monaco);
    Serve("scotland", _small, [](LoopbackResponse& answer, const LoopbackRequest&, int) {
        answer.PieceSize = 64 * 1024;
        answer.PieceInterval = 20ms;
    });
    Serve("wales", _monaco);
    DownloadAll("great-britain");
    ASSERT_TRUE(WaitForJobStart());
    EXPECT_EQ(Overlay().DotCount, 3);
    ASSERT_TRUE(WaitForJob("scotland"));
    EXPECT_EQ(Overlay().DotsDone, 1);
    EXPECT_EQ(Overlay().DotCurrent, 1);
    ASSERT_TRUE(WaitForJobEnd());

    ExpectDotsGone();
    EXPECT_FALSE(Overlay().Visible);
    EXPECT_FALSE(Overlay().RetryShown);
    EXPECT_FALSE(Overlay().CancelShown);
    EXPECT_EQ(LastView(), View::ImportedMap);
    EXPECT_NE(_map->Renderer(), nullptr);
    EXPECT_EQ(_map->ActiveMapId(), "great-britain");
    ASSERT_NE(_map->Database(), nullptr);
    EXPECT_EQ(_map->Database()->Path(), MapFile("great-britain"));
    EXPECT_EQ(_map->Database()->GetMetadata("quality"), "low");
    // The dots went through every job in turn, and all were done before they went.
    std::vector<std::pair<int, int>> steps;
    for (const JobOverlay& overlay : _overlays) {
        if (overlay.DotCount == 0) continue;
        const std::pair<int, int> step{overlay.DotsDone, overlay.DotCurrent};
        if (steps.empty() || steps.back() != step) steps.push_back(step);
    }
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, -1}}));
}

TEST_F(JobRunnerBatchTest, ACancelDuringTheThirdKeepsTheFirstTwoAndShowsTheirMap)
{
    Serve("england", _monaco);
    Serve("scotland", _monaco);
    Serve("wales", _small, [](LoopbackResponse& answer, const LoopbackRequest&, int) {
        answer.PieceSize = 16 * 1024;
        answer.PieceInterval = 30ms;
    });
    DownloadAll("great-britain");
    ASSERT_TRUE(WaitForJob("wales"));
    ASSERT_TRUE(IterateUntil([&] { return std::filesystem::exists(Partial("wales")); }));
    ClickCancel();
    ASSERT_TRUE(WaitForJobEnd());

    EXPECT_EQ(Overlay().Status, "Cancelled after 2 of 3 regions.");
    EXPECT_FALSE(std::filesystem::exists(Partial("wales")));
    EXPECT_FALSE(std::filesystem::exists(Extract("wales")));
    EXPECT_TRUE(std::filesystem::exists(Extract("england")));
    const OrderedStringSet installed = InstalledMapRecords::LoadInstalledRegions();
    EXPECT_TRUE(installed.Contains("england"));
    EXPECT_TRUE(installed.Contains("scotland"));
    EXPECT_FALSE(installed.Contains("wales"));
    // The batch's map, opened again after the clean-up closed it.
    ASSERT_NE(_map->Database(), nullptr);
    EXPECT_TRUE(_map->Database()->IsOpen());
    EXPECT_EQ(_map->Database()->Path(), MapFile("great-britain"));
    EXPECT_EQ(LastView(), View::ImportedMap);
    EXPECT_NE(_map->Renderer(), nullptr);
    EXPECT_FALSE(Overlay().Visible);
    EXPECT_FALSE(Overlay().CancelShown);
    ExpectDotsGone();
}

TEST_F(JobRunnerBatchTest, AStallOnTheThirdEndsTheBatchAndKeepsItsPartial)
{
    static constexpr std::size_t cut = 100000;
    Serve("england", _monaco);
    Serve("scotland", _monaco);
    Serve("wales", _small, [](LoopbackResponse& answer, const LoopbackRequest&, int) { answer.HangAfter = cut; });
    // Short for the hang, yet no gap of a busy machine's reads before it comes near.
    _runner->SetStallWindow(2s);
    DownloadAll("great-britain");
    ASSERT_TRUE(WaitForJobStart());
    ASSERT_TRUE(WaitForJobEnd());

    EXPECT_EQ(Overlay().Status, "Stalled on region 3 of 3 \u2014 no data for 10 s.");
    EXPECT_EQ(Overlay().Title, "Download stalled");
    EXPECT_EQ(Overlay().Detail, "The partial download is kept. You can retry manually.");
    EXPECT_FALSE(Overlay().RetryShown);
    EXPECT_TRUE(Overlay().Visible);
    EXPECT_EQ(std::filesystem::file_size(Partial("wales")), cut);
    const OrderedStringSet installed = InstalledMapRecords::LoadInstalledRegions();
    EXPECT_TRUE(installed.Contains("england"));
    EXPECT_TRUE(installed.Contains("scotland"));
    EXPECT_FALSE(installed.Contains("wales"));
    ExpectDotsGone();

    // Close leaves the overlay; the batch's map is recorded, so it is drawn.
    ASSERT_EQ(Overlay().CancelLabel, "Close");
    _views.clear();
    ClickCancel();
    ASSERT_TRUE(IterateUntil([&] { return LastView().has_value(); }));
    EXPECT_FALSE(Overlay().Visible);
    EXPECT_EQ(LastView(), View::ActiveMap);
    EXPECT_NE(_map->Renderer(), nullptr);
    EXPECT_EQ(_map->ActiveMapId(), "great-britain");
    ASSERT_NE(_map->Database(), nullptr);
    EXPECT_EQ(_map->Database()->Path(), MapFile("great-britain"));
}

TEST_F(JobRunnerBatchTest, AnImportThatFailsOnTheSecondSaysSoWithItsRegion)
{
    // Scotland's extract arrives whole as served, but ends inside a block.
    Serve("england", _monaco);
    Serve("scotland", _small.substr(0, _small.size() / 2));
    Serve("wales", _monaco);
    DownloadAll("great-britain");
    ASSERT_TRUE(WaitForJobStart());
    ASSERT_TRUE(WaitForJobEnd());

    EXPECT_EQ(Overlay().Title, "Import failed");
    EXPECT_EQ(Overlay().Status, "Error on region 2 of 3: Import failed: The "
                                "extract is incomplete: it ends inside a block.");
    EXPECT_EQ(Overlay().Detail, "");
    EXPECT_TRUE(Overlay().Visible);
    EXPECT_TRUE(_catalogue->ExtractRequests("wales").empty());
    const OrderedStringSet installed = InstalledMapRecords::LoadInstalledRegions();
    EXPECT_TRUE(installed.Contains("england"));
    EXPECT_FALSE(installed.Contains("scotland"));
    ExpectDotsGone();
}

TEST_F(JobRunnerBatchTest, ACancelDuringTheFirstWithNoMapLeftShowsTheBrowser)
{
    Serve("england", _small, [](LoopbackResponse& answer, const LoopbackRequest&, int) {
        answer.PieceSize = 16 * 1024;
        answer.PieceInterval = 30ms;
    });
    DownloadAll("great-britain");
    ASSERT_TRUE(IterateUntil([&] { return std::filesystem::exists(Partial("england")); }));
    ClickCancel();
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_EQ(Overlay().Status, "Cancelled after 0 of 3 regions.");
    EXPECT_FALSE(std::filesystem::exists(Partial("england")));
    EXPECT_EQ(_map->Database(), nullptr);
    EXPECT_FALSE(Overlay().Visible);
    EXPECT_EQ(LastView(), View::Browser);
}

} // namespace
} // namespace Kelvane::Testing
