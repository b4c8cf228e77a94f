/*
 * Brings the page to one state after another in a 360 by 720 window and walks the GTK widgets
 * below it, noting each one that breaks a layout rule as a line of text. The tests compare the
 * list with an empty one, so a failure prints the offending widgets. Faults picks the root of the
 * walk, the page's window or the open dialog, and FindFaults descends from there. CheckDialog
 * makes a real dialog host current while one dialog is open. Within a test the states build on
 * each other, so the steps can't be reordered freely.
 */
#include "MenuProbe.h"
#include "PageTestSupport.h"

#include "platform/ui/GtkDialogHost.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace Kelvane::Testing {
namespace {

// The smallest target a finger hits reliably.
constexpr int FingerSize = 44;

std::string Describe(GtkWidget* widget)
{
    // A button with the id BtnUse and the label Use, 80 wide and 44 high, reads: GtkButton BtnUse
    // "Use" 80x44. The id and a button's label may be null and are then left out, as a null
    // pointer must not be appended to a string.
    std::string text = G_OBJECT_TYPE_NAME(widget);
    if (const char* id = gtk_buildable_get_buildable_id(GTK_BUILDABLE(widget))) text += std::string(" ") + id;
    if (GTK_IS_BUTTON(widget)) {
        if (const char* label = gtk_button_get_label(GTK_BUTTON(widget))) text += std::string(" \"") + label + "\"";
    }
    if (GTK_IS_LABEL(widget)) text += std::string(" \"") + gtk_label_get_text(GTK_LABEL(widget)) + "\"";
    return text + " " + std::to_string(gtk_widget_get_width(widget)) + "x" +
           std::to_string(gtk_widget_get_height(widget));
}

// Everything the user sees of the window that a finger could not use or read
// whole: buttons and list rows under 44 px high, labels cut short, anything
// reaching past the window's edges.
void FindFaults(GtkWidget* widget, GtkWidget* window, std::vector<std::string>& faults)
{
    // Ends the walk for the whole subtree, so the widgets of a closed panel are never measured. It
    // also means that a state which failed to open yields no faults, which is why the tests assert
    // visibility first.
    if (!gtk_widget_get_mapped(widget) || gtk_widget_get_width(widget) == 0) return;
    const int width = gtk_widget_get_width(widget);
    const int height = gtk_widget_get_height(widget);
    // In GTK 4 a check button is not a kind of GtkButton, so it needs its own test.
    const bool target = GTK_IS_LIST_BOX_ROW(widget) || GTK_IS_BUTTON(widget) || GTK_IS_CHECK_BUTTON(widget);
    // Only the height counts: 44 passes and 43 is a fault, whatever the width.
    if (target && height < FingerSize) faults.push_back("too small: " + Describe(widget));
    if (GTK_IS_LABEL(widget)) {
        // The label's text as laid out in its allocation: ellipsized, or larger than the label.
        PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(widget));
        int textWidth = 0, textHeight = 0;
        pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
        if (pango_layout_is_ellipsized(layout) || textWidth > width || textHeight > height) {
            faults.push_back("cut: " + Describe(widget));
        }
    }
    graphene_rect_t bounds;
    // The bounds are in the window's coordinates. If they can't be computed, the widget is left
    // out of this check but its children are still visited.
    if (widget != window && gtk_widget_compute_bounds(widget, window, &bounds)) {
        // Half a pixel of slack takes up rounding: in a window 360 wide a right edge at 360.5
        // passes and one at 360.6 is a fault.
        const float right = bounds.origin.x + bounds.size.width;
        const float bottom = bounds.origin.y + bounds.size.height;
        // Scrolled content may lie beyond its viewport.
        if (!gtk_widget_get_ancestor(widget, GTK_TYPE_VIEWPORT) &&
            (bounds.origin.x < -0.5f || bounds.origin.y < -0.5f || right > gtk_widget_get_width(window) + 0.5f ||
             bottom > gtk_widget_get_height(window) + 0.5f)) {
            faults.push_back("outside the window: " + Describe(widget));
        }
    }
    // Children are visited even below a faulty widget, so one cause can give several lines.
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        FindFaults(child, window, faults);
    }
}

class LayoutTests : public PageTest {
protected:
    // The faults of the page's window, or of the open dialog, which must fit in the page's window.
    std::vector<std::string> Faults(bool dialog = false)
    {
        // Let the window lay itself out after the last change.
        Drain();
        GtkWidget* page = GTK_WIDGET(_window->GtkWindow().gobj());
        GtkWidget* window = page;
        std::vector<std::string> faults;
        if (dialog) {
            // Needs an open dialog, as the result is dereferenced; CheckDialog waits for one
            // before it asks.
            window = GTK_WIDGET(Platform::GtkDialogHost::OpenDialog()->gobj());
            // The walk below measures a dialog against its own edges only, so whether it fits the
            // page's window has to be compared here.
            if (gtk_widget_get_width(window) > gtk_widget_get_width(page) ||
                gtk_widget_get_height(window) > gtk_widget_get_height(page)) {
                faults.push_back("larger than the window: " + Describe(window));
            }
        }
        FindFaults(window, window, faults);
        return faults;
    }

