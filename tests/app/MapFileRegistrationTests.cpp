#include "app/InstalledMapRecords.h"
#include "app/MapFileRegistration.h"
#include "app/PageSettings.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Kelvane::InstalledMapRecords;
using Kelvane::MapFileRegistration;
using Kelvane::PageSettings;
using Kelvane::Testing::ScopedHome;
using Kelvane::Testing::WriteBytes;
using Kelvane::Testing::WriteMapFile;

namespace {

class MapFileRegistrationTests : public ::testing::Test {
protected:
    // What the page's SetActiveMapId does, recorded.
    void Register()
    {
        MapFileRegistration::RegisterUnlistedMapFiles([this](const std::string& mapId) {
            _activated.push_back(mapId);
            PageSettings::SaveActiveMapId(mapId);
        });
    }
    std::optional<std::string> Stored(std::string_view key) { return _home.Store()->TryGetString(key); }

    ScopedHome _home;
    std::vector<std::string> _activated;
};

} // namespace

TEST_F(MapFileRegistrationTests, AnEmptyFolderWritesTheRegionRecordsBackUnchanged)
{
    _home.Store()->SetString("installed_regions", "[ \"a\" ]");
    Register();
    EXPECT_EQ(Stored("installed_regions"), "[\"a\"]");
    EXPECT_EQ(Stored("region_country_map"), "{}");
    EXPECT_EQ(Stored("map_names"), std::nullopt);
    EXPECT_TRUE(_activated.empty());
}

TEST_F(MapFileRegistrationTests, AnUnnamedFileIsNamedMadeActiveAndItsRegionsRecorded)
{
    WriteMapFile(_home.Maps() / "baden-wuerttemberg.osm.db",
                 {{"europe/germany/baden-wuerttemberg", "Baden-Wuerttemberg"}, {"europe/germany/a", "A"}});
    Register();
    EXPECT_EQ(Stored("map_names"), "{\"baden-wuerttemberg\":\"Baden Wuerttemberg\"}");
    EXPECT_EQ(_activated, std::vector<std::string>{"baden-wuerttemberg"});
    EXPECT_EQ(PageSettings::LoadActiveMapId(), "baden-wuerttemberg");
    // Regions in name order, as the database lists them.
    EXPECT_EQ(Stored("installed_regions"), "[\"europe/germany/a\",\"europe/germany/baden-wuerttemberg\"]");
    EXPECT_EQ(Stored("region_country_map"), "{\"europe/germany/a\":\"baden-wuerttemberg\","
                                            "\"europe/germany/baden-wuerttemberg\":\"baden-wuerttemberg\"}");
}

TEST_F(MapFileRegistrationTests, OnlyTheFirstUnnamedFileBecomesActive)
{
    WriteMapFile(_home.Maps() / "bayern.osm.db", {});
    WriteMapFile(_home.Maps() / "berlin.osm.db", {});
    Register();
    EXPECT_EQ(_activated.size(), 1u);
    EXPECT_EQ(InstalledMapRecords::LoadMapNames().Count(), 2u);
}

TEST_F(MapFileRegistrationTests, ANamedFileKeepsItsNameButItsRegionsAreRecordedAgain)
{
    PageSettings::SaveActiveMapId("other");
    InstalledMapRecords::SetMapName("germany", "Deutschland");
    _home.Store()->SetString("region_country_map", "{\"europe/germany/bayern\":\"bavaria\",\"gone\":\"germany\"}");
    WriteMapFile(_home.Maps() / "germany.osm.db", {{"europe/germany/bayern", "Bayern"}});
    Register();
    EXPECT_EQ(Stored("map_names"), "{\"germany\":\"Deutschland\"}");
    EXPECT_EQ(PageSettings::LoadActiveMapId(), "other");
    EXPECT_TRUE(_activated.empty());
    // The region moves to the file that holds it; entries without a file stay.
    EXPECT_EQ(Stored("region_country_map"), "{\"europe/germany/bayern\":\"germany\",\"gone\":\"germany\"}");
}

TEST_F(MapFileRegistrationTests, FilesThatAreNotMapsOfOursArePassedOver)
{
    WriteBytes(_home.Maps() / ".osm.db", "");
    WriteBytes(_home.Maps() / "my map.osm.db", ""); // not a name IdFileName writes
    WriteBytes(_home.Maps() / "bayern.osm.db-wal", "");
    WriteBytes(_home.Maps() / "bayern.osm.pbf", "");
    std::filesystem::create_directories(_home.Maps() / "folder.osm.db");
    WriteMapFile(_home.Maps() / "sub.osm.db.bak", {{"r", "R"}});
    Register();
    EXPECT_EQ(Stored("map_names"), std::nullopt);
    EXPECT_EQ(Stored("installed_regions"), "[]");
    EXPECT_TRUE(std::filesystem::exists(_home.Maps() / "my map.osm.db"));
}

TEST_F(MapFileRegistrationTests, EncodedIdsComeBackWhole)
{
    WriteMapFile(_home.Maps() / "us%2Falaska.osm.db", {{"us/alaska", "Alaska"}});
    Register();
    EXPECT_EQ(Stored("map_names"), "{\"us/alaska\":\"Us/alaska\"}");
    EXPECT_EQ(Stored("region_country_map"), "{\"us/alaska\":\"us/alaska\"}");
}

TEST_F(MapFileRegistrationTests, ADamagedFileGetsANameButNoRegions)
{
    WriteBytes(_home.Maps() / "broken.osm.db", std::string(8192, 'x'));
    WriteMapFile(_home.Maps() / "good.osm.db", {{"good", "Good"}});
    Register();
    const auto names = InstalledMapRecords::LoadMapNames();
    EXPECT_TRUE(names.Contains("broken"));
    EXPECT_TRUE(names.Contains("good"));
    EXPECT_EQ(Stored("installed_regions"), "[\"good\"]");
    EXPECT_TRUE(std::filesystem::exists(_home.Maps() / "broken.osm.db"));
}

TEST_F(MapFileRegistrationTests, ARegionInTwoFilesGoesToTheLaterOne)
{
    WriteMapFile(_home.Maps() / "a.osm.db", {{"shared", "Shared"}});
    WriteMapFile(_home.Maps() / "b.osm.db", {{"shared", "Shared"}});
    std::vector<std::string> order;
    for (const auto& entry : std::filesystem::directory_iterator(_home.Maps())) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".osm.db")) order.push_back(name.substr(0, name.size() - 7));
    }
    Register();
    EXPECT_EQ(Stored("region_country_map"), "{\"shared\":\"" + order.back() + "\"}");
}
