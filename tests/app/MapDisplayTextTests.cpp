#include "app/MapDisplayText.h"

#include "TestCatalog.h"

#include <gtest/gtest.h>

using Kelvane::MapDisplayText;
using Kelvane::Download::GeofabrikIndex;
using Kelvane::Testing::MakeTestCatalog;

TEST(MapDisplayTextTests, CapitalizeWord)
{
    EXPECT_EQ(MapDisplayText::CapitalizeWord(""), "");
    EXPECT_EQ(MapDisplayText::CapitalizeWord("bayern"), "Bayern");
    EXPECT_EQ(MapDisplayText::CapitalizeWord("iSLE"), "ISLE");
    EXPECT_EQ(MapDisplayText::CapitalizeWord("o'hare"), "O'hare");
    EXPECT_EQ(MapDisplayText::CapitalizeWord("1st"), "1st");
    EXPECT_EQ(MapDisplayText::CapitalizeWord("\xC3\xB6sterreich"), "\xC3\x96sterreich");
    EXPECT_EQ(MapDisplayText::CapitalizeWord("\xFFx"), "\xFFx");
}

TEST(MapDisplayTextTests, FormatRegionId)
{
    EXPECT_EQ(MapDisplayText::FormatRegionId("baden-wuerttemberg"), "Baden Wuerttemberg");
    EXPECT_EQ(MapDisplayText::FormatRegionId("us/new-york"), "New York");
    EXPECT_EQ(MapDisplayText::FormatRegionId("nord-pas-de-calais"), "Nord Pas De Calais");
    EXPECT_EQ(MapDisplayText::FormatRegionId("a--b"), "A  B");
    EXPECT_EQ(MapDisplayText::FormatRegionId("europe/germany/"), "");
    EXPECT_EQ(MapDisplayText::CapitalizeWords("bosnia-herzegovina"), "Bosnia Herzegovina");
}

TEST(MapDisplayTextTests, BuildMapDisplayName)
{
    const auto catalog = MakeTestCatalog();
    // The country-level region named by the first segment and the map id.
    EXPECT_EQ(MapDisplayText::BuildMapDisplayName("germany", "europe/germany/bayern", catalog.get()), "Germany");
    // A region that is itself country-level.
    EXPECT_EQ(MapDisplayText::BuildMapDisplayName("japan", "asia/japan-x", catalog.get()), "Japan X");
    // Below a country that is not under the first segment: the map id's words.
    EXPECT_EQ(MapDisplayText::BuildMapDisplayName("us", "us/new-york", catalog.get()), "Us");
    // Without a "/" the catalogue is not asked.
    EXPECT_EQ(MapDisplayText::BuildMapDisplayName("europe", "europe", catalog.get()), "Europe");
    EXPECT_EQ(MapDisplayText::BuildMapDisplayName("bosnia-herzegovina", "bosnia-herzegovina", catalog.get()),
              "Bosnia Herzegovina");
    EXPECT_EQ(MapDisplayText::BuildMapDisplayName("germany", "", catalog.get()), "Germany");
    // Not loaded, or no catalogue at all.
    const GeofabrikIndex empty;
    EXPECT_EQ(MapDisplayText::BuildMapDisplayName("japan", "asia/japan-x", &empty), "Japan");
    EXPECT_EQ(MapDisplayText::BuildMapDisplayName("japan", "asia/japan-x", nullptr), "Japan");
}
