#include "platform/async/LifetimeGuard.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/async/TaskCompletionSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using Kelvane::Platform::LifetimeGuard;
using Kelvane::Platform::LifetimeWatch;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Platform::Task;
using Kelvane::Platform::TaskCompletionSource;

namespace {

// An object whose operation waits, then writes to the object only if it is still there.
class Owner {
public:
    explicit Owner(std::vector<std::string>& log) : _log(log) {}

    Task<void> OperationAsync(Task<void> gate)
    {
        const LifetimeWatch alive = _lifetime.Watch();
        co_await std::move(gate);
        if (alive.Expired()) co_return;
        _log.push_back(_name);
    }

private:
    LifetimeGuard _lifetime;
    std::vector<std::string>& _log;
    std::string _name = "owner";
};

} // namespace

TEST(LifetimeGuardTests, EveryWatchExpiresWhenTheGuardEndsOrGoes)
{
    for (const bool endEarly : {false, true}) {
        std::optional<LifetimeGuard> guard(std::in_place);
        const LifetimeWatch first = guard->Watch();
        const LifetimeWatch copy = first;
        EXPECT_FALSE(first.Expired());
        EXPECT_FALSE(copy.Expired());
        if (endEarly) {
            guard->End();
            EXPECT_TRUE(guard->Watch().Expired()) << "a watch taken after the end";
        } else {
            guard.reset();
        }
        EXPECT_TRUE(first.Expired()) << endEarly;
        EXPECT_TRUE(copy.Expired()) << endEarly;
    }
}

TEST(LifetimeGuardTests, AnOperationThatOutlivesItsOwnerLeavesItAlone)
{
    std::vector<std::string> log;
    auto owner = std::make_unique<Owner>(log);
    TaskCompletionSource<void> kept;
    TaskCompletionSource<void> orphaned;
    Task<void> finishing = owner->OperationAsync(kept.Task());
    kept.TrySetResult();
    RunUntilComplete(std::move(finishing));

    Task<void> outliving = owner->OperationAsync(orphaned.Task());
    owner.reset();
    orphaned.TrySetResult();
    RunUntilComplete(std::move(outliving));
    EXPECT_EQ(log, (std::vector<std::string>{"owner"}));
}
