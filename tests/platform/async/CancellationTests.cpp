#include "platform/async/CancellationToken.h"
#include "platform/async/CancellationTokenSource.h"

#include "platform/async/HookRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Kelvane::Platform::CancellationToken;
using Kelvane::Platform::CancellationTokenRegistration;
using Kelvane::Platform::CancellationTokenSource;
using Kelvane::Platform::OperationCanceledException;
using Kelvane::Tests::HookRecorder;
using namespace std::chrono_literals;

namespace {

// Bounded only so that a broken timer fails instead of hanging.
constexpr auto Patience = 10s;

bool WaitForCancellation(const CancellationToken& token)
{
    auto canceled = std::make_shared<std::promise<void>>();
    std::future<void> future = canceled->get_future();
    const auto registration = token.Register([canceled] { canceled->set_value(); });
    return future.wait_for(Patience) == std::future_status::ready;
}

} // namespace

TEST(CancellationTests, NoneIsNeverCanceledAndKeepsNoCallbacks)
{
    const CancellationToken none = CancellationToken::None();
    EXPECT_FALSE(none.IsCancellationRequested());
    EXPECT_FALSE(none.CanBeCanceled());
    EXPECT_NO_THROW(none.ThrowIfCancellationRequested());
    bool ran = false;
    const auto registration = none.Register([&ran] { ran = true; });
    EXPECT_FALSE(ran);
}

TEST(CancellationTests, CancelRunsEachCallbackOnceNewestFirst)
{
    CancellationTokenSource source;
    const CancellationToken token = source.Token();
    EXPECT_TRUE(token.CanBeCanceled());
    std::vector<std::string> calls;
    const auto a = token.Register([&] { calls.push_back("a"); });
    auto b = token.Register([&] { calls.push_back("b"); });
    const auto c = token.Register([&] { calls.push_back("c"); });
    b.Dispose();
    EXPECT_FALSE(token.IsCancellationRequested());

    source.Cancel();
    source.Cancel();
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "a"}));
    EXPECT_TRUE(source.IsCancellationRequested());
    EXPECT_TRUE(token.IsCancellationRequested());
    try {
        token.ThrowIfCancellationRequested();
        ADD_FAILURE() << "no exception";
    } catch (const OperationCanceledException& e) {
        EXPECT_STREQ(e.what(), "The operation was canceled.");
    }

    // Registering on a canceled token runs the callback at once, here.
    const auto late = token.Register([&] { calls.push_back("late"); });
    EXPECT_EQ(calls.back(), "late");
}

TEST(CancellationTests, ThrowingCallbackIsReportedAndTheOthersStillRun)
{
    HookRecorder hooks;
    CancellationTokenSource source;
    bool ran = false;
    const auto first = source.Token().Register([&ran] { ran = true; });
    const auto second = source.Token().Register([] { throw std::runtime_error("abort failed"); });
    source.Cancel();
    EXPECT_TRUE(ran);
    EXPECT_EQ(hooks.Unhandled(), (std::vector<std::string>{"std::runtime_error: abort failed"}));
}

TEST(CancellationTests, DisposeWaitsForTheCallbackRunningOnAnotherThread)
{
    CancellationTokenSource source;
    std::promise<void> started;
    std::promise<void> proceed;
    std::shared_future<void> proceedFuture = proceed.get_future().share();
    std::atomic<bool> callbackDone{false};
    CancellationTokenRegistration registration = source.Token().Register([&] {
        started.set_value();
        proceedFuture.wait();
        callbackDone = true;
    });
    std::thread canceler([&] { source.Cancel(); });
    started.get_future().wait();

    std::atomic<bool> disposed{false};
    std::thread disposer([&] {
        registration.Dispose();
        EXPECT_TRUE(callbackDone);
        disposed = true;
    });
    // A correct Dispose is still waiting, however long this takes.
    std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(disposed);
    proceed.set_value();
    disposer.join();
    canceler.join();
    EXPECT_TRUE(disposed);
}

TEST(CancellationTests, CallbackMayReleaseItsRegistrationAndItsSource)
{
    auto source = std::make_unique<CancellationTokenSource>();
    const CancellationToken token = source->Token();
    CancellationTokenRegistration registration;
    bool ran = false;
    registration = token.Register([&] {
        registration.Dispose();
        source.reset();
        ran = true;
    });
    source->Cancel();
    EXPECT_TRUE(ran);
    EXPECT_EQ(source, nullptr);
    EXPECT_TRUE(token.IsCancellationRequested());
}

