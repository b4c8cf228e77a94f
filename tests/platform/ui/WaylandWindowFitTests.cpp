// Windows under Wayland: a headless weston with a 1280 x 800 output.
#include "platform/app/Window.h"
#include "support/GtkTest.h"
#include "support/HeadlessWeston.h"

#include <gdk/wayland/gdkwayland.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <cstdlib>

namespace Kelvane::Platform {
namespace {

using Kelvane::Testing::HeadlessWeston;

constexpr int OutputWidth = 1280;
constexpr int OutputHeight = 800;

class WaylandWindowFitTest : public ::testing::Test {
protected:
    WaylandWindowFitTest()
    {
        // GTK opens its display once per process, from the environment.
        static const HeadlessWeston weston(OutputWidth, OutputHeight);
        setenv("XDG_RUNTIME_DIR", weston.RuntimeFolder().c_str(), 1);
        setenv("WAYLAND_DISPLAY", weston.Socket().c_str(), 1);
        setenv("GDK_BACKEND", "wayland", 1);
        Kelvane::Testing::EnsureGtk();
    }

    // A window of the default size once the compositor has shown it and
    // answered every request made meanwhile.
    std::unique_ptr<Window> Shown(int width, int height)
    {
        auto window = std::make_unique<Window>();
        EXPECT_TRUE(GDK_IS_WAYLAND_DISPLAY(window->GtkWindow().get_display()->gobj()));
        window->GtkWindow().set_default_size(width, height);
        window->Activate();
        EXPECT_TRUE(Kelvane::Testing::IterateUntil([&] {
            const Glib::RefPtr<Gdk::Surface> surface = window->GtkWindow().get_surface();
            return surface && surface->get_mapped();
        }));
        for (int i = 0; i < 2; ++i) {
            gdk_display_sync(window->GtkWindow().get_display()->gobj());
            EXPECT_TRUE(Kelvane::Testing::IterateUntilNextFrame(GTK_WIDGET(window->GtkWindow().gobj())));
        }
        return window;
    }
};

TEST_F(WaylandWindowFitTest, TheDefaultSizeOfALaptopsScreenOpensMaximisedWithinTheOutput)
{
    const std::unique_ptr<Window> window = Shown(OutputWidth, OutputHeight);
    EXPECT_TRUE(window->GtkWindow().is_maximized()) << "its title bar and shadow would not fit";
    // The surface, shadow and all, within the output.
    const Glib::RefPtr<Gdk::Surface> surface = window->GtkWindow().get_surface();
    EXPECT_LE(surface->get_width(), OutputWidth);
    EXPECT_LE(surface->get_height(), OutputHeight);
    window->Close();
    Kelvane::Testing::Drain();
}

TEST_F(WaylandWindowFitTest, ASmallerWindowOpensAtItsSize)
{
    const std::unique_ptr<Window> window = Shown(800, 600);
    EXPECT_FALSE(window->GtkWindow().is_maximized());
    EXPECT_EQ(window->GtkWindow().get_width(), 800);
    window->Close();
    Kelvane::Testing::Drain();
}

} // namespace
} // namespace Kelvane::Platform
