#include "platform/async/ActivityCounter.h"

#include "platform/async/Dispatcher.h"

#include <utility>

namespace Kelvane::Platform {

ActivityCounter::Scope::Scope(std::shared_ptr<State> state) noexcept : _state(std::move(state))
{
    ++_state->Running;
}

ActivityCounter::Scope::~Scope()
{
    if (!_state || --_state->Running > 0 || _state->Waiters.empty()) return;
    auto waiters = std::make_shared<std::vector<TaskCompletionSource<void>>>(std::move(_state->Waiters));
    _state->Waiters.clear();
    const auto release = [waiters] {
        for (auto& waiter : *waiters) waiter.TrySetResult();
    };
    try {
        Dispatcher::Post(release);
    } catch (...) {
        release();
    }
}

ActivityCounter::ActivityCounter() : _state(std::make_shared<Scope::State>()) {}

ActivityCounter::Scope ActivityCounter::Enter()
{
    if (!_state) _state = std::make_shared<Scope::State>();
    return Scope(_state);
}

bool ActivityCounter::IsIdle() const noexcept
{
    return !_state || _state->Running == 0;
}

Task<void> ActivityCounter::WhenIdleAsync()
{
    if (IsIdle()) co_return;
    TaskCompletionSource<void> idle;
    Task<void> task = idle.Task();
    _state->Waiters.push_back(std::move(idle));
    co_await task;
}

} // namespace Kelvane::Platform
