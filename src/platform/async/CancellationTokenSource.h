#pragma once

#include "platform/async/CancellationToken.h"
#include "platform/async/CancellationTokenRegistration.h"
#include "platform/async/TimerQueue.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace Kelvane::Platform {

// Owns a cancellation state and hands out tokens for it. Movable, not
// copyable. Releasing a source does not cancel it: it unlinks it from its
// parents and drops a pending CancelAfter; tokens already handed out keep
// answering for the state as it stands.
class CancellationTokenSource {
public:
    CancellationTokenSource();
    CancellationTokenSource(CancellationTokenSource&& other) noexcept;
    CancellationTokenSource& operator=(CancellationTokenSource&& other) noexcept;
    CancellationTokenSource(const CancellationTokenSource&) = delete;
    CancellationTokenSource& operator=(const CancellationTokenSource&) = delete;
    ~CancellationTokenSource();

    // Safe from any thread; runs the tokens' callbacks on this thread. Only
    // the first call does anything.
    void Cancel() noexcept;

    // Cancels once the delay has passed (on the timer thread), replacing an
    // earlier CancelAfter; a delay of zero or less cancels now. Does nothing
    // once cancellation was requested.
    void CancelAfter(std::chrono::steady_clock::duration delay);

    bool IsCancellationRequested() const noexcept
    {
        return _state && _state->Canceled.load(std::memory_order_acquire);
    }

    CancellationToken Token() const { return CancellationToken(_state); }

    // A source that is also canceled when any of the tokens is; canceled at
    // once when one of them already is.
    template <class... Tokens>
    static CancellationTokenSource CreateLinkedTokenSource(const Tokens&... tokens)
    {
        CancellationTokenSource source;
        (source.Link(tokens), ...);
        return source;
    }

private:
    void Link(const CancellationToken& token);
    void Release() noexcept;

    std::shared_ptr<Detail::CancellationState> _state;
    std::vector<CancellationTokenRegistration> _links;
    std::optional<Detail::TimerQueue::Key> _timer;
};

} // namespace Kelvane::Platform
