#pragma once

#include <sigc++/connection.h>

namespace Gtk {
class Window;
}

namespace Kelvane::Platform::Detail {

// Opens a window maximised when its default size, with its decorations, does
// not fit the first monitor (under X11 the monitor's work area). UI thread only.
class WindowFit {
public:
    WindowFit() = default;
    ~WindowFit();
    WindowFit(const WindowFit&) = delete;
    WindowFit& operator=(const WindowFit&) = delete;

    // Before the window is first shown; realizes it.
    void Apply(Gtk::Window& window);

    // Whether the window fits as it would be shown the first time.
    static bool Fits(Gtk::Window& window);

private:
    sigc::connection _mapped;
};

} // namespace Kelvane::Platform::Detail
