#include "platform/async/RunUntilComplete.h"
#include "platform/storage/AssetFolder.h"
#include "support/TemporaryAssets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

using Kelvane::Platform::AssetFolder;
using Kelvane::Platform::RunUntilComplete;
using Kelvane::Testing::TemporaryAssets;

namespace {

// Points $KELVANE_ASSETS at a fresh folder and puts the original back afterwards.
class AssetFolderTests : public ::testing::Test {
protected:
    void Write(const std::filesystem::path& relative, const std::string& text) const
    {
        std::ofstream(_folder / relative, std::ios::binary) << text;
    }

    const TemporaryAssets _assets;
    const std::filesystem::path& _folder = _assets.Path();
};

} // namespace

TEST_F(AssetFolderTests, NamesResolveInsideTheFolder)
{
    EXPECT_EQ(AssetFolder::Path(), _folder);
    EXPECT_EQ(AssetFolder::GetFilePath("NaturalEarth/populated-places.json"),
              _folder / "NaturalEarth" / "populated-places.json");
    EXPECT_EQ(AssetFolder::GetFilePath("geofabrik-bboxes.json"), _folder / "geofabrik-bboxes.json");

    for (const char* name : {"", ".", "..", "NaturalEarth/", "../secret", "NaturalEarth/..", "a/./b", "a//b",
                             "a\\..\\b", "/etc/passwd"}) {
        EXPECT_THROW(AssetFolder::GetFilePath(name), std::invalid_argument) << name;
    }
}

TEST_F(AssetFolderTests, WithoutTheVariableTheBuildTreeFolderIsUsed)
{
    ::unsetenv("KELVANE_ASSETS");
    const std::filesystem::path folder = AssetFolder::Path();
    EXPECT_EQ(folder.filename(), "assets");
    EXPECT_TRUE(std::filesystem::exists(folder.parent_path() / "CMakeCache.txt")) << folder;
}

TEST_F(AssetFolderTests, AnInstalledProgramPrefersItsOwnPrefixOverTheBuildTreeAroundIt)
{
    // _folder stands for a build tree with an install prefix inside it.
    std::ofstream(_folder / "CMakeCache.txt") << "";
    const std::filesystem::path prefix = _folder / "install";
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(_folder / "src" / "app");
    EXPECT_EQ(AssetFolder::PathBeside(_folder / "src" / "app"), _folder / "assets");
    EXPECT_EQ(AssetFolder::PathBeside(prefix / "bin"), _folder / "assets") << "nothing installed yet";

    std::filesystem::create_directories(prefix / "share" / "kelvane" / "assets");
    EXPECT_EQ(AssetFolder::PathBeside(prefix / "bin"), prefix / "share" / "kelvane" / "assets");

    const std::filesystem::path elsewhere = std::filesystem::path("/nonexistent-kelvane") / "usr" / "bin";
    EXPECT_EQ(AssetFolder::PathBeside(elsewhere), elsewhere.parent_path() / "share" / "kelvane" / "assets");
}

TEST_F(AssetFolderTests, ReadsTextWithoutByteOrderMark)
{
    Write("NaturalEarth/plain.json", "[1,2]");
    Write("NaturalEarth/marked.json", "\xEF\xBB\xBF[\"Z\xC3\xBCrich\"]");
    Write("NaturalEarth/empty.json", "");
    EXPECT_EQ(RunUntilComplete(AssetFolder::ReadTextAsync("NaturalEarth/plain.json")), "[1,2]");
    EXPECT_EQ(RunUntilComplete(AssetFolder::ReadTextAsync("NaturalEarth/marked.json")), "[\"Z\xC3\xBCrich\"]");
    EXPECT_EQ(RunUntilComplete(AssetFolder::ReadTextAsync("NaturalEarth/empty.json")), "");
}

TEST_F(AssetFolderTests, MissingAssetOrBadNameFailsTheTask)
{
    EXPECT_THROW(RunUntilComplete(AssetFolder::ReadTextAsync("NaturalEarth/missing.json")),
                 std::filesystem::filesystem_error);
    EXPECT_THROW(RunUntilComplete(AssetFolder::ReadTextAsync("NaturalEarth")), std::filesystem::filesystem_error);
    EXPECT_THROW(RunUntilComplete(AssetFolder::ReadTextAsync("../x")), std::invalid_argument);
}
