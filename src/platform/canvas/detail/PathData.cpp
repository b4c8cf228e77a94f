#include "platform/canvas/detail/PathData.h"

#include <mutex>

namespace Kelvane::Platform::Detail {

// Free path data kept for reuse. Bounded, and very large arrays are not kept,
// so one huge frame does not pin its memory for ever.
class PathPool {
public:
    // Never destroyed: geometries held by other static objects may still
    // return their data during exit.
    static PathPool& Instance()
    {
        static PathPool* pool = new PathPool();
        return *pool;
    }

    PathData* Take()
    {
        {
            std::lock_guard lock(_mutex);
            if (!_free.empty()) {
                PathData* data = _free.back();
                _free.pop_back();
                return data;
            }
        }
        return new PathData();
    }

    void Give(PathData* data) noexcept
    {
        data->Figures.clear();
        data->Points.clear();
        data->Box = Bounds{1.0f, 1.0f, 0.0f, 0.0f};
        if (data->Points.capacity() <= MaxPooledFloats) {
            std::lock_guard lock(_mutex);
            if (_free.size() < MaxPooled) {
                try {
                    _free.push_back(data);
                    return;
                } catch (...) {
                }
            }
        }
        delete data;
    }

private:
    static constexpr std::size_t MaxPooled = 16384;
    static constexpr std::size_t MaxPooledFloats = 1 << 20;

    std::mutex _mutex;
    std::vector<PathData*> _free;
};

PathData* PathData::Acquire()
{
    return PathPool::Instance().Take();
}

void PathData::Release() noexcept
{
    if (_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) PathPool::Instance().Give(this);
}

} // namespace Kelvane::Platform::Detail
