#include "platform/async/OperationCanceledException.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/sensors/Geolocator.h"
#include "support/GtkTest.h"
#include "support/dbus/ScriptedGeoClue.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace Kelvane::Platform {
namespace {

using Kelvane::Testing::IterateUntil;
using Kelvane::Testing::PrivateBus;
using Kelvane::Testing::ScriptedGeoClue;

std::unique_ptr<Geolocator> MakeGeolocator()
{
    return std::make_unique<Geolocator>(PositionAccuracy::High, 10.0, std::chrono::milliseconds(3000));
}

bool HasActiveClient(const ScriptedGeoClue& geoclue)
{
    for (const auto& client : geoclue.Clients()) {
        if (client.Active) return true;
    }
    return false;
}

TEST(GeolocatorTest, AnAllowedClientAsksForExactFixesEvery10MetresAnd3SecondsAndReportsThem)
{
    ScriptedGeoClue geoclue;
    EXPECT_EQ(RunUntilComplete(Geolocator::RequestAccessAsync()), GeolocationAccessStatus::Allowed);
    // The access check's own client is deleted again.
    ASSERT_TRUE(IterateUntil([&] { return geoclue.Clients().empty(); }));

    auto geolocator = MakeGeolocator();
    std::vector<Geocoordinate> reported;
    geolocator->PositionChanged += [&](Geolocator&, PositionChangedEventArgs& e) {
        reported.push_back(e.Position.Coordinate);
    };
    ASSERT_TRUE(IterateUntil([&] { return HasActiveClient(geoclue); }));
    const auto client = geoclue.Clients().at(0);
    EXPECT_EQ(client.DesktopId, "org.kelvane.Kelvane");
    EXPECT_EQ(client.AccuracyLevel, 8u) << "exact";
    EXPECT_EQ(client.DistanceThreshold, 10u);
    EXPECT_EQ(client.TimeThreshold, 3u);

    // Vaduz, moving north-east at walking pace.
    geoclue.SetLocation(47.1410, 9.5215, 12.5, 1.4, 45);
    ASSERT_TRUE(IterateUntil([&] { return reported.size() == 1; }));
    EXPECT_DOUBLE_EQ(reported[0].Latitude, 47.1410);
    EXPECT_DOUBLE_EQ(reported[0].Longitude, 9.5215);
    EXPECT_DOUBLE_EQ(reported[0].Accuracy, 12.5);
    EXPECT_EQ(reported[0].Speed, std::optional<double>(1.4));
    EXPECT_EQ(reported[0].Heading, std::optional<double>(45));

    // GeoClue's -1 is "unknown".
    geoclue.SetLocation(47.1420, 9.5225, 30);
    ASSERT_TRUE(IterateUntil([&] { return reported.size() == 2; }));
    EXPECT_FALSE(reported[1].Speed);
    EXPECT_FALSE(reported[1].Heading);

    // The one-off request answers with the current fix at once.
    const Geoposition current = RunUntilComplete(geolocator->GetGeopositionAsync());
    EXPECT_DOUBLE_EQ(current.Coordinate.Latitude, 47.1420);

    // Letting it go deletes the client in GeoClue.
    geolocator.reset();
    EXPECT_TRUE(IterateUntil([&] { return geoclue.Clients().empty(); }));
}

TEST(GeolocatorTest, TheOneOffRequestWaitsForTheFirstFixAndIsCancelledWhenTheGeolocatorGoes)
{
    ScriptedGeoClue geoclue;
    auto geolocator = MakeGeolocator();
    Task<Geoposition> first = geolocator->GetGeopositionAsync();
    ASSERT_TRUE(IterateUntil([&] { return HasActiveClient(geoclue); }));
    EXPECT_FALSE(first.IsCompleted());
    geoclue.SetLocation(47.1389, 9.5209, 8);
    EXPECT_DOUBLE_EQ(RunUntilComplete(std::move(first)).Coordinate.Longitude, 9.5209);

    auto other = MakeGeolocator();
    Task<Geoposition> pending = other->GetGeopositionAsync();
    other.reset();
    EXPECT_THROW(RunUntilComplete(std::move(pending)), OperationCanceledException);
}

TEST(GeolocatorTest, AGeolocatorLetGoWhileItStartsLeavesNoClientInGeoClue)
{
    ScriptedGeoClue geoclue;
    // Let go after 0 to 40 turns of the main loop: before, during and after
    // GeoClue answers for the client, starts it and sends its first fix.
    geoclue.SetLocation(47.1410, 9.5215, 12.5);
    for (int turns = 0; turns <= 40; turns += 2) {
        auto geolocator = MakeGeolocator();
        for (int turn = 0; turn < turns; ++turn) {
            if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(500);
        }
        geolocator.reset();
        EXPECT_TRUE(IterateUntil([&] { return geoclue.Clients().empty(); }, std::chrono::seconds(5)))
            << "let go after " << turns << " turns";
    }
}

TEST(GeolocatorTest, RefusedAccessIsDeniedAndNoGeoClueIsUnspecified)
{
    PrivateBus::Get();
    EXPECT_EQ(RunUntilComplete(Geolocator::RequestAccessAsync()), GeolocationAccessStatus::Unspecified)
        << "no GeoClue";

    ScriptedGeoClue geoclue(false);
    EXPECT_EQ(RunUntilComplete(Geolocator::RequestAccessAsync()), GeolocationAccessStatus::Denied);
    auto geolocator = MakeGeolocator();
    EXPECT_THROW(RunUntilComplete(geolocator->GetGeopositionAsync()), std::runtime_error);

    geoclue.SetAccessAllowed(true);
    EXPECT_EQ(RunUntilComplete(Geolocator::RequestAccessAsync()), GeolocationAccessStatus::Allowed);
}

} // namespace
} // namespace Kelvane::Platform
