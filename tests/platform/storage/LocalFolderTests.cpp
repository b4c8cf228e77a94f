#include "platform/storage/LocalFolder.h"
#include "platform/storage/MapsFolder.h"
#include "support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

using Kelvane::Platform::GetDatabasePath;
using Kelvane::Platform::GetMapsFolder;
using Kelvane::Platform::LocalFolder;
using Kelvane::Testing::ScopedEnvironmentVariable;

namespace {

// The variables the lookup reads, set by the tests and put back afterwards.
class LocalFolderTests : public ::testing::Test {
protected:
    const ScopedEnvironmentVariable _kelvaneHome{"KELVANE_HOME"};
    const ScopedEnvironmentVariable _xdgDataHome{"XDG_DATA_HOME"};
    const ScopedEnvironmentVariable _home{"HOME"};
};

constexpr const char* Unset = nullptr;

} // namespace

TEST_F(LocalFolderTests, LookupOrder)
{
    const struct {
        const char* KelvaneHome;
        const char* XdgDataHome;
        const char* Home;
        std::filesystem::path Expected;
    } cases[] = {
        {"/srv/kelvane", "/data", "/home/u", "/srv/kelvane"},
        {Unset, "/data", "/home/u", "/data/kelvane"},
        {"", "/data", "/home/u", "/data/kelvane"},
        {Unset, Unset, "/home/u", "/home/u/.local/share/kelvane"},
        {Unset, "", "/home/u", "/home/u/.local/share/kelvane"},
        // A relative XDG_DATA_HOME is not valid and is ignored.
        {Unset, "data", "/home/u", "/home/u/.local/share/kelvane"},
        {"relative/home", Unset, "/home/u", std::filesystem::current_path() / "relative/home"},
    };
    for (const auto& c : cases) {
        _kelvaneHome.Set(c.KelvaneHome);
        _xdgDataHome.Set(c.XdgDataHome);
        _home.Set(c.Home);
        EXPECT_EQ(LocalFolder::Path(), c.Expected)
            << (c.KelvaneHome ? c.KelvaneHome : "-") << " " << (c.XdgDataHome ? c.XdgDataHome : "-");
    }
}

TEST_F(LocalFolderTests, WithoutHomeTheAccountsFolderIsUsed)
{
    _kelvaneHome.Set(Unset);
    _xdgDataHome.Set(Unset);
    _home.Set(Unset);
    const std::filesystem::path path = LocalFolder::Path();
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(path.filename(), "kelvane");
    EXPECT_EQ(path.parent_path().filename(), "share");
}

TEST_F(LocalFolderTests, MapsFolderIsCreatedAndDatabasePathsStayInIt)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-storage-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    const std::filesystem::path home = root / "not" / "there";
    _kelvaneHome.Set(home.c_str());

    EXPECT_EQ(GetMapsFolder(), home / "Maps");
    EXPECT_TRUE(std::filesystem::is_directory(home / "Maps"));
    EXPECT_EQ(GetMapsFolder(), home / "Maps");

    std::filesystem::remove_all(home);
    EXPECT_EQ(GetDatabasePath("germany"), home / "Maps" / "germany.osm.db");
    EXPECT_TRUE(std::filesystem::is_directory(home / "Maps"));
    EXPECT_EQ(GetDatabasePath("us/alaska"), home / "Maps" / "us%2Falaska.osm.db");
    for (const char* id : {"..", ".", "../../x", "/etc/passwd", "a/../../b"}) {
        EXPECT_EQ(GetDatabasePath(id).parent_path(), home / "Maps") << id;
    }
    EXPECT_TRUE(std::filesystem::is_empty(home / "Maps"));

    // A file where the folder should be: the file system's error reaches the caller.
    std::filesystem::remove_all(home / "Maps");
    std::ofstream(home / "Maps") << "x";
    EXPECT_THROW(GetMapsFolder(), std::filesystem::filesystem_error);
    std::filesystem::remove_all(root);
}
