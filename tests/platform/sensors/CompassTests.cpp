#include "platform/async/RunUntilComplete.h"
#include "platform/sensors/Compass.h"
#include "support/GtkTest.h"
#include "support/dbus/DbusMock.h"
#include "support/dbus/PrivateBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Kelvane::Platform {
namespace {

using Kelvane::Testing::DbusMock;
using Kelvane::Testing::IterateUntil;
using Kelvane::Testing::PrivateBus;

constexpr const char* Name = "net.hadess.SensorProxy";
constexpr const char* Path = "/net/hadess/SensorProxy/Compass";
constexpr const char* Interface = "net.hadess.SensorProxy.Compass";

// iio-sensor-proxy's compass object. dbusmock's template gives its
// properties; the service has its claim methods on the compass interface,
// where the template has none, so they are added.
class SensorProxy {
public:
    explicit SensorProxy(bool hasCompass) : _mock(Name, DbusMock::ObjectArguments(Name, Path, Interface))
    {
        GVariantBuilder parameters;
        g_variant_builder_init(&parameters, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&parameters, "{sv}", "has_compass", g_variant_new_boolean(hasCompass));
        Bus().CallVoid(Name, Path, DbusMock::MockInterface, "AddTemplate",
                       g_variant_new("(sa{sv})", "iio-sensors-proxy", &parameters));
        Bus().CallVoid(Name, Path, DbusMock::MockInterface, "AddMethods",
                       g_variant_new_parsed("(%s, [('ClaimCompass', '', '', ''), ('ReleaseCompass', '', '', '')])",
                                            Interface));
    }

    void SetHeading(double heading) const
    {
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&properties, "{sv}", "CompassHeading", g_variant_new_double(heading));
        Bus().CallVoid(Name, Path, DbusMock::MockInterface, "UpdateProperties",
                       g_variant_new("(sa{sv})", Interface, &properties));
    }

    int Calls(const std::string& method) const
    {
        const auto calls = _mock.CalledMethods(Path);
        return static_cast<int>(std::count(calls.begin(), calls.end(), method));
    }

private:
    static PrivateBus& Bus() { return PrivateBus::Get(); }
    DbusMock _mock;
};

TEST(CompassTest, TheCompassIsClaimedReportsHeadingsAndIsReleasedWhenItGoes)
{
    SensorProxy proxy(true);
    std::shared_ptr<Compass> compass = RunUntilComplete(Compass::GetDefaultAsync());
    ASSERT_TRUE(compass);
    EXPECT_EQ(proxy.Calls("ClaimCompass"), 1);
    compass->SetReportInterval(std::max(compass->MinimumReportInterval(), std::chrono::milliseconds(100)));
    EXPECT_EQ(compass->ReportInterval(), std::chrono::milliseconds(100));

    std::vector<double> headings;
    compass->ReadingChanged += [&](Compass&, CompassReadingChangedEventArgs& e) {
        headings.push_back(e.Reading.HeadingMagneticNorth);
    };
    proxy.SetHeading(271.5);
    ASSERT_TRUE(IterateUntil([&] { return headings.size() == 1; }));
    EXPECT_DOUBLE_EQ(headings[0], 271.5);
    proxy.SetHeading(-1); // the service's "no heading yet"
    proxy.SetHeading(3);
    ASSERT_TRUE(IterateUntil([&] { return headings.size() == 2; }));
    EXPECT_DOUBLE_EQ(headings[1], 3);

    compass.reset();
    EXPECT_TRUE(IterateUntil([&] { return proxy.Calls("ReleaseCompass") == 1; }));
}

TEST(CompassTest, NoServiceOrNoCompassIsNoCompass)
{
    PrivateBus::Get();
    EXPECT_FALSE(RunUntilComplete(Compass::GetDefaultAsync())) << "no iio-sensor-proxy";
    SensorProxy proxy(false);
    EXPECT_FALSE(RunUntilComplete(Compass::GetDefaultAsync()));
    EXPECT_EQ(proxy.Calls("ClaimCompass"), 0);
}

} // namespace
} // namespace Kelvane::Platform
