#include "platform/async/ThreadPool.h"

#include "platform/async/FailureHooks.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Kelvane::Platform {

namespace {

class Workers {
public:
    static Workers& Instance()
    {
        // Never destroyed: a worker may still be busy when the process exits.
        static Workers* workers = new Workers();
        return *workers;
    }

    void Post(std::function<void()> work)
    {
        {
            std::lock_guard lock(_mutex);
            _items.push_back(std::move(work));
        }
        _ready.notify_one();
    }

    std::size_t Count() const noexcept { return _count; }

private:
    Workers() : _count(std::clamp(std::thread::hardware_concurrency(), 2u, 4u))
    {
        for (std::size_t i = 0; i < _count; ++i) std::thread([this] { Run(); }).detach();
    }

    void Run()
    {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(_mutex);
                _ready.wait(lock, [this] { return !_items.empty(); });
                work = std::move(_items.front());
                _items.pop_front();
            }
            try {
                work();
            } catch (...) {
                FailureHooks::ReportUnhandledError(std::current_exception());
            }
        }
    }

    const std::size_t _count;
    std::mutex _mutex;
    std::condition_variable _ready;
    std::deque<std::function<void()>> _items;
};

} // namespace

namespace Detail {

void ResumeOnThreadPool(std::coroutine_handle<> handle)
{
    Workers::Instance().Post([handle] { handle.resume(); });
}

} // namespace Detail

void ThreadPool::Post(std::function<void()> work) { Workers::Instance().Post(std::move(work)); }

std::size_t ThreadPool::ThreadCount() noexcept { return Workers::Instance().Count(); }

} // namespace Kelvane::Platform
