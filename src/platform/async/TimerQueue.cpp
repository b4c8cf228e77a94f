#include "platform/async/TimerQueue.h"

#include "platform/async/FailureHooks.h"

#include <thread>

namespace Kelvane::Platform::Detail {

TimerQueue& TimerQueue::Instance()
{
    // Never destroyed: its thread may still be waiting when the process exits.
    static TimerQueue* queue = new TimerQueue();
    return *queue;
}

TimerQueue::TimerQueue()
{
    std::thread([this] { Run(); }).detach();
}

TimerQueue::Key TimerQueue::Schedule(Clock::time_point due, std::function<void()> action)
{
    Key key;
    bool earliest = false;
    {
        std::lock_guard lock(_mutex);
        key = Key(due, _nextId++);
        const auto placed = _actions.emplace(key, std::move(action)).first;
        earliest = placed == _actions.begin();
    }
    if (earliest) _changed.notify_one();
    return key;
}

void TimerQueue::Cancel(const Key& key) noexcept
{
    std::lock_guard lock(_mutex);
    _actions.erase(key);
}

void TimerQueue::Run()
{
    std::unique_lock lock(_mutex);
    for (;;) {
        if (_actions.empty()) {
            _changed.wait(lock);
            continue;
        }
        const auto first = _actions.begin();
        // A copy: the entry may be canceled while we wait for it.
        const Clock::time_point due = first->first.first;
        if (Clock::now() < due) {
            _changed.wait_until(lock, due);
            continue;
        }
        std::function<void()> action = std::move(first->second);
        _actions.erase(first);
        lock.unlock();
        try {
            action();
        } catch (...) {
            FailureHooks::ReportUnhandledError(std::current_exception());
        }
        action = nullptr;
        lock.lock();
    }
}

} // namespace Kelvane::Platform::Detail
