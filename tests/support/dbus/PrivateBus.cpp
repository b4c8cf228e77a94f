#include "support/dbus/PrivateBus.h"

#include <glib.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace Kelvane::Testing {

namespace {

// Reads the daemon's first line (its address) from the pipe.
std::string ReadLine(int fd)
{
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n') break;
        line += c;
    }
    return line;
}

std::string ErrorText(GError* error)
{
    std::string text = error ? error->message : "unknown D-Bus error";
    if (error) g_error_free(error);
    return text;
}

} // namespace

PrivateBus& PrivateBus::Get()
{
    static PrivateBus bus;
    return bus;
}

PrivateBus::PrivateBus()
{
    const std::string config = std::string("--config-file=") + KELVANE_DBUS_TEST_CONFIG;
    const char* argv[] = {"dbus-daemon", config.c_str(), "--print-address", "--nofork", nullptr};
    int out = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                  nullptr, &_daemon, nullptr, &out, nullptr, &error)) {
        throw std::runtime_error("Cannot start dbus-daemon: " + ErrorText(error));
    }
    _address = ReadLine(out);
    ::close(out);
    if (_address.empty()) throw std::runtime_error("dbus-daemon printed no address");
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", _address.c_str(), 1);
    _connection = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!_connection) throw std::runtime_error("Cannot connect to the private bus: " + ErrorText(error));
    // The daemon goes before the process ends; that must not end the process.
    g_dbus_connection_set_exit_on_close(_connection, FALSE);
}

PrivateBus::~PrivateBus()
{
    if (_connection) {
        g_dbus_connection_close_sync(_connection, nullptr, nullptr);
        g_object_unref(_connection);
    }
    if (_daemon > 0) {
        ::kill(_daemon, SIGTERM);
        ::waitpid(_daemon, nullptr, 0);
        g_spawn_close_pid(_daemon);
    }
}

bool PrivateBus::HasOwner(const std::string& name) const
{
    GVariant* answer = Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                            g_variant_new("(s)", name.c_str()));
    gboolean owned = FALSE;
    g_variant_get(answer, "(b)", &owned);
    g_variant_unref(answer);
    return owned;
}

GVariant* PrivateBus::Call(const std::string& destination, const std::string& path, const std::string& interface,
                           const std::string& method, GVariant* parameters) const
{
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_sync(_connection, destination.c_str(), path.c_str(), interface.c_str(),
                                                   method.c_str(), parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000,
                                                   nullptr, &error);
    if (!answer) throw std::runtime_error(interface + "." + method + ": " + ErrorText(error));
    return answer;
}

void PrivateBus::CallVoid(const std::string& destination, const std::string& path, const std::string& interface,
                          const std::string& method, GVariant* parameters) const
{
    g_variant_unref(Call(destination, path, interface, method, parameters));
}

} // namespace Kelvane::Testing
