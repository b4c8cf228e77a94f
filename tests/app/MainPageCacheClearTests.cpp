/*
 * Checks that clearing a cache neither breaks a load under way nor takes files from a running job.
 * The catalogue's clear button is disabled until the clearing has ended, so the tests wait for it
 * to come back before they look at files, sizes and loaded state. The server's request log tells a
 * fresh load from a cached one. Answers are slowed where a click has to fall while work is in
 * progress.
 */
#include "DownloadPageTest.h"
#include "MenuProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace Kelvane::Testing {
namespace {

using namespace std::chrono_literals;

// The clear buttons while the catalogue loads or a download runs, against
// the loopback provider.
class CacheClearTest : public DownloadPageTest {
protected:
    MenuProbe Menu() const { return MenuProbe{*_page}; }

    std::size_t Requests(const std::string& path) const
    {
        std::size_t count = 0;
        for (const LoopbackRequest& request : _catalogue->Server().Requests()) count += request.Path == path;
        return count;
    }

    // The probe is a temporary, but the button belongs to the page, so the reference stays valid
    // after this call.
    Platform::Button& ClearButton(const std::string& name) const { return Menu().Element<Platform::Button>(name); }

    // An answer that takes about a second to arrive.
    static LoopbackResponse Slowly(std::string body)
    {
        LoopbackResponse answer = LoopbackResponse::Of(200, std::move(body));
        // The size is read from answer.Body because body has been moved from. A 42-byte body gives
        // pieces of 42 / 10 + 1 = 5 bytes, nine in all; the + 1 keeps the size above zero for
        // bodies shorter than 10.
        answer.PieceSize = answer.Body.size() / 10 + 1;
        answer.PieceInterval = 100ms;
        return answer;
    }

    std::filesystem::path CatalogueCache() const { return Maps() / "geofabrik-index.json"; }
    std::filesystem::path OutlineCache() const { return Maps() / "geofabrik-geo.json"; }
    static constexpr const char* OutlinePath = "/index-v1.json";
};

TEST_F(CacheClearTest, AfterClearingTheCatalogueIsLoadedAfreshFromTheProvider)
{
    const std::string index(CatalogueServer::IndexPath);
    StartOnBrowserRoot();
    ASSERT_TRUE(std::filesystem::exists(CatalogueCache()));
    // One request so far, so a count of 2 later proves a fetch after the clearing.
    ASSERT_EQ(Requests(index), 1u);
    Menu().ShowPreferences();
    EXPECT_NE(Menu().TxtCacheJsonSize().Text(), "None");

    Click(ClearButton("BtnClearCache"));
    ASSERT_TRUE(IterateUntil([&] { return ClearButton("BtnClearCache").IsEnabled(); }));
    EXPECT_FALSE(std::filesystem::exists(CatalogueCache()));
    EXPECT_EQ(Menu().TxtCacheJsonSize().Text(), "None");
    EXPECT_FALSE(Menu().Catalog().IsLoaded());

    Menu().ShowBrowser();
    ASSERT_TRUE(IterateUntil([&] { return Requests(index) == 2 && !Downloads().BrowseItems().empty(); }));
    // A request is logged before its answer has been worked through, so the cache file is checked
    // only once the page is idle.
    WaitUntilIdle();
    EXPECT_EQ(Status(), "Select Region");
    EXPECT_TRUE(std::filesystem::exists(CatalogueCache()));
}

TEST_F(CacheClearTest, AClearWaitsUntilTheCatalogueAndOutlineLoadsUnderWayHaveEnded)
{
    const std::string index(CatalogueServer::IndexPath);
    _catalogue->Server().Serve(index, Slowly(_catalogue->IndexText()));
    _catalogue->Server().Serve(OutlinePath, Slowly(R"({"type":"FeatureCollection","features":[]})"));
    // No map: start-up opens the browser, which loads the catalogue.
    Start(1000, 700);
    ASSERT_TRUE(IterateUntil([&] { return Requests(index) == 1; }));
    ASSERT_TRUE(Menu().Catalog().IsLoading());
    // Started but not awaited: the task is kept so that its end can be checked after the clearing.
    Platform::Task<void> outlines = Menu().LoadOutlines();

    Menu().ShowPreferences();
    Click(ClearButton("BtnClearCache"));
    EXPECT_FALSE(ClearButton("BtnClearCache").IsEnabled());
    EXPECT_TRUE(Menu().Catalog().IsLoading());
    EXPECT_TRUE(Menu().GeometryIndex().IsLoading());
    ASSERT_TRUE(IterateUntil([&] { return ClearButton("BtnClearCache").IsEnabled(); }, Bound));

    // The browser went on with the catalogue it had loaded; then both were
    // emptied and their cache files, written by the loads, are gone.
    EXPECT_TRUE(outlines.IsCompleted());
    EXPECT_EQ(Status(), "Select Region");
    EXPECT_FALSE(Downloads().BrowseItems().empty());
    EXPECT_FALSE(Menu().Catalog().IsLoaded());
    EXPECT_FALSE(Menu().GeometryIndex().IsLoaded);
    EXPECT_FALSE(std::filesystem::exists(CatalogueCache()));
    EXPECT_FALSE(std::filesystem::exists(OutlineCache()));
    EXPECT_EQ(Menu().TxtCacheJsonSize().Text(), "None");
    // Still one request: emptying the outlines did not set off another load.
    EXPECT_EQ(Requests(OutlinePath), 1u);
}

TEST_F(CacheClearTest, ClearingDuringADownloadLeavesTheJobsFilesAlone)
{
    const std::string bytes = CatalogueServer::ExtractBytes("liechtenstein-2021-05-05.osm.pbf");
    _catalogue->ServeExtract("liechtenstein", bytes, [](LoopbackResponse& answer, const LoopbackRequest&, int) {
        answer.PieceSize = 32 * 1024;
        answer.PieceInterval = 20ms;
    });
    StartOnBrowserRoot();
    // Leftovers of other regions, which the clearing must remove while it spares Liechtenstein's
    // file.
    WriteBytes(Partial("monaco"), "an old partial download");
    WriteBytes(Extract("andorra"), "an old extract");
    ChooseQuality("Original");
    BrowseTo({"Europe"});
    TapRow("Liechtenstein");
    // On failure file_size returns the largest value, which is above 0, so the error must be
    // tested too; && makes that happen after the call has set it.
    ASSERT_TRUE(IterateUntil([&] {
        std::error_code error;
        return std::filesystem::file_size(Partial("liechtenstein"), error) > 0 && !error;
    }));

    Menu().ShowPreferences();
    Click(ClearButton("BtnClearPartial"));
    Click(ClearButton("BtnClearPbf"));
    EXPECT_TRUE(std::filesystem::exists(Partial("liechtenstein")));
    EXPECT_FALSE(std::filesystem::exists(Partial("monaco")));
    EXPECT_FALSE(std::filesystem::exists(Extract("andorra")));
    // The running job's partial file still counts, so the size is not "None".
    EXPECT_NE(Menu().TxtCachePartialSize().Text(), "None");

    // The download finishes and its import is shown.
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_EQ(Downloads().ActiveMapId(), "liechtenstein");
    EXPECT_TRUE(Downloads().HasRenderer());
    EXPECT_EQ(std::filesystem::file_size(Extract("liechtenstein")), bytes.size());
}

} // namespace
} // namespace Kelvane::Testing
