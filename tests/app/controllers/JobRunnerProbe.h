#pragma once

#include "app/controllers/JobRunner.h"
#include "platform/async/CancellationTokenSource.h"

#include <memory>

namespace Kelvane {

// The job runner's insides, for its tests and the page's.
struct JobRunnerProbe {
    JobRunner& Runner;

    const std::unique_ptr<Platform::CancellationTokenSource>& Cancellation() const { return Runner._cts; }
};

} // namespace Kelvane
