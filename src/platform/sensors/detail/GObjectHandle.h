#pragma once

#include <glib-object.h>

#include <memory>

namespace Kelvane::Platform::Detail {

struct GObjectUnref {
    void operator()(gpointer object) const noexcept
    {
        if (object) g_object_unref(object);
    }
};

// Owns one reference to a GObject.
template <class T>
using GObjectHandle = std::unique_ptr<T, GObjectUnref>;

} // namespace Kelvane::Platform::Detail
