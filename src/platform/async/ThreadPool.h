#pragma once

#include "platform/async/AwaitSafety.h"
#include "platform/async/CancellationToken.h"
#include "platform/async/Task.h"

#include <coroutine>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace Kelvane::Platform {

// A fixed set of worker threads (between 2 and 4, by the number of cores),
// started on first use and kept for the life of the process.
class ThreadPool {
public:
    ThreadPool() = delete;

    // Queues work for the next free worker. A failure that escapes it goes to
    // the unhandled-error hook.
    static void Post(std::function<void()> work);

    static std::size_t ThreadCount() noexcept;
};

namespace Detail {

struct ThreadPoolHop {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const { ResumeOnThreadPool(handle); }
    void await_resume() const noexcept {}
};

} // namespace Detail

namespace Detail {

template <class F>
Task<std::invoke_result_t<F&>> RunOnThreadPool(F work)
{
    co_await ThreadPoolHop{};
    co_return work();
}

template <class F>
Task<std::invoke_result_t<F&>> RunOnThreadPool(F work, CancellationToken token)
{
    co_await ThreadPoolHop{};
    token.ThrowIfCancellationRequested();
    co_return work();
}

} // namespace Detail

// Runs work() on a pool thread; the task completes with its result or fails
// with its failure. Awaited on the UI thread, the await goes on there. The
// work is copied or moved into the operation, so what it captures by value
// lives until it has run. (With GCC 12 a temporary lambda that owns captures
// is refused: see AwaitSafety.h.)
template <class F>
auto RunOnThreadPool(F&& work) -> Task<std::invoke_result_t<std::decay_t<F>&>>
{
    static_assert(Detail::SafeWorkArgument<F>,
                  "GCC 12 frees this temporary twice inside co_await: name the lambda and pass it by name");
    return Detail::RunOnThreadPool(std::decay_t<F>(std::forward<F>(work)));
}

// As above, but when the token is canceled by the time a worker would start
// the work, the work is not run and the task fails with
// OperationCanceledException. Cancellation once the work runs is up to it.
template <class F>
auto RunOnThreadPool(F&& work, CancellationToken token) -> Task<std::invoke_result_t<std::decay_t<F>&>>
{
    static_assert(Detail::SafeWorkArgument<F>,
                  "GCC 12 frees this temporary twice inside co_await: name the lambda and pass it by name");
    return Detail::RunOnThreadPool(std::decay_t<F>(std::forward<F>(work)), std::move(token));
}

} // namespace Kelvane::Platform
