#include "app/controllers/OpenMapController.h"

#include "app/InstalledMapRecords.h"
#include "app/MapFileRegistration.h"
#include "app/PageSettings.h"
#include "app/StartupLog.h"
#include "data/BrokenMapError.h"
#include "data/InterruptedImport.h"
#include "platform/async/FailureHooks.h"
#include "platform/async/OperationCanceledException.h"
#include "platform/async/ThreadPool.h"
#include "platform/storage/MapsFolder.h"

#include <stdexcept>
#include <system_error>
#include <utility>

namespace Kelvane {

namespace {

void Log(std::string_view message) { StartupLog::AppendPageLine(message); }

// The error's message alone.
std::string MessageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

// Why a map that is kept could not be opened.
std::string KeptMapText(const std::string& mapId, std::exception_ptr failure)
{
    return "The map '" + mapId + "' could not be opened and was kept: " + Platform::FailureHooks::Describe(failure);
}

} // namespace

struct OpenMapController::Opening {
    std::string MapId;
    std::filesystem::path Path;
    OpenCheck Check = OpenCheck::None;
    // What an interrupted import left is settled first; a map still locked
    // keeps its marker for the next try.
    bool Settle = false;
    // A file that is missing or empty is broken: opening would make a database of it.
    bool CheckFile = false;
    bool MakeRenderer = true;
    // The steps go into the start-up log.
    bool LogSteps = false;
};

OpenMapController::OpenMapController(Rendering::MapViewport& viewport, CatalogueSource catalogue)
    : _viewport(viewport), _catalogue(std::move(catalogue))
{
}

OpenMapController::~OpenMapController()
{
    // Coroutines that wake while the members go must see the controller gone.
    _lifetime.End();
}

void OpenMapController::SetActiveMapId(const std::string& mapId)
{
    _activeMapId = mapId;
    PageSettings::SaveActiveMapId(mapId);
}

void OpenMapController::ForgetActiveMap()
{
    _activeMapId.reset();
    PageSettings::RemoveActiveMapId();
}

void OpenMapController::SetTheme(const Rendering::MapTheme* theme) noexcept
{
    _theme = theme;
    if (_renderer) _renderer->Theme = theme;
}

Platform::Task<void> OpenMapController::WaitForMapWorkAsync()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    // Work begun while waiting is waited for too.
    while (!_work.IsIdle()) {
        try {
            co_await _work.WhenIdleAsync();
        } catch (const Platform::OperationCanceledException&) {
            // The UI thread's loop went and took the wait with it.
        }
        if (alive.Expired()) co_return;
    }
}

Platform::Task<void> OpenMapController::EnsureRendererCacheAsync()
{
    // Both stay alive until the refresh is over, whatever happens meanwhile;
    // the renderer goes first.
    const std::shared_ptr<Data::MapDatabase> database = _database;
    const std::shared_ptr<Rendering::MapRenderer> renderer = _renderer;
    if (!renderer) co_return;
    const WorkScope refreshing = BeginWork();
    co_await renderer->EnsureCacheAsync();
}

Platform::Task<void> OpenMapController::CloseOpenMapAsync()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    // It would hold the file past the close: an import renames another over it.
    if (_boxIndexBuild) _boxIndexBuild->Cancel();
    std::shared_ptr<Rendering::MapRenderer> renderer = std::move(_renderer);
    std::shared_ptr<Data::MapDatabase> database = std::move(_database);
    _renderer.reset();
    _database.reset();
    if (!renderer && !database) co_return;
    // No query may run on a closed database.
    co_await WaitForMapWorkAsync();
    // Gone meanwhile: whoever holds the last reference closes them.
    if (alive.Expired()) co_return;
    renderer.reset();
    if (database) database->Dispose();
}

Platform::FireAndForget OpenMapController::BuildBoxIndexAsync()
{
    // One at a time: a map kept open across a job may still be building.
    if (!_database || !_database->IsOpen() || _boxIndexBuild) co_return;
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const std::filesystem::path path = _database->Path();
    const auto source = std::make_shared<Platform::CancellationTokenSource>();
    _boxIndexBuild = source;
    const Platform::CancellationToken token = source->Token();
    const auto build = [path, token] {
        Data::MapDatabase database(path);
        database.Open();
        if (!database.HasBoxIndex()) database.BuildBoxIndex(token);
    };
    std::exception_ptr failure;
    {
        const WorkScope building = BeginWork();
        try {
            co_await Platform::RunOnThreadPool(build);
        } catch (const Platform::OperationCanceledException&) {
            // Closed meanwhile: built again at the next opening.
        } catch (...) {
            failure = std::current_exception();
        }
        if (alive.Expired()) co_return;
        if (_boxIndexBuild == source) _boxIndexBuild.reset();
    }
    // The map stays as it was and is read as before.
    if (failure) Log("Box index error: " + Platform::FailureHooks::Describe(failure));
}

