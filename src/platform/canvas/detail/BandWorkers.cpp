#include "platform/canvas/detail/BandWorkers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace Kelvane::Platform::Detail {

namespace {

using Clock = std::chrono::steady_clock;

// How long the caller waits awake for the last task of a run, and how long
// woken workers wait awake for the run a frame being recorded will flush.
constexpr Clock::duration CallerSpin = std::chrono::microseconds(500);
constexpr Clock::duration PrimedSpin = std::chrono::milliseconds(3);
// Tasks of one run of the team; longer runs are cut.
constexpr int MaxRunTasks = 0xffff;

inline void Pause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

std::int64_t Now() noexcept
{
    return Clock::now().time_since_epoch().count();
}

// A thread that sleeps on its own word, so that waking it is one futex call
// and no waker needs a shared lock.
struct alignas(64) Sleeper {
    std::atomic<std::uint32_t> Bell{0};
    std::atomic<bool> Asleep{false};

    // Sleeps unless `stillIdle` turns false once this thread is seen asleep.
    template <typename StillIdle> void Sleep(StillIdle stillIdle) noexcept
    {
        const std::uint32_t bell = Bell.load(std::memory_order_relaxed);
        Asleep.store(true, std::memory_order_seq_cst);
        if (stillIdle()) Bell.wait(bell, std::memory_order_acquire);
        Asleep.store(false, std::memory_order_relaxed);
    }

    // After the waker has published what the sleeper waits for.
    void Wake() noexcept
    {
        if (!Asleep.load(std::memory_order_seq_cst)) return;
        Bell.fetch_add(1, std::memory_order_release);
        Bell.notify_one();
    }
};

class Team {
public:
    static Team& Instance()
    {
        static Team team;
        return team;
    }

    // Wakes the workers a flush on `threads` threads will use, to wait awake
    // for it a while: the wake-up then overlaps the recording.
    void Prime(int threads)
    {
        const int helpers = std::clamp(threads - 1, 0, BandWorkers::MaxThreads - 1);
        if (helpers == 0) return;
        Grow(helpers);
        _primed.store(helpers, std::memory_order_relaxed);
        _spinUntil.store(Now() + PrimedSpin.count(), std::memory_order_seq_cst);
        // The first wakes the others, so that the recording pays for one wake-up.
        _workers[0].Sleep.Wake();
    }

    void Rest() noexcept { _spinUntil.store(0, std::memory_order_seq_cst); }

    void Run(int threads, int taskCount, const std::function<void(int)>& task)
    {
        std::lock_guard runLock(_runMutex);
        const int helpers = std::clamp(std::min(threads, taskCount) - 1, 0, BandWorkers::MaxThreads - 1);
        Grow(helpers);
        _task = &task;
        _remaining.store(taskCount, std::memory_order_relaxed);
        _failure = nullptr;
        _helpers.store(helpers, std::memory_order_relaxed);
        const std::uint64_t generation = ++_generation & 0xffffffffu;
        _claim.store(generation << 32 | static_cast<std::uint64_t>(taskCount) << 16, std::memory_order_seq_cst);
        for (int i = 0; i < helpers; ++i) _workers[static_cast<std::size_t>(i)].Sleep.Wake();
        Drain(generation);
        // The last tasks end within microseconds of each other: waiting for
        // them awake saves the wake-up, which costs more.
        const std::int64_t until = Now() + CallerSpin.count();
        for (int spins = 1; _remaining.load(std::memory_order_acquire) != 0; ++spins) {
            Pause();
            if (spins % 256 == 0 && Now() > until) break;
        }
        while (_remaining.load(std::memory_order_acquire) != 0) {
            _caller.Sleep([this] { return _remaining.load(std::memory_order_seq_cst) != 0; });
        }
        _task = nullptr;
        if (_failure) std::rethrow_exception(std::exchange(_failure, nullptr));
    }

    ~Team()
    {
        _stopping.store(true, std::memory_order_seq_cst);
        const int started = _started.load(std::memory_order_acquire);
        for (int i = 0; i < started; ++i) {
            Worker& worker = _workers[static_cast<std::size_t>(i)];
            worker.Sleep.Wake();
            worker.Thread.join();
        }
    }

private:
    struct Worker {
        Sleeper Sleep;
        std::thread Thread;
    };

