#include "platform/async/Dispatcher.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/async/ThreadPool.h"

#include "platform/async/HookRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Kelvane::Platform::Dispatcher;
using Kelvane::Platform::RunOnThreadPool;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Platform::Task;
using Kelvane::Tests::HookRecorder;

namespace {

// Everything posted before this call has run when it returns.
void Drain() { RunUntilComplete(Dispatcher::RunAsync([] {})); }

Task<void> AwaitRunAsync(std::vector<std::string>& order)
{
    co_await Dispatcher::RunAsync([&order] { order.push_back("b"); });
    order.push_back("after b");
}

Task<std::string> FailOnTheUiThreadFromThePool()
{
    try {
        co_await Dispatcher::RunAsync([] {
            if (!Dispatcher::HasThreadAccess()) throw std::logic_error("not on the UI thread");
            throw std::runtime_error("widget gone");
        });
    } catch (const std::runtime_error& e) {
        co_return e.what();
    }
    co_return "no failure";
}

} // namespace

TEST(DispatcherTests, PostsFromManyThreadsRunOnTheUiThreadInOrder)
{
    constexpr int Threads = 4;
    constexpr int PostsEach = 500;
    std::vector<std::pair<int, int>> seen;
    std::atomic<int> offThread{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t) {
        posters.emplace_back([&, t] {
            EXPECT_FALSE(Dispatcher::HasThreadAccess());
            for (int i = 0; i < PostsEach; ++i) {
                Dispatcher::Post([&, t, i] {
                    if (!Dispatcher::HasThreadAccess()) ++offThread;
                    seen.emplace_back(t, i);
                });
            }
        });
    }
    for (std::thread& poster : posters) poster.join();
    Drain();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(Threads * PostsEach));
    EXPECT_EQ(offThread, 0);
    std::vector<int> next(Threads, 0);
    for (const auto& [t, i] : seen) {
        EXPECT_EQ(i, next[t]) << "thread " << t;
        next[t] = i + 1;
    }
}

TEST(DispatcherTests, PostedWorkAndAwaitsRunInTheirOrder)
{
    std::vector<std::string> order;
    Dispatcher::Post([&] { order.push_back("a"); });
    Task<void> task = AwaitRunAsync(order);
    Dispatcher::Post([&] { order.push_back("c"); });
    EXPECT_TRUE(order.empty());
    RunUntilComplete(std::move(task));
    Drain();
    // The await goes on as soon as its work has run, before later posts.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "after b", "c"}));
}

TEST(DispatcherTests, WorkMayRunANestedLoopThatTakesLaterWork)
{
    std::vector<std::string> order;
    Dispatcher::Post([&] {
        order.push_back("outer");
        Dispatcher::Post([&] { order.push_back("posted"); });
        RunUntilComplete(Dispatcher::RunAsync([&] { order.push_back("nested"); }));
        order.push_back("outer end");
    });
    Drain();
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "posted", "nested", "outer end"}));
}

TEST(DispatcherTests, RunAsyncFailsWithTheFailureOfItsWork)
{
    Task<std::string> fromThePool = RunUntilComplete(RunOnThreadPool([] { return FailOnTheUiThreadFromThePool(); }));
    EXPECT_EQ(RunUntilComplete(std::move(fromThePool)), "widget gone");
}

TEST(DispatcherTests, FailureEscapingPostedWorkIsReportedAndLaterWorkRuns)
{
    HookRecorder hooks;
    bool later = false;
    Dispatcher::Post([] { throw std::runtime_error("handler broke"); });
    Dispatcher::Post([&later] { later = true; });
    Drain();
    EXPECT_TRUE(later);
    EXPECT_EQ(hooks.Unhandled(), (std::vector<std::string>{"std::runtime_error: handler broke"}));
}
