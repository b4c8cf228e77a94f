#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Kelvane::Data {

// Collects node ids as they come and gives them back sorted, without
// repeats. Ids wait in a buffer that is radix sorted and merged into the kept
// ids whenever it fills, so repeats never pile up and each id is sorted once.
class NodeIdSet {
public:
    static constexpr std::size_t DefaultBufferSize = 4000000;

    explicit NodeIdSet(std::size_t bufferSize = DefaultBufferSize);

    void Add(std::span<const std::int64_t> ids);
    // Every id added, ascending, once each; the set is empty afterwards.
    std::vector<std::int64_t> Take();

private:
    void Merge();

    std::size_t _bufferSize;
    std::vector<std::int64_t> _kept;
    std::vector<std::int64_t> _pending;
    std::vector<std::int64_t> _scratch;
};

} // namespace Kelvane::Data
