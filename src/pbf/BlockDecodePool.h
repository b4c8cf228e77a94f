#pragma once

#include "pbf/OsmBlock.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Kelvane::Pbf {

// Worker threads that decode file blocks handed to them, oldest first. The
// destructor stops the workers and joins them: a block being decoded is
// finished, blocks still queued are dropped.
class BlockDecodePool {
public:
    BlockDecodePool(int threads, const OsmBlock::Wants& wants);
    ~BlockDecodePool();
    BlockDecodePool(const BlockDecodePool&) = delete;
    BlockDecodePool& operator=(const BlockDecodePool&) = delete;

    // The block must stay alive and untouched until Wait returns for it or the pool is gone.
    void Submit(OsmBlock& block);
    // Blocks until the submitted block is decoded.
    void Wait(const OsmBlock& block);

private:
    void Work();
    void Stop() noexcept;

    const OsmBlock::Wants _wants;
    std::mutex _mutex;
    std::condition_variable _queued;
    std::condition_variable _decoded;
    std::deque<OsmBlock*> _queue;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

} // namespace Kelvane::Pbf
