#pragma once

#include "platform/async/FailureHooks.h"

#include <exception>
#include <utility>

namespace Kelvane::Platform::Detail {

// Runs a handler called from GTK, whose C frames no exception may cross: a
// failure goes to the unhandled-error hook, as a failing event handler's would.
template <class F>
void Guarded(F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (...) {
        FailureHooks::ReportUnhandledError(std::current_exception());
    }
}

} // namespace Kelvane::Platform::Detail
