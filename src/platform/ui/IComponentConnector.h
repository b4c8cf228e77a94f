#pragma once

#include "platform/ui/DependencyObject.h"

namespace Kelvane::Platform {

// What a page implements to receive its markup's elements one by one, by
// connection number, as a markup loader hands them over (also once per row
// of a list whose row template holds connected elements).
class IComponentConnector {
public:
    virtual ~IComponentConnector() = default;
    virtual void Connect(int connectionId, DependencyObject& target) = 0;

protected:
    IComponentConnector() = default;
    IComponentConnector(const IComponentConnector&) = default;
    IComponentConnector& operator=(const IComponentConnector&) = default;
};

} // namespace Kelvane::Platform
