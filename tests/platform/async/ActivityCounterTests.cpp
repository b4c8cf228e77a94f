#include "platform/async/ActivityCounter.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/async/TaskCompletionSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Kelvane::Platform::ActivityCounter;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Platform::Task;
using Kelvane::Platform::TaskCompletionSource;

namespace {

Task<void> Operation(ActivityCounter& counter, Task<void> gate, std::vector<std::string>& order)
{
    const ActivityCounter::Scope running = counter.Enter();
    co_await std::move(gate);
    order.push_back("operation");
}

Task<void> Caller(ActivityCounter& counter, Task<void> gate, std::vector<std::string>& order)
{
    co_await Operation(counter, std::move(gate), order);
    order.push_back("caller");
}

Task<void> Waiter(ActivityCounter& counter, std::vector<std::string>& order)
{
    co_await counter.WhenIdleAsync();
    order.push_back("idle");
}

} // namespace

TEST(ActivityCounterTests, TheWaitEndsAfterTheLastOperationAndItsCallersContinuation)
{
    ActivityCounter counter;
    std::vector<std::string> order;
    RunUntilComplete(Waiter(counter, order));
    EXPECT_EQ(order, (std::vector<std::string>{"idle"}));

    order.clear();
    TaskCompletionSource<void> first;
    TaskCompletionSource<void> second;
    Task<void> a = Caller(counter, first.Task(), order);
    Task<void> b = Caller(counter, second.Task(), order);
    EXPECT_FALSE(counter.IsIdle());
    Task<void> waiting = Waiter(counter, order);
    first.TrySetResult();
    RunUntilComplete(std::move(a));
    EXPECT_FALSE(waiting.IsCompleted());
    second.TrySetResult();
    RunUntilComplete(std::move(waiting));
    RunUntilComplete(std::move(b));
    EXPECT_EQ(order, (std::vector<std::string>{"operation", "caller", "operation", "caller", "idle"}));
    EXPECT_TRUE(counter.IsIdle());
}

TEST(ActivityCounterTests, AnOperationMayOutliveItsCounter)
{
    auto counter = std::make_unique<ActivityCounter>();
    std::vector<std::string> order;
    TaskCompletionSource<void> gate;
    Task<void> running = Operation(*counter, gate.Task(), order);
    counter.reset();
    gate.TrySetResult();
    RunUntilComplete(std::move(running));
    EXPECT_EQ(order, (std::vector<std::string>{"operation"}));
}
