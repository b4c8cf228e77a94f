#pragma once

#include "app/InstalledMapRecords.h"
#include "app/PageSettings.h"
#include "app/controllers/JobRunner.h"
#include "app/controllers/OpenMapController.h"
#include "data/MapDatabase.h"
#include "download/DownloadServer.h"
#include "download/GeofabrikIndex.h"
#include "platform/async/RunUntilComplete.h"
#include "platform/storage/MapsFolder.h"

#include "AppTestSupport.h"
#include "CatalogueServer.h"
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
        _map = std::make_unique<OpenMapController>(_viewport, [this] { return _catalog.get(); });
        _runner = std::make_unique<JobRunner>(*_map, [this] { return _catalog.get(); });
        // As the page shows them: the imported map gets its renderer.
        _runner->ViewRequested += [this](JobRunner::View view) {
            if (view == JobRunner::View::ImportedMap) _map->MakeRenderer();
            _views.push_back(view);
        };
        _runner->OverlayChanged += [this](const JobOverlay& overlay) { _overlays.push_back(overlay); };
        _liechtenstein = CatalogueServer::ExtractBytes("liechtenstein-2021-05-05.osm.pbf");
        _monaco = CatalogueServer::ExtractBytes("monaco-2021-04-21.osm.pbf");
        _small = CatalogueServer::ExtractBytes("liechtenstein-2013-08-03.osm.pbf");
    }

    void TearDown() override
    {
        if (_runner) {
            EXPECT_TRUE(WaitForJobEnd());
            EXPECT_TRUE(IterateUntil([&] { return _map->IsIdle(); }));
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
        ASSERT_EQ(Platform::RunUntilComplete(_map->SwitchToMap("monaco")).Outcome,
                  OpenMapController::OpenOutcome::Opened);
    }

    // The map recorded as active is open and drawn again, with nothing over it.
    void ExpectMonacoShown()
    {
        EXPECT_EQ(_map->ActiveMapId(), "monaco");
        ASSERT_NE(_map->Database(), nullptr);
        EXPECT_TRUE(_map->Database()->IsOpen());
        EXPECT_EQ(_map->Database()->Path(), MapFile("monaco"));
        EXPECT_NE(_map->Renderer(), nullptr);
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
    Rendering::MapViewport _viewport;
    std::unique_ptr<OpenMapController> _map;
    std::unique_ptr<JobRunner> _runner;
    std::vector<Platform::Task<void>> _tasks;
    std::vector<JobRunner::View> _views;
    std::vector<JobOverlay> _overlays;
    std::string _liechtenstein;
    std::string _monaco;
    std::string _small;
};

} // namespace Kelvane::Testing
