#pragma once

#include <glib.h>

#include <string>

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

private:
    GPid _pid = 0;
    std::string _config;
};

} // namespace Kelvane::Testing
