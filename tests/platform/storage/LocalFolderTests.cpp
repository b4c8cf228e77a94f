#include "platform/storage/LocalFolder.h"
#include "platform/storage/MapsFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

using Kelvane::Platform::GetDatabasePath;
using Kelvane::Platform::GetMapsFolder;
using Kelvane::Platform::LocalFolder;

namespace {

// Sets the variables the lookup reads and puts the originals back afterwards.
class LocalFolderTests : public ::testing::Test {
protected:
    LocalFolderTests()
    {
        for (std::size_t i = 0; i < Names.size(); ++i) {
            if (const char* value = std::getenv(Names[i])) _saved[i] = value;
        }
    }
    ~LocalFolderTests() override
    {
        for (std::size_t i = 0; i < Names.size(); ++i) Set(Names[i], _saved[i] ? _saved[i]->c_str() : nullptr);
    }

    static void Set(const char* name, const char* value)
    {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }

    static constexpr std::array<const char*, 3> Names{"KELVANE_HOME", "XDG_DATA_HOME", "HOME"};
    std::array<std::optional<std::string>, 3> _saved;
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
        Set("KELVANE_HOME", c.KelvaneHome);
        Set("XDG_DATA_HOME", c.XdgDataHome);
        Set("HOME", c.Home);
        EXPECT_EQ(LocalFolder::Path(), c.Expected)
            << (c.KelvaneHome ? c.KelvaneHome : "-") << " " << (c.XdgDataHome ? c.XdgDataHome : "-");
    }
}

TEST_F(LocalFolderTests, WithoutHomeTheAccountsFolderIsUsed)
{
    Set("KELVANE_HOME", Unset);
    Set("XDG_DATA_HOME", Unset);
    Set("HOME", Unset);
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
    Set("KELVANE_HOME", home.c_str());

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
