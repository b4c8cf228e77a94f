#pragma once

#include <glib.h>

#include <string>

namespace Gtk {
class Window;
}

namespace Kelvane::Testing {

// openbox on the test's X server ($DISPLAY, an Xvfb of xvfb-run), from the
// start until it manages the screen to its end: without a window manager
// nothing minimises a window.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Runs the main loop until the manager shows `window` (Normal) or has
    // minimised it (Iconic), and GDK has read every event of the change.
    // GDK reads the window's state property when it handles a notice of it,
    // so a notice from the take-over, handled after a minimise, reads that
    // state before the take-over's own map clears it again: a test that
    // minimises before the window is settled sees it hidden, shown, hidden.
    enum class State { Normal, Iconic };
    static bool WaitUntil(Gtk::Window& window, State state);

private:
    GPid _pid = 0;
    std::string _config;
};

} // namespace Kelvane::Testing
