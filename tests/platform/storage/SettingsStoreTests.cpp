#include "platform/sqlite/SqliteConnection.h"
#include "platform/sqlite/SqliteException.h"
#include "platform/sqlite/SqliteStatement.h"
#include "platform/storage/DamagedSettingsException.h"
#include "platform/storage/SettingsStore.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

using Kelvane::Platform::DamagedSettingsException;
using Kelvane::Platform::SettingsStore;
using Kelvane::Platform::SqliteConnection;
using Kelvane::Platform::SqliteStatement;
using Kelvane::Testing::ScopedEnvironmentVariable;
using Kelvane::Testing::TempFolder;
using Value = SettingsStore::Value;

namespace {

class SettingsStoreTests : public ::testing::Test {
protected:
    std::filesystem::path StorePath() const { return _folder / "settings.db"; }

    TempFolder _folder;
};

// Points $KELVANE_HOME somewhere for one test and puts it back afterwards.
class ScopedHome : public ScopedEnvironmentVariable {
public:
    explicit ScopedHome(const std::filesystem::path& home) : ScopedEnvironmentVariable("KELVANE_HOME", home.c_str()) {}
};

} // namespace

TEST_F(SettingsStoreTests, ValuesComeBackWithTheirTypesAfterReopening)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* Key;
        Value Stored;
    } cases[] = {
        {"viewport_lat", Value(-33.8688)},
        {"viewport_zoom", Value(16.0)}, // a whole double stays a double
        {"huge", Value(1.7976931348623157e308)},
        {"tiny", Value(4.9e-324)},
        {"inf", Value(-inf)},
        {"keep_display_on", Value(true)},
        {"delete_pbf_after_import", Value(false)},
        {"active_map_id", Value(std::string("germany"))},
        {"empty", Value(std::string())},
        {"map_names", Value(std::string("{\"us/new-york\":\"New York \xC2\xB7 \xE2\x80\x93\"}"))},
        {"nul", Value(std::string("a\0b", 3))},
    };
    {
        SettingsStore store(StorePath());
        for (const auto& c : cases) store.SetValue(c.Key, c.Stored);
    }
    SettingsStore store(StorePath());
    for (const auto& c : cases) {
        EXPECT_TRUE(store.ContainsKey(c.Key)) << c.Key;
        EXPECT_EQ(store.TryGetValue(c.Key), std::optional<Value>(c.Stored)) << c.Key;
    }
}

TEST_F(SettingsStoreTests, NaNIsKeptAsADouble)
{
    SettingsStore store(StorePath());
    store.SetDouble("nan", std::numeric_limits<double>::quiet_NaN());
    const std::optional<double> value = store.TryGetDouble("nan");
    ASSERT_TRUE(value);
    EXPECT_TRUE(std::isnan(*value));
}

TEST_F(SettingsStoreTests, TypedReadersAnswerOnlyForTheirOwnType)
{
    SettingsStore store(StorePath());
    store.SetDouble("d", 1.0);
    store.SetBoolean("b", true);
    store.SetString("s", "1");

    EXPECT_EQ(store.TryGetDouble("d"), 1.0);
    EXPECT_EQ(store.TryGetBoolean("d"), std::nullopt);
    EXPECT_EQ(store.TryGetString("d"), std::nullopt);

    EXPECT_EQ(store.TryGetBoolean("b"), true);
    EXPECT_EQ(store.TryGetDouble("b"), std::nullopt);
    EXPECT_EQ(store.TryGetString("b"), std::nullopt);

    EXPECT_EQ(store.TryGetString("s"), "1");
    EXPECT_EQ(store.TryGetDouble("s"), std::nullopt);
    EXPECT_EQ(store.TryGetBoolean("s"), std::nullopt);

    EXPECT_FALSE(store.ContainsKey("missing"));
    EXPECT_EQ(store.TryGetValue("missing"), std::nullopt);
    EXPECT_EQ(store.TryGetString("missing"), std::nullopt);
}

TEST_F(SettingsStoreTests, AWriteReplacesTheValueWhateverItsType)
{
    SettingsStore store(StorePath());
    store.SetBoolean("keep_display_on", false);
    store.SetBoolean("keep_display_on", true);
    EXPECT_EQ(store.TryGetBoolean("keep_display_on"), true);

    store.SetString("keep_display_on", "yes");
    EXPECT_EQ(store.TryGetBoolean("keep_display_on"), std::nullopt);
    EXPECT_EQ(store.TryGetString("keep_display_on"), "yes");
}

TEST_F(SettingsStoreTests, RemoveSaysWhetherTheKeyWasThere)
{
    SettingsStore store(StorePath());
    store.SetString("active_map_id", "bayern");
    EXPECT_TRUE(store.Remove("active_map_id"));
    EXPECT_FALSE(store.ContainsKey("active_map_id"));
    EXPECT_FALSE(store.Remove("active_map_id"));
}

