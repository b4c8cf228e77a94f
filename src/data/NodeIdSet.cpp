#include "data/NodeIdSet.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>
#include <thread>
#include <utility>

namespace Kelvane::Data {

namespace {

constexpr unsigned DigitBits = 11;
constexpr std::size_t Digits = std::size_t{1} << DigitBits;
constexpr unsigned MaxPasses = (64 + DigitBits - 1) / DigitBits;
constexpr std::size_t MergeThreads = 4;
constexpr std::size_t MinMergeSlice = 65536;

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

using Ids = std::span<const std::int64_t>;

// Writes the ids of the runs' slices to out, ascending, once each; returns
// the end. Uses up the slices.
std::int64_t* MergeSlices(std::vector<Ids>& runs, std::int64_t* out) noexcept
{
    std::int64_t* const begin = out;
    std::erase_if(runs, [](Ids run) { return run.empty(); });
    while (!runs.empty()) {
        std::size_t smallest = 0;
        for (std::size_t r = 1; r < runs.size(); ++r)
            if (runs[r].front() < runs[smallest].front()) smallest = r;
        const std::int64_t id = runs[smallest].front();
        if (out == begin || out[-1] != id) *out++ = id;
        runs[smallest] = runs[smallest].subspan(1);
        if (runs[smallest].empty()) runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(smallest));
    }
    return out;
}

// Merges sorted runs without repeats on up to MergeThreads threads, each over
// a slice of the id range cut at the longest run's quantiles; each writes
// where its slice would start with every repeat kept, and the slices then
// close up.
std::vector<std::int64_t> MergeRuns(const std::vector<Ids>& runs)
{
    std::size_t total = 0, longest = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        total += runs[r].size();
        if (runs[r].size() > runs[longest].size()) longest = r;
    }
    const std::size_t parts =
        std::clamp<std::size_t>(runs[longest].size() / MinMergeSlice, 1, MergeThreads);
    // slices[part][run]; part p holds the ids from the p-th cut on.
    std::vector<std::vector<Ids>> slices(parts, std::vector<Ids>(runs.size()));
    std::vector<std::size_t> starts(parts + 1, 0);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const Ids run = runs[r];
        std::size_t from = 0;
        for (std::size_t part = 0; part < parts; ++part) {
            std::size_t to = run.size();
            if (part + 1 < parts) {
                const std::int64_t cut = runs[longest][runs[longest].size() * (part + 1) / parts];
                to = static_cast<std::size_t>(std::lower_bound(run.begin() + from, run.end(), cut) - run.begin());
            }
            slices[part][r] = run.subspan(from, to - from);
            starts[part + 1] += to - from;
            from = to;
        }
    }
    for (std::size_t part = 0; part < parts; ++part) starts[part + 1] += starts[part];

    std::vector<std::int64_t> ids(total);
    std::vector<std::size_t> ends(parts);
    const auto merge = [&](std::size_t part) {
        ends[part] = static_cast<std::size_t>(MergeSlices(slices[part], ids.data() + starts[part]) - ids.data());
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t part = 1; part < parts; ++part) helpers.emplace_back(merge, part);
        merge(0);
    }
    std::size_t size = ends[0];
    for (std::size_t part = 1; part < parts; ++part) {
        std::copy(ids.begin() + static_cast<std::ptrdiff_t>(starts[part]),
                  ids.begin() + static_cast<std::ptrdiff_t>(ends[part]), ids.begin() + static_cast<std::ptrdiff_t>(size));
        size += ends[part] - starts[part];
    }
    ids.resize(size);
    return ids;
}

} // namespace

NodeIdSet::NodeIdSet(std::size_t bufferSize) : _bufferSize(std::max<std::size_t>(bufferSize, 1)) {}

NodeIdSet::~NodeIdSet()
{
    Clear();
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
    while (_runs.size() - _sorted >= Sorters) JoinOldest();
    Run& run = _runs.emplace_back();
    run.Ids.swap(_pending);
    // The room of the run Sorters before this one, joined above.
    std::vector<std::int64_t>& scratch = _scratch[(_runs.size() - 1) % Sorters];
    run.Sorter = std::thread([&run, &scratch] {
        try {
            SortRun(run.Ids, scratch);
        } catch (...) {
            run.Error = std::current_exception();
        }
    });
}

void NodeIdSet::JoinOldest()
{
    Run& run = _runs[_sorted++];
    run.Sorter.join();
    if (run.Error) std::rethrow_exception(std::exchange(run.Error, nullptr));
}

void NodeIdSet::SortRun(std::vector<std::int64_t>& ids, std::vector<std::int64_t>& scratch)
{
    RadixSort(ids, scratch);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    ids.shrink_to_fit();
}

std::vector<std::int64_t> NodeIdSet::Take()
{
    while (_sorted < _runs.size()) JoinOldest();
    if (!_pending.empty()) {
        _runs.emplace_back().Ids.swap(_pending);
        ++_sorted;
        SortRun(_runs.back().Ids, _scratch[0]);
    }
    std::vector<std::int64_t>().swap(_pending);
    for (std::vector<std::int64_t>& scratch : _scratch) std::vector<std::int64_t>().swap(scratch);
    std::vector<std::int64_t> ids;
    if (_runs.size() == 1) {
        ids.swap(_runs.front().Ids);
    } else if (!_runs.empty()) {
        std::vector<std::span<const std::int64_t>> runs;
        for (const Run& run : _runs) runs.emplace_back(run.Ids);
        ids = MergeRuns(runs);
    }
    _runs.clear();
    _sorted = 0;
    return ids;
}

void NodeIdSet::Clear() noexcept
{
    for (Run& run : _runs)
        if (run.Sorter.joinable()) run.Sorter.join();
    _runs.clear();
    _sorted = 0;
    std::vector<std::int64_t>().swap(_pending);
    for (std::vector<std::int64_t>& scratch : _scratch) std::vector<std::int64_t>().swap(scratch);
}

} // namespace Kelvane::Data
