#pragma once

#include "platform/ui/ElementKind.h"

#include <any>
#include <stdexcept>
#include <string>

namespace Kelvane::Platform {

// The base of every element wrapper: its kind and a free value, the Tag,
// that handlers read back from the element that raised an event. Wrappers
// live on the UI thread and are neither copied nor moved (handlers keep
// references to them).
class DependencyObject {
public:
    virtual ~DependencyObject() = default;
    DependencyObject(const DependencyObject&) = delete;
    DependencyObject& operator=(const DependencyObject&) = delete;

    virtual ElementKind Kind() const noexcept = 0;

    const std::any& Tag() const noexcept { return _tag; }
    void SetTag(std::any tag) { _tag = std::move(tag); }

protected:
    DependencyObject() = default;

private:
    std::any _tag;
};

// The element as the wrapper class T; throws std::invalid_argument when it
// is of another kind.
template <class T>
T& ElementCast(DependencyObject& element)
{
    if (element.Kind() != T::StaticKind) {
        throw std::invalid_argument(std::string("Expected an element of kind ") + ElementKindName(T::StaticKind) +
                                    ", got " + ElementKindName(element.Kind()));
    }
    return static_cast<T&>(element);
}

} // namespace Kelvane::Platform
