#pragma once

#include "basemap/GeoToCanvas.h"
#include "basemap/RegionPicker.h"
#include "platform/canvas/CanvasDrawingSession.h"
#include "platform/canvas/CanvasGeometry.h"
#include "platform/canvas/CanvasPathBuilder.h"
#include "platform/canvas/Color.h"
#include "platform/canvas/ICanvasResourceCreator.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Kelvane::Basemap {

// The shapes of one region picker level as canvas geometry, built once for a
// level and a canvas size and drawn by every frame with that frame's fill
// colours: each ring of 3 points or more is a geometry of its own, filled
// and then outlined before the next one.
class RegionPickerLayer {
public:
    struct Shape {
        // Which entry of the level's list the shape stands for.
        std::size_t Source = 0;
        std::vector<Platform::CanvasGeometry> Rings;
    };

    // A ring is simplified on the canvas to within this distance of its
    // exact outline (Douglas-Peucker): the anti-aliasing grid is no finer, and
    // the world's 86,000 points become a fraction of that.
    static constexpr float Tolerance = 0.25f;

    // Whether the shapes were built for that level and mapping.
    bool IsBuiltFor(std::uint64_t level, const GeoToCanvas& transform) const noexcept
    {
        return _built && _level == level && _transform == transform;
    }
    // Drops the shapes and starts a build for the level and mapping.
    void Begin(std::uint64_t level, const GeoToCanvas& transform)
    {
        _shapes.clear();
        _level = level;
        _transform = transform;
        _built = true;
    }
    void Clear() noexcept
    {
        _shapes.clear();
        _built = false;
    }

    // Adds a shape of the rings, unwrapped across the antimeridian and mapped
    // to the canvas by the build's mapping.
    template <class Rings>
    void AddShape(std::size_t source, const Rings& rings, Platform::ICanvasResourceCreator& resourceCreator)
    {
        Shape shape;
        shape.Source = source;
        for (const auto& ring : rings) {
            if (ring.size() < 3) continue;
            _mapped.clear();
            RegionPicker::ForEachUnwrappedPoint(ring, [&](double lat, double lon) {
                _mapped.push_back(_transform.Map(lat, lon));
            });
            shape.Rings.push_back(MakeFigure(resourceCreator));
        }
        _shapes.push_back(std::move(shape));
    }

    const std::vector<Shape>& Shapes() const noexcept { return _shapes; }

    // fills holds one colour per shape, in the order of Shapes.
    void Draw(Platform::CanvasDrawingSession& drawingSession, std::span<const Platform::Color> fills) const;

private:
    // The closed figure of the points in _mapped, simplified.
    Platform::CanvasGeometry MakeFigure(Platform::ICanvasResourceCreator& resourceCreator);

    std::vector<Shape> _shapes;
    std::uint64_t _level = 0;
    GeoToCanvas _transform;
    bool _built = false;
    // Scratch space of the build, kept with its capacity.
    std::vector<Rendering::ScreenPoint> _mapped;
    std::vector<std::uint8_t> _keep;
    std::vector<std::pair<std::size_t, std::size_t>> _spans;
};

} // namespace Kelvane::Basemap
