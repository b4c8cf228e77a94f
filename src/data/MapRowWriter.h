#pragma once

#include "pbf/OsmElementType.h"
#include "platform/async/CancellationToken.h"
#include "platform/sqlite/SqliteTransaction.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

namespace Kelvane::Data {

class MapDatabase;

// Writes an import's rows through the database's prepared inserts on a thread
// of its own, in transactions of BatchRows rows, while the caller goes on
// decoding. Rows are copied into batches handed over through a bounded queue.
// The database's insert commands must be prepared and stay so, and the
// connection is used by nothing else, until Finish or the destructor returns.
class MapRowWriter {
public:
    static constexpr int BatchRows = 50000;

    // Begins the first transaction and starts the thread. Throws SqliteException.
    // A cancellation stops the writing before its next row, as an error
    // (OperationCanceledException) would.
    explicit MapRowWriter(MapDatabase& database, Platform::CancellationToken token = {});
    // Without Finish: writes the rows handed over (committing at each full
    // batch, as a single thread would have), rolls the open transaction back
    // and joins. Never throws.
    ~MapRowWriter();

    MapRowWriter(const MapRowWriter&) = delete;
    MapRowWriter& operator=(const MapRowWriter&) = delete;

    // Each hands one row over; it waits while the queue is full. Throws the
    // writing's first error once it has failed.
    void Way(std::int64_t id, Pbf::OsmElementType type, std::optional<std::string_view> subtype,
             std::span<const std::uint8_t> geometry, std::optional<std::span<const std::uint8_t>> geometrySimple,
             double minLat, double maxLat, double minLon, double maxLon);
    void Poi(std::int64_t id, std::string_view key, std::optional<std::string_view> value,
             std::optional<std::string_view> name, double lat, double lon);
    void Place(std::int64_t id, std::string_view placeType, std::string_view name, double lat, double lon);

    // Writes every row handed over, commits and joins. Throws the writing's
    // first error; the open transaction is then rolled back.
    void Finish();

private:
    enum class RowKind : std::uint8_t { Way, Poi, Place };

    // A part of a batch's byte buffer; absent stands for NULL.
    struct Slice {
        std::uint32_t Offset = 0;
        std::uint32_t Size = 0;
        bool Present = false;
    };

    struct Row {
        RowKind Kind;
        std::int64_t Id;
        std::int64_t Type;
        Slice Texts[3];
        Slice Blobs[2];
        double Values[4];
    };

    struct Batch {
        std::vector<Row> Rows;
        std::vector<std::uint8_t> Bytes;
    };

    Slice Store(std::span<const std::uint8_t> bytes);
    Slice Store(std::string_view text);
    Slice Store(std::optional<std::string_view> text);
    void Added();
    void HandOver();
    void Stop(bool commit);
    void Run() noexcept;
    void Write(const Batch& batch);

    MapDatabase& _database;
    Platform::CancellationToken _token;
    std::optional<Platform::SqliteTransaction> _transaction;
    std::int32_t _batchRows = 0;

    std::unique_ptr<Batch> _filling;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<std::unique_ptr<Batch>> _queue;
    std::vector<std::unique_ptr<Batch>> _free;
    std::exception_ptr _error;
    bool _errorThrown = false;
    bool _closing = false;
    bool _commitAtClose = false;
    std::thread _thread;
};

} // namespace Kelvane::Data
