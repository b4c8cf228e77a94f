#pragma once

#include "platform/async/FailureHooks.h"
#include "platform/async/OperationCanceledException.h"

#include <atomic>
#include <cassert>
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace Kelvane::Platform {

template <class T = void>
class Task;

namespace Detail {

// Defined with the dispatcher and the thread pool.
bool IsUiThread() noexcept;
void ResumeOnUiThread(std::coroutine_handle<> handle);
void ResumeOnThreadPool(std::coroutine_handle<> handle);

// The coroutine waiting for a task, and where it wants to go on: an await
// begun on the UI thread goes on there, any other goes on off it.
struct TaskContinuation {
    std::coroutine_handle<> Handle;
    bool OnUiThread = false;

    std::coroutine_handle<> Resume() const noexcept
    {
        if (OnUiThread == IsUiThread()) return Handle;
        if (OnUiThread) {
            ResumeOnUiThread(Handle);
        } else {
            ResumeOnThreadPool(Handle);
        }
        return std::noop_coroutine();
    }
};

// Cancellations are not failures: nobody is told about a dropped canceled task.
inline void ReportDroppedFailure(std::exception_ptr error) noexcept
{
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const OperationCanceledException&) {
        return;
    } catch (...) {
    }
    FailureHooks::ReportUnobservedFailure(error);
}

// The frame is owned by whichever of the task object and the coroutine lets
// go last: a task object dropped while its coroutine runs leaves the frame
// to free itself at the end. _state says which side is where.
class TaskPromiseBase {
public:
    static constexpr std::uintptr_t Running = 0;
    static constexpr std::uintptr_t Completed = 1;
    static constexpr std::uintptr_t Detached = 2;
    // Any other value is the TaskContinuation* of the one awaiting coroutine.

    std::suspend_never initial_suspend() const noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }

        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) const noexcept
        {
            TaskPromiseBase& promise = handle.promise();
            const std::uintptr_t previous = promise._state.exchange(Completed, std::memory_order_acq_rel);
            if (previous == Running) return std::noop_coroutine();
            if (previous == Detached) {
                const std::exception_ptr error = promise._error;
                handle.destroy();
                ReportDroppedFailure(error);
                return std::noop_coroutine();
            }
            return reinterpret_cast<const TaskContinuation*>(previous)->Resume();
        }

        void await_resume() const noexcept {}
    };

    FinalAwaiter final_suspend() const noexcept { return {}; }

    void unhandled_exception() noexcept { _error = std::current_exception(); }

    std::atomic<std::uintptr_t> _state{Running};
    std::exception_ptr _error;
    bool _observed = false;

protected:
    void RethrowIfFailed()
    {
        _observed = true;
        if (_error) std::rethrow_exception(_error);
    }
};

template <class T>
class TaskPromise : public TaskPromiseBase {
public:
    Task<T> get_return_object() noexcept;

    template <class U = T>
        requires std::constructible_from<T, U&&>
    void return_value(U&& value)
    {
        _value.emplace(std::forward<U>(value));
    }

    T TakeResult()
    {
        RethrowIfFailed();
        return std::move(*_value);
    }

private:
    std::optional<T> _value;
};

template <>
class TaskPromise<void> : public TaskPromiseBase {
public:
    Task<void> get_return_object() noexcept;
    void return_void() const noexcept {}
    void TakeResult() { RethrowIfFailed(); }
};

} // namespace Detail

// An asynchronous operation as a C++20 coroutine. Eager: calling a coroutine
// that returns a Task runs it on the calling thread up to its first
// suspension. `co_await` of a task gives its result or rethrows its failure;
// an await begun on the UI thread goes on there, one begun elsewhere goes on
// on some thread other than the UI thread.
//
// A task object may be dropped unawaited: the operation keeps running, and
// if it fails (other than by OperationCanceledException) the failure goes to
// the unobserved-failure hook. A task is awaited at most once. Movable only.
template <class T>
class Task {
public:
    using promise_type = Detail::TaskPromise<T>;

    Task() noexcept = default;
    Task(Task&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Task& operator=(Task&& other) noexcept
    {
        if (this != &other) {
            Release();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Release(); }

    // False for an empty (default or moved-from) task.
    bool IsValid() const noexcept { return static_cast<bool>(_handle); }

    bool IsCompleted() const noexcept
    {
        return _handle && _handle.promise()._state.load(std::memory_order_acquire) == promise_type::Completed;
    }

    // The result of a completed task, or its failure rethrown; does not wait.
    // Throws std::logic_error when the task has not completed.
    T GetResult()
    {
        if (!IsCompleted()) throw std::logic_error("The task has not completed.");
        return _handle.promise().TakeResult();
    }

    class Awaiter {
    public:
        explicit Awaiter(std::coroutine_handle<promise_type> task) noexcept : _task(task) {}

        bool await_ready() const noexcept
        {
            return _task.promise()._state.load(std::memory_order_acquire) == promise_type::Completed;
        }

        bool await_suspend(std::coroutine_handle<> awaiting) noexcept
        {
            _continuation.Handle = awaiting;
            _continuation.OnUiThread = Detail::IsUiThread();
            std::uintptr_t expected = promise_type::Running;
            // Fails only when the task completed meanwhile: go on right here.
            const bool suspended = _task.promise()._state.compare_exchange_strong(
                expected, reinterpret_cast<std::uintptr_t>(&_continuation), std::memory_order_acq_rel,
                std::memory_order_acquire);
            assert(suspended || expected == promise_type::Completed);
            return suspended;
        }

        T await_resume() { return _task.promise().TakeResult(); }

    private:
        std::coroutine_handle<promise_type> _task;
        Detail::TaskContinuation _continuation;
    };

    Awaiter operator co_await() & noexcept
    {
        assert(_handle);
        return Awaiter(_handle);
    }
    Awaiter operator co_await() && noexcept
    {
        assert(_handle);
        return Awaiter(_handle);
    }

private:
    friend promise_type;
    explicit Task(std::coroutine_handle<promise_type> handle) noexcept : _handle(handle) {}

    void Release() noexcept
    {
        if (!_handle) return;
        promise_type& promise = _handle.promise();
        const std::uintptr_t previous = promise._state.exchange(promise_type::Detached, std::memory_order_acq_rel);
        if (previous == promise_type::Completed) {
            const std::exception_ptr error = promise._observed ? nullptr : promise._error;
            _handle.destroy();
            Detail::ReportDroppedFailure(error);
        } else {
            assert(previous == promise_type::Running && "a task was released while awaited");
        }
        _handle = {};
    }

    std::coroutine_handle<promise_type> _handle;
};

namespace Detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept
{
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept
{
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

} // namespace Detail

} // namespace Kelvane::Platform
