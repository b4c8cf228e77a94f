#pragma once

#include "platform/async/Task.h"

#include <utility>

namespace Kelvane::Platform {

namespace Detail {

// Throw std::logic_error off the UI thread.
void RequireUiThread();
// Runs one iteration of the GLib default main context, waiting for a source.
void IterateMainContext();

// Awaits on the UI thread, so that the end of the task wakes the main context
// even when the task itself completes on another thread.
template <class T>
Task<T> ForwardOnUiThread(Task<T> task)
{
    co_return co_await std::move(task);
}

} // namespace Detail

// For tests, benchmarks and tools, which have no running main loop: runs the
// GLib default main context on the UI thread (the main thread) until the
// task has completed, then returns its result or rethrows its failure.
// Throws std::logic_error when called on another thread. Work posted to the
// UI thread that is still queued when the task completes stays queued.
template <class T>
T RunUntilComplete(Task<T> task)
{
    Detail::RequireUiThread();
    Task<T> watched = Detail::ForwardOnUiThread(std::move(task));
    while (!watched.IsCompleted()) Detail::IterateMainContext();
    return watched.GetResult();
}

} // namespace Kelvane::Platform
