#pragma once

#include <functional>

namespace Kelvane::Platform::Detail {

// The threads that render bands: up to seven workers, started on first use
// and kept, plus the calling thread. One run at a time; runs from several
// threads take turns.
class BandWorkers {
public:
    static constexpr int MaxThreads = 8;

    BandWorkers() = delete;

    // Calls task(0) .. task(taskCount - 1), each once, on up to `threads`
    // threads (the caller among them), and returns when all are done. The
    // first failure is rethrown here once every task has ended.
    static void Run(int threads, int taskCount, const std::function<void(int)>& task);

    // Wakes the workers a run on `threads` threads will use, as a frame
    // starts to be recorded: they wait for its runs awake, so that their
    // wake-up overlaps the recording, until Rest or a few milliseconds
    // have passed.
    static void Prime(int threads);
    // Lets primed workers sleep once their run is done.
    static void Rest() noexcept;
};

} // namespace Kelvane::Platform::Detail