TEST(CancellationTests, LinkedSourceFollowsItsParentsButNotTheOtherWay)
{
    CancellationTokenSource first;
    CancellationTokenSource second;
    {
        CancellationTokenSource linked =
            CancellationTokenSource::CreateLinkedTokenSource(first.Token(), second.Token(), CancellationToken::None());
        linked.Cancel();
        EXPECT_FALSE(first.IsCancellationRequested());
        EXPECT_FALSE(second.IsCancellationRequested());
    }

    CancellationTokenSource linked = CancellationTokenSource::CreateLinkedTokenSource(first.Token(), second.Token());
    bool ran = false;
    const auto registration = linked.Token().Register([&ran] { ran = true; });
    second.Cancel();
    EXPECT_TRUE(linked.IsCancellationRequested());
    EXPECT_TRUE(ran);
    EXPECT_FALSE(first.IsCancellationRequested());

    const CancellationTokenSource already = CancellationTokenSource::CreateLinkedTokenSource(second.Token());
    EXPECT_TRUE(already.IsCancellationRequested());
}

TEST(CancellationTests, ReleasedLinkedSourceIsUnlinkedFromItsParent)
{
    CancellationTokenSource parent;
    CancellationToken orphan;
    for (int i = 0; i < 1000; ++i) {
        const CancellationTokenSource linked = CancellationTokenSource::CreateLinkedTokenSource(parent.Token());
        orphan = linked.Token();
    }
    parent.Cancel();
    EXPECT_FALSE(orphan.IsCancellationRequested());

    // Moving a linked source keeps the link.
    CancellationTokenSource next;
    CancellationTokenSource linked = CancellationTokenSource::CreateLinkedTokenSource(next.Token());
    CancellationTokenSource moved = std::move(linked);
    next.Cancel();
    EXPECT_TRUE(moved.IsCancellationRequested());
    EXPECT_FALSE(linked.IsCancellationRequested());
    EXPECT_FALSE(linked.Token().CanBeCanceled());
}

TEST(CancellationTests, CancelAfterCancelsOnTheTimerThread)
{
    CancellationTokenSource source;
    auto thread = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> threadFuture = thread->get_future();
    const auto registration = source.Token().Register([thread] { thread->set_value(std::this_thread::get_id()); });
    source.CancelAfter(5ms);
    ASSERT_EQ(threadFuture.wait_for(Patience), std::future_status::ready);
    EXPECT_NE(threadFuture.get(), std::this_thread::get_id());
    EXPECT_TRUE(source.IsCancellationRequested());

    CancellationTokenSource now;
    now.CancelAfter(0ms);
    EXPECT_TRUE(now.IsCancellationRequested());

    // A later call replaces an earlier one; an endless delay is allowed.
    CancellationTokenSource replaced;
    replaced.CancelAfter(std::chrono::steady_clock::duration::max());
    replaced.CancelAfter(1h);
    replaced.CancelAfter(5ms);
    EXPECT_TRUE(WaitForCancellation(replaced.Token()));
}

TEST(CancellationTests, ReleasedSourceDropsItsCancelAfter)
{
    CancellationToken kept;
    {
        CancellationTokenSource released;
        kept = released.Token();
        released.CancelAfter(5ms);
    }
    // The timer runs in due order: once a later one has fired, the dropped
    // one would have fired before it.
    CancellationTokenSource later;
    later.CancelAfter(20ms);
    ASSERT_TRUE(WaitForCancellation(later.Token()));
    EXPECT_FALSE(kept.IsCancellationRequested());
}

TEST(CancellationTests, StallTimerOfALinkedSourceLeavesTheParentAlone)
{
    CancellationTokenSource parent;
    CancellationTokenSource stall = CancellationTokenSource::CreateLinkedTokenSource(parent.Token());
    stall.CancelAfter(5ms);
    ASSERT_TRUE(WaitForCancellation(stall.Token()));
    EXPECT_FALSE(parent.IsCancellationRequested());

    // Canceling the parent first wins over a pending stall timer.
    CancellationTokenSource read = CancellationTokenSource::CreateLinkedTokenSource(parent.Token());
    read.CancelAfter(1h);
    parent.Cancel();
    EXPECT_TRUE(read.IsCancellationRequested());
}
