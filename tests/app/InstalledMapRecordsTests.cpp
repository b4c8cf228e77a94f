#include "app/InstalledMapRecords.h"

#include "AppTestSupport.h"
#include "TestCatalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Kelvane::InstalledMapRecords;
using Kelvane::OrderedStringMap;
using Kelvane::OrderedStringSet;
using Kelvane::Testing::MakeTestCatalog;
using Kelvane::Testing::ScopedHome;

namespace {

std::vector<std::string> Items(const OrderedStringSet& set)
{
    return {set.begin(), set.end()};
}

std::vector<std::pair<std::string, std::string>> Entries(const OrderedStringMap& map)
{
    return {map.begin(), map.end()};
}

class InstalledMapRecordsTests : public ::testing::Test {
protected:
    std::optional<std::string> Stored(std::string_view key) { return _home.Store()->TryGetString(key); }
    void Store(std::string_view key, std::string_view text) { _home.Store()->SetString(key, text); }

    ScopedHome _home;
};

} // namespace

TEST_F(InstalledMapRecordsTests, ReadingStopsAtTheFirstFault)
{
    using Set = std::vector<std::string>;
    const struct {
        const char* Text;
        Set Expected;
    } arrays[] = {
        {"", {}},
        {"[]", {}},
        {"[\"a\",\"b\",\"a\"]", {"a", "b"}},
        {"[\"a\",1,\"b\"]", {"a"}},
        {"[\"a\",null]", {"a"}},
        {"{\"a\":\"b\"}", {}},
        {"[\"a\",\"b\"", {}}, // not JSON at all
        {"\"a\"", {}},
    };
    for (const auto& c : arrays) EXPECT_EQ(Items(InstalledMapRecords::ParseStringArray(c.Text)), c.Expected) << c.Text;

    using Map = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* Text;
        Map Expected;
    } objects[] = {
        {"", {}},
        {"{}", {}},
        {"{\"z\":\"Zed\",\"a\":\"Ay\"}", {{"z", "Zed"}, {"a", "Ay"}}}, // member order kept
        {"{\"a\":\"1\",\"b\":2,\"c\":\"3\"}", {{"a", "1"}}},
        {"{\"a\":\"1\",\"b\":\"2\",\"a\":\"3\"}", {{"a", "3"}, {"b", "2"}}}, // a later equal key replaces
        {"[\"a\"]", {}},
        {"{\"a\":\"1\"", {}},
    };
    for (const auto& c : objects) {
        EXPECT_EQ(Entries(InstalledMapRecords::ParseStringObject(c.Text)), c.Expected) << c.Text;
    }
}

TEST_F(InstalledMapRecordsTests, LoadersReadTheStoreAndSaversReplaceTheRecord)
{
    EXPECT_TRUE(InstalledMapRecords::LoadInstalledRegions().Empty());
    EXPECT_TRUE(InstalledMapRecords::LoadMapNames().Empty());
    EXPECT_TRUE(InstalledMapRecords::LoadRegionCountryMap().Empty());

    // A value that is not a string counts as absent.
    _home.Store()->SetDouble("map_names", 3);
    EXPECT_TRUE(InstalledMapRecords::LoadMapNames().Empty());

    Store("installed_regions", "[\"bayern\",\"bayern\",\"berlin\"]");
    const OrderedStringSet installed = InstalledMapRecords::LoadInstalledRegions();
    EXPECT_EQ(Items(installed), (std::vector<std::string>{"bayern", "berlin"}));
    InstalledMapRecords::SaveInstalledRegions(installed);
    EXPECT_EQ(Stored("installed_regions"), "[\"bayern\",\"berlin\"]");

    OrderedStringMap names;
    names.Set("us", "United States \"of\" \xC3\xA4");
    names.Set("germany", "Germany");
    InstalledMapRecords::SaveMapNames(names);
    EXPECT_EQ(Stored("map_names"), "{\"us\":\"United States \\\"of\\\" \xC3\xA4\",\"germany\":\"Germany\"}");
    EXPECT_EQ(InstalledMapRecords::LoadMapNames(), names);

    // Damaged text is overwritten by the next save.
    Store("region_country_map", "{\"bayern\":\"germany\",\"x\":5");
    OrderedStringMap regionMap = InstalledMapRecords::LoadRegionCountryMap();
    EXPECT_TRUE(regionMap.Empty());
    regionMap.Set("bayern", "germany");
    InstalledMapRecords::SaveRegionCountryMap(regionMap);
    EXPECT_EQ(Stored("region_country_map"), "{\"bayern\":\"germany\"}");
}

