#pragma once

#include "platform/async/Task.h"

#include <functional>

namespace Kelvane::Platform {

// The UI thread's work queue. The UI thread is the process's main thread,
// the one that runs the GLib default main context (the application's loop,
// or RunUntilComplete in tests and tools). Work runs there in the order it
// was posted, at default priority, interleaved with the loop's other sources.
class Dispatcher {
public:
    Dispatcher() = delete;

    // True on the UI thread.
    static bool HasThreadAccess() noexcept;

    // Queues work from any thread, also from the UI thread itself (it runs
    // later, never inside this call). A failure that escapes it goes to the
    // unhandled-error hook.
    static void Post(std::function<void()> work);

    // Queues work like Post; the task completes once it has run on the UI
    // thread and fails with its failure.
    static Task<void> RunAsync(std::function<void()> work);
};

} // namespace Kelvane::Platform