Platform::Task<OpenMapController::Attempt> OpenMapController::OpenAsync(Opening opening)
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const std::filesystem::path& path = opening.Path;
    auto database = std::make_shared<Data::MapDatabase>(path);
    _database = database;
    Attempt attempt;
    try {
        if (opening.Settle) {
            {
                const WorkScope settling = BeginWork();
                const auto settle = [path] { return Data::InterruptedImport::Recover(path); };
                Platform::Task<std::optional<std::string>> recovery = Platform::RunOnThreadPool(settle);
                const std::optional<std::string> kept = co_await recovery;
                if (alive.Expired()) co_return attempt;
                if (kept) Log("Interrupted import of '" + path.string() + "' not settled yet: " + *kept);
            }
            if (_database != database) co_return attempt;
        }
        if (opening.LogSteps) Log("Opening DB...");
        if (opening.CheckFile) Data::BrokenMapFile::CheckBeforeOpening(path);
        {
            const WorkScope work = BeginWork();
            co_await database->OpenAsync();
        }
        if (alive.Expired()) co_return attempt;
        // Another opening or a close took over meanwhile; it closes this database.
        if (_database != database) co_return attempt;
        if (opening.Check == OpenCheck::HasWays) {
            if (opening.LogSteps) Log("Checking data...");
            if (!database->HasWays()) {
                attempt.Outcome = OpenOutcome::PassedOver;
                co_return attempt;
            }
        } else if (opening.Check == OpenCheck::Integrity && !database->RunIntegrityCheck()) {
            throw Data::BrokenMapError("Map database for '" + opening.MapId + "' failed integrity check.",
                                       std::string(Data::BrokenMapFile::DamagedCause));
        }
        if (opening.MakeRenderer) {
            if (opening.LogSteps) Log("Creating renderer...");
            _renderer = std::make_shared<Rendering::MapRenderer>(*database, _viewport, _theme);
        }
        attempt.Outcome = OpenOutcome::Opened;
        co_return attempt;
    } catch (...) {
        attempt.Failure = std::current_exception();
    }
    if (alive.Expired() || _database != database) co_return attempt;
    attempt.Outcome = OpenOutcome::PassedOver;
    co_await CloseOpenMapAsync();
    co_return attempt;
}

std::optional<Data::MapBounds> OpenMapController::MakeRenderer()
{
    if (!_database) return std::nullopt;
    if (!_renderer) _renderer = std::make_shared<Rendering::MapRenderer>(*_database, _viewport, _theme);
    return _database->GetBounds();
}

Platform::Task<OpenMapController::OpenResult> OpenMapController::SwitchToMap(std::string mapId)
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    co_await CloseOpenMapAsync();
    if (alive.Expired()) co_return OpenResult{};
    const std::filesystem::path path = Platform::GetDatabasePath(mapId);
    Opening opening{mapId, path, OpenCheck::Integrity};
    opening.Settle = true;
    opening.CheckFile = true;
    const Attempt attempt = co_await OpenAsync(std::move(opening));
    if (alive.Expired()) co_return OpenResult{};

    std::exception_ptr failure = attempt.Failure;
    // A failed write of the settings never costs the map its files.
    bool storing = false;
    if (!failure) {
        if (attempt.Outcome != OpenOutcome::Opened) co_return OpenResult{attempt.Outcome, std::nullopt};
        try {
            storing = true;
            SetActiveMapId(mapId);
            storing = false;
            // A map that opens may still fail at its first query.
            co_return OpenResult{OpenOutcome::Opened, _database->GetBounds()};
        } catch (...) {
            failure = std::current_exception();
        }
        co_await CloseOpenMapAsync();
        if (alive.Expired()) co_return OpenResult{};
    }
    if (storing) std::rethrow_exception(failure);
    // Judged and settled at once: nothing may open the file in between.
    const Data::BrokenMapFile::Verdict verdict = Data::BrokenMapFile::Judge(path, failure);
    if (verdict.What == Data::BrokenMapFile::Fate::Keep) std::rethrow_exception(failure);
    throw std::runtime_error(PurgeMap(mapId, verdict, failure));
}

