#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace Kelvane::Platform::Detail {

struct Bounds {
    float MinX = 0.0f;
    float MinY = 0.0f;
    float MaxX = 0.0f;
    float MaxY = 0.0f;

    // False for an empty box and for one with a NaN side.
    bool Intersects(float minX, float minY, float maxX, float maxY) const noexcept
    {
        return MinX <= maxX && MaxX >= minX && MinY <= maxY && MaxY >= minY;
    }
};

struct Figure {
    std::uint32_t First = 0; // index of its first point
    std::uint32_t Count = 0; // number of points
    bool Closed = false;
    Bounds Box;
};

// The figures of one path as flat arrays. Instances come from a pool and go
// back to it with their capacity, so a frame that builds thousands of small
// geometries allocates nothing once the pool is warm.
class PathData {
public:
    std::vector<float> Points; // x0, y0, x1, y1, ...
    std::vector<Figure> Figures;
    Bounds Box{1.0f, 1.0f, 0.0f, 0.0f}; // of all figures; empty while there are none

    static PathData* Acquire();
    void AddRef() noexcept { _refs.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept;

private:
    PathData() = default;
    friend class PathPool;
    std::atomic<int> _refs{0};
};

// Shared, counted handle to pooled path data.
class PathRef {
public:
    PathRef() noexcept = default;
    explicit PathRef(PathData* data) noexcept : _data(data)
    {
        if (_data != nullptr) _data->AddRef();
    }
    PathRef(const PathRef& other) noexcept : PathRef(other._data) {}
    PathRef(PathRef&& other) noexcept : _data(std::exchange(other._data, nullptr)) {}
    PathRef& operator=(PathRef other) noexcept
    {
        std::swap(_data, other._data);
        return *this;
    }
    ~PathRef()
    {
        if (_data != nullptr) _data->Release();
    }

    PathData* Get() const noexcept { return _data; }
    PathData* operator->() const noexcept { return _data; }
    PathData& operator*() const noexcept { return *_data; }
    explicit operator bool() const noexcept { return _data != nullptr; }

private:
    PathData* _data = nullptr;
};

} // namespace Kelvane::Platform::Detail
