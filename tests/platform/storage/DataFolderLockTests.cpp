#include "platform/storage/DataFolderLock.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <optional>

using Kelvane::Platform::DataFolderLock;
using Kelvane::Testing::TempFolder;

namespace {

// Modification and status-change times, in nanoseconds.
std::pair<long long, long long> Times(const std::filesystem::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    const auto nanoseconds = [](const timespec& time) { return time.tv_sec * 1000000000LL + time.tv_nsec; };
    return {nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

} // namespace

TEST(DataFolderLockTests, TheFirstMakesTheFolderAndTheFileAndHoldsIt)
{
    const TempFolder temp;
    const std::filesystem::path folder = temp.Path() / "new" / "kelvane";
    const DataFolderLock lock(folder);
    EXPECT_TRUE(lock.IsHeld());
    EXPECT_FALSE(lock.IsHeldElsewhere());
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / DataFolderLock::FileName));
    EXPECT_EQ(std::filesystem::file_size(folder / DataFolderLock::FileName), 0u);
}

TEST(DataFolderLockTests, ASecondFindsItHeldAndChangesNothingUntilTheFirstGoes)
{
    const TempFolder folder;
    std::optional<DataFolderLock> first(std::in_place, folder.Path());
    ASSERT_TRUE(first->IsHeld());
    const auto folderTimes = Times(folder.Path());
    const auto fileTimes = Times(folder / DataFolderLock::FileName);

    {
        const DataFolderLock second(folder.Path());
        EXPECT_FALSE(second.IsHeld());
        EXPECT_TRUE(second.IsHeldElsewhere());
    }
    EXPECT_EQ(Times(folder.Path()), folderTimes);
    EXPECT_EQ(Times(folder / DataFolderLock::FileName), fileTimes);

    // The file stays when the lock goes, and the next process takes it.
    first.reset();
    EXPECT_TRUE(std::filesystem::exists(folder / DataFolderLock::FileName));
    const DataFolderLock next(folder.Path());
    EXPECT_TRUE(next.IsHeld());
}

TEST(DataFolderLockTests, AFolderThatCannotBeMadeKeepsNobodyOut)
{
    const TempFolder temp;
    std::ofstream(temp / "plain-file") << "x";
    const DataFolderLock lock(temp.Path() / "plain-file" / "kelvane");
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_FALSE(lock.IsHeldElsewhere());
}
