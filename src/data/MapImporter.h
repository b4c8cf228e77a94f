#pragma once

#include "data/GeoPoint.h"
#include "data/ImportProgress.h"
#include "data/MapQuality.h"
#include "data/MapRowWriter.h"
#include "pbf/OsmElementType.h"
#include "pbf/TagSet.h"
#include "platform/async/CancellationToken.h"
#include "platform/async/Task.h"
#include "platform/events/Event.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvane::Data {

class MapDatabase;

// Turns an OpenStreetMap PBF extract into rows of a map database in two
// passes: the first learns which nodes the kept ways need, the second stores
// exactly those coordinates and writes ways, points of interest and places.
class MapImporter {
public:
    // Raised on the import thread; subscribers hand UI work to the UI thread.
    Platform::Event<const ImportProgress&> Progress;
    MapQuality Quality = MapQuality::Original;
    // Most node references the first pass keeps: a bound on the import's memory, which grows by about
    // 17 bytes for each (8.5 GB in all), that real extracts of up to about 4 GB stay within.
    static constexpr std::uint64_t DefaultNodeReferenceBudget = 500000000;
    // The bound, lowered on a machine whose memory could not hold that much:
    // half of its memory at 17 bytes a reference.
    static std::uint64_t MachineNodeReferenceBudget() noexcept;
    std::uint64_t NodeReferenceBudget = MachineNodeReferenceBudget();

    static constexpr Pbf::TagSet<3> HighQualityExcludedRoads{{"footway", "path", "cycleway"}};
    static constexpr Pbf::TagSet<7> MediumQualityExcludedRoads{
        {"footway", "path", "cycleway", "service", "track", "steps", "pedestrian"}};
    static constexpr Pbf::TagSet<10> LowQualityKeptRoads{{
        "motorway", "trunk", "primary", "secondary", "tertiary", "motorway_link", "trunk_link", "primary_link",
        "secondary_link", "tertiary_link",
    }};

    // Runs ImportMap on the thread pool. Completes as canceled without
    // importing when the token is canceled before the work starts.
    Platform::Task<void> ImportAsync(std::filesystem::path extractPath, std::filesystem::path map,
                                     Platform::CancellationToken token, std::string regionId, std::string regionName);

    // Imports a region into the map file, all or nothing: the rows go to a
    // side file (ImportSideFile), which replaces the map once complete. When
    // the map holds other regions, the side file starts as a copy of it and
    // the extract's rows replace rows with the same id; otherwise the map
    // holds the extract's rows alone. A failure, a cancel or a kill leaves
    // the map as it was. Nothing may have the map open. Throws whatever ends
    // it: file, format and SQLite errors, OperationCanceledException; an
    // extract without OSMData blocks fails as a format error.
    void ImportMap(const std::filesystem::path& extractPath, const std::filesystem::path& map,
                   const Platform::CancellationToken& token, const std::string& regionId,
                   const std::string& regionName);

    // The whole import into an open database of its own, on the calling
    // thread: rows, indexes, metadata and the regions row. A row whose id is
    // stored already is kept. Throws as ImportMap does; a failed import
    // leaves its committed batches, without indexes, metadata or regions
    // row, for the caller to discard.
    void Import(const std::filesystem::path& extractPath, MapDatabase& database,
                const Platform::CancellationToken& token, const std::string& regionId, const std::string& regionName);

    // True when a way is dropped under Quality.
    bool ShouldSkip(Pbf::OsmElementType type, std::optional<std::string_view> subtype, double minLat, double maxLat,
                    double minLon, double maxLon) const;

    // The radial-distance filter: a geometry blob of the kept points, or
    // absent when simplifying would save too little.
    static std::optional<std::vector<std::uint8_t>> SimplifyGeometry(std::span<const GeoPoint> points, double tolerance);
    // The same into blob, with kept for the points kept; false for absent.
    static bool SimplifyGeometry(std::span<const GeoPoint> points, double tolerance, std::vector<GeoPoint>& kept,
                                 std::vector<std::uint8_t>& blob);
    static std::vector<std::uint8_t> EncodeGeometry(std::span<const GeoPoint> points);

    // The simplification tolerance in degrees for a quality.
    static double SimplifyTolerance(MapQuality quality) noexcept;

    static constexpr int CompactionThreshold = 2000000;
    static constexpr int BatchRows = MapRowWriter::BatchRows;

private:
    struct ImportState;

    void ImportRows(const std::filesystem::path& extractPath, MapDatabase& database,
                    const Platform::CancellationToken& token, const std::string& regionId,
                    const std::string& regionName, bool replaceRows);
    void WriteRows(const std::filesystem::path& extractPath, MapDatabase& database,
                   const Platform::CancellationToken& token, bool replaceRows);

    void ReportProgress(ImportPhase phase, double percent, std::int64_t nodeCount, std::int64_t wayCount) const;
    void CollectWayNodeIds(ImportState& state, Pbf::OsmElementType type, std::string_view subtype,
                           std::span<const std::int64_t> nodeIds) const;
    void ImportWay(ImportState& state, std::int64_t wayId, Pbf::OsmElementType type, std::string_view subtype,
                   std::span<const std::int64_t> nodeIds) const;

    // The counts of the last import, for its final report.
    std::int64_t _nodeCount = 0;
    std::int64_t _wayCount = 0;
};

} // namespace Kelvane::Data
