#pragma once

#include <gio/gio.h>

#include <string>

namespace Kelvane::Testing {

// A dbus-daemon of the test's own, with the configuration beside this file,
// that stands in for the system bus: DBUS_SYSTEM_BUS_ADDRESS points at it,
// so the code under test reaches it as the system bus. One per test process
// (GLib keeps its system bus connection for the process), started on first
// use and stopped when the process ends.
class PrivateBus {
public:
    static PrivateBus& Get();

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& Address() const noexcept { return _address; }
    // The process's system bus connection, on the private bus.
    GDBusConnection* Connection() const noexcept { return _connection; }

    // Whether a service holds the name now.
    bool HasOwner(const std::string& name) const;

    // A method call that waits for its answer; throws std::runtime_error
    // with the D-Bus error's text. The answer is owned by the caller.
    GVariant* Call(const std::string& destination, const std::string& path, const std::string& interface,
                   const std::string& method, GVariant* parameters) const;
    // The same for a call whose answer is not looked at.
    void CallVoid(const std::string& destination, const std::string& path, const std::string& interface,
                  const std::string& method, GVariant* parameters) const;

private:
    PrivateBus();
    ~PrivateBus();

    GPid _daemon = 0;
    std::string _address;
    GDBusConnection* _connection = nullptr;
};

} // namespace Kelvane::Testing
