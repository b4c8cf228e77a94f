#pragma once

#include "support/dbus/DbusMock.h"
#include "support/dbus/PrivateBus.h"

#include <algorithm>
#include <string>

namespace Kelvane::Testing {

inline constexpr const char* SensorProxyName = "net.hadess.SensorProxy";
inline constexpr const char* SensorProxyCompassPath = "/net/hadess/SensorProxy/Compass";
inline constexpr const char* SensorProxyCompassInterface = "net.hadess.SensorProxy.Compass";

// iio-sensor-proxy's compass object. dbusmock's template gives its
// properties; the service has its claim methods on the compass interface,
// where the template has none, so they are added.
class ScriptedSensorProxy {
public:
    explicit ScriptedSensorProxy(bool hasCompass)
        : _mock(SensorProxyName,
                DbusMock::ObjectArguments(SensorProxyName, SensorProxyCompassPath, SensorProxyCompassInterface))
    {
        GVariantBuilder parameters;
        g_variant_builder_init(&parameters, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&parameters, "{sv}", "has_compass", g_variant_new_boolean(hasCompass));
        Bus().CallVoid(SensorProxyName, SensorProxyCompassPath, DbusMock::MockInterface, "AddTemplate",
                       g_variant_new("(sa{sv})", "iio-sensors-proxy", &parameters));
        Bus().CallVoid(SensorProxyName, SensorProxyCompassPath, DbusMock::MockInterface, "AddMethods",
                       g_variant_new_parsed("(%s, [('ClaimCompass', '', '', ''), ('ReleaseCompass', '', '', '')])",
                                            SensorProxyCompassInterface));
    }

    void SetHeading(double heading) const
    {
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&properties, "{sv}", "CompassHeading", g_variant_new_double(heading));
        Bus().CallVoid(SensorProxyName, SensorProxyCompassPath, DbusMock::MockInterface, "UpdateProperties",
                       g_variant_new("(sa{sv})", SensorProxyCompassInterface, &properties));
    }

    int Calls(const std::string& method) const
    {
        const auto calls = _mock.CalledMethods(SensorProxyCompassPath);
        return static_cast<int>(std::count(calls.begin(), calls.end(), method));
    }

private:
    static PrivateBus& Bus() { return PrivateBus::Get(); }
    DbusMock _mock;
};

} // namespace Kelvane::Testing
