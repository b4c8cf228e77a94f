#pragma once

#include <sys/types.h>

namespace Kelvane::Testing {

// The windows another process shows on the test's X server ($DISPLAY).
class ProcessWindows {
public:
    ProcessWindows() = delete;

    // Asks the first shown top-level window of `pid` (by its _NET_WM_PID) to
    // close, as a window manager's close button does (WM_DELETE_WINDOW).
    // False when the process shows none. Looks at the root's children only:
    // for a display without a window manager, which would reparent them.
    static bool CloseFirstShown(pid_t pid);
};

} // namespace Kelvane::Testing
