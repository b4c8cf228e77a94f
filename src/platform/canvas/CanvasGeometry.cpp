#include "platform/canvas/CanvasGeometry.h"

namespace Kelvane::Platform {

CanvasGeometry CanvasGeometry::CreatePath(CanvasPathBuilder& pathBuilder)
{
    return CanvasGeometry(pathBuilder.TakePath());
}

} // namespace Kelvane::Platform
