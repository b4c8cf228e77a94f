#include "platform/async/CancellationState.h"

#include "platform/async/FailureHooks.h"

#include <algorithm>

namespace Kelvane::Platform::Detail {

void CancellationState::Cancel() noexcept
{
    if (Canceled.exchange(true, std::memory_order_acq_rel)) return;
    // A callback may release the last source or registration that holds us.
    const std::shared_ptr<CancellationState> self = shared_from_this();
    for (;;) {
        std::function<void()> callback;
        {
            std::lock_guard lock(_mutex);
            if (_callbacks.empty()) {
                _runningId = 0;
                break;
            }
            _runningId = _callbacks.back().first;
            _runningThread = std::this_thread::get_id();
            callback = std::move(_callbacks.back().second);
            _callbacks.pop_back();
        }
        try {
            callback();
        } catch (...) {
            FailureHooks::ReportUnhandledError(std::current_exception());
        }
        {
            std::lock_guard lock(_mutex);
            _runningId = 0;
        }
        _callbackDone.notify_all();
    }
}

std::uint64_t CancellationState::Register(std::function<void()> callback)
{
    {
        std::lock_guard lock(_mutex);
        if (!Canceled.load(std::memory_order_acquire)) {
            const std::uint64_t id = _nextId++;
            _callbacks.emplace_back(id, std::move(callback));
            return id;
        }
    }
    callback();
    return 0;
}

void CancellationState::Unregister(std::uint64_t id) noexcept
{
    std::unique_lock lock(_mutex);
    const auto found = std::find_if(_callbacks.begin(), _callbacks.end(), [id](const auto& entry) { return entry.first == id; });
    if (found != _callbacks.end()) {
        _callbacks.erase(found);
        return;
    }
    // Unregistering from inside the callback itself must not wait for itself.
    if (_runningThread == std::this_thread::get_id()) return;
    _callbackDone.wait(lock, [&] { return _runningId != id; });
}

} // namespace Kelvane::Platform::Detail
