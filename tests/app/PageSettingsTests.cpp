#include "app/PageSettings.h"

#include "AppTestSupport.h"
#include "rendering/MapTheme.h"
#include "rendering/MapViewport.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

using Kelvane::PageSettings;
using Kelvane::Rendering::MapTheme;
using Kelvane::Rendering::MapViewport;
using Kelvane::Testing::ScopedHome;

TEST(PageSettingsTests, AnEmptyStoreGivesTheDefaults)
{
    ScopedHome home;
    EXPECT_EQ(&PageSettings::LoadTheme(), &MapTheme::Light());
    EXPECT_TRUE(PageSettings::LoadKeepDisplayOn());
    EXPECT_FALSE(PageSettings::LoadDeletePbfAfterImport());
    EXPECT_FALSE(PageSettings::HasSavedViewport());
    EXPECT_EQ(PageSettings::LoadActiveMapId(), std::nullopt);
    MapViewport viewport;
    PageSettings::LoadViewport(viewport);
    EXPECT_EQ(viewport.CenterLat, 48.7758);
    EXPECT_EQ(viewport.CenterLon, 9.1829);
    EXPECT_EQ(viewport.Zoom, 16);
}

TEST(PageSettingsTests, TheSavedCentreComesBackAtZoom16)
{
    ScopedHome home;
    MapViewport saved;
    saved.CenterLat = 40.0;
    saved.CenterLon = -3.7;
    saved.Zoom = 12.5;
    PageSettings::SaveViewport(saved);
    EXPECT_EQ(home.Store()->TryGetDouble("viewport_zoom"), 12.5);
    EXPECT_TRUE(PageSettings::HasSavedViewport());

    MapViewport viewport;
    viewport.Zoom = 7;
    PageSettings::LoadViewport(viewport);
    EXPECT_EQ(viewport.CenterLat, 40.0);
    EXPECT_EQ(viewport.CenterLon, -3.7);
    EXPECT_EQ(viewport.Zoom, 16);
}

TEST(PageSettingsTests, AViewWithoutItsZoomIsNotRestored)
{
    ScopedHome home;
    home.Store()->SetDouble("viewport_lat", 40.0);
    home.Store()->SetDouble("viewport_lon", -3.7);
    MapViewport viewport;
    PageSettings::LoadViewport(viewport);
    EXPECT_EQ(viewport.CenterLat, 48.7758);
    EXPECT_EQ(viewport.CenterLon, 9.1829);
    // Presence of the latitude alone answers the start-up's question.
    EXPECT_TRUE(PageSettings::HasSavedViewport());
}

TEST(PageSettingsTests, Theme)
{
    ScopedHome home;
    const MapTheme& other = *MapTheme::All()[1];
    home.Store()->SetString("theme_id", other.Id);
    EXPECT_EQ(&PageSettings::LoadTheme(), &other);
    home.Store()->SetString("theme_id", "no-such-theme");
    EXPECT_EQ(&PageSettings::LoadTheme(), &MapTheme::Light());
    home.Store()->SetDouble("theme_id", 2);
    EXPECT_EQ(&PageSettings::LoadTheme(), &MapTheme::Light());
}

TEST(PageSettingsTests, PreferencesAndTheActiveMap)
{
    ScopedHome home;
    PageSettings::SaveKeepDisplayOn(false);
    PageSettings::SaveDeletePbfAfterImport(true);
    EXPECT_FALSE(PageSettings::LoadKeepDisplayOn());
    EXPECT_TRUE(PageSettings::LoadDeletePbfAfterImport());
    PageSettings::SaveKeepDisplayOn(true);
    EXPECT_TRUE(PageSettings::LoadKeepDisplayOn());
    EXPECT_EQ(home.Store()->TryGetBoolean("keep_display_on"), true);

    PageSettings::SaveActiveMapId("germany");
    EXPECT_EQ(PageSettings::LoadActiveMapId(), "germany");
    home.Store()->SetBoolean("active_map_id", true);
    EXPECT_EQ(PageSettings::LoadActiveMapId(), std::nullopt);
    PageSettings::SaveActiveMapId("us");
    PageSettings::RemoveActiveMapId();
    EXPECT_FALSE(home.Store()->ContainsKey("active_map_id"));
}

TEST(PageSettingsTests, AValueThatIsNoFiniteNumberInRangeMeansNoSavedView)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* Key;
        std::optional<double> Number; // a string "47.1" when absent
    } cases[] = {
        {"viewport_lat", nan},   {"viewport_lon", nan},  {"viewport_zoom", nan},  {"viewport_lon", 1e308},
        {"viewport_lat", 90.5},  {"viewport_lon", -181}, {"viewport_zoom", inf},  {"viewport_zoom", 30},
        {"viewport_lat", -inf},  {"viewport_lat", std::nullopt}, {"viewport_lon", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " " + (c.Number ? std::to_string(*c.Number) : "text"));
        ScopedHome home;
        MapViewport saved;
        saved.CenterLat = 40.0;
        saved.CenterLon = -3.7;
        PageSettings::SaveViewport(saved);
        if (c.Number) {
            home.Store()->SetDouble(c.Key, *c.Number);
        } else {
            home.Store()->SetString(c.Key, "47.1");
        }
        EXPECT_FALSE(PageSettings::HasSavedViewport());
        MapViewport viewport;
        PageSettings::LoadViewport(viewport);
        EXPECT_EQ(viewport.CenterLat, 48.7758);
        EXPECT_EQ(viewport.CenterLon, 9.1829);
    }
}
