#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Kelvane::Platform::Detail {

// The shared state behind a CancellationTokenSource and its tokens: the flag
// that hot loops read, and the callbacks run once when it is set.
class CancellationState : public std::enable_shared_from_this<CancellationState> {
public:
    std::atomic<bool> Canceled{false};

    // Sets the flag and runs the callbacks on this thread, newest first.
    // Only the first call does anything. A callback that throws is reported
    // as an unhandled error and the others still run.
    void Cancel() noexcept;

    // Keeps the callback until Cancel or Unregister and returns its id; when
    // cancellation was already requested, runs it now and returns 0.
    std::uint64_t Register(std::function<void()> callback);

    // Drops the callback. When it is running on another thread, waits until it
    // has returned, so that whatever it touches may be released afterwards.
    void Unregister(std::uint64_t id) noexcept;

private:
    std::mutex _mutex;
    std::condition_variable _callbackDone;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> _callbacks;
    std::uint64_t _nextId = 1;
    std::uint64_t _runningId = 0;
    std::thread::id _runningThread;
};

} // namespace Kelvane::Platform::Detail
