#pragma once

#include "platform/async/CancellationToken.h"

namespace Kelvane::Platform {

class CancellationTokenSource {
public:
    CancellationTokenSource() : _state(std::make_shared<Detail::CancellationState>()) {}

    void Cancel() noexcept { _state->Canceled.store(true, std::memory_order_release); }
    bool IsCancellationRequested() const noexcept { return _state->Canceled.load(std::memory_order_acquire); }
    CancellationToken Token() const { return CancellationToken(_state); }

private:
    std::shared_ptr<Detail::CancellationState> _state;
};

} // namespace Kelvane::Platform
