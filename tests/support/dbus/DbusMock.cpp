#include "support/dbus/DbusMock.h"

#include "support/dbus/PrivateBus.h"

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <csignal>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

namespace Kelvane::Testing {

namespace {

// The system's interpreter: python3-dbusmock is a Debian package of it.
constexpr const char* Python = "/usr/bin/python3";

bool WaitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

std::vector<std::string> DbusMock::TemplateArguments(const std::string& templateName, const std::string& parametersJson)
{
    return {"--template", templateName, "--parameters", parametersJson};
}

std::vector<std::string> DbusMock::ObjectArguments(const std::string& busName, const std::string& path,
                                                   const std::string& interface)
{
    return {busName, path, interface};
}

DbusMock::DbusMock(std::string busName, const std::vector<std::string>& arguments) : _busName(std::move(busName))
{
    PrivateBus& bus = PrivateBus::Get();
    std::vector<std::string> words{Python, "-m", "dbusmock", "--system"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &_pid, &error)) {
        const std::string text = error->message;
        g_error_free(error);
        throw std::runtime_error("Cannot start python3-dbusmock: " + text);
    }
    if (!WaitFor([&] { return bus.HasOwner(_busName); })) {
        throw std::runtime_error("python3-dbusmock did not take the name " + _busName);
    }
}

DbusMock::~DbusMock()
{
    if (_pid <= 0) return;
    ::kill(_pid, SIGTERM);
    ::waitpid(_pid, nullptr, 0);
    g_spawn_close_pid(_pid);
    try {
        WaitFor([&] { return !PrivateBus::Get().HasOwner(_busName); });
    } catch (...) {
    }
}

std::vector<std::string> DbusMock::CalledMethods(const std::string& path) const
{
    GVariant* answer = PrivateBus::Get().Call(_busName, path, MockInterface, "GetCalls", nullptr);
    std::vector<std::string> names;
    GVariantIter* calls = nullptr;
    g_variant_get(answer, "(a(tsav))", &calls);
    guint64 time = 0;
    const char* name = nullptr;
    GVariantIter* arguments = nullptr;
    while (g_variant_iter_loop(calls, "(t&sav)", &time, &name, &arguments)) names.emplace_back(name);
    g_variant_iter_free(calls);
    g_variant_unref(answer);
    return names;
}

} // namespace Kelvane::Testing
