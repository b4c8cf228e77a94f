#include "pbf/BlockDecodePool.h"

namespace Kelvane::Pbf {

BlockDecodePool::BlockDecodePool(int threads, const OsmBlock::Wants& wants) : _wants(wants)
{
    try {
        _threads.reserve(static_cast<std::size_t>(threads));
        for (int i = 0; i < threads; ++i) _threads.emplace_back([this] { Work(); });
    } catch (...) {
        Stop();
        throw;
    }
}

BlockDecodePool::~BlockDecodePool()
{
    Stop();
}

void BlockDecodePool::Stop() noexcept
{
    {
        const std::lock_guard lock(_mutex);
        _stopping = true;
        for (OsmBlock* block : _queue) block->Pending = false;
        _queue.clear();
    }
    _queued.notify_all();
    for (std::thread& thread : _threads)
        if (thread.joinable()) thread.join();
}

void BlockDecodePool::Submit(OsmBlock& block)
{
    {
        const std::lock_guard lock(_mutex);
        block.Pending = true;
        _queue.push_back(&block);
    }
    _queued.notify_one();
}

void BlockDecodePool::Wait(const OsmBlock& block)
{
    std::unique_lock lock(_mutex);
    _decoded.wait(lock, [&] { return !block.Pending; });
}

void BlockDecodePool::Work()
{
    std::unique_lock lock(_mutex);
    for (;;) {
        _queued.wait(lock, [&] { return _stopping || !_queue.empty(); });
        if (_stopping) return;
        OsmBlock* block = _queue.front();
        _queue.pop_front();
        lock.unlock();
        block->Decode(_wants);
        lock.lock();
        block->Pending = false;
        _decoded.notify_all();
    }
}

} // namespace Kelvane::Pbf
