#pragma once

namespace Kelvane {

// A download of one region, with Retry, or "Download all" of a region's
// leaves, with a row of dots: the same steps, partly other texts.
enum class JobKind { Single, Batch };

} // namespace Kelvane
