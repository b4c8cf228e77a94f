#include "rendering/MapTheme.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using Kelvane::Platform::Color;
using Kelvane::Rendering::MapTheme;

namespace {

Color Argb(std::uint32_t argb)
{
    return Color::FromArgb(argb);
}

// Names of the colours that differ between two themes: fields by name, map entries as "Map[key]".
std::set<std::string> Differences(const MapTheme& a, const MapTheme& b)
{
    std::set<std::string> names;
    const auto field = [&](const char* name, Color MapTheme::*member) {
        if (a.*member != b.*member) names.insert(name);
    };
    field("BackgroundColor", &MapTheme::BackgroundColor);
    field("GpsAccuracyFill", &MapTheme::GpsAccuracyFill);
    field("GpsAccuracyStroke", &MapTheme::GpsAccuracyStroke);
    field("GpsDotColor", &MapTheme::GpsDotColor);
    field("GpsDotBorder", &MapTheme::GpsDotBorder);
    field("WaterColor", &MapTheme::WaterColor);
    field("RoadColor", &MapTheme::RoadColor);
    field("CasingColor", &MapTheme::CasingColor);
    field("AreaColor", &MapTheme::AreaColor);
    field("PoiColor", &MapTheme::PoiColor);
    field("PoiOutline", &MapTheme::PoiOutline);
    field("PoiTextColor", &MapTheme::PoiTextColor);
    field("BuildingFill", &MapTheme::BuildingFill);
    field("BuildingOutline", &MapTheme::BuildingOutline);
    field("BuildingTextColor", &MapTheme::BuildingTextColor);
    field("TextColor", &MapTheme::TextColor);
    field("SecondaryTextColor", &MapTheme::SecondaryTextColor);
    field("HaloColor", &MapTheme::HaloColor);
    const auto map = [&](const std::string& name, const MapTheme::ColorMap& x, const MapTheme::ColorMap& y) {
        for (const auto& [key, color] : x) {
            const auto other = y.find(key);
            if (other == y.end() || other->second != color) names.insert(name + "[" + key + "]");
        }
        for (const auto& [key, color] : y) {
            if (!x.contains(key)) names.insert(name + "[" + key + "]");
        }
    };
    map("RoadColors", a.RoadColors, b.RoadColors);
    map("CasingColors", a.CasingColors, b.CasingColors);
    map("AreaColors", a.AreaColors, b.AreaColors);
    map("PoiColors", a.PoiColors, b.PoiColors);
    return names;
}

} // namespace

TEST(MapThemeTests, FiveThemesInTheirOrderWithIdsAndNames)
{
    const auto& all = MapTheme::All();
    const std::vector<std::pair<std::string, std::string>> expected{
        {"light", "Light"}, {"dark", "Dark"}, {"gmaps", "gMaps"}, {"neon", "Neon"}, {"osm", "OSM"}};
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->Id, expected[i].first);
        EXPECT_EQ(all[i]->Name, expected[i].second);
        EXPECT_EQ(&MapTheme::GetById(expected[i].first), all[i]);
    }
    EXPECT_EQ(all[0], &MapTheme::Light());
    // Built once: every call hands out the same instances.
    EXPECT_EQ(&MapTheme::All(), &all);
}

TEST(MapThemeTests, GetByIdFallsBackToTheLightTheme)
{
    EXPECT_EQ(&MapTheme::GetById(std::nullopt), &MapTheme::Light());
    using std::string_view_literals::operator""sv;
    for (const std::string_view id : {""sv, "Dark"sv, "NEON"sv, "light "sv, "dark\0"sv, "unknown"sv}) {
        EXPECT_EQ(&MapTheme::GetById(id), &MapTheme::Light()) << id;
    }
    EXPECT_EQ(MapTheme::GetById("neon").Id, "neon");
    EXPECT_EQ(MapTheme::GetById(std::optional<std::string>("osm")).Name, "OSM");
}

TEST(MapThemeTests, LookupsFallBackToTheDefaultColours)
{
    const MapTheme& light = MapTheme::Light();
    const MapTheme& osm = MapTheme::GetById("osm");
    EXPECT_EQ(light.GetCasingColor("secondary"), Argb(0xFFBEBEBE));
    EXPECT_EQ(light.GetCasingColor("secondary"), light.CasingColor);
    EXPECT_EQ(osm.GetCasingColor("secondary"), Argb(0xFFD2D28C));
    EXPECT_EQ(osm.GetCasingColor("secondary_link"), Argb(0xFFD2D28C));
    EXPECT_EQ(osm.GetCasingColor("tertiary"), Argb(0xFFB4B4B4));
    EXPECT_EQ(light.GetPoiColor("leisure"), Argb(0xFFB43C3C));
    EXPECT_EQ(light.GetPoiColor("shop"), Argb(0xFFAC792C));
    EXPECT_EQ(light.GetRoadColor("steps"), Argb(0xFFC8C8C8));
    EXPECT_EQ(light.GetRoadColor("motorway"), Argb(0xFFE990A0));
    EXPECT_EQ(light.GetAreaColor("forest"), Argb(0xFF9DCA8A));
    EXPECT_EQ(light.GetAreaColor("water"), Argb(0xFFC3E1B2));

    // No subtype, or one in another letter case, is no key either.
    for (const MapTheme* theme : MapTheme::All()) {
        EXPECT_EQ(theme->GetRoadColor(""), theme->RoadColor);
        EXPECT_EQ(theme->GetCasingColor(""), theme->CasingColor);
        EXPECT_EQ(theme->GetAreaColor(""), theme->AreaColor);
        EXPECT_EQ(theme->GetPoiColor(""), theme->PoiColor);
        EXPECT_EQ(theme->GetRoadColor("Motorway"), theme->RoadColor);
        EXPECT_EQ(theme->GetPoiColor("AMENITY"), theme->PoiColor);
    }
}