TEST_F(SettingsStoreTests, KeysAreExactStrings)
{
    SettingsStore store(StorePath());
    store.SetDouble("viewport_lat", 1);
    EXPECT_FALSE(store.ContainsKey("Viewport_lat"));
    EXPECT_FALSE(store.ContainsKey("viewport_lat "));
    EXPECT_FALSE(store.ContainsKey(""));
    store.SetDouble("", 2);
    EXPECT_EQ(store.TryGetDouble(""), 2.0);
    EXPECT_EQ(store.TryGetDouble("viewport_lat"), 1.0);
}

TEST_F(SettingsStoreTests, TheFileIsInWriteAheadLogMode)
{
    { SettingsStore store(StorePath()); }
    SqliteConnection connection(StorePath());
    SqliteStatement mode(connection, "PRAGMA journal_mode");
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.GetText(0), "wal");
}

TEST_F(SettingsStoreTests, ARowOfAnUnknownKindReadsAsAbsent)
{
    { SettingsStore store(StorePath()); }
    {
        SqliteConnection connection(StorePath());
        connection.Execute("INSERT INTO settings(key, kind, value) VALUES('odd', 9, 'x')");
    }
    SettingsStore store(StorePath());
    EXPECT_EQ(store.TryGetValue("odd"), std::nullopt);
    store.SetString("odd", "fine");
    EXPECT_EQ(store.TryGetString("odd"), "fine");
}

TEST_F(SettingsStoreTests, FailuresAreThrown)
{
    // The folder of the file cannot be made: a regular file stands in its way.
    std::ofstream(_folder / "blocker") << "x";
    EXPECT_ANY_THROW(SettingsStore(_folder / "blocker" / "settings.db"));

    // A file that is not a database fails at the first pragma.
    std::ofstream(_folder / "garbage.db") << std::string(4096, 'g');
    EXPECT_ANY_THROW(SettingsStore(_folder / "garbage.db"));
}

TEST_F(SettingsStoreTests, TheLocalStoreFollowsTheLocalFolder)
{
    TempFolder other;
    {
        ScopedHome home(_folder.Path() / "home");
        auto store = SettingsStore::Local();
        EXPECT_EQ(store->Path(), _folder.Path() / "home" / "settings.db");
        EXPECT_TRUE(std::filesystem::exists(store->Path()));
        EXPECT_EQ(SettingsStore::Local(), store);
        store->SetString("theme_id", "dark");
    }
    {
        ScopedHome home(other.Path());
        auto store = SettingsStore::Local();
        EXPECT_EQ(store->Path(), other.Path() / "settings.db");
        EXPECT_FALSE(store->ContainsKey("theme_id"));
    }
    ScopedHome home(_folder.Path() / "home");
    EXPECT_EQ(SettingsStore::Local()->TryGetString("theme_id"), "dark");
}

TEST_F(SettingsStoreTests, ADamagedLocalFileIsSetAsideAndTheNextOpenStartsAfresh)
{
    const std::filesystem::path file = _folder / "settings.db";
    const std::string garbage(8192, 'g');
    // An earlier damaged file already kept: it stays as it is.
    std::ofstream(_folder / "settings.db.damaged") << "older";
    std::ofstream(file, std::ios::binary) << garbage;
    std::ofstream(_folder / "settings.db-wal", std::ios::binary) << "wal";
    ScopedHome home(_folder.Path());
    try {
        SettingsStore::Local();
        FAIL() << "a damaged file opened";
    } catch (const DamagedSettingsException& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(file.string()), std::string::npos) << text;
        EXPECT_NE(text.find("file is not a database"), std::string::npos) << text;
        EXPECT_NE(text.find((_folder / "settings.db.damaged-2").string()), std::string::npos) << text;
        EXPECT_EQ(e.Path(), file);
        EXPECT_EQ(e.KeptAs(), _folder / "settings.db.damaged-2");
    }
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read(_folder / "settings.db.damaged-2"), garbage);
    EXPECT_EQ(read(_folder / "settings.db.damaged"), "older");
    // Its log goes with it, never to be replayed into the new file.
    EXPECT_FALSE(std::filesystem::exists(_folder / "settings.db-wal"));

    const auto store = SettingsStore::Local();
    EXPECT_FALSE(store->ContainsKey("theme_id"));
    store->SetString("theme_id", "dark");
    EXPECT_EQ(store->TryGetString("theme_id"), "dark");
}

TEST_F(SettingsStoreTests, AFileThatFailsTheQuickCheckIsDamaged)
{
    {
        SettingsStore store(StorePath());
        for (int i = 0; i < 400; ++i) store.SetString("key" + std::to_string(i), std::string(100, 'v'));
    }
    // A page of the table overwritten, the header left intact.
    std::fstream file(StorePath(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(4096 * 2);
    const std::string garbage(4096, '\x5A');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    file.close();
    try {
        SettingsStore store(StorePath());
        FAIL() << "a damaged file opened";
    } catch (const Kelvane::Platform::SqliteException& e) {
        EXPECT_EQ(e.ResultCode(), SQLITE_CORRUPT) << e.what();
    }
}
