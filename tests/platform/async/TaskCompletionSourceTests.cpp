#include "platform/async/Dispatcher.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/async/TaskCompletionSource.h"

#include "platform/async/HookRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

using Kelvane::Platform::Dispatcher;
using Kelvane::Platform::OperationCanceledException;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Platform::Task;
using Kelvane::Platform::TaskCompletionSource;
using Kelvane::Tests::HookRecorder;

namespace {

Task<std::pair<std::string, bool>> AwaitChoice(Task<std::string> choice)
{
    std::string value = co_await std::move(choice);
    co_return std::pair(std::move(value), Dispatcher::HasThreadAccess());
}

} // namespace

TEST(TaskCompletionSourceTests, SetFromAnotherThreadGoesOnWhereTheAwaitBegan)
{
    TaskCompletionSource<std::string> source;
    Task<std::pair<std::string, bool>> awaiting = AwaitChoice(source.Task());
    EXPECT_THROW(source.Task(), std::logic_error);
    std::thread([&source] { EXPECT_TRUE(source.TrySetResult("Delete")); }).join();
    const auto [choice, onUiThread] = RunUntilComplete(std::move(awaiting));
    EXPECT_EQ(choice, "Delete");
    EXPECT_TRUE(onUiThread);
}

TEST(TaskCompletionSourceTests, FirstOutcomeWins)
{
    TaskCompletionSource<int> failed;
    EXPECT_TRUE(failed.TrySetException(std::make_exception_ptr(std::runtime_error("lost"))));
    EXPECT_FALSE(failed.TrySetResult(1));
    EXPECT_FALSE(failed.TrySetCanceled());
    EXPECT_THROW(RunUntilComplete(failed.Task()), std::runtime_error);

    TaskCompletionSource<void> done;
    EXPECT_TRUE(done.TrySetResult());
    EXPECT_FALSE(done.TrySetResult());
    Task<void> task = done.Task();
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_NO_THROW(task.GetResult());
}

TEST(TaskCompletionSourceTests, ReleasedUnsetSourceCancelsItsTaskQuietly)
{
    HookRecorder hooks;
    Task<int> orphan;
    {
        TaskCompletionSource<int> source;
        orphan = source.Task();
        TaskCompletionSource<int> untaken;
    }
    EXPECT_THROW(RunUntilComplete(std::move(orphan)), OperationCanceledException);
    EXPECT_TRUE(hooks.Unobserved().empty());
}
