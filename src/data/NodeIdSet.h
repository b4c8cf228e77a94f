#pragma once

#include <array>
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
// without its repeats on a thread of its own while the next ones fill, and
// the runs are merged once at the end, on several threads over slices of
// the id range. The caller does little more than copy ids.
class NodeIdSet {
public:
    static constexpr std::size_t DefaultBufferSize = 4000000;

    explicit NodeIdSet(std::size_t bufferSize = DefaultBufferSize);
    // Waits for the sorts in progress.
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
    struct Run {
        std::vector<std::int64_t> Ids;
        // Sorts Ids, which are its alone until it is joined.
        std::thread Sorter;
        std::exception_ptr Error;
    };

    void HandOver();
    void JoinOldest();
    static void SortRun(std::vector<std::int64_t>& ids, std::vector<std::int64_t>& scratch);

    // Runs sorted side by side: one takes longer than the caller needs to fill the next.
    static constexpr std::size_t Sorters = 2;

    std::size_t _bufferSize;
    std::vector<std::int64_t> _pending;
    // Sorted runs without repeats, the first _sorted of them joined.
    std::deque<Run> _runs;
    std::size_t _sorted = 0;
    // Each sorter's room, kept from run to run.
    std::array<std::vector<std::int64_t>, Sorters> _scratch;
};

} // namespace Kelvane::Data