    // Shows the dialog that `open` makes the page show, in a real window, and checks it.
    void CheckDialog(const std::function<void()>& open, const char* name)
    {
        Platform::GtkDialogHost host;
        Platform::DialogHost::SetCurrent(&host);
        open();
        const auto dialog = [] { return Platform::GtkDialogHost::OpenDialog(); };
        // Being open is not enough: FindFaults returns at once for an unmapped root, and the check
        // would pass without having looked at anything.
        ASSERT_TRUE(IterateUntil([&] { return dialog() && gtk_widget_get_mapped(GTK_WIDGET(dialog()->gobj())); }));
        EXPECT_EQ(Faults(true), std::vector<std::string>{}) << name;
        // Cancelling ends the dialog without choosing anything, and the wait that follows lets the
        // page finish with it before the host is changed back.
        dialog()->activate_action("dialog.cancel");
        ASSERT_TRUE(IterateUntil([&] { return dialog() == nullptr; }));
        Platform::DialogHost::SetCurrent(&_dialogs);
    }
};

TEST_F(LayoutTests, OnAPhoneEveryTargetTakesAFingerAndEveryTextShowsWhole)
{
    // A long name and a big map: the longest texts a row of installed maps shows.
    WriteMapFile(MapFile("nordrhein-westfalen"), {{"nordrhein-westfalen", "Nordrhein-Westfalen"}},
                 {{51.2, 7.0}, {51.3, 7.1}});
    WriteMapFile(MapFile("liechtenstein"), {{"liechtenstein", "Liechtenstein"}}, {{47.14, 9.52}});
    SetNames(R"({"nordrhein-westfalen":"Regierungsbezirk Nordrhein-Westfalen und Umgebung","liechtenstein":"Liechtenstein"})");
    Start(360, 720);

    EXPECT_EQ(Faults(), std::vector<std::string>{}) << "the map";

    const MenuProbe menu{*_page};
    Click(Probe().BtnMapManager());
    // While the menu slides in, its widgets are still on the move, and their bounds would not be
    // those of the open menu.
    ASSERT_TRUE(IterateUntil([&] { return !menu.MenuSlideIn().IsRunning(); }));
    EXPECT_EQ(Faults(), std::vector<std::string>{}) << "the side menu";
    menu.ShowPreferences();
    WaitUntilIdle();
    // Without this a panel that stayed closed would count as free of faults. The theme chooser and
    // the region picker are guarded in the same way.
    ASSERT_EQ(menu.PreferencesPanel().Visibility(), Platform::Visibility::Visible);
    EXPECT_EQ(Faults(), std::vector<std::string>{}) << "the preferences";
    menu.ThemeSelector();
    WaitUntilIdle();
    ASSERT_EQ(menu.ThemePanel().Visibility(), Platform::Visibility::Visible);
    EXPECT_EQ(Faults(), std::vector<std::string>{}) << "the theme chooser";

    Probe().ShowMapManager(false);
    // Both rows must be there before the walk, or the long name written above might not be
    // measured.
    ASSERT_TRUE(IterateUntil([&] { return Probe().LvMyMaps().ItemsSource().size() == 2 && Probe().IsIdle(); }));
    EXPECT_EQ(Faults(), std::vector<std::string>{}) << "the installed maps";

    Probe().ShowMapManager(true);
    WaitUntilIdle();
    EXPECT_EQ(Faults(), std::vector<std::string>{}) << "the region browser";

    Probe().ShowMapManager(false);
    Click(Probe().MarkupElement<Platform::Button>("BtnWorldMap"));
    WaitUntilIdle();
    ASSERT_EQ(Probe().MarkupElement<Platform::Grid>("WorldMapPanel").Visibility(), Platform::Visibility::Visible);
    EXPECT_EQ(Faults(), std::vector<std::string>{}) << "the region picker";
    WaitUntilIdle();
}

TEST_F(LayoutTests, OnAPhoneTheDialogsFitTheWindowAndTakeFingers)
{
    WriteMapFile(MapFile("liechtenstein"), {{"liechtenstein", "Liechtenstein"}}, {{47.14, 9.52}});
    Start(360, 720);
    // Declared outside the lambda so that the task outlives the call that starts it and still
    // exists when the dialog is cancelled.
    Platform::Task<bool> quality;
    CheckDialog([&] { quality = Probe().PickImportQualityAsync("nowhere"); }, "the quality dialog");

    Probe().ShowMapManager(false);
    // The two dialogs below are opened from row 0, so the list must hold its one map first.
    ASSERT_TRUE(IterateUntil([&] { return Probe().LvMyMaps().ItemsSource().size() == 1 && Probe().IsIdle(); }));
    CheckDialog(
        [&] {
            Click(Probe().LvMyMaps().Row(0).Get<Platform::Button>("BtnDeleteMap"));
        },
        "the delete question");
    CheckDialog(
        [&] {
            // The tap is raised on the row's panel directly, without going through a pointer
            // gesture.
            auto& panel = Probe().LvMyMaps().Row(0).Get<Platform::StackPanel>("MapItemPanel");
            Platform::TappedRoutedEventArgs args;
            panel.Tapped.Raise(panel, args);
        },
        "the map details");
    WaitUntilIdle();
}

} // namespace
} // namespace Kelvane::Testing
