#pragma once

#include "platform/app/SuspendingOperation.h"

namespace Kelvane::Platform {

struct SuspendingEventArgs {
    Platform::SuspendingOperation& SuspendingOperation;
};

} // namespace Kelvane::Platform
