#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace Kelvane::Testing {

// One python3-dbusmock service on the private bus (PrivateBus), from start
// until its name is owned to its end and the name's release. Its mock
// interface (org.freedesktop.DBus.Mock) scripts it through PrivateBus::Call.
class DbusMock {
public:
    static constexpr const char* MockInterface = "org.freedesktop.DBus.Mock";

    // A service from a template: one of dbusmock's own by name, or a file of ours by path.
    static std::vector<std::string> TemplateArguments(const std::string& templateName,
                                                      const std::string& parametersJson = "{}");
    // A bare object: name, path and main interface.
    static std::vector<std::string> ObjectArguments(const std::string& busName, const std::string& path,
                                                    const std::string& interface);

    // Starts `python3 -m dbusmock --system <arguments>` and waits until it owns `busName`.
    DbusMock(std::string busName, const std::vector<std::string>& arguments);
    ~DbusMock();
    DbusMock(const DbusMock&) = delete;
    DbusMock& operator=(const DbusMock&) = delete;

    const std::string& BusName() const noexcept { return _busName; }

    // The methods the object at `path` was called with so far, by name.
    std::vector<std::string> CalledMethods(const std::string& path) const;

private:
    std::string _busName;
    GPid _pid = 0;
};

} // namespace Kelvane::Testing
