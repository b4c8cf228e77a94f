#include "platform/canvas/detail/BandWorkers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Kelvane::Platform::Detail {

namespace {

constexpr std::chrono::microseconds MaxSpin{100};

inline void Pause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

class Team {
public:
    static Team& Instance()
    {
        static Team team;
        return team;
    }

    void Run(int threads, int taskCount, const std::function<void(int)>& task)
    {
        std::lock_guard runLock(_runMutex);
        const int helpers = std::clamp(std::min(threads, taskCount) - 1, 0, BandWorkers::MaxThreads - 1);
        {
            std::lock_guard lock(_mutex);
            while (static_cast<int>(_threads.size()) < helpers) {
                const int index = static_cast<int>(_threads.size());
                _threads.emplace_back([this, index] { Work(index); });
            }
            _task = &task;
            _taskCount = taskCount;
            _next.store(0, std::memory_order_relaxed);
            _helpers = helpers;
            _busy.store(helpers, std::memory_order_relaxed);
            _failure = nullptr;
            ++_generation;
        }
        _wake.notify_all();
        Drain();
        // The last tasks end within microseconds of each other: waiting for
        // them awake saves the wake-up, which costs more.
        const auto until = std::chrono::steady_clock::now() + MaxSpin;
        for (int spins = 1; _busy.load(std::memory_order_acquire) != 0; ++spins) {
            Pause();
            if (spins % 256 == 0 && std::chrono::steady_clock::now() > until) break;
        }
        std::unique_lock lock(_mutex);
        _done.wait(lock, [this] { return _busy.load(std::memory_order_acquire) == 0; });
        _task = nullptr;
        if (_failure) std::rethrow_exception(std::exchange(_failure, nullptr));
    }

    ~Team()
    {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        for (std::thread& thread : _threads) thread.join();
    }

private:
    void Work(int index)
    {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [&] { return _stopping || (_generation != seen && index < _helpers); });
                if (_stopping) return;
                seen = _generation;
            }
            Drain();
            if (_busy.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                // Under the lock, so that the caller cannot miss it between its check and its wait.
                std::lock_guard lock(_mutex);
                _done.notify_one();
            }
        }
    }

    void Drain() noexcept
    {
        for (;;) {
            const int i = _next.fetch_add(1, std::memory_order_relaxed);
            if (i >= _taskCount) return;
            try {
                (*_task)(i);
            } catch (...) {
                std::lock_guard lock(_mutex);
                if (!_failure) _failure = std::current_exception();
            }
        }
    }

    std::mutex _runMutex;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    std::vector<std::thread> _threads;
    const std::function<void(int)>* _task = nullptr;
    int _taskCount = 0;
    std::atomic<int> _next{0};
    int _helpers = 0;
    std::atomic<int> _busy{0};
    std::uint64_t _generation = 0;
    bool _stopping = false;
    std::exception_ptr _failure;
};

} // namespace

void BandWorkers::Run(int threads, int taskCount, const std::function<void(int)>& task)
{
    if (taskCount <= 0) return;
    if (threads <= 1 || taskCount == 1) {
        for (int i = 0; i < taskCount; ++i) task(i);
        return;
    }
    Team::Instance().Run(threads, taskCount, task);
}

} // namespace Kelvane::Platform::Detail