    void Grow(int helpers)
    {
        if (_started.load(std::memory_order_acquire) >= helpers) return;
        std::lock_guard lock(_growMutex);
        // A new worker takes part from the next run on.
        const std::uint64_t seen = _claim.load(std::memory_order_acquire) >> 32;
        for (int index = _started.load(std::memory_order_relaxed); index < helpers; ++index) {
            _workers[static_cast<std::size_t>(index)].Thread = std::thread([this, index, seen] { Work(index, seen); });
            _started.store(index + 1, std::memory_order_release);
        }
    }

    bool Spinning() const noexcept { return Now() < _spinUntil.load(std::memory_order_seq_cst); }

    void Work(int index, std::uint64_t seen)
    {
        Sleeper& sleep = _workers[static_cast<std::size_t>(index)].Sleep;
        bool wasAsleep = false;
        for (int spins = 0;; ++spins) {
            if (_stopping.load(std::memory_order_acquire)) return;
            const std::uint64_t generation = _claim.load(std::memory_order_acquire) >> 32;
            if (generation != seen) {
                seen = generation;
                if (index < _helpers.load(std::memory_order_relaxed)) Drain(generation);
                spins = 0;
                continue;
            }
            if (wasAsleep && index == 0 && Spinning()) {
                // Woken to wait for a flush: wake the others it will use.
                const int primed =
                    std::min(_primed.load(std::memory_order_relaxed), _started.load(std::memory_order_acquire));
                for (int i = 1; i < primed; ++i) _workers[static_cast<std::size_t>(i)].Sleep.Wake();
            }
            wasAsleep = false;
            if (spins % 64 != 0 || Spinning()) {
                Pause();
                continue;
            }
            sleep.Sleep([&] {
                return !_stopping.load(std::memory_order_seq_cst) &&
                       _claim.load(std::memory_order_seq_cst) >> 32 == seen && !Spinning();
            });
            wasAsleep = true;
            spins = 0;
        }
    }

    // Takes the run's next task while the run is `generation`'s and has one
    // left; the count is in the same word, so no later run's can be taken.
    bool Claim(std::uint64_t generation, int& index) noexcept
    {
        std::uint64_t claim = _claim.load(std::memory_order_acquire);
        for (;;) {
            if (claim >> 32 != generation) return false;
            const auto next = static_cast<int>(claim & 0xffffu);
            if (next >= static_cast<int>(claim >> 16 & 0xffffu)) return false;
            if (_claim.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel)) {
                index = next;
                return true;
            }
        }
    }

    void Drain(std::uint64_t generation) noexcept
    {
        for (int i = 0; Claim(generation, i);) {
            try {
                (*_task)(i);
            } catch (...) {
                std::lock_guard lock(_failureMutex);
                if (!_failure) _failure = std::current_exception();
            }
            if (_remaining.fetch_sub(1, std::memory_order_seq_cst) == 1) _caller.Wake();
        }
    }

    std::mutex _runMutex;
    std::mutex _growMutex;
    std::mutex _failureMutex;
    std::array<Worker, BandWorkers::MaxThreads - 1> _workers;
    std::atomic<int> _started{0};
    Sleeper _caller;
    // The run's generation in the high half, then its count of tasks and the next one, 16 bits each.
    std::atomic<std::uint64_t> _claim{0};
    std::uint64_t _generation = 0;
    const std::function<void(int)>* _task = nullptr;
    std::atomic<int> _remaining{0};
    std::atomic<int> _helpers{0};
    std::atomic<int> _primed{0};
    std::atomic<std::int64_t> _spinUntil{0};
    std::atomic<bool> _stopping{false};
    std::exception_ptr _failure;
};

} // namespace

void BandWorkers::Prime(int threads)
{
    if (threads > 1) Team::Instance().Prime(threads);
}

void BandWorkers::Rest() noexcept
{
    Team::Instance().Rest();
}

void BandWorkers::Run(int threads, int taskCount, const std::function<void(int)>& task)
{
    if (taskCount <= 0) return;
    if (threads <= 1 || taskCount == 1) {
        for (int i = 0; i < taskCount; ++i) task(i);
        return;
    }
    for (int first = 0; first < taskCount; first += MaxRunTasks) {
        const int count = std::min(taskCount - first, MaxRunTasks);
        if (first == 0 && count == taskCount) Team::Instance().Run(threads, count, task);
        else Team::Instance().Run(threads, count, [&](int i) { task(first + i); });
    }
}

} // namespace Kelvane::Platform::Detail
