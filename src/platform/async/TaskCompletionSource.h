#pragma once

#include "platform/async/OperationCanceledException.h"
#include "platform/async/Task.h"

#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace Kelvane::Platform {

namespace Detail {

template <class T>
struct CompletionState {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

    std::mutex Mutex;
    bool Set = false;
    std::optional<Stored> Value;
    std::exception_ptr Error;
    std::coroutine_handle<> Waiter;
};

template <class T>
class CompletionAwaiter {
public:
    explicit CompletionAwaiter(std::shared_ptr<CompletionState<T>> state) : _state(std::move(state)) {}

    bool await_ready() const
    {
        std::lock_guard lock(_state->Mutex);
        return _state->Set;
    }

    bool await_suspend(std::coroutine_handle<> waiter) const
    {
        std::lock_guard lock(_state->Mutex);
        if (_state->Set) return false;
        _state->Waiter = waiter;
        return true;
    }

    T await_resume() const
    {
        if (_state->Error) std::rethrow_exception(_state->Error);
        if constexpr (!std::is_void_v<T>) return std::move(*_state->Value);
    }

private:
    std::shared_ptr<CompletionState<T>> _state;
};

template <class T>
Task<T> AwaitCompletion(std::shared_ptr<CompletionState<T>> state)
{
    co_return co_await CompletionAwaiter<T>(std::move(state));
}

} // namespace Detail

// A task completed by hand, from any thread: the bridge from a callback
// (a dialog's response, a transfer's end) to an awaitable task. The first
// TrySet... wins; later ones answer false. A source released unset cancels
// its task, so that nothing waits forever on it. Movable, not copyable.
template <class T = void>
class TaskCompletionSource {
public:
    TaskCompletionSource()
        : _state(std::make_shared<Detail::CompletionState<T>>()), _task(Detail::AwaitCompletion<T>(_state))
    {
    }
    TaskCompletionSource(TaskCompletionSource&&) noexcept = default;
    TaskCompletionSource& operator=(TaskCompletionSource&& other) noexcept
    {
        if (this != &other) {
            Abandon();
            _state = std::move(other._state);
            _task = std::move(other._task);
        }
        return *this;
    }
    TaskCompletionSource(const TaskCompletionSource&) = delete;
    TaskCompletionSource& operator=(const TaskCompletionSource&) = delete;
    ~TaskCompletionSource() { Abandon(); }

    // The task; it can be taken once (std::logic_error after that).
    Platform::Task<T> Task()
    {
        if (!_task.IsValid()) throw std::logic_error("The task was already taken.");
        return std::move(_task);
    }

    // The task goes on on the thread that sets it, or, when it was awaited,
    // where its await goes on (see Task).
    bool TrySetResult()
        requires std::is_void_v<T>
    {
        return Complete([](auto& state) { state.Value.emplace(true); });
    }

    template <class U>
        requires(!std::is_void_v<T> && std::constructible_from<T, U &&>)
    bool TrySetResult(U&& value)
    {
        return Complete([&](auto& state) { state.Value.emplace(std::forward<U>(value)); });
    }

    bool TrySetException(std::exception_ptr error)
    {
        return Complete([&](auto& state) { state.Error = std::move(error); });
    }

    bool TrySetCanceled() { return TrySetException(std::make_exception_ptr(OperationCanceledException())); }

private:
    template <class Store>
    bool Complete(Store&& store)
    {
        if (!_state) return false;
        std::coroutine_handle<> waiter;
        {
            std::lock_guard lock(_state->Mutex);
            if (_state->Set) return false;
            store(*_state);
            _state->Set = true;
            waiter = std::exchange(_state->Waiter, {});
        }
        if (waiter) waiter.resume();
        return true;
    }

    void Abandon() noexcept
    {
        if (!_state) return;
        try {
            TrySetCanceled();
        } catch (...) {
            // Only allocating the exception can fail; the waiter then stays.
        }
        _task = {};
        _state.reset();
    }

    std::shared_ptr<Detail::CompletionState<T>> _state;
    Platform::Task<T> _task;
};

} // namespace Kelvane::Platform
