#pragma once

#include "support/dbus/DbusMock.h"
#include "support/dbus/PrivateBus.h"

#include <string>
#include <vector>

namespace Kelvane::Testing {

// GeoClue 2 on the private bus, scripted: access allowed or refused, fixes set
// by the test and sent to the running clients as the real service sends them.
class ScriptedGeoClue {
public:
    static constexpr const char* BusName = "org.freedesktop.GeoClue2";
    static constexpr const char* ManagerPath = "/org/freedesktop/GeoClue2/Manager";

    struct Client {
        std::string Path;
        bool Active = false;
        unsigned AccuracyLevel = 0;
        unsigned DistanceThreshold = 0;
        unsigned TimeThreshold = 0;
        std::string DesktopId;
    };

    explicit ScriptedGeoClue(bool accessAllowed = true)
        : _mock(BusName, DbusMock::TemplateArguments(KELVANE_GEOCLUE_TEMPLATE, accessAllowed
                                                                                   ? R"({"access_allowed": true})"
                                                                                   : R"({"access_allowed": false})"))
    {
    }

    void SetAccessAllowed(bool allowed) const
    {
        PrivateBus::Get().CallVoid(BusName, ManagerPath, DbusMock::MockInterface, "SetAccessAllowed",
                                   g_variant_new("(b)", allowed));
    }

    // Speed and heading -1 stand for unknown, as GeoClue says it.
    void SetLocation(double latitude, double longitude, double accuracy, double speed = -1, double heading = -1) const
    {
        PrivateBus::Get().CallVoid(BusName, ManagerPath, DbusMock::MockInterface, "SetLocation",
                                   g_variant_new("(ddddd)", latitude, longitude, accuracy, speed, heading));
    }

    // The clients that exist now (a deleted client is gone).
    std::vector<Client> Clients() const
    {
        GVariant* answer =
            PrivateBus::Get().Call(BusName, ManagerPath, DbusMock::MockInterface, "GetClients", nullptr);
        std::vector<Client> clients;
        GVariantIter* items = nullptr;
        g_variant_get(answer, "(a(sbuuus))", &items);
        const char* path = nullptr;
        gboolean active = FALSE;
        guint accuracy = 0, distance = 0, time = 0;
        const char* desktopId = nullptr;
        while (g_variant_iter_loop(items, "(&sbuuu&s)", &path, &active, &accuracy, &distance, &time, &desktopId)) {
            clients.push_back({path, active != FALSE, accuracy, distance, time, desktopId});
        }
        g_variant_iter_free(items);
        g_variant_unref(answer);
        return clients;
    }

    const DbusMock& Mock() const noexcept { return _mock; }

private:
    DbusMock _mock;
};

} // namespace Kelvane::Testing
