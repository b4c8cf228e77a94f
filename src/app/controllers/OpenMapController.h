#pragma once

#include "data/BrokenMapFile.h"
#include "data/MapBounds.h"
#include "data/MapDatabase.h"
#include "platform/async/ActivityCounter.h"
#include "platform/async/CancellationTokenSource.h"
#include "platform/async/FireAndForget.h"
#include "platform/async/LifetimeGuard.h"
#include "platform/async/Task.h"
#include "platform/events/Event.h"
#include "rendering/MapRenderer.h"
#include "rendering/MapTheme.h"
#include "rendering/MapViewport.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Kelvane::Download {
class GeofabrikIndex;
} // namespace Kelvane::Download

namespace Kelvane {

// The open map: its database and its renderer, which map is the active one,
// and the uses of the database off the UI thread. Opens, switches and closes
// maps, and removes a map that turns out broken. Shows nothing: the page
// draws the map and shows the texts it is given. UI thread.
//
// An opening that another opening or a close overtakes while it waits is
// superseded: it leaves the newer map alone and says so.
class OpenMapController {
public:
    // What an opening checks before it makes the renderer.
    enum class OpenCheck {
        None,
        // A map without ways is passed over, and kept.
        HasWays,
        // SQLite's quick check; a map that fails it is broken.
        Integrity,
    };

    enum class OpenOutcome {
        Opened,
        PassedOver,
        Superseded,
    };

    struct OpenResult {
        OpenOutcome Outcome = OpenOutcome::Superseded;
        // The map's extent, when it was opened and has ways.
        std::optional<Data::MapBounds> Bounds;
    };

    // What start-up ended with.
    enum class StartupOutcome {
        // The map recorded as active.
        ActiveMapShown,
        // Another installed map, switched to as by "Use".
        OtherMapShown,
        // None could be opened: the page opens the map manager.
        NoMapShown,
        // A switch took over meanwhile.
        Superseded,
    };

    struct StartupResult {
        StartupOutcome Outcome = StartupOutcome::NoMapShown;
        // The extent of the map shown, when it was asked for (always for OtherMapShown).
        std::optional<Data::MapBounds> Bounds;
    };

    // One use of the open map off the UI thread (an import, a query), for
    // as long as it lives: closing, switching or deleting the map waits
    // for its end. It may outlive the controller.
    using WorkScope = Platform::ActivityCounter::Scope;

    // The catalogue as it is now, or null: it tells the regions of a map.
    using CatalogueSource = std::function<const Download::GeofabrikIndex*()>;

    OpenMapController(Rendering::MapViewport& viewport, CatalogueSource catalogue);
    ~OpenMapController();
    OpenMapController(const OpenMapController&) = delete;
    OpenMapController& operator=(const OpenMapController&) = delete;

    const std::shared_ptr<Data::MapDatabase>& Database() const noexcept { return _database; }
    const std::shared_ptr<Rendering::MapRenderer>& Renderer() const noexcept { return _renderer; }
    const std::optional<std::string>& ActiveMapId() const noexcept { return _activeMapId; }
    // Records the map as the active one.
    void SetActiveMapId(const std::string& mapId);
    // No map is active any more, in the records either.
    void ForgetActiveMap();
    // The theme of the renderers made from now on, and of the one there is.
    void SetTheme(const Rendering::MapTheme* theme) noexcept;

    // A text about the maps for the user, as it arises (a map removed, a map kept).
    Platform::Event<const std::string&> Notice;

    [[nodiscard]] WorkScope BeginWork() { return _work.Enter(); }
    bool IsIdle() const noexcept { return _work.IsIdle(); }
    // Until no work on the open map is left.
    Platform::Task<void> WaitForMapWorkAsync();
    // The renderer's cache for the viewport, refreshed off the UI thread.
    Platform::Task<void> EnsureRendererCacheAsync();
    // Drops the renderer, then disposes the database, once nothing uses them.
    // A build of its box tables is cancelled first.
    Platform::Task<void> CloseOpenMapAsync();
    // Builds the open map's box tables on the pool, on a connection of its
    // own, when the map has none: once it is shown, after an import as for
    // a map made before them. Views are drawn from the specified queries
    // meanwhile, with the same rows. Counted as work on the open map.
    Platform::FireAndForget BuildBoxIndexAsync();

    // Settles what interrupted imports left, registers unlisted map files,
    // opens the active map (passed over without ways), else the other
    // installed maps in the order of their records. A broken map is removed
    // and a kept one reported, through Notice. `readBounds`: whether the
    // active map's extent is wanted.
    Platform::Task<StartupResult> StartAsync(bool readBounds);

    // The map, settled and checked, open and recorded as active, with its
    // extent. A broken map is removed (its records too) and the failure is
    // a std::runtime_error with the text the user reads; a kept one throws
    // its own failure. Nothing is open after a failure.
    Platform::Task<OpenResult> SwitchToMap(std::string mapId);
    // The map a job has just imported, open in place of the one before, yet
    // without its renderer (MakeRenderer makes it when the map is shown). Throws what the opening
    // threw; nothing is open then.
    Platform::Task<OpenOutcome> OpenImportedMapAsync(std::filesystem::path path);
    // The renderer of the open map, made when it has none, and the map's
    // extent. Throws the query's failure.
    std::optional<Data::MapBounds> MakeRenderer();
    // After a job: the map recorded as active open and drawn again; false
    // when none is recorded or it cannot be opened (nothing is open then).
    Platform::Task<bool> RestoreActiveMapAsync();

    // Deletes a broken map's files, or moves a foreign database aside, and
    // drops its records, as BrokenMapFile::Judge found; logs it with the file
    // and the cause and answers the text the user reads. A foreign file that
    // cannot be moved keeps its records.
    std::string PurgeMap(const std::string& mapId, const Data::BrokenMapFile::Verdict& verdict,
                         std::exception_ptr failure);

    // A WAL checkpoint of the open map, unless work uses its connection now.
    void CheckpointWhenIdle() noexcept;
    // For the page's end: the box build cancelled, the database disposed
    // once its work has ended.
    void DisposeWhenIdle();

private:
    struct Opening;
    // An opening's outcome; with a failure, Superseded when another opening
    // or a close took over meanwhile, else PassedOver (and the map closed).
    struct Attempt {
        OpenOutcome Outcome = OpenOutcome::Superseded;
        std::exception_ptr Failure;
    };
    // The one sequence: the database made, settled, counted as work while it
    // opens on the pool, checked, and given its renderer.
    Platform::Task<Attempt> OpenAsync(Opening opening);
    Platform::FireAndForget DisposeDatabaseWhenIdle();

    Platform::LifetimeGuard _lifetime;
    Rendering::MapViewport& _viewport;
    CatalogueSource _catalogue;
    const Rendering::MapTheme* _theme = &Rendering::MapTheme::Light();
    // The renderer goes before the database it reads.
    std::shared_ptr<Data::MapDatabase> _database;
    std::shared_ptr<Rendering::MapRenderer> _renderer;
    std::optional<std::string> _activeMapId;
    Platform::ActivityCounter _work;
    // The build of the open map's box tables under way, if any.
    std::shared_ptr<Platform::CancellationTokenSource> _boxIndexBuild;
};

} // namespace Kelvane
