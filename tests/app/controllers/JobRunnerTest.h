#pragma once

#include "app/InstalledMapRecords.h"
#include "app/PageSettings.h"
#include "app/controllers/JobRunner.h"
#include "data/MapDatabase.h"
#include "download/DownloadServer.h"
#include "download/GeofabrikIndex.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/storage/MapsFolder.h"

#include "../AppTestSupport.h"
#include "../CatalogueServer.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kelvane::Testing {

// The open map as the jobs use it: one database, opened and closed.
class TestOpenMap {
public:
    JobRunner::OpenMapAccess Access()
    {
        JobRunner::OpenMapAccess access;
        access.IsOpen = [this](const std::filesystem::path& path) { return _database && _database->Path() == path; };
        access.CloseAsync = [this] { return CloseAsync(); };
        access.OpenImportedAsync = [this](std::filesystem::path path) { return OpenAsync(std::move(path)); };
        access.RestoreActiveAsync = [this] { return RestoreAsync(); };
        access.SetActiveMapId = [this](const std::string& mapId) {
            _activeMapId = mapId;
            PageSettings::SaveActiveMapId(mapId);
        };
        return access;
    }

    const std::shared_ptr<Data::MapDatabase>& Database() const { return _database; }
    const std::optional<std::string>& ActiveMapId() const { return _activeMapId; }

    Platform::Task<void> CloseAsync()
    {
        if (_database) _database->Dispose();
        _database.reset();
        co_return;
    }

    Platform::Task<void> OpenAsync(std::filesystem::path path)
    {
        co_await CloseAsync();
        _database = std::make_shared<Data::MapDatabase>(path);
        const auto opening = _database;
        co_await opening->OpenAsync();
    }

    Platform::Task<bool> RestoreAsync()
    {
        _activeMapId = PageSettings::LoadActiveMapId();
        if (!_activeMapId) co_return false;
        const std::filesystem::path path = Platform::GetDatabasePath(*_activeMapId);
        if (_database && _database->Path() == path) co_return true;
        co_await CloseAsync();
        if (!std::filesystem::exists(path)) co_return false;
        co_await OpenAsync(path);
        co_return true;
    }

private:
    std::shared_ptr<Data::MapDatabase> _database;
    std::optional<std::string> _activeMapId;
};

// A job runner over the catalogue fixture's loopback server, in a fresh
// local folder. Tests skip without the shared catalogue and extracts.
class JobRunnerTest : public ::testing::Test {
protected:
    // Downloads and imports under the sanitizers take their time.
    static constexpr std::chrono::seconds Bound{90};

    void SetUp() override
    {
        if (!CatalogueServer::Available()) GTEST_SKIP() << "no shared catalogue or extracts";
        _catalogue = std::make_unique<CatalogueServer>();
        _home.Store()->SetString(Download::DownloadServer::SettingKey, _catalogue->Address());
        _catalog = std::make_unique<Download::GeofabrikIndex>(
            [] { return Platform::SettingsStore::Local()->TryGetString(Download::DownloadServer::SettingKey); });
        Platform::RunUntilComplete(_catalog->LoadAsync());
        _runner = std::make_unique<JobRunner>(_map.Access(), *_catalog);
        _runner->ViewRequested += [this](JobRunner::View view) { _views.push_back(view); };
        _runner->OverlayChanged += [this](const JobOverlay& overlay) { _overlays.push_back(overlay); };
        _liechtenstein = CatalogueServer::ExtractBytes("liechtenstein-2021-05-05.osm.pbf");
        _monaco = CatalogueServer::ExtractBytes("monaco-2021-04-21.osm.pbf");
        _small = CatalogueServer::ExtractBytes("liechtenstein-2013-08-03.osm.pbf");
    }

    void TearDown() override
    {
        if (_runner) {
            EXPECT_TRUE(WaitForJobEnd());
        }
        Drain();
    }

