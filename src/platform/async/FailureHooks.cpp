#include "platform/async/FailureHooks.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace Kelvane::Platform {

namespace {

struct Hooks {
    std::mutex Mutex;
    std::shared_ptr<const FailureHooks::Hook> Unobserved;
    std::shared_ptr<const FailureHooks::Hook> Unhandled;
};

Hooks& TheHooks()
{
    // Never destroyed: failures can still arrive from worker threads at exit.
    static Hooks* hooks = new Hooks();
    return *hooks;
}

void Set(std::shared_ptr<const FailureHooks::Hook> Hooks::*slot, FailureHooks::Hook hook)
{
    auto shared = hook ? std::make_shared<const FailureHooks::Hook>(std::move(hook)) : nullptr;
    Hooks& hooks = TheHooks();
    std::lock_guard lock(hooks.Mutex);
    (hooks.*slot).swap(shared);
}

void WriteToStderr(const char* what, std::exception_ptr error) noexcept
{
    try {
        std::fprintf(stderr, "Kelvane: %s: %s\n", what, FailureHooks::Describe(error).c_str());
    } catch (...) {
        std::fprintf(stderr, "Kelvane: %s\n", what);
    }
}

void Report(std::shared_ptr<const FailureHooks::Hook> Hooks::*slot, const char* what, std::exception_ptr error) noexcept
{
    if (!error) return;
    std::shared_ptr<const FailureHooks::Hook> hook;
    {
        Hooks& hooks = TheHooks();
        std::lock_guard lock(hooks.Mutex);
        hook = hooks.*slot;
    }
    if (!hook) {
        WriteToStderr(what, error);
        return;
    }
    try {
        (*hook)(error);
    } catch (...) {
        WriteToStderr("failure hook threw", std::current_exception());
        WriteToStderr(what, error);
    }
}

} // namespace

void FailureHooks::SetUnobservedFailureHook(Hook hook) { Set(&Hooks::Unobserved, std::move(hook)); }

void FailureHooks::SetUnhandledErrorHook(Hook hook) { Set(&Hooks::Unhandled, std::move(hook)); }

void FailureHooks::ReportUnobservedFailure(std::exception_ptr error) noexcept
{
    Report(&Hooks::Unobserved, "unobserved task failure", error);
}

void FailureHooks::ReportUnhandledError(std::exception_ptr error) noexcept
{
    Report(&Hooks::Unhandled, "unhandled error", error);
}

std::string FailureHooks::Describe(std::exception_ptr error)
{
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (...) {
        std::string type = "unknown exception";
        if (const std::type_info* info = abi::__cxa_current_exception_type()) {
            int status = 0;
            std::unique_ptr<char, decltype(&std::free)> demangled(
                abi::__cxa_demangle(info->name(), nullptr, nullptr, &status), &std::free);
            type = status == 0 && demangled ? demangled.get() : info->name();
        }
        try {
            throw;
        } catch (const std::exception& e) {
            return type + ": " + e.what();
        } catch (...) {
            return type;
        }
    }
}

} // namespace Kelvane::Platform
