#pragma once

#include "platform/canvas/CanvasPathBuilder.h"
#include "platform/canvas/detail/PathData.h"

namespace Kelvane::Platform {

// An immutable path. Copies share the same figures; a drawing session keeps
// what it recorded alive until it has drawn it, so a geometry may be released
// right after the call that uses it.
class CanvasGeometry {
public:
    // Takes the builder's figures; the builder starts over empty. Throws
    // std::logic_error while a figure is open.
    static CanvasGeometry CreatePath(CanvasPathBuilder& pathBuilder);

    const Detail::PathData& Data() const noexcept { return *_path.Get(); }

private:
    explicit CanvasGeometry(Detail::PathRef path) noexcept : _path(std::move(path)) {}

    Detail::PathRef _path;
};

} // namespace Kelvane::Platform
