#pragma once

namespace Kelvane::Platform {

// What path builders are created on: the drawing session, a render target or
// the canvas control. Nothing here lives on a device, so it carries no state;
// it keeps the call sites in the shape the drawing code expects.
class ICanvasResourceCreator {
public:
    virtual ~ICanvasResourceCreator() = default;

protected:
    ICanvasResourceCreator() = default;
    ICanvasResourceCreator(const ICanvasResourceCreator&) = default;
    ICanvasResourceCreator& operator=(const ICanvasResourceCreator&) = default;
};

} // namespace Kelvane::Platform
