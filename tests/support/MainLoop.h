#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace Kelvane::Testing {

// Runs the main loop until `done` holds; fails after a generous bound so a
// broken test ends instead of hanging.
inline bool IterateUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    return true;
}

// Runs whatever is ready in the main loop without waiting.
inline void Drain()
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

} // namespace Kelvane::Testing