TEST_F(InstalledMapRecordsTests, MapNames)
{
    InstalledMapRecords::SetMapName("germany", "Germany");
    InstalledMapRecords::SetMapName("us", "US");
    InstalledMapRecords::SetMapName("germany", "Deutschland");
    EXPECT_EQ(Stored("map_names"), "{\"germany\":\"Deutschland\",\"us\":\"US\"}");

    InstalledMapRecords::RemoveMapName("germany");
    EXPECT_EQ(Stored("map_names"), "{\"us\":\"US\"}");
    // Nothing to remove: the record is written back all the same.
    Store("map_names", "{ \"us\" : \"US\" }");
    InstalledMapRecords::RemoveMapName("france");
    EXPECT_EQ(Stored("map_names"), "{\"us\":\"US\"}");
}

TEST_F(InstalledMapRecordsTests, RegisterInstalledRegion)
{
    InstalledMapRecords::RegisterInstalledRegion("europe/germany/bayern", "germany");
    InstalledMapRecords::RegisterInstalledRegion("europe/germany/berlin", "germany");
    // Already held by another map: the set is unchanged, the map replaced.
    InstalledMapRecords::RegisterInstalledRegion("europe/germany/bayern", "bavaria");
    EXPECT_EQ(Stored("installed_regions"), "[\"europe/germany/bayern\",\"europe/germany/berlin\"]");
    EXPECT_EQ(Stored("region_country_map"),
              "{\"europe/germany/bayern\":\"bavaria\",\"europe/germany/berlin\":\"germany\"}");
}

TEST_F(InstalledMapRecordsTests, GetMapIdForRegionFallsBackToTheCatalogueThenTheSegments)
{
    const auto catalog = MakeTestCatalog();
    const Kelvane::Download::GeofabrikIndex unloaded;
    Store("region_country_map", "{\"europe/germany/bayern\":\"bavaria\"}");

    EXPECT_EQ(InstalledMapRecords::GetMapIdForRegion("europe/germany/bayern", catalog.get()), "bavaria");
    EXPECT_EQ(InstalledMapRecords::GetMapIdForRegion("europe/germany/berlin", catalog.get()), "europe/germany");
    EXPECT_EQ(InstalledMapRecords::GetMapIdForRegion("not/in/catalogue", catalog.get()), "not/in/catalogue");
    EXPECT_EQ(InstalledMapRecords::GetMapIdForRegion("a/b/c", &unloaded), "b");
    EXPECT_EQ(InstalledMapRecords::GetMapIdForRegion("a/b/c", nullptr), "b");
    EXPECT_EQ(InstalledMapRecords::GetMapIdForRegion("abc", nullptr), "abc");
    EXPECT_EQ(InstalledMapRecords::GetMapIdForRegion("a//c", nullptr), "");
    EXPECT_EQ(InstalledMapRecords::GetMapIdForRegion("a/", nullptr), "");
}

TEST_F(InstalledMapRecordsTests, UnregisterMapRegions)
{
    Store("installed_regions", "[\"europe/germany/bayern\",\"europe/germany/berlin\",\"x/germany\",\"us/new-york\"]");
    // berlin is held by germany by its record; x/germany only by its segments; bayern by another map.
    Store("region_country_map", "{\"europe/germany/berlin\":\"germany\",\"europe/germany/bayern\":\"bavaria\","
                                "\"old\":\"germany\"}");
    InstalledMapRecords::UnregisterMapRegions("germany", nullptr);
    EXPECT_EQ(Stored("installed_regions"), "[\"europe/germany/bayern\",\"us/new-york\"]");
    EXPECT_EQ(Stored("region_country_map"), "{\"europe/germany/bayern\":\"bavaria\"}");

    // With the catalogue loaded, its country ids decide instead of the segments.
    const auto catalog = MakeTestCatalog();
    InstalledMapRecords::UnregisterMapRegions("us", catalog.get());
    EXPECT_EQ(Stored("installed_regions"), "[\"europe/germany/bayern\"]");

    // A map nothing refers to: both records written back unchanged.
    Store("installed_regions", "[ \"europe/germany/bayern\" ]");
    InstalledMapRecords::UnregisterMapRegions("france", catalog.get());
    EXPECT_EQ(Stored("installed_regions"), "[\"europe/germany/bayern\"]");
    EXPECT_EQ(Stored("region_country_map"), "{\"europe/germany/bayern\":\"bavaria\"}");
}