Platform::Task<OpenMapController::OpenOutcome> OpenMapController::OpenImportedMapAsync(std::filesystem::path path)
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    co_await CloseOpenMapAsync();
    if (alive.Expired()) co_return OpenOutcome::Superseded;
    Opening opening{std::string(), std::move(path), OpenCheck::None};
    opening.MakeRenderer = false;
    const Attempt attempt = co_await OpenAsync(std::move(opening));
    if (alive.Expired()) co_return OpenOutcome::Superseded;
    if (attempt.Failure) std::rethrow_exception(attempt.Failure);
    co_return attempt.Outcome;
}

Platform::Task<bool> OpenMapController::RestoreActiveMapAsync()
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const std::optional<std::filesystem::path> path =
        _activeMapId ? std::optional(Platform::GetDatabasePath(*_activeMapId)) : std::nullopt;
    // The job left the active map open (it imported into it): only its renderer is missing.
    if (path && _database && _database->IsOpen() && _database->Path() == *path) {
        if (!_renderer) _renderer = std::make_shared<Rendering::MapRenderer>(*_database, _viewport, _theme);
        co_return true;
    }
    // A job's own database is not left open without a renderer.
    co_await CloseOpenMapAsync();
    if (alive.Expired() || !path) co_return false;
    std::error_code missing;
    if (!std::filesystem::exists(*path, missing)) co_return false;
    // Named: GCC 12 destroys a temporary of an await expression twice.
    Opening opening{*_activeMapId, *path, OpenCheck::None};
    const Attempt attempt = co_await OpenAsync(std::move(opening));
    co_return !alive.Expired() && !attempt.Failure && attempt.Outcome == OpenOutcome::Opened;
}

Platform::Task<OpenMapController::StartupResult> OpenMapController::StartAsync(bool readBounds)
{
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const StartupResult superseded{StartupOutcome::Superseded, std::nullopt};
    // An import that a crash or a kill ended leaves a marker: its map is settled before it could be registered.
    if (const std::filesystem::path maps = Platform::GetMapsFolder(); Data::InterruptedImport::AnyIn(maps)) {
        const auto recover = [maps] { return Data::InterruptedImport::RecoverFolder(maps); };
        auto recovering = Platform::RunOnThreadPool(recover);
        const auto kept = co_await recovering;
        if (alive.Expired()) co_return superseded;
        // Kept for the next try, at the next start or import into it.
        for (const auto& [database, cause] : kept)
            Log("Interrupted import of '" + database.string() + "' not settled yet: " + cause);
    }
    MapFileRegistration::RegisterUnlistedMapFiles([this](const std::string& mapId) { SetActiveMapId(mapId); });
    _activeMapId = PageSettings::LoadActiveMapId();
    const OrderedStringMap names = InstalledMapRecords::LoadMapNames();

    std::string keptMapId;
    const bool usable = _activeMapId && names.Contains(*_activeMapId) &&
                        std::filesystem::exists(Platform::GetDatabasePath(*_activeMapId));
    if (usable) {
        const std::string mapId = *_activeMapId;
        const std::filesystem::path path = Platform::GetDatabasePath(mapId);
        Opening opening{mapId, path, OpenCheck::HasWays};
        opening.CheckFile = true;
        opening.LogSteps = true;
        const Attempt attempt = co_await OpenAsync(std::move(opening));
        if (alive.Expired() || attempt.Outcome == OpenOutcome::Superseded) co_return superseded;
        std::exception_ptr failure = attempt.Failure;
        if (attempt.Outcome == OpenOutcome::Opened) {
            StartupResult shown{StartupOutcome::ActiveMapShown, std::nullopt};
            if (!readBounds) co_return shown;
            try {
                shown.Bounds = _database->GetBounds();
                co_return shown;
            } catch (...) {
                failure = std::current_exception();
            }
            // The renderer goes before the database it reads.
            co_await CloseOpenMapAsync();
            if (alive.Expired()) co_return superseded;
        }
        // A map without ways is passed over but kept.
        if (failure) {
            Log("DB error: " + Platform::FailureHooks::Describe(failure));
            const Data::BrokenMapFile::Verdict verdict = Data::BrokenMapFile::Judge(path, failure);
            if (verdict.What != Data::BrokenMapFile::Fate::Keep) {
                Notice.Raise(PurgeMap(mapId, verdict, failure));
                // A foreign file that could not be moved aside stays, and is not tried again now.
                if (std::filesystem::exists(path)) keptMapId = mapId;
            } else {
                // Locked, unreadable or failing to read: tried again at the next start or "Use".
                keptMapId = mapId;
                Notice.Raise(KeptMapText(mapId, failure));
            }
        }
    }

    // The installed maps in the order of their name records; the ones just
    // removed are among them but have no file any more.
    for (const auto& [mapId, name] : names) {
        if (mapId == keptMapId || !std::filesystem::exists(Platform::GetDatabasePath(mapId))) continue;
        std::exception_ptr error;
        try {
            const OpenResult switched = co_await SwitchToMap(mapId);
            if (alive.Expired() || switched.Outcome != OpenOutcome::Opened) co_return superseded;
            co_return StartupResult{StartupOutcome::OtherMapShown, switched.Bounds};
        } catch (...) {
            error = std::current_exception();
        }
        if (alive.Expired()) co_return superseded;
        if (std::filesystem::exists(Platform::GetDatabasePath(mapId))) {
            Log("DB error: " + Platform::FailureHooks::Describe(error));
            Notice.Raise(KeptMapText(mapId, error));
        } else {
            // SwitchToMap removed it, and its error says so.
            Notice.Raise(MessageOf(error));
        }
    }
    co_return StartupResult{StartupOutcome::NoMapShown, std::nullopt};
}

