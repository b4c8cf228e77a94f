#pragma once

#include <glib-object.h>

namespace Kelvane::Platform::Detail {

// "KelvaneWrapPanel": a widget that lays its children out left to right at
// their natural widths and starts a new row, centred like the first, where
// the next child would pass its width ("row-spacing": pixels between rows).
// A page's markup uses it where a row must fit a narrow window; its children
// are added and removed as a stack panel's are.
GType WrapPanelType();

} // namespace Kelvane::Platform::Detail
