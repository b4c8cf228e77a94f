// kelvane-bench-settings [<folder>]
// The cost of the writes the map view makes on every redraw: the three
// doubles of the saved view, each one transaction in the settings store.
// For comparison, the same writes with synchronous=FULL. The folder (a
// temporary one by default) should lie on the disk the local folder uses.
#include "BenchReport.h"

#include "platform/sqlite/SqliteConnection.h"
#include "platform/sqlite/SqliteStatement.h"
#include "platform/storage/SettingsStore.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

using namespace Kelvane;

namespace {

constexpr int Redraws = 2000;

double FullSyncWriteMicroseconds(const std::filesystem::path& path)
{
    Platform::SqliteConnection connection(path);
    connection.Execute("PRAGMA journal_mode=WAL");
    connection.Execute("PRAGMA synchronous=FULL");
    connection.Execute("CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                       "value) WITHOUT ROWID");
    Platform::SqliteStatement upsert(connection,
                                     "INSERT OR REPLACE INTO settings(key, kind, value) VALUES(@key, 1, @value)", true);
    const char* keys[] = {"viewport_lat", "viewport_lon", "viewport_zoom"};
    Bench::Stopwatch watch;
    for (int i = 0; i < Redraws; ++i) {
        for (const char* key : keys) {
            upsert.BindText("@key", key);
            upsert.BindDouble("@value", 47.1 + i * 1e-6);
            upsert.ExecuteNonQuery();
            upsert.Reset();
        }
    }
    return watch.Seconds() * 1e6 / (Redraws * 3.0);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        std::filesystem::path folder;
        bool temporary = false;
        if (argc > 1) {
            folder = argv[1];
        } else {
            std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-bench-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
            folder = pattern;
            temporary = true;
        }
        const std::filesystem::path path = folder / "bench-settings.db";
        double writeUs = 0;
        {
            Platform::SettingsStore store(path);
            Bench::Stopwatch watch;
            for (int i = 0; i < Redraws; ++i) {
                store.SetDouble("viewport_lat", 47.1 + i * 1e-6);
                store.SetDouble("viewport_lon", 9.5 + i * 1e-6);
                store.SetDouble("viewport_zoom", 16.0);
            }
            writeUs = watch.Seconds() * 1e6 / (Redraws * 3.0);
        }
        double readUs = 0;
        {
            Platform::SettingsStore store(path);
            Bench::Stopwatch watch;
            double sum = 0;
            for (int i = 0; i < Redraws; ++i) sum += store.TryGetDouble("viewport_lat").value_or(0);
            readUs = watch.Seconds() * 1e6 / Redraws;
            if (sum < 0) std::puts("");
        }
        const double fullUs = FullSyncWriteMicroseconds(folder / "bench-settings-full.db");

        Bench::Print("write_us", writeUs, 1);
        Bench::Print("viewport_save_us", writeUs * 3, 1);
        Bench::Print("read_us", readUs, 1);
        Bench::Print("full_sync_write_us", fullUs, 1);
        if (temporary) std::filesystem::remove_all(folder);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvane-bench-settings: %s\n", e.what());
        return 1;
    }
}
