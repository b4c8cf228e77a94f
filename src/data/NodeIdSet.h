#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <span>
#include <thread>
#include <vector>

namespace Kelvane::Data {

// Collects node ids as they come and gives them back sorted, without
// repeats. Ids wait in a buffer; a full buffer becomes a run, radix sorted
// without its repeats on a thread of its own while the next one fills, and
// the runs are merged once at the end. The caller does little more than
// copy ids.
class NodeIdSet {
public:
    static constexpr std::size_t DefaultBufferSize = 4000000;

    explicit NodeIdSet(std::size_t bufferSize = DefaultBufferSize);
    // Waits for a sort in progress.
    ~NodeIdSet();

    NodeIdSet(const NodeIdSet&) = delete;
    NodeIdSet& operator=(const NodeIdSet&) = delete;

    // Throws what a sort threw (std::bad_alloc).
    void Add(std::span<const std::int64_t> ids);
    // Every id added, ascending, once each; the set is empty afterwards.
    // Throws what a sort threw.
    std::vector<std::int64_t> Take();
    // Forgets every id, after a failure too.
    void Clear() noexcept;

private:
    void HandOver();
    void Wait();
    void SortRun(std::vector<std::int64_t>& run);

    std::size_t _bufferSize;
    std::vector<std::int64_t> _pending;
    // Sorted runs without repeats; the last one, and the sort's room, are the sorter's alone while it runs.
    std::deque<std::vector<std::int64_t>> _runs;
    std::vector<std::int64_t> _scratch;
    std::thread _sorter;
    std::exception_ptr _error;
};

} // namespace Kelvane::Data
