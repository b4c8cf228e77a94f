#include "platform/async/CancellationTokenSource.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/async/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using Kelvane::Platform::CancellationTokenSource;
using Kelvane::Platform::OperationCanceledException;
using Kelvane::Platform::RunOnThreadPool;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Platform::Task;
using Kelvane::Platform::ThreadPool;

TEST(ThreadPoolTests, WorkRunsOnSeveralWorkersOffTheUiThread)
{
    ASSERT_GE(ThreadPool::ThreadCount(), 2u);
    ASSERT_LE(ThreadPool::ThreadCount(), 4u);
    // Each half waits for the other: this only finishes with two workers at once.
    auto both = std::make_shared<std::latch>(2);
    auto half = [both] {
        both->arrive_and_wait();
        return std::this_thread::get_id();
    };
    Task<std::thread::id> first = RunOnThreadPool(half);
    Task<std::thread::id> second = RunOnThreadPool(half);
    const std::thread::id one = RunUntilComplete(std::move(first));
    const std::thread::id two = RunUntilComplete(std::move(second));
    EXPECT_NE(one, two);
    EXPECT_NE(one, std::this_thread::get_id());

    std::atomic<bool> ran{false};
    RunUntilComplete(RunOnThreadPool([&ran] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(ThreadPoolTests, FailureOfTheWorkFailsTheTask)
{
    EXPECT_THROW(RunUntilComplete(RunOnThreadPool([] { throw std::out_of_range("no such row"); })), std::out_of_range);
}

TEST(ThreadPoolTests, TokenCanceledBeforeTheWorkStartsSkipsIt)
{
    std::atomic<int> runs{0};
    auto work = [&runs] { ++runs; };

    CancellationTokenSource early;
    early.Cancel();
    EXPECT_THROW(RunUntilComplete(RunOnThreadPool(work, early.Token())), OperationCanceledException);

    // Canceled after the call but before a worker is free: still skipped.
    const std::size_t workers = ThreadPool::ThreadCount();
    auto release = std::make_shared<std::latch>(1);
    std::vector<Task<void>> blockers;
    const auto block = [release] { release->wait(); };
    for (std::size_t i = 0; i < workers; ++i) blockers.push_back(RunOnThreadPool(block));
    CancellationTokenSource late;
    Task<void> queued = RunOnThreadPool(work, late.Token());
    late.Cancel();
    release->count_down();
    EXPECT_THROW(RunUntilComplete(std::move(queued)), OperationCanceledException);
    for (Task<void>& blocker : blockers) RunUntilComplete(std::move(blocker));
    EXPECT_EQ(runs, 0);

    RunUntilComplete(RunOnThreadPool(work, CancellationTokenSource().Token()));
    EXPECT_EQ(runs, 1);
}

TEST(ThreadPoolTests, CancellationDuringTheWorkEndsItAsCanceled)
{
    // The work waits for its token; cancel it directly, or by a CancelAfter.
    for (const bool byTimer : {false, true}) {
        CancellationTokenSource source;
        auto started = std::make_shared<std::promise<void>>();
        std::future<void> startedFuture = started->get_future();
        const auto waitForCancel = [started, token = source.Token()] {
            std::promise<void> canceled;
            const auto registration = token.Register([&canceled] { canceled.set_value(); });
            started->set_value();
            canceled.get_future().wait();
            token.ThrowIfCancellationRequested();
        };
        Task<void> task = RunOnThreadPool(waitForCancel, source.Token());
        startedFuture.wait();
        if (byTimer) {
            source.CancelAfter(std::chrono::milliseconds(5));
        } else {
            source.Cancel();
        }
        EXPECT_THROW(RunUntilComplete(std::move(task)), OperationCanceledException) << byTimer;
    }
}
