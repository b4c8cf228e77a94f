#pragma once

#include <string>

namespace Kelvane {

// What the progress overlay shows of a job or batch: its texts, its bar, the
// batch's row of dots and its two buttons. Plain state, which the page applies.
struct JobOverlay {
    bool Visible = false;
    std::string Title;
    std::string Status;
    std::string Detail;
    double Progress = 0; // 0 to 100
    // The batch's dots: none when DotCount is 0. Those before DotsDone are
    // done, the one at DotCurrent (-1: none) is under way, the rest wait.
    int DotCount = 0;
    int DotsDone = 0;
    int DotCurrent = -1;
    bool RetryShown = false;
    bool CancelShown = false;
    bool CancelEnabled = true;
    // "Cancel" while a job runs, "Close" over a failure.
    std::string CancelLabel = "Cancel";

    bool operator==(const JobOverlay&) const = default;
};

} // namespace Kelvane
