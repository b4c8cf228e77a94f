/*
 * Starts weston as a child process and returns from the constructor only when its socket exists in
 * a fresh runtime folder. Stop is the one way out, shared by the destructor and the failure paths
 * of the constructor: it ends the child if there is one and removes the folder.
 */
#include "support/HeadlessWeston.h"

#include "support/SpawnProgram.h"

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

namespace Kelvane::Testing {

HeadlessWeston::HeadlessWeston(int width, int height)
{
    gchar* runtime = g_dir_make_tmp("kelvane-weston-XXXXXX", nullptr);
    if (!runtime) throw std::runtime_error("Cannot make a runtime folder for weston");
    _runtime = runtime;
    g_free(runtime);
    const std::string widthArgument = "--width=" + std::to_string(width);
    const std::string heightArgument = "--height=" + std::to_string(height);
    const std::string socketArgument = "--socket=" + _socket;
    const std::string logArgument = "--log=" + (_runtime / "weston.log").string();
    // The array only points into the strings above, so they must stay alive until the spawn call
    // returns.
    const char* argv[] = {"weston",
                          "--backend=headless-backend.so",
                          "--use-pixman",
                          widthArgument.c_str(),
                          heightArgument.c_str(),
                          socketArgument.c_str(),
                          logArgument.c_str(),
                          "--idle-time=0",
                          nullptr};
    try {
        _pid = SpawnProgram(argv, "XDG_RUNTIME_DIR", _runtime.string());
    } catch (...) {
        // A constructor that throws never gets its destructor run, so the folder has to be cleared
        // by hand.
        Stop();
        throw;
    }
    // It takes clients once its socket is there.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(_runtime / _socket)) {
        // A match means weston has already exited and been reaped. Zeroing _pid keeps Stop from
        // signalling or awaiting a process id that is no longer ours.
        if (waitpid(_pid, nullptr, WNOHANG) == _pid) {
            g_spawn_close_pid(_pid);
            _pid = 0;
        }
        if (_pid == 0 || std::chrono::steady_clock::now() > end) {
            Stop();
            throw std::runtime_error("weston did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

HeadlessWeston::~HeadlessWeston() { Stop(); }

void HeadlessWeston::Stop() noexcept
{
    // The blocking wait lets weston finish before its folder is deleted.
    if (_pid > 0) {
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
        g_spawn_close_pid(_pid);
        _pid = 0;
    }
    // Stop is noexcept, so a failed removal goes into an error code instead of an exception.
    std::error_code ignored;
    std::filesystem::remove_all(_runtime, ignored);
}

} // namespace Kelvane::Testing
