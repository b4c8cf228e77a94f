#include "platform/async/Dispatcher.h"
#include "platform/async/FireAndForget.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/async/Task.h"
#include "platform/async/ThreadPool.h"

#include "platform/async/HookRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Kelvane::Platform::Dispatcher;
using Kelvane::Platform::FireAndForget;
using Kelvane::Platform::OperationCanceledException;
using Kelvane::Platform::RunOnThreadPool;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Platform::Task;
using Kelvane::Tests::HookRecorder;

namespace {

// Dispatcher work runs only from the loop, so this await always suspends.
Task<int> StepsAroundOneHop(std::vector<std::string>& steps)
{
    steps.push_back("started");
    co_await Dispatcher::RunAsync([] {});
    steps.push_back("resumed");
    co_return 7;
}

struct Threads {
    std::thread::id Work;
    std::thread::id After;
    bool AfterHasAccess = false;
};

Task<Threads> HopToThePoolAndBack()
{
    Threads threads;
    threads.Work = co_await RunOnThreadPool([] { return std::this_thread::get_id(); });
    threads.After = std::this_thread::get_id();
    threads.AfterHasAccess = Dispatcher::HasThreadAccess();
    co_return threads;
}

// Begins its await on a pool thread; the dispatcher completes it on the UI thread.
Task<bool> AwaitTheDispatcherOffTheUiThread()
{
    co_await Dispatcher::RunAsync([] {});
    co_return Dispatcher::HasThreadAccess();
}

template <class T>
std::string FailureText(Task<T> task)
{
    try {
        RunUntilComplete(std::move(task));
    } catch (const std::out_of_range& e) {
        return std::string("out_of_range: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
    return "no failure";
}

Task<int> FailBeforeSuspending()
{
    throw std::out_of_range("before");
    co_return 0;
}

Task<int> FailOnThePool()
{
    co_return co_await RunOnThreadPool([]() -> int { throw std::out_of_range("in work"); });
}

Task<int> FailAfterResuming()
{
    co_await RunOnThreadPool([] {});
    throw std::out_of_range("after");
}

Task<int> AwaitThrough(std::function<Task<int>()> inner)
{
    const int value = co_await inner();
    co_return value + 1;
}

Task<void> AwaitThroughVoid(std::function<Task<int>()> inner)
{
    co_await AwaitThrough(std::move(inner));
}

Task<std::unique_ptr<int>> MoveOnlyResult()
{
    std::unique_ptr<int> value = co_await RunOnThreadPool([] { return std::make_unique<int>(41); });
    ++*value;
    co_return value;
}

Task<void> FailWhenDone(std::shared_ptr<std::latch> gate, std::atomic<bool>& ran)
{
    const auto wait = [gate] { gate->wait(); };
    co_await RunOnThreadPool(wait);
    ran = true;
    throw std::runtime_error("nobody looked");
}

FireAndForget HandlerThatFailsLater(bool& ran)
{
    co_await Dispatcher::RunAsync([] {});
    ran = true;
    throw std::runtime_error("handler failed");
}

FireAndForget HandlerThatFailsAtOnce()
{
    throw std::runtime_error("handler failed at once");
    co_return;
}

} // namespace

TEST(TaskTests, CallRunsSynchronouslyUntilTheFirstSuspension)
{
    std::vector<std::string> steps;
    Task<int> task = StepsAroundOneHop(steps);
    steps.push_back("returned");
    EXPECT_EQ(RunUntilComplete(std::move(task)), 7);
    EXPECT_EQ(steps, (std::vector<std::string>{"started", "returned", "resumed"}));

    // Without a suspension the task is complete when the call returns.
    Task<int> done = []() -> Task<int> { co_return 3; }();
    ASSERT_TRUE(done.IsCompleted());
    EXPECT_EQ(done.GetResult(), 3);

    Task<int> running = StepsAroundOneHop(steps);
    EXPECT_THROW(running.GetResult(), std::logic_error);
    EXPECT_EQ(RunUntilComplete(std::move(running)), 7);
}

TEST(TaskTests, AwaitOnTheUiThreadGoesOnThereAndElsewhereStaysOffIt)
{
    ASSERT_TRUE(Dispatcher::HasThreadAccess());
    const Threads threads = RunUntilComplete(HopToThePoolAndBack());
    EXPECT_NE(threads.Work, std::this_thread::get_id());
    EXPECT_EQ(threads.After, std::this_thread::get_id());
    EXPECT_TRUE(threads.AfterHasAccess);

    Task<bool> startedOnThePool = RunUntilComplete(RunOnThreadPool([] { return AwaitTheDispatcherOffTheUiThread(); }));
    EXPECT_FALSE(RunUntilComplete(std::move(startedOnThePool)));
}

TEST(TaskTests, FailuresPropagateThroughAwaitsWithTheirType)
{
    const std::vector<std::pair<std::function<Task<int>()>, std::string>> cases{
        {FailBeforeSuspending, "out_of_range: before"},
        {FailOnThePool, "out_of_range: in work"},
        {FailAfterResuming, "out_of_range: after"},
    };
    for (const auto& [inner, expected] : cases) {
        EXPECT_EQ(FailureText(inner()), expected);
        EXPECT_EQ(FailureText(AwaitThrough(inner)), expected);
        EXPECT_EQ(FailureText(AwaitThroughVoid(inner)), expected);
    }
    EXPECT_EQ(RunUntilComplete(AwaitThrough([]() -> Task<int> { co_return 1; })), 2);
}

TEST(TaskTests, MoveOnlyResultsPassThrough)
{
    const std::unique_ptr<int> value = RunUntilComplete(MoveOnlyResult());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 42);
}

TEST(TaskTests, DroppedTaskKeepsRunningAndReportsItsFailure)
{
    HookRecorder hooks;
    std::atomic<bool> ran{false};
    auto gate = std::make_shared<std::latch>(1);
    Task<void> report = hooks.NextReport();
    {
        Task<void> dropped = FailWhenDone(gate, ran);
    }
    gate->count_down();
    EXPECT_FALSE(ran);
    RunUntilComplete(std::move(report));
    EXPECT_TRUE(ran);
    EXPECT_EQ(hooks.Unobserved(), (std::vector<std::string>{"std::runtime_error: nobody looked"}));
    EXPECT_TRUE(hooks.Unhandled().empty());
}

TEST(TaskTests, OnlyFailuresNobodyTookAreReported)
{
    const std::vector<std::pair<std::function<Task<int>()>, std::size_t>> cases{
        {[]() -> Task<int> { co_return 1; }, 0},
        {FailBeforeSuspending, 1},
        {[]() -> Task<int> {
             throw OperationCanceledException();
             co_return 0;
         },
         0},
    };
    for (const auto& [make, reports] : cases) {
        HookRecorder hooks;
        {
            Task<int> dropped = make();
            ASSERT_TRUE(dropped.IsCompleted());
        }
        EXPECT_EQ(hooks.Unobserved().size(), reports);
    }

    HookRecorder hooks;
    EXPECT_THROW(RunUntilComplete(FailAfterResuming()), std::out_of_range);
    Task<int> taken = FailBeforeSuspending();
    EXPECT_THROW(taken.GetResult(), std::out_of_range);
    taken = {};
    EXPECT_TRUE(hooks.Unobserved().empty());
}

TEST(TaskTests, FireAndForgetSendsEscapingFailuresToTheUnhandledHook)
{
    HookRecorder hooks;
    HandlerThatFailsAtOnce();
    EXPECT_EQ(hooks.Unhandled(), (std::vector<std::string>{"std::runtime_error: handler failed at once"}));

    bool ran = false;
    Task<void> report = hooks.NextReport();
    HandlerThatFailsLater(ran);
    EXPECT_FALSE(ran);
    RunUntilComplete(std::move(report));
    EXPECT_TRUE(ran);
    EXPECT_EQ(hooks.Unhandled().back(), "std::runtime_error: handler failed");
    EXPECT_TRUE(hooks.Unobserved().empty());
}

TEST(TaskTests, WithoutHooksFailuresGoToStderr)
{
    testing::internal::CaptureStderr();
    {
        Task<int> dropped = FailBeforeSuspending();
    }
    HandlerThatFailsAtOnce();
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("unobserved task failure: std::out_of_range: before"), std::string::npos) << text;
    EXPECT_NE(text.find("unhandled error: std::runtime_error: handler failed at once"), std::string::npos) << text;
}

TEST(TaskTests, RunUntilCompleteRefusesOtherThreads)
{
    bool refused = false;
    std::thread([&] {
        try {
            RunUntilComplete([]() -> Task<void> { co_return; }());
        } catch (const std::logic_error&) {
            refused = true;
        }
    }).join();
    EXPECT_TRUE(refused);
}
