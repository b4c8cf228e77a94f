#pragma once

#include "platform/async/CancellationState.h"
#include "platform/async/CancellationTokenRegistration.h"
#include "platform/async/OperationCanceledException.h"

#include <functional>
#include <memory>

namespace Kelvane::Platform {

// A view of a CancellationTokenSource's state; cheap to copy, safe to test
// from any thread. A default token is never canceled.
class CancellationToken {
public:
    CancellationToken() = default;

    static CancellationToken None() { return {}; }

    // One atomic load: cheap enough for every element of a hot loop.
    bool IsCancellationRequested() const noexcept
    {
        return _state && _state->Canceled.load(std::memory_order_acquire);
    }

    // False for None and default tokens, which nothing can cancel.
    bool CanBeCanceled() const noexcept { return _state != nullptr; }

    // Throws OperationCanceledException when cancellation was requested.
    void ThrowIfCancellationRequested() const
    {
        if (IsCancellationRequested()) throw OperationCanceledException();
    }

    // Runs the callback once, on the thread that cancels (a CancelAfter
    // cancels on the timer thread), or at once on this thread when
    // cancellation was already requested. The callback must be quick and
    // should not throw; one that throws is reported as an unhandled error.
    // Releasing the registration removes it (see CancellationTokenRegistration).
    [[nodiscard]] CancellationTokenRegistration Register(std::function<void()> callback) const;

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<Detail::CancellationState> state) : _state(std::move(state)) {}

    std::shared_ptr<Detail::CancellationState> _state;
};

} // namespace Kelvane::Platform
