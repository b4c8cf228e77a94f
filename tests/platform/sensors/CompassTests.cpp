#include "platform/async/RunUntilComplete.h"
#include "platform/sensors/Compass.h"
#include "support/GtkTest.h"
#include "support/dbus/ScriptedSensorProxy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Kelvane::Platform {
namespace {

using Kelvane::Testing::IterateUntil;
using Kelvane::Testing::PrivateBus;
using Kelvane::Testing::ScriptedSensorProxy;

TEST(CompassTest, TheCompassIsClaimedReportsHeadingsAndIsReleasedWhenItGoes)
{
    ScriptedSensorProxy proxy(true);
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
    ScriptedSensorProxy proxy(false);
    EXPECT_FALSE(RunUntilComplete(Compass::GetDefaultAsync()));
    EXPECT_EQ(proxy.Calls("ClaimCompass"), 0);
}

} // namespace
} // namespace Kelvane::Platform
