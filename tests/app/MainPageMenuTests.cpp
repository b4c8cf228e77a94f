/*
 * Drives the page's menu and its preferences panel through clicks, then reads the results from
 * elements, page fields, the settings store and the disk. MenuTests supplies the gestures, and
 * MenuProbe gives access to the page's elements and state. Closing the menu is a two-step affair
 * that the tests depend on: a click starts the slide-out, and the chosen panel appears only once
 * the animation has ended. So a check made right after a click sees the state during the slide,
 * and one made after WaitForSlideOut sees the final state. The cache tests write files into the
 * maps folder and compare the size texts with them.
 */
#include "MenuProbe.h"
#include "PageTestSupport.h"

#include "platform/app/DisplayRequest.h"
#include "support/ImmutableFile.h"

#include <gtest/gtest.h>

#include <iostream>
#include <regex>

namespace Kelvane::Testing {
namespace {

using Platform::Visibility;

class MenuTests : public PageTest {
protected:
    // Builds a new probe around the current page on each call, so the tests here call Start first.
    MenuProbe Menu() { return MenuProbe{*_page}; }

    void OpenMenu()
    {
        // An ASSERT in a helper returns from the helper only; after a timeout here the calling
        // test still runs on and fails at its own checks.
        Click(Probe().BtnMapManager());
        ASSERT_TRUE(IterateUntil([&] { return !Menu().MenuSlideIn().IsRunning(); }));
    }
    void WaitForSlideOut() { ASSERT_TRUE(IterateUntil([&] { return !Menu().MenuSlideOut().IsRunning(); })); }
    void PressScrim()
    {
        // The event is raised on the scrim itself with default arguments, so no pointer position
        // is involved.
        Platform::PointerRoutedEventArgs args;
        Menu().MenuScrim().PointerPressed.Raise(Menu().MenuScrim(), args);
    }
    void OpenPreferences()
    {
        OpenMenu();
        Click(Menu().BtnMenuPreferences());
        WaitForSlideOut();
    }
    // The user's flip of a toggle.
    static void Flip(Platform::ToggleSwitch& toggle)
    {
        // Changes the GTK switch below the wrapper, so the page hears of it from the widget, as it
        // would after a user's flip. The cast is unchecked and relies on the toggle's widget being
        // a Gtk::Switch.
        auto& widget = static_cast<Gtk::Switch&>(toggle.Widget());
        widget.set_active(!widget.get_active());
    }
    void ClearCache()
    {
        auto& button = Menu().Element<Platform::Button>("BtnClearCache");
        Click(button);
        // The button being enabled again is the sign that clearing is over; checking the files
        // before that could be too early.
        ASSERT_TRUE(IterateUntil([&] { return button.IsEnabled(); }));
    }
    static std::string Text(const Platform::TextBlock& text) { return text.Text(); }
};

TEST_F(MenuTests, EachEntryOpensItsPanelOnlyAfterTheMenuHasSlidOut)
{
    WriteMapFile(MapFile("liechtenstein"), {}, {{47.14, 9.52}});
    Start();
    struct Entry {
        const char* Name;
        // Pointers to the probe's getters let one loop run the same steps for three different
        // buttons and panels.
        Platform::Button& (MenuProbe::*Button)() const;
        Platform::Grid& (MenuProbe::*Panel)() const;
    };
    const Entry entries[] = {
        {"manage maps", &MenuProbe::BtnMenuManageMaps, &MenuProbe::MapManagerPanel},
        {"themes", &MenuProbe::BtnMenuThemes, &MenuProbe::ThemePanel},
        {"preferences", &MenuProbe::BtnMenuPreferences, &MenuProbe::PreferencesPanel},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.Name);
        MenuProbe menu = Menu();
        Platform::Grid& panel = (menu.*entry.Panel)();
        // Without this the check for Visible after the slide could pass on a panel that had been
        // open all along.
        ASSERT_EQ(panel.Visibility(), Visibility::Collapsed);
        Click(Probe().BtnMapManager());
        EXPECT_EQ(menu.SideMenu().Visibility(), Visibility::Visible);
        EXPECT_EQ(menu.MenuScrim().Visibility(), Visibility::Visible);
        // The slide begins 400 below the resting place and has to end at exactly 0, which is
        // checked once the animation has stopped.
        EXPECT_EQ(menu.MenuTransform().Y(), 400);
        EXPECT_TRUE(menu.MenuSlideIn().IsRunning());
        ASSERT_TRUE(IterateUntil([&] { return !menu.MenuSlideIn().IsRunning(); }));
        EXPECT_EQ(menu.MenuTransform().Y(), 0);

        Click((menu.*entry.Button)());
        // Nothing opens while the menu slides out.
        EXPECT_TRUE(menu.MenuSlideOut().IsRunning());
        EXPECT_EQ(panel.Visibility(), Visibility::Collapsed);
        EXPECT_EQ(menu.SideMenu().Visibility(), Visibility::Visible);
        WaitForSlideOut();
        EXPECT_EQ(menu.SideMenu().Visibility(), Visibility::Collapsed);
        EXPECT_EQ(menu.MenuScrim().Visibility(), Visibility::Collapsed);
        EXPECT_EQ(panel.Visibility(), Visibility::Visible);
        // The chosen action is used up and its handler unhooked. A handler left behind would add
        // up over the rounds of this loop and run again at a later close.
        EXPECT_FALSE(menu.HasPendingMenuAction());
        EXPECT_EQ(menu.SlideOutHandlers(), 0u);
        WaitUntilIdle();
        // The next round expects its own panel to be collapsed at the start. In the first round
        // both calls concern the map manager.
        panel.SetVisibility(Visibility::Collapsed);
        menu.MapManagerPanel().SetVisibility(Visibility::Collapsed);
    }
}

TEST_F(MenuTests, TheScrimClosesTheMenuAndCancelsAnEntryStillSlidingOut)
{
    WriteMapFile(MapFile("liechtenstein"), {}, {{47.14, 9.52}});
    Start();
    OpenMenu();
    Click(Menu().BtnMenuThemes());
    // Comes with no wait after the click, so the slide-out for the themes entry is still running
    // and its action still pending.
    PressScrim();
    // The second close replaced the first; its handler is hooked once.
    EXPECT_FALSE(Menu().HasPendingMenuAction());
    EXPECT_EQ(Menu().SlideOutHandlers(), 1u);
    WaitForSlideOut();
    EXPECT_EQ(Menu().SideMenu().Visibility(), Visibility::Collapsed);
    EXPECT_EQ(Menu().MenuScrim().Visibility(), Visibility::Collapsed);
    // This is the proof of the cancel: the slide-out finished, yet the entry clicked before it
    // opened nothing.
    EXPECT_EQ(Menu().ThemePanel().Visibility(), Visibility::Collapsed);

    // On an open menu it just closes it.
    OpenMenu();
    PressScrim();
    WaitForSlideOut();
    EXPECT_EQ(Menu().SideMenu().Visibility(), Visibility::Collapsed);
    EXPECT_EQ(Menu().PreferencesPanel().Visibility(), Visibility::Collapsed);
    EXPECT_EQ(Menu().MapManagerPanel().Visibility(), Visibility::Collapsed);
    EXPECT_EQ(Menu().ThemePanel().Visibility(), Visibility::Collapsed);
}

TEST_F(MenuTests, PreferencesShowTheVersionTheBuildDateAndThePreferences)
{
    Start();
    OpenPreferences();
    // The two literals are joined at compile time, so the macro has to expand to a string literal.
    EXPECT_EQ(Text(Menu().TxtVersion()), "Kelvane " KELVANE_TEST_PROJECT_VERSION);
    EXPECT_TRUE(std::regex_match(Text(Menu().TxtBuildDate()),
                                 std::regex(R"(Built [1-9]\d?\. (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4})")))
        << Text(Menu().TxtBuildDate());
    // The pattern above checks only the form, such as "4. Jul 2026" after the word Built; this
    // ties the text to the actual build date.
    EXPECT_EQ(Text(Menu().TxtBuildDate()), MenuProbe::FormatBuildDate(Platform::BuildDate::Current()));
    // First start: keep the display on, keep the extract.
    EXPECT_TRUE(Menu().TglKeepDisplayOn().IsOn());
    EXPECT_FALSE(Menu().TglDeletePbfAfterImport().IsOn());

    // Each flip writes through at once; the last value wins.
    Flip(Menu().TglDeletePbfAfterImport());
    EXPECT_TRUE(Menu().DeletePbfAfterImport());
    EXPECT_EQ(_home.Store()->TryGetBoolean("delete_pbf_after_import"), true);
    // Starting from on, three flips give off, on, off, so both the field and the store must end at
    // false.
    Flip(Menu().TglKeepDisplayOn());
    Flip(Menu().TglKeepDisplayOn());
    Flip(Menu().TglKeepDisplayOn());
    EXPECT_FALSE(Menu().KeepDisplayOn());
    EXPECT_EQ(_home.Store()->TryGetBoolean("keep_display_on"), false);

    // Opened again, the panel shows the fields as they are now.
    Click(Menu().Element<Platform::Button>("BtnClosePreferences"));
    EXPECT_EQ(Menu().PreferencesPanel().Visibility(), Visibility::Collapsed);
    // The fields are set behind the toggles' back and the version text is emptied, so the checks
    // below pass only if ShowPreferences fills in everything anew.
    Menu().SetKeepDisplayOn(true);
    Menu().SetDeletePbfAfterImport(false);
    Menu().TxtVersion().SetText("");
    Menu().ShowPreferences();
    EXPECT_TRUE(Menu().TglKeepDisplayOn().IsOn());
    EXPECT_FALSE(Menu().TglDeletePbfAfterImport().IsOn());
    EXPECT_EQ(Text(Menu().TxtVersion()), "Kelvane " KELVANE_TEST_PROJECT_VERSION);
}

// Needs no page, as the formatter is called with fixed dates given as year, month and day. January
// and December are both covered, so a month table shifted by one would show at either end.
TEST(MenuTextTests, TheBuildDateReadsDayMonthAndYear)
{
    struct Case {
        Platform::BuildDate Date;
        const char* Text;
    };
    for (const Case& c : {Case{{2026, 7, 4}, "Built 4. Jul 2026"}, Case{{2027, 1, 1}, "Built 1. Jan 2027"},
                          Case{{2030, 12, 31}, "Built 31. Dec 2030"}}) {
        EXPECT_EQ(MenuProbe::FormatBuildDate(c.Date), c.Text);
    }
}

TEST_F(MenuTests, TheKeepDisplayOnToggleReleasesTheRequestOutsideFollowMode)
{
    Start();
    OpenPreferences();
    Menu().RequestDisplayActive();
    // Makes sure a request is really held, so that the 0 after the flip comes from the toggle and
    // not from a request that was never made.
    ASSERT_EQ(Platform::DisplayRequest::ActiveCount(), 1);
    Flip(Menu().TglKeepDisplayOn());
    EXPECT_FALSE(Menu().DisplayRequestActive());
    EXPECT_EQ(Platform::DisplayRequest::ActiveCount(), 0);
    // On again: without a followed position there is nothing to keep on.
    Flip(Menu().TglKeepDisplayOn());
    EXPECT_EQ(Platform::DisplayRequest::ActiveCount(), 0);
}

TEST_F(MenuTests, CacheSizesCountEachKindInMebibytesWithOneDecimal)
{
    Start();
    const std::filesystem::path maps = _home.Maps();
    // Never counted: the maps, other names, and files in subfolders.
    WriteBytes(maps / "big.osm.db", std::string(3 << 20, 'd'));
    WriteBytes(maps / "notes.json.txt", std::string(5 << 20, 'x'));
    std::filesystem::create_directories(maps / "sub");
    WriteBytes(maps / "sub" / "deep.osm.pbf", std::string(2 << 20, 'p'));
    // A folder whose name fits the pattern for partial files; it must not turn "None" into a size.
    std::filesystem::create_directories(maps / "folder.partial");

    OpenPreferences();
    EXPECT_EQ(Text(Menu().TxtCachePbfSize()), "None");
    EXPECT_EQ(Text(Menu().TxtCachePartialSize()), "None");
    EXPECT_EQ(Text(Menu().TxtCacheJsonSize()), "None");

    struct Case {
        std::size_t Bytes;
        const char* Text;
    };
    // 1572864 / 1048576 is 1.5. 52429 bytes is just over 0.05 MiB and rounds up to 0.1. 100 bytes
    // round down to "0.0 MB", which differs from "None": a file is there.
    for (const Case& c : {Case{1572864, "1.5 MB"}, Case{52429, "0.1 MB"}, Case{100, "0.0 MB"}}) {
        SCOPED_TRACE(c.Text);
        WriteBytes(maps / "austria.osm.pbf", std::string(c.Bytes, 'p'));
        // The name also contains ".osm.pbf". If it were counted there too, the first case would
        // read 3.0 MB instead of 1.5.
        WriteBytes(maps / "austria.osm.pbf.partial", std::string(c.Bytes, 'p'));
        // The halves show that the JSON files are added up before rounding: 26214 and 26215 bytes
        // would each read 0.0 MB, but together they give 0.1.
        WriteBytes(maps / "geofabrik-index.json", std::string(c.Bytes / 2, 'j'));
        WriteBytes(maps / "geofabrik-geo.json", std::string(c.Bytes - c.Bytes / 2, 'j'));
        Menu().ShowPreferences();
        EXPECT_EQ(Text(Menu().TxtCachePbfSize()), c.Text);
        EXPECT_EQ(Text(Menu().TxtCachePartialSize()), c.Text);
        EXPECT_EQ(Text(Menu().TxtCacheJsonSize()), c.Text);
    }
    // A folder that does not exist counts as empty and gives 0.
    EXPECT_EQ(MenuProbe::SumFileSizes(maps / "missing", "*.json"), 0);
}

TEST_F(MenuTests, ClearingDeletesEachKindAndSkipsAFileThatCannotBeDeleted)
{
    Start();
    const std::filesystem::path maps = _home.Maps();
    WriteBytes(maps / "andorra.osm.pbf", std::string(100, 'p'));
    WriteBytes(maps / "monaco.osm.pbf", std::string(200, 'p'));
    WriteBytes(maps / "locked.osm.pbf", std::string(1572864, 'p'));
    // A folder with a matching name and something in it: clearing must leave both alone.
    std::filesystem::create_directories(maps / "folder.osm.pbf");
    WriteBytes(maps / "folder.osm.pbf" / "inside", "x");
    WriteBytes(maps / "austria.osm.pbf.partial", std::string(300, 'p'));
    WriteBytes(maps / "geofabrik-index.json", "{}");
    WriteBytes(maps / "andorra.osm.db", "not cache");
    // Has to come after the file is written, and stays in scope to the end of the test, so it
    // covers each of the clears below.
    const ImmutableFile locked(maps / "locked.osm.pbf");

    OpenPreferences();
    Click(Menu().Element<Platform::Button>("BtnClearPbf"));
    EXPECT_FALSE(std::filesystem::exists(maps / "andorra.osm.pbf"));
    EXPECT_FALSE(std::filesystem::exists(maps / "monaco.osm.pbf"));
    EXPECT_TRUE(std::filesystem::exists(maps / "folder.osm.pbf" / "inside"));
    EXPECT_TRUE(std::filesystem::exists(maps / "austria.osm.pbf.partial"));
    EXPECT_TRUE(std::filesystem::exists(maps / "andorra.osm.db"));
    // Where the flag could not be set, the locked file is an ordinary one, so the check gives way
    // to a note and the test does not fail.
    if (locked.IsSet()) {
        // The one that stays is still counted.
        EXPECT_TRUE(std::filesystem::exists(maps / "locked.osm.pbf"));
        EXPECT_EQ(Text(Menu().TxtCachePbfSize()), "1.5 MB");
    } else {
        std::cerr << "No immutable flag on this file system: a file that cannot be deleted was not tried.\n";
    }

    Click(Menu().Element<Platform::Button>("BtnClearPartial"));
    EXPECT_FALSE(std::filesystem::exists(maps / "austria.osm.pbf.partial"));
    EXPECT_EQ(Text(Menu().TxtCachePartialSize()), "None");

    // Goes through the helper because this clear is waited for; the two before it are checked
    // right after their click.
    ClearCache();
    EXPECT_FALSE(std::filesystem::exists(maps / "geofabrik-index.json"));
    EXPECT_EQ(Text(Menu().TxtCacheJsonSize()), "None");
    EXPECT_TRUE(std::filesystem::exists(maps / "andorra.osm.db"));
}

} // namespace
} // namespace Kelvane::Testing
