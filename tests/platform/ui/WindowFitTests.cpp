// Run on a small screen: 1024 x 600 (see CMakeLists.txt), managed by openbox,
// whose frame adds about 20 px above a window and 5 px below.
#include "platform/app/Application.h"
#include "platform/app/Window.h"
#include "platform/async/Dispatcher.h"
#include "support/GtkTest.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

// After gtkmm: Xlib's macros (None, Status) would trip over its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <stdexcept>

namespace Kelvane::Platform {
namespace {

using Kelvane::Testing::WindowManager;

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 600;

// A panel along the bottom of the screen that keeps windows off its 100 px:
// the window manager's work area ends above it.
class BottomPanel {
public:
    static constexpr int Height = 100;

    BottomPanel() : _display(XOpenDisplay(nullptr))
    {
        if (!_display) throw std::runtime_error("Cannot open the display for a panel");
        Display* display = _display.get();
        const ::Window panel = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, ScreenHeight - Height,
                                                   ScreenWidth, Height, 0, 0, 0);
        const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
        // Left, right, top, bottom, then the start and end of each side's span.
        const long strut[12] = {0, 0, 0, Height, 0, 0, 0, 0, 0, 0, 0, ScreenWidth - 1};
        XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
        XMapWindow(display, panel);
        XFlush(display);
        if (!Kelvane::Testing::IterateUntil([&] { return WorkAreaHeight() == ScreenHeight - Height; })) {
            throw std::runtime_error("The window manager kept no room for the panel");
        }
    }

private:
    struct Closer {
        void operator()(Display* display) const noexcept { XCloseDisplay(display); }
    };

    long WorkAreaHeight()
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long height = 0;
        if (XGetWindowProperty(_display.get(), DefaultRootWindow(_display.get()),
                               XInternAtom(_display.get(), "_NET_WORKAREA", False), 0, 4, False, XA_CARDINAL,
                               &type, &format, &items, &after, &data) == Success &&
            format == 32 && items == 4) {
            height = reinterpret_cast<const long*>(data)[3];
        }
        if (data) XFree(data);
        return height;
    }

    // Closing the connection takes the panel away.
    std::unique_ptr<Display, Closer> _display;
};

class WindowFitTest : public Kelvane::Testing::GtkTest {
protected:
    // Whether a window of the default size opens maximised.
    bool OpensMaximised(int width, int height)
    {
        Window window;
        window.GtkWindow().set_default_size(width, height);
        window.Activate();
        EXPECT_TRUE(WindowManager::WaitUntil(window.GtkWindow(), WindowManager::State::Normal)) << "managed";
        const bool maximised = window.GtkWindow().is_maximized();
        window.Close();
        Kelvane::Testing::Drain();
        return maximised;
    }

    WindowManager _openbox;
};

TEST_F(WindowFitTest, AWindowThatTheScreenCannotHoldWithItsFrameOpensMaximised)
{
    const struct {
        int Width, Height;
        bool Maximised;
    } cases[] = {
        {1280, 800, true},  // larger than the screen
        {1000, 590, true},  // the window fits, its title bar does not
        {1000, 560, false}, // fits with its frame
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpensMaximised(c.Width, c.Height), c.Maximised) << c.Width << "x" << c.Height;
    }
}

TEST_F(WindowFitTest, ThePanelsOfTheWorkAreaCount)
{
    const BottomPanel panel;
    EXPECT_TRUE(OpensMaximised(1000, 480)) << "fits the screen, not the work area above the panel";
    EXPECT_FALSE(OpensMaximised(1000, 460));
}

class TestApplication final : public Application {
public:
    explicit TestApplication(std::function<void()> launched) : Application(false), _launched(std::move(launched)) {}

protected:
    void OnLaunched(LaunchActivatedEventArgs&) override { _launched(); }

private:
    std::function<void()> _launched;
};

TEST_F(WindowFitTest, TheApplicationsWindowOpensMaximisedOnASmallScreen)
{
    bool maximised = false;
    const int status = Application::Start([&] {
        return std::make_unique<TestApplication>([&] {
            Window& window = Window::Current();
            window.Activate();
            EXPECT_TRUE(WindowManager::WaitUntil(window.GtkWindow(), WindowManager::State::Normal)) << "managed";
            maximised = window.GtkWindow().is_maximized();
            Dispatcher::Post([] { Application::Current().Exit(); });
        });
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(maximised);
}

} // namespace
} // namespace Kelvane::Platform
