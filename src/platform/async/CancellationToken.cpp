#include "platform/async/CancellationToken.h"

namespace Kelvane::Platform {

CancellationTokenRegistration CancellationToken::Register(std::function<void()> callback) const
{
    if (!_state) return {};
    const std::uint64_t id = _state->Register(std::move(callback));
    if (id == 0) return {};
    return CancellationTokenRegistration(_state, id);
}

} // namespace Kelvane::Platform
