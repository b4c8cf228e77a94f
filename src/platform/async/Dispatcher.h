#pragma once

#include "platform/async/AwaitSafety.h"
#include "platform/async/Task.h"

#include <coroutine>
#include <functional>
#include <utility>

namespace Kelvane::Platform {

namespace Detail {

struct UiThreadHop {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const { ResumeOnUiThread(handle); }
    void await_resume() const noexcept {}
};

// In the header: clang 14 cannot compile a coroutine body in a library built
// for fuzzing (-fsanitize=fuzzer-no-link,undefined), and only users of the
// dispatcher need this one.
inline Task<void> RunOnUiThread(std::function<void()> work)
{
    co_await UiThreadHop{};
    work();
}

} // namespace Detail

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
    // thread and fails with its failure. (With GCC 12 a temporary lambda that
    // owns captures is refused: see AwaitSafety.h.)
    template <class F>
    static Task<void> RunAsync(F&& work)
    {
        static_assert(Detail::SafeWorkArgument<F>,
                      "GCC 12 frees this temporary twice inside co_await: name the lambda and pass it by name");
        return Detail::RunOnUiThread(std::function<void()>(std::forward<F>(work)));
    }
};

} // namespace Kelvane::Platform
