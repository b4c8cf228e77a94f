#include "data/NodeIdSet.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace Kelvane::Data {

namespace {

constexpr unsigned DigitBits = 11;
constexpr std::size_t Digits = std::size_t{1} << DigitBits;
constexpr unsigned MaxPasses = (64 + DigitBits - 1) / DigitBits;

// The id as an unsigned number of the same order.
constexpr std::uint64_t Key(std::int64_t id) noexcept
{
    return static_cast<std::uint64_t>(id) ^ (std::uint64_t{1} << 63);
}

// Least significant digit first, over only the digits in which the ids differ.
void RadixSort(std::vector<std::int64_t>& ids, std::vector<std::int64_t>& scratch)
{
    if (ids.size() < 2) return;
    std::uint64_t low = Key(ids.front()), high = low;
    for (const std::int64_t id : ids) {
        low = std::min(low, Key(id));
        high = std::max(high, Key(id));
    }
    const unsigned passes = (static_cast<unsigned>(std::bit_width(high - low)) + DigitBits - 1) / DigitBits;
    std::array<std::array<std::size_t, Digits>, MaxPasses> counts{};
    for (const std::int64_t id : ids) {
        const std::uint64_t key = Key(id) - low;
        for (unsigned pass = 0; pass < passes; ++pass) ++counts[pass][(key >> (pass * DigitBits)) & (Digits - 1)];
    }
    scratch.resize(ids.size());
    for (unsigned pass = 0; pass < passes; ++pass) {
        std::array<std::size_t, Digits>& offsets = counts[pass];
        const unsigned shift = pass * DigitBits;
        if (offsets[(Key(ids.front()) - low) >> shift & (Digits - 1)] == ids.size()) continue; // one digit for all
        std::size_t offset = 0;
        for (std::size_t& count : offsets) offset += std::exchange(count, offset);
        for (const std::int64_t id : ids) scratch[offsets[((Key(id) - low) >> shift) & (Digits - 1)]++] = id;
        ids.swap(scratch);
    }
}

} // namespace

NodeIdSet::NodeIdSet(std::size_t bufferSize) : _bufferSize(std::max<std::size_t>(bufferSize, 1)) {}

NodeIdSet::~NodeIdSet()
{
    if (_sorter.joinable()) _sorter.join();
}

void NodeIdSet::Add(std::span<const std::int64_t> ids)
{
    while (!ids.empty()) {
        if (_pending.capacity() < _bufferSize) _pending.reserve(_bufferSize);
        const std::size_t room = _bufferSize - _pending.size();
        const std::span<const std::int64_t> part = ids.first(std::min(room, ids.size()));
        _pending.insert(_pending.end(), part.begin(), part.end());
        ids = ids.subspan(part.size());
        if (_pending.size() == _bufferSize) HandOver();
    }
}

void NodeIdSet::HandOver()
{
    Wait();
    _runs.emplace_back();
    _runs.back().swap(_pending);
    _sorter = std::thread([this, &run = _runs.back()] {
        try {
            SortRun(run);
        } catch (...) {
            _error = std::current_exception();
        }
    });
}

void NodeIdSet::Wait()
{
    if (_sorter.joinable()) _sorter.join();
    if (_error) std::rethrow_exception(std::exchange(_error, nullptr));
}

void NodeIdSet::SortRun(std::vector<std::int64_t>& run)
{
    RadixSort(run, _scratch);
    run.erase(std::unique(run.begin(), run.end()), run.end());
    run.shrink_to_fit();
}

std::vector<std::int64_t> NodeIdSet::Take()
{
    Wait();
    if (!_pending.empty()) {
        _runs.emplace_back().swap(_pending);
        SortRun(_runs.back());
    }
    std::vector<std::int64_t>().swap(_pending);
    std::vector<std::int64_t>().swap(_scratch);
    std::vector<std::int64_t> ids;
    if (_runs.size() == 1) {
        ids.swap(_runs.front());
    } else if (!_runs.empty()) {
        std::size_t total = 0;
        for (const std::vector<std::int64_t>& run : _runs) total += run.size();
        ids.reserve(total);
        // Each run's next id; the smallest goes out unless it just did.
        std::vector<std::size_t> next(_runs.size(), 0);
        for (;;) {
            std::size_t smallest = _runs.size();
            for (std::size_t r = 0; r < _runs.size(); ++r) {
                if (next[r] == _runs[r].size()) continue;
                if (smallest == _runs.size() || _runs[r][next[r]] < _runs[smallest][next[smallest]]) smallest = r;
            }
            if (smallest == _runs.size()) break;
            const std::int64_t id = _runs[smallest][next[smallest]++];
            if (ids.empty() || ids.back() != id) ids.push_back(id);
        }
    }
    _runs.clear();
    return ids;
}

void NodeIdSet::Clear() noexcept
{
    if (_sorter.joinable()) _sorter.join();
    _error = nullptr;
    std::vector<std::int64_t>().swap(_pending);
    std::vector<std::int64_t>().swap(_scratch);
    _runs.clear();
}

} // namespace Kelvane::Data
