#pragma once

#include "platform/ui/Size.h"

namespace Kelvane::Platform {

struct SizeChangedEventArgs {
    Size PreviousSize;
    Size NewSize;
};

} // namespace Kelvane::Platform
