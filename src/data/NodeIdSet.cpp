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

void NodeIdSet::Add(std::span<const std::int64_t> ids)
{
    while (!ids.empty()) {
        if (_pending.capacity() == 0) _pending.reserve(_bufferSize);
        const std::size_t room = _bufferSize - _pending.size();
        const std::span<const std::int64_t> part = ids.first(std::min(room, ids.size()));
        _pending.insert(_pending.end(), part.begin(), part.end());
        ids = ids.subspan(part.size());
        if (_pending.size() == _bufferSize) Merge();
    }
}

void NodeIdSet::Merge()
{
    RadixSort(_pending, _scratch);
    _pending.erase(std::unique(_pending.begin(), _pending.end()), _pending.end());
    _scratch.resize(_kept.size() + _pending.size());
    const auto end = std::set_union(_kept.begin(), _kept.end(), _pending.begin(), _pending.end(), _scratch.begin());
    _scratch.erase(end, _scratch.end());
    _kept.swap(_scratch);
    _pending.clear();
}

std::vector<std::int64_t> NodeIdSet::Take()
{
    if (!_pending.empty()) Merge();
    std::vector<std::int64_t>().swap(_pending);
    std::vector<std::int64_t>().swap(_scratch);
    std::vector<std::int64_t> kept;
    kept.swap(_kept);
    return kept;
}

} // namespace Kelvane::Data