    // The region's job, into the map of its country.
    Download::MapRegion Job(const std::string& id) const
    {
        Download::MapRegion job = Download::MapRegion::FromGeofabrikRegion(*_catalog->GetRegion(id));
        job.Group = _catalog->GetCountryId(id);
        return job;
    }

    // A download of the region as the page starts it once its questions are answered.
    void DownloadRegion(const std::string& id, Data::MapQuality quality = Data::MapQuality::Original)
    {
        _runner->SetQuality(quality);
        _runner->SetCurrentJob(Job(id));
        Retry();
    }
    void Retry() { _tasks.push_back(_runner->RunCurrentJobAsync()); }
    // "Download all" of the region's leaves, at the quality given.
    void DownloadAll(const std::string& parentId, Data::MapQuality quality = Data::MapQuality::Low)
    {
        std::vector<Download::MapRegion> jobs;
        for (const auto& leaf : _catalog->GetLeafRegions(parentId)) jobs.push_back(Job(leaf->Id));
        _runner->SetQuality(quality);
        _tasks.push_back(_runner->RunAsync(std::move(jobs), JobKind::Batch));
    }
    // The overlay's Cancel button: Cancel while a job runs, Close after.
    void ClickCancel()
    {
        if (_runner->IsRunning()) {
            _runner->Cancel();
        } else {
            _runner->Close();
        }
    }

    bool WaitForJobEnd()
    {
        return IterateUntil([&] { return !_runner->IsRunning(); }, Bound);
    }
    bool WaitForJobStart()
    {
        return IterateUntil([&] { return _runner->IsRunning(); }, Bound);
    }
    bool WaitForJob(const std::string& id)
    {
        return IterateUntil([&] { return _runner->CurrentJob() && _runner->CurrentJob()->Id == id; }, Bound);
    }

    const JobOverlay& Overlay() const { return _runner->Overlay(); }
    std::optional<JobRunner::View> LastView() const
    {
        return _views.empty() ? std::nullopt : std::optional(_views.back());
    }

    // Monaco installed and recorded as the active map, open before the job.
    void StartOnMonaco()
    {
        WriteMapFile(MapFile("monaco"), {{"monaco", "Monaco"}}, {{43.73, 7.42}});
        _home.Store()->SetString("map_names", R"({"monaco":"Monaco"})");
        PageSettings::SaveActiveMapId("monaco");
        ASSERT_TRUE(Platform::RunUntilComplete(_map.RestoreAsync()));
    }

    // The map recorded as active is open and shown again, with nothing over it.
    void ExpectMonacoShown()
    {
        EXPECT_EQ(_map.ActiveMapId(), "monaco");
        ASSERT_NE(_map.Database(), nullptr);
        EXPECT_TRUE(_map.Database()->IsOpen());
        EXPECT_EQ(_map.Database()->Path(), MapFile("monaco"));
        EXPECT_EQ(LastView(), JobRunner::View::ActiveMap);
        EXPECT_FALSE(Overlay().Visible);
    }

    std::filesystem::path Maps() const { return _home.Maps(); }
    std::filesystem::path MapFile(const std::string& mapId) const { return Platform::GetDatabasePath(mapId); }
    std::filesystem::path Extract(const std::string& id) const { return Maps() / (id + ".osm.pbf"); }
    std::filesystem::path Partial(const std::string& id) const { return Maps() / (id + ".osm.pbf.partial"); }
    static std::int64_t Size(const std::filesystem::path& path)
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        return error ? -1 : static_cast<std::int64_t>(size);
    }

    ScopedHome _home;
    std::unique_ptr<CatalogueServer> _catalogue;
    std::unique_ptr<Download::GeofabrikIndex> _catalog;
    TestOpenMap _map;
    std::unique_ptr<JobRunner> _runner;
    std::vector<Platform::Task<void>> _tasks;
    std::vector<JobRunner::View> _views;
    std::vector<JobOverlay> _overlays;
    std::string _liechtenstein;
    std::string _monaco;
    std::string _small;
};

} // namespace Kelvane::Testing
