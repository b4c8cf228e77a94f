#include "data/MapRowWriter.h"

#include "data/MapDatabase.h"

#include <stdexcept>

namespace Kelvane::Data {

namespace {

// Batches waiting for the writer: enough to ride out a slow block on either
// side, few enough to keep the copies small.
constexpr std::size_t QueueDepth = 8;
constexpr std::size_t RowsPerHandOver = 1024;
constexpr std::size_t BytesPerHandOver = std::size_t{1} << 20;

} // namespace

MapRowWriter::MapRowWriter(MapDatabase& database, Platform::CancellationToken token)
    : _database(database), _token(std::move(token)), _filling(std::make_unique<Batch>())
{
    _transaction.emplace(database.Connection());
    _filling->Rows.reserve(RowsPerHandOver);
    _thread = std::thread([this] { Run(); });
}

MapRowWriter::~MapRowWriter()
{
    if (_thread.joinable()) Stop(false);
}

MapRowWriter::Slice MapRowWriter::Store(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t>& buffer = _filling->Bytes;
    const Slice slice{static_cast<std::uint32_t>(buffer.size()), static_cast<std::uint32_t>(bytes.size()), true};
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    return slice;
}

MapRowWriter::Slice MapRowWriter::Store(std::string_view text)
{
    return Store(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

MapRowWriter::Slice MapRowWriter::Store(std::optional<std::string_view> text)
{
    return text ? Store(*text) : Slice{};
}

void MapRowWriter::Way(std::int64_t id, Pbf::OsmElementType type, std::optional<std::string_view> subtype,
                       std::span<const std::uint8_t> geometry,
                       std::optional<std::span<const std::uint8_t>> geometrySimple, double minLat, double maxLat,
                       double minLon, double maxLon)
{
    Row row{RowKind::Way, id, static_cast<std::int64_t>(type), {}, {}, {minLat, maxLat, minLon, maxLon}};
    row.Texts[0] = Store(subtype);
    row.Blobs[0] = Store(geometry);
    if (geometrySimple) row.Blobs[1] = Store(*geometrySimple);
    _filling->Rows.push_back(row);
    Added();
}

void MapRowWriter::Poi(std::int64_t id, std::string_view key, std::optional<std::string_view> value,
                       std::optional<std::string_view> name, double lat, double lon)
{
    Row row{RowKind::Poi, id, 0, {}, {}, {lat, lon, 0, 0}};
    row.Texts[0] = Store(key);
    row.Texts[1] = Store(value);
    row.Texts[2] = Store(name);
    _filling->Rows.push_back(row);
    Added();
}

void MapRowWriter::Place(std::int64_t id, std::string_view placeType, std::string_view name, double lat, double lon)
{
    Row row{RowKind::Place, id, 0, {}, {}, {lat, lon, 0, 0}};
    row.Texts[0] = Store(placeType);
    row.Texts[1] = Store(name);
    _filling->Rows.push_back(row);
    Added();
}

void MapRowWriter::Added()
{
    if (_filling->Rows.size() >= RowsPerHandOver || _filling->Bytes.size() >= BytesPerHandOver) HandOver();
}

void MapRowWriter::HandOver()
{
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return _queue.size() < QueueDepth || _error; });
    if (_error) {
        _errorThrown = true;
        std::rethrow_exception(_error);
    }
    _queue.push_back(std::move(_filling));
    if (_free.empty()) {
        _filling = std::make_unique<Batch>();
        _filling->Rows.reserve(RowsPerHandOver);
    } else {
        _filling = std::move(_free.back());
        _free.pop_back();
    }
    _changed.notify_all();
}

void MapRowWriter::Stop(bool commit)
{
    {
        std::lock_guard lock(_mutex);
        // The last rows go without waiting for room: the writer takes them all before it stops.
        if (!_filling->Rows.empty()) _queue.push_back(std::move(_filling));
        _closing = true;
        _commitAtClose = commit;
        _changed.notify_all();
    }
    _thread.join();
}

void MapRowWriter::Finish()
{
    if (!_thread.joinable()) throw std::logic_error("The row writer has already finished.");
    Stop(true);
    if (_error) std::rethrow_exception(_error);
}

void MapRowWriter::Run() noexcept
{
    for (;;) {
        std::unique_ptr<Batch> batch;
        {
            std::unique_lock lock(_mutex);
            _changed.wait(lock, [this] { return !_queue.empty() || _closing; });
            if (_queue.empty()) break;
            batch = std::move(_queue.front());
            _queue.pop_front();
        }
        bool failed = false;
        {
            std::lock_guard lock(_mutex);
            failed = _error != nullptr;
        }
        std::exception_ptr error;
        if (!failed) {
            try {
                Write(*batch);
            } catch (...) {
                error = std::current_exception();
            }
        }
        batch->Rows.clear();
        batch->Bytes.clear();
        std::lock_guard lock(_mutex);
        if (error && !_error) _error = error;
        _free.push_back(std::move(batch));
        _changed.notify_all();
    }
    std::exception_ptr error;
    bool commit = false;
    {
        std::lock_guard lock(_mutex);
        commit = _commitAtClose && !_error;
    }
    try {
        if (commit) _transaction->Commit();
    } catch (...) {
        error = std::current_exception();
    }
    // Rolls back whatever was not committed.
    _transaction.reset();
    std::lock_guard lock(_mutex);
    if (error && !_error) _error = error;
}

void MapRowWriter::Write(const Batch& batch)
{
    const std::uint8_t* bytes = batch.Bytes.data();
    const auto blob = [bytes](const Slice& slice) {
        return std::span<const std::uint8_t>(bytes + slice.Offset, slice.Size);
    };
    const auto text = [bytes](const Slice& slice) {
        return std::string_view(reinterpret_cast<const char*>(bytes) + slice.Offset, slice.Size);
    };
    const auto optionalText = [&text](const Slice& slice) {
        return slice.Present ? std::optional<std::string_view>(text(slice)) : std::nullopt;
    };
    for (const Row& row : batch.Rows) {
        _token.ThrowIfCancellationRequested();
        switch (row.Kind) {
        case RowKind::Way: {
            std::optional<std::span<const std::uint8_t>> simple;
            if (row.Blobs[1].Present) simple = blob(row.Blobs[1]);
            _database.InsertWay(*_transaction, row.Id, static_cast<Pbf::OsmElementType>(row.Type),
                                optionalText(row.Texts[0]), blob(row.Blobs[0]), simple, row.Values[0], row.Values[1],
                                row.Values[2], row.Values[3]);
            break;
        }
        case RowKind::Poi:
            _database.InsertPoi(*_transaction, row.Id, text(row.Texts[0]), optionalText(row.Texts[1]),
                                optionalText(row.Texts[2]), row.Values[0], row.Values[1]);
            break;
        case RowKind::Place:
            _database.InsertPlace(*_transaction, row.Id, text(row.Texts[0]), text(row.Texts[1]), row.Values[0],
                                  row.Values[1]);
            break;
        }
        if (++_batchRows < BatchRows) continue;
        _transaction->Commit();
        _transaction.reset();
        _transaction.emplace(_database.Connection());
        _batchRows = 0;
    }
}

} // namespace Kelvane::Data
