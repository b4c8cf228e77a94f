#pragma once

#include "platform/async/FailureHooks.h"

#include <coroutine>
#include <exception>

namespace Kelvane::Platform {

// The return type of a coroutine that nobody waits for, such as an event
// handler that starts asynchronous work. It runs eagerly like a Task and
// frees itself at its end; a failure that escapes it, cancellation included,
// goes to the unhandled-error hook.
struct FireAndForget {
    struct promise_type {
        FireAndForget get_return_object() const noexcept { return {}; }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept { FailureHooks::ReportUnhandledError(std::current_exception()); }
    };
};

} // namespace Kelvane::Platform
