#pragma once

#include <glib.h>

#include <stdexcept>
#include <string>

namespace Kelvane::Testing {

// Starts a program found on PATH, with one variable added to the test's
// environment, left for the caller to reap. Throws with the program's name.
inline GPid SpawnProgram(const char* const* argv, const char* variable, const std::string& value)
{
    gchar** environment = g_environ_setenv(g_get_environ(), variable, value.c_str(), TRUE);
    GPid pid = 0;
    GError* error = nullptr;
    const bool started = g_spawn_async(nullptr, const_cast<char**>(argv), environment,
                                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                       nullptr, nullptr, &pid, &error);
    g_strfreev(environment);
    if (!started) {
        const std::string text = error->message;
        g_error_free(error);
        throw std::runtime_error(std::string("Cannot start ") + argv[0] + ": " + text);
    }
    return pid;
}

} // namespace Kelvane::Testing
