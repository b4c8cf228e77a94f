#include "DownloadPageTest.h"

#include "platform/storage/AssetFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace Kelvane::Testing {
namespace {

using namespace std::chrono_literals;
using Platform::Visibility;

constexpr double MonacoLat = 43.7384;
constexpr double MonacoLon = 7.4246;
constexpr double VaduzLat = 47.14;
constexpr double VaduzLon = 9.52;

// The map view with the manager closed, so that the offer can show.
class MainPageDownloadOfferTest : public DownloadPageTest {
protected:
    void SetUp() override
    {
        DownloadPageTest::SetUp();
        if (!IsSkipped() && !HasPackagedBoxes()) GTEST_SKIP() << "no packaged boxes";
    }

    void StartOnTheMap()
    {
        StartOnBrowserRoot();
        Click(Downloads().Element<Platform::Button>("BtnCloseManager"));
        ASSERT_EQ(Downloads().ManagerPanel().Visibility(), Visibility::Collapsed);
    }

    static bool HasPackagedCountries()
    {
        return std::filesystem::exists(Platform::AssetFolder::GetFilePath(Download::NaturalEarthIndex::Countries50mAsset));
    }

    // Centres the view there and waits until the offer is of that region.
    bool Offers(double lat, double lon, std::string_view id)
    {
        Downloads().CenterOn(lat, lon);
        return IterateUntil([&] {
            const auto offered = Downloads().OfferedRegion();
            return offered && offered->Id == id;
        });
    }
};

TEST_F(MainPageDownloadOfferTest, TheOfferComesFourHundredMillisecondsAfterTheViewSettles)
{
    StartOnTheMap();
    EXPECT_EQ(Downloads().DownloadHere().Visibility(), Visibility::Collapsed);

    // A burst of moves: each restarts the wait, so nothing shows before 400 ms after the last.
    for (int i = 0; i < 5; ++i) Downloads().CenterOn(MonacoLat, MonacoLon + i * 1e-4);
    const auto last = std::chrono::steady_clock::now();
    EXPECT_EQ(Downloads().DownloadHere().Visibility(), Visibility::Collapsed);
    ASSERT_TRUE(IterateUntil([&] { return Downloads().DownloadHere().Visibility() == Visibility::Visible; }));
    EXPECT_GE(std::chrono::steady_clock::now() - last, 400ms);
    ASSERT_NE(Downloads().OfferedRegion(), nullptr);
    EXPECT_EQ(Downloads().OfferedRegion()->Id, "monaco");

    // The South Atlantic is in no region's box (Asia's spans every longitude north of 13° S).
    Downloads().CenterOn(-40.0, -30.0);
    ASSERT_TRUE(IterateUntil([&] { return Downloads().DownloadHere().Visibility() == Visibility::Collapsed; }));
    EXPECT_EQ(Downloads().OfferedRegion(), nullptr);
}

TEST_F(MainPageDownloadOfferTest, AnInstalledRegionsBoxIsNotOffered)
{
    InstalledMapRecords::RegisterInstalledRegion("liechtenstein", "liechtenstein");
    StartOnTheMap();
    Downloads().CenterOn(MonacoLat, MonacoLon);
    ASSERT_TRUE(IterateUntil([&] { return Downloads().DownloadHere().Visibility() == Visibility::Visible; }));

    Downloads().CenterOn(VaduzLat, VaduzLon);
    const auto moved = std::chrono::steady_clock::now();
    // Still the last offer until the check has run.
    EXPECT_EQ(Downloads().DownloadHere().Visibility(), Visibility::Visible);
    ASSERT_TRUE(IterateUntil([&] { return Downloads().DownloadHere().Visibility() == Visibility::Collapsed; }));
    EXPECT_GE(std::chrono::steady_clock::now() - moved, 400ms);
    EXPECT_EQ(Downloads().OfferedRegion(), nullptr);

    // The whole box counts, also where Switzerland lies within it.
    Downloads().CenterOn(MonacoLat, MonacoLon);
    ASSERT_TRUE(IterateUntil([&] { return Downloads().OfferedRegion() != nullptr; }));
    Downloads().CenterOn(47.06, 9.48);
    ASSERT_TRUE(IterateUntil([&] { return Downloads().OfferedRegion() == nullptr; }));
    EXPECT_EQ(Downloads().DownloadHere().Visibility(), Visibility::Collapsed);
}

TEST_F(MainPageDownloadOfferTest, NearABorderTheCountryUnderTheCentreIsOffered)
{
    if (!HasPackagedCountries()) GTEST_SKIP() << "no packaged countries";
    StartOnTheMap();
    // Inside Liechtenstein's box, the smallest there; the outlines say Switzerland, then Austria.
    const struct {
        double Lat;
        double Lon;
        const char* Offered;
    } cases[] = {{47.06, 9.48, "switzerland"}, {47.25, 9.62, "austria"}, {VaduzLat, VaduzLon, "liechtenstein"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Offers(c.Lat, c.Lon, c.Offered)) << c.Offered;
        EXPECT_EQ(Downloads().DownloadHere().Visibility(), Visibility::Visible);
    }
}

TEST_F(MainPageDownloadOfferTest, InFranceAndNorwayTheirOwnRegionIsOffered)
{
    if (!HasPackagedCountries()) GTEST_SKIP() << "no packaged countries";
    // The whole catalogue, with France's parts and the boxes of France's and Norway's neighbours.
    std::ifstream index(*SharedDataFile("geofabrik/index-v1-nogeom.json"), std::ios::binary);
    _catalogue->Server().Serve(std::string(CatalogueServer::IndexPath),
                               LoopbackResponse::Of(200, std::string(std::istreambuf_iterator<char>(index), {})));
    StartOnTheMap();
    // In Strasbourg and Elverum the smallest boxes are of Baden-Württemberg's Freiburg and of Sweden.
    EXPECT_TRUE(Offers(48.58, 7.70, "alsace"));
    EXPECT_TRUE(Offers(60.88, 11.56, "norway"));
}

TEST_F(MainPageDownloadOfferTest, TheButtonAsksAndThenHandsTheRegionToTheDownload)
{
    StartOnTheMap();
    Downloads().CenterOn(MonacoLat, MonacoLon);
    ASSERT_TRUE(IterateUntil([&] { return Downloads().OfferedRegion() != nullptr; }));

    // Cancel keeps the offer.
    _dialogs.PressEscape();
    Click(Downloads().DownloadHere());
    ASSERT_TRUE(IterateUntil([&] { return _dialogs.PendingAnswers() == 0; }));
    Drain();
    const auto& asked = _dialogs.Shown().back();
    EXPECT_EQ(asked.Title, "Download Map");
    EXPECT_EQ(asked.Content, "Do you want to download the map for \"Monaco\"?");
    EXPECT_EQ(asked.Buttons, (std::vector<std::string>{"Download", "Cancel"}));
    EXPECT_EQ(Downloads().DownloadHere().Visibility(), Visibility::Visible);
    EXPECT_FALSE(Downloads().CurrentJob().has_value());

    // Download hides the button at once and asks the quality for Monaco's map.
    _dialogs.PressEnter();
    _dialogs.Choose("Cancel");
    Click(Downloads().DownloadHere());
    ASSERT_TRUE(IterateUntil([&] { return _dialogs.PendingAnswers() == 0; }));
    EXPECT_EQ(_dialogs.Shown().back().Title, "Map Quality");
    EXPECT_EQ(Downloads().DownloadHere().Visibility(), Visibility::Collapsed);
    ASSERT_TRUE(Downloads().CurrentJob().has_value());
    EXPECT_EQ(Downloads().CurrentJob()->Id, "monaco");
    EXPECT_EQ(Downloads().CurrentJob()->Group, "monaco");

    // While the overlay is up, the next check hides the offer.
    Downloads().CenterOn(MonacoLat, MonacoLon);
    ASSERT_TRUE(IterateUntil([&] { return Downloads().OfferedRegion() != nullptr; }));
    Downloads().Overlay().SetVisibility(Visibility::Visible);
    Downloads().CenterOn(MonacoLat, MonacoLon);
    ASSERT_TRUE(IterateUntil([&] { return Downloads().OfferedRegion() == nullptr; }));
    EXPECT_EQ(Downloads().DownloadHere().Visibility(), Visibility::Collapsed);
    Downloads().Overlay().SetVisibility(Visibility::Collapsed);
}

// Only Liechtenstein installed: over Zurich the open map has no ways, and
// the offer comes all the same once the view is left alone.
TEST_F(MainPageDownloadOfferTest, OverAPlaceWithoutWaysOfTheOpenMapTheOfferComes)
{
    WriteMapFile(MapFile("liechtenstein"), {{"liechtenstein", "Liechtenstein"}}, {{VaduzLat, VaduzLon}});
    _home.Store()->SetDouble("viewport_lat", VaduzLat);
    _home.Store()->SetDouble("viewport_lon", VaduzLon);
    _home.Store()->SetDouble("viewport_zoom", 16);
    Start(1000, 700);
    ASSERT_TRUE(Downloads().HasRenderer());
    Downloads().CenterOn(47.37, 8.54);
    ASSERT_TRUE(IterateUntil([&] {
        const auto offered = Downloads().OfferedRegion();
        return offered && offered->Id == "switzerland";
    }));
    EXPECT_EQ(Downloads().DownloadHere().Visibility(), Visibility::Visible);
}

} // namespace
} // namespace Kelvane::Testing