TEST(MapThemeTests, EveryThemeHasItsFullSetOfKeys)
{
    for (const MapTheme* theme : MapTheme::All()) {
        EXPECT_EQ(theme->RoadColors.size(), 19u) << theme->Id;
        EXPECT_EQ(theme->CasingColors.size(), theme->Id == "osm" ? 8u : 6u) << theme->Id;
        EXPECT_EQ(theme->AreaColors.size(), 16u) << theme->Id;
        EXPECT_EQ(theme->PoiColors.size(), 5u) << theme->Id;
        EXPECT_EQ(theme->HaloColor.A, 0xC8) << theme->Id;
        EXPECT_EQ(theme->BackgroundColor.A, 0xFF) << theme->Id;
    }
    const MapTheme& neon = MapTheme::GetById("neon");
    for (const auto& [key, color] : neon.CasingColors) EXPECT_EQ(color.A, 0x78) << key;
}

TEST(MapThemeTests, ColoursOfEachThemeAsTabled)
{
    struct Case {
        const char* id;
        std::uint32_t background, water, gpsFill, buildingOutline;
        std::uint32_t motorway, track, forest, office, primaryCasing;
    };
    const Case cases[] = {
        {"light", 0xFFF2EFE9, 0xFFAAD3DF, 0x280078FF, 0xFFC3B7AD, //
         0xFFE990A0, 0xFFB18C4B, 0xFF9DCA8A, 0xFF6464A0, 0xFFC8AA6E},
        {"dark", 0xFF1C1C20, 0xFF1E3C5A, 0x233CA0FF, 0xFF41414B, //
         0xFF8C3C50, 0xFF5A4B2D, 0xFF143219, 0xFF8C8CC8, 0xFF645532},
        {"gmaps", 0xFFE5E3DF, 0xFFA3CCFF, 0x284285F4, 0xFFB4B0A8, //
         0xFFFFB74D, 0xFFBEB4A0, 0xFF94C380, 0xFF6E6EAA, 0xFFC8C8C8},
        {"neon", 0xFF0A0A12, 0xFF0A1E3C, 0x1E00FFC8, 0xFF3C3C64, //
         0xFFFF0064, 0xFF503C14, 0xFF031E0C, 0xFF7864FF, 0x78FFC800},
        {"osm", 0xFFF2EFE9, 0xFFAAD3DF, 0x280078FF, 0xFFC4B6AB, //
         0xFFE892A2, 0xFFB18C4B, 0xFF8CC47C, 0xFF6464A0, 0xFFC8AA6E},
    };
    for (const Case& c : cases) {
        const MapTheme& theme = MapTheme::GetById(c.id);
        ASSERT_EQ(theme.Id, c.id);
        EXPECT_EQ(theme.BackgroundColor, Argb(c.background)) << c.id;
        EXPECT_EQ(theme.WaterColor, Argb(c.water)) << c.id;
        EXPECT_EQ(theme.GpsAccuracyFill, Argb(c.gpsFill)) << c.id;
        EXPECT_EQ(theme.BuildingOutline, Argb(c.buildingOutline)) << c.id;
        EXPECT_EQ(theme.GetRoadColor("motorway"), Argb(c.motorway)) << c.id;
        EXPECT_EQ(theme.GetRoadColor("track"), Argb(c.track)) << c.id;
        EXPECT_EQ(theme.GetAreaColor("forest"), Argb(c.forest)) << c.id;
        EXPECT_EQ(theme.GetPoiColor("office"), Argb(c.office)) << c.id;
        EXPECT_EQ(theme.GetCasingColor("primary_link"), Argb(c.primaryCasing)) << c.id;
    }
    // The four bytes arrive in A, R, G, B order.
    const Color halo = MapTheme::GetById("dark").HaloColor;
    EXPECT_EQ((std::vector<int>{halo.A, halo.R, halo.G, halo.B}), (std::vector<int>{0xC8, 0x1C, 0x1C, 0x20}));
}

TEST(MapThemeTests, OsmDiffersFromLightOnlyWhereItIsMeantTo)
{
    const std::set<std::string> expected{
        "CasingColor",
        "BuildingOutline",
        "RoadColors[motorway]",
        "RoadColors[motorway_link]",
        "RoadColors[secondary]",
        "RoadColors[secondary_link]",
        "RoadColors[pedestrian]",
        "CasingColors[secondary]",
        "CasingColors[secondary_link]",
        "AreaColors[forest]",
        "AreaColors[wood]",
        "AreaColors[scrub]",
        "AreaColors[recreation_ground]",
        "AreaColors[nature_reserve]",
    };
    EXPECT_EQ(Differences(MapTheme::Light(), MapTheme::GetById("osm")), expected);
    // Distinct instances all the same.
    EXPECT_NE(&MapTheme::Light(), &MapTheme::GetById("osm"));
}
