#pragma once

#include <exception>
#include <functional>
#include <string>

namespace Kelvane::Platform {

// The two application-wide places a failure goes when no caller is left to
// take it. The application sets them at start-up; until then, and whenever a
// hook is cleared, the failure is written to stderr.
class FailureHooks {
public:
    using Hook = std::function<void(std::exception_ptr)>;

    // A task failed and was released without anyone taking its result. Called
    // on whatever thread released or finished the task.
    static void SetUnobservedFailureHook(Hook hook);
    // A failure escaped a fire-and-forget handler, a dispatched work item or a
    // timer tick. Called on the thread where it escaped (normally the UI thread).
    static void SetUnhandledErrorHook(Hook hook);

    // Never throw: a hook that throws is reported to stderr.
    static void ReportUnobservedFailure(std::exception_ptr error) noexcept;
    static void ReportUnhandledError(std::exception_ptr error) noexcept;

    // "<type>: <message>" for an exception, the type demangled.
    static std::string Describe(std::exception_ptr error);
};

} // namespace Kelvane::Platform
