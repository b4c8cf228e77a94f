#include "MenuProbe.h"
#include "PageTestSupport.h"

#include <gtest/gtest.h>

namespace Kelvane::Testing {
namespace {

using Platform::Color;
using Platform::Visibility;

const std::vector<TestWay> LiechtensteinWays{{47.14, 9.52}, {47.1405, 9.5205}};

class ThemeTests : public PageTest {
protected:
    MenuProbe Menu() { return MenuProbe{*_page}; }

    void Restart()
    {
        WaitUntilIdle();
        _page = nullptr;
        _window.reset();
        Drain();
        Start();
    }

    // Opens the panel and taps the theme's row.
    void Pick(std::string_view id)
    {
        Menu().ThemeSelector();
        const auto items = Menu().ThemeItems();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].Id == id) {
                MenuProbe::ActivateRow(Menu().LvThemes(), i);
                return;
            }
        }
        FAIL() << "no row for " << id;
    }

    std::vector<Color> Frame()
    {
        WaitUntilIdle();
        return Probe().DrawFrame()->GetPixelColors();
    }
};

TEST_F(ThemeTests, TheListShowsTheFiveThemesWithPreviewsAndMarksTheCurrentOne)
{
    Start();
    Menu().ThemeSelector();
    EXPECT_EQ(Menu().ThemePanel().Visibility(), Visibility::Visible);
    const auto items = Menu().ThemeItems();
    ASSERT_EQ(items.size(), 5u);
    const char* names[] = {"Light", "Dark", "gMaps", "Neon", "OSM"};
    const char* ids[] = {"light", "dark", "gmaps", "neon", "osm"};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].Name, names[i]);
        EXPECT_EQ(items[i].Id, ids[i]);
        EXPECT_EQ(items[i].ActiveMarker, i == 0 ? "\xE2\x97\x8F Active" : "");
    }
    EXPECT_EQ(items[0].PreviewColor, Color::FromArgb(0xFFF2EFE9));
    EXPECT_EQ(items[0].PreviewRoadColor, Color::FromArgb(0xFFE990A0));
    // Every row is built, and the list takes clicks.
    EXPECT_EQ(Menu().LvThemes().RowCount(), 5u);
    EXPECT_TRUE(Menu().LvThemes().IsItemClickEnabled());
    Click(Menu().Element<Platform::Button>("BtnCloseTheme"));
    EXPECT_EQ(Menu().ThemePanel().Visibility(), Visibility::Collapsed);
}

TEST_F(ThemeTests, APickIsAppliedAtOnceStoredByIdAndUsedAtTheNextStart)
{
    WriteMapFile(MapFile("liechtenstein"), {}, LiechtensteinWays);
    // A saved view, so that both starts show the map at the same zoom.
    _home.Store()->SetDouble("viewport_lat", 47.14025);
    _home.Store()->SetDouble("viewport_lon", 9.52025);
    Start();
    const Rendering::MapTheme& gmaps = Rendering::MapTheme::GetById("gmaps");
    const std::vector<Color> lightFrame = Frame();

    int frames = 0;
    Menu().MapCanvas().Draw += [&](Platform::CanvasControl&, Platform::CanvasDrawEventArgs&) { ++frames; };
    Pick("gmaps");
    EXPECT_EQ(_home.Store()->TryGetString("theme_id"), "gmaps");
    EXPECT_EQ(&Menu().Theme(), &gmaps);
    ASSERT_TRUE(Menu().Renderer());
    EXPECT_EQ(Menu().Renderer()->Theme, &gmaps);
    EXPECT_EQ(Menu().MapCanvas().ClearColor(), gmaps.BackgroundColor);
    EXPECT_EQ(Menu().ThemePanel().Visibility(), Visibility::Collapsed);
    const auto items = Menu().ThemeItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].ActiveMarker, "");
    EXPECT_EQ(items[2].ActiveMarker, "\xE2\x97\x8F Active");
    // The window shows the map in its new colours in one frame, not an empty map first.
    WaitUntilIdle();
    ASSERT_TRUE(IterateUntil([&] { return frames >= 1; }));
    IterateUntil([] { return false; }, std::chrono::seconds(1));
    EXPECT_EQ(frames, 1);
    const std::vector<Color> gmapsFrame = Frame();
    EXPECT_NE(gmapsFrame, lightFrame);
    EXPECT_EQ(gmapsFrame.front(), gmaps.BackgroundColor);

    // The next start reads it back and draws the same map.
    Restart();
    EXPECT_EQ(&Menu().Theme(), &gmaps);
    EXPECT_EQ(Menu().MapCanvas().ClearColor(), gmaps.BackgroundColor);
    EXPECT_EQ(Frame(), gmapsFrame);
}

TEST_F(ThemeTests, PickingTheCurrentThemeStillStoresItAndRedraws)
{
    WriteMapFile(MapFile("liechtenstein"), {}, LiechtensteinWays);
    Start();
    WaitUntilIdle();
    _home.Store()->Remove("theme_id");
    _home.Store()->Remove("viewport_lat");
    Pick("light");
    EXPECT_EQ(_home.Store()->TryGetString("theme_id"), "light");
    // The redraw saved the view.
    EXPECT_TRUE(_home.Store()->ContainsKey("viewport_lat"));
    EXPECT_EQ(Menu().ThemePanel().Visibility(), Visibility::Collapsed);
}

TEST_F(ThemeTests, ManyRefreshesLeaveOneClickHandler)
{
    Start();
    for (int i = 0; i < 10; ++i) {
        Menu().ThemeSelector();
        Click(Menu().Element<Platform::Button>("BtnCloseTheme"));
    }
    EXPECT_EQ(Menu().ThemeClickHandlers(), 1u);
    Pick("neon");
    EXPECT_EQ(Menu().ThemeClickHandlers(), 1u);
    EXPECT_EQ(Menu().Theme().Id, "neon");
}

TEST_F(ThemeTests, APickWithoutAMapChangesTheThemeTheBackgroundAndTheSetting)
{
    Start();
    ASSERT_FALSE(Menu().Renderer());
    Pick("dark");
    const Rendering::MapTheme& dark = Rendering::MapTheme::GetById("dark");
    EXPECT_EQ(&Menu().Theme(), &dark);
    EXPECT_EQ(Menu().MapCanvas().ClearColor(), dark.BackgroundColor);
    EXPECT_EQ(_home.Store()->TryGetString("theme_id"), "dark");
    WaitUntilIdle();
}

} // namespace
} // namespace Kelvane::Testing
