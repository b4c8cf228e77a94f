#pragma once

#include "platform/app/BackRequestedEventArgs.h"
#include "platform/events/Event.h"

namespace Kelvane::Platform {

// The back requests of the window: Escape, Alt+Left and the mouse's back
// button, when nothing in the window took the key or button first.
class SystemNavigationManager {
public:
    static SystemNavigationManager& GetForCurrentView();

    SystemNavigationManager(const SystemNavigationManager&) = delete;
    SystemNavigationManager& operator=(const SystemNavigationManager&) = delete;

    // Answers whether a handler handled it.
    bool RequestBack();

    Event<SystemNavigationManager&, BackRequestedEventArgs&> BackRequested;

private:
    SystemNavigationManager() = default;
};

} // namespace Kelvane::Platform