std::string OpenMapController::PurgeMap(const std::string& mapId, const Data::BrokenMapFile::Verdict& verdict,
                                        std::exception_ptr failure)
{
    const std::filesystem::path path = Platform::GetDatabasePath(mapId);
    const std::string error = Platform::FailureHooks::Describe(failure);
    std::string text;
    if (verdict.What == Data::BrokenMapFile::Fate::MoveAside) {
        std::filesystem::path aside;
        try {
            aside = Data::BrokenMapFile::MoveAside(path);
        } catch (...) {
            const std::string why = Platform::FailureHooks::Describe(std::current_exception());
            Log("Map '" + mapId + "' (" + path.string() + ") is " + verdict.Cause + " and was kept: " + why);
            return "The map '" + mapId + "' was not a Kelvane map and could not be moved aside: " + why;
        }
        Log("Map '" + mapId + "' (" + path.string() + ") is " + verdict.Cause + ": moved to " + aside.string() +
            " (" + error + ")");
        text = "The map '" + mapId + "' was not a Kelvane map and was moved to '" + aside.string() + "'";
    } else {
        // A file left behind is not reported; the records go all the same.
        Data::MapDatabase::DeleteFiles(path);
        Log("Map '" + mapId + "' (" + path.string() + ") removed: " + verdict.Cause + " (" + error + ")");
        text = "The map '" + mapId + "' was damaged and has been removed: " + verdict.Cause;
    }
    InstalledMapRecords::RemoveMapName(mapId);
    InstalledMapRecords::UnregisterMapRegions(mapId, _catalogue ? _catalogue() : nullptr);
    if (_activeMapId && *_activeMapId == mapId) ForgetActiveMap();
    return text;
}

void OpenMapController::CheckpointWhenIdle() noexcept
{
    try {
        // The connection is not shared: while an import or a cache query
        // uses it off the UI thread, the checkpoint waits for the next time.
        if (_database && _database->IsOpen() && _work.IsIdle()) _database->Checkpoint();
    } catch (...) {
    }
}

void OpenMapController::DisposeWhenIdle()
{
    if (_boxIndexBuild) _boxIndexBuild->Cancel();
    if (!_database) return;
    if (_work.IsIdle()) {
        _database->Dispose();
    } else {
        DisposeDatabaseWhenIdle();
    }
}

Platform::FireAndForget OpenMapController::DisposeDatabaseWhenIdle()
{
    // A cancelled import (or a cache query) still uses it on its thread.
    const Platform::LifetimeWatch alive = _lifetime.Watch();
    const std::shared_ptr<Data::MapDatabase> database = _database;
    co_await WaitForMapWorkAsync();
    // Gone meanwhile: the last holder of the database closes it.
    if (alive.Expired()) co_return;
    database->Dispose();
}

} // namespace Kelvane
