#include "platform/async/CancellationTokenSource.h"

#include <utility>

namespace Kelvane::Platform {

CancellationTokenSource::CancellationTokenSource() : _state(std::make_shared<Detail::CancellationState>()) {}

CancellationTokenSource::CancellationTokenSource(CancellationTokenSource&& other) noexcept
    : _state(std::move(other._state)), _links(std::move(other._links)), _timer(std::exchange(other._timer, std::nullopt))
{
}

CancellationTokenSource& CancellationTokenSource::operator=(CancellationTokenSource&& other) noexcept
{
    if (this != &other) {
        Release();
        _state = std::move(other._state);
        _links = std::move(other._links);
        _timer = std::exchange(other._timer, std::nullopt);
    }
    return *this;
}

CancellationTokenSource::~CancellationTokenSource() { Release(); }

void CancellationTokenSource::Release() noexcept
{
    if (_timer) Detail::TimerQueue::Instance().Cancel(*_timer);
    _timer.reset();
    // Waits for a parent's cancellation that is running our link right now.
    _links.clear();
    _state.reset();
}

void CancellationTokenSource::Cancel() noexcept
{
    if (_state) _state->Cancel();
}

void CancellationTokenSource::CancelAfter(std::chrono::steady_clock::duration delay)
{
    if (!_state || IsCancellationRequested()) return;
    Detail::TimerQueue& timers = Detail::TimerQueue::Instance();
    if (_timer) timers.Cancel(*_timer);
    _timer.reset();
    if (delay <= std::chrono::steady_clock::duration::zero()) {
        Cancel();
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    // A delay too long to add (duration::max() as "never") waits forever.
    const Clock::time_point due = delay < Clock::time_point::max() - now ? now + delay : Clock::time_point::max();
    _timer = timers.Schedule(due,
                             [weak = std::weak_ptr<Detail::CancellationState>(_state)] {
                                 if (const auto state = weak.lock()) state->Cancel();
                             });
}

void CancellationTokenSource::Link(const CancellationToken& token)
{
    if (!token.CanBeCanceled()) return;
    // The link is removed in Release before the state can go, so the raw
    // pointer never dangles; Cancel keeps the state alive while it runs.
    Detail::CancellationState* state = _state.get();
    CancellationTokenRegistration link = token.Register([state] { state->Cancel(); });
    if (IsCancellationRequested()) return;
    _links.push_back(std::move(link));
}

} // namespace Kelvane::Platform
