#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace Kelvane::Platform::Detail {

// One background thread that runs actions at given times; it needs no main
// loop, so CancelAfter works in library code and tests that never run one.
// Actions run on the timer thread one after another and must be quick.
class TimerQueue {
public:
    using Clock = std::chrono::steady_clock;
    using Key = std::pair<Clock::time_point, std::uint64_t>;

    static TimerQueue& Instance();

    Key Schedule(Clock::time_point due, std::function<void()> action);

    // Drops an action that has not started yet; one already running goes on.
    void Cancel(const Key& key) noexcept;

private:
    TimerQueue();
    void Run();

    std::mutex _mutex;
    std::condition_variable _changed;
    std::map<Key, std::function<void()>> _actions;
    std::uint64_t _nextId = 1;
};

} // namespace Kelvane::Platform::Detail
