#pragma once

#include "platform/async/OperationCanceledException.h"

#include <atomic>
#include <memory>

namespace Kelvane::Platform {

namespace Detail {
struct CancellationState {
    std::atomic<bool> Canceled{false};
};
} // namespace Detail

// A view of a CancellationTokenSource's state; cheap to copy, safe to test
// from any thread. A default token is never canceled.
class CancellationToken {
public:
    CancellationToken() = default;

    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const noexcept
    {
        return _state && _state->Canceled.load(std::memory_order_acquire);
    }

    // Throws OperationCanceledException when cancellation was requested.
    void ThrowIfCancellationRequested() const
    {
        if (IsCancellationRequested()) throw OperationCanceledException();
    }

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<Detail::CancellationState> state) : _state(std::move(state)) {}

    std::shared_ptr<Detail::CancellationState> _state;
};

} // namespace Kelvane::Platform
