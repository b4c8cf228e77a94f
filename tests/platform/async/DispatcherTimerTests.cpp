#include "platform/async/DispatcherTimer.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/async/TaskCompletionSource.h"

#include "platform/async/HookRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Kelvane::Platform::DispatcherTimer;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Platform::TaskCompletionSource;
using Kelvane::Tests::HookRecorder;
using namespace std::chrono_literals;

namespace {

// Lets the main loop run for at least the given time.
void RunFor(std::chrono::milliseconds time)
{
    DispatcherTimer timer;
    TaskCompletionSource<void> done;
    timer.SetInterval(time);
    timer.Tick += [&] {
        timer.Stop();
        done.TrySetResult();
    };
    timer.Start();
    RunUntilComplete(done.Task());
}

} // namespace

TEST(DispatcherTimerTests, TicksEveryIntervalUntilStoppedInItsOwnTick)
{
    DispatcherTimer timer;
    EXPECT_EQ(timer.Interval(), 0ms);
    EXPECT_FALSE(timer.IsEnabled());
    timer.SetInterval(5ms);
    EXPECT_EQ(timer.Interval(), 5ms);

    int ticks = 0;
    TaskCompletionSource<void> third;
    const auto started = std::chrono::steady_clock::now();
    timer.Tick += [&] {
        if (++ticks == 3) {
            timer.Stop();
            third.TrySetResult();
        }
    };
    timer.Start();
    EXPECT_TRUE(timer.IsEnabled());
    RunUntilComplete(third.Task());
    EXPECT_GE(std::chrono::steady_clock::now() - started, 15ms);
    EXPECT_FALSE(timer.IsEnabled());
    RunFor(20ms);
    EXPECT_EQ(ticks, 3);
}

TEST(DispatcherTimerTests, StartingARunningTimerRestartsItWithoutASecondTimeout)
{
    DispatcherTimer timer;
    timer.SetInterval(5ms);
    int ticks = 0;
    TaskCompletionSource<void> first;
    timer.Tick += [&] {
        ++ticks;
        timer.Stop();
        first.TrySetResult();
    };
    timer.Start();
    timer.Start();
    timer.SetInterval(10ms);
    timer.Stop();
    timer.Start();
    RunUntilComplete(first.Task());
    RunFor(30ms);
    EXPECT_EQ(ticks, 1);
}

TEST(DispatcherTimerTests, HandlerMayReleaseTheTimer)
{
    auto timer = std::make_unique<DispatcherTimer>();
    timer->SetInterval(1ms);
    TaskCompletionSource<void> released;
    timer->Tick += [&] { timer.reset(); };
    timer->Tick += [&] { released.TrySetResult(); };
    timer->Start();
    RunUntilComplete(released.Task());
    EXPECT_EQ(timer, nullptr);
}

TEST(DispatcherTimerTests, FailingTickIsReportedAndTheTimerGoesOn)
{
    HookRecorder hooks;
    DispatcherTimer timer;
    timer.SetInterval(1ms);
    int ticks = 0;
    TaskCompletionSource<void> second;
    timer.Tick += [&] {
        if (++ticks == 1) throw std::runtime_error("tick failed");
        timer.Stop();
        second.TrySetResult();
    };
    timer.Start();
    RunUntilComplete(second.Task());
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(hooks.Unhandled(), (std::vector<std::string>{"std::runtime_error: tick failed"}));
}
