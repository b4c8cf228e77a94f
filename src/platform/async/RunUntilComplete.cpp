#include "platform/async/RunUntilComplete.h"

#include <glib.h>

#include <stdexcept>

namespace Kelvane::Platform::Detail {

void RequireUiThread()
{
    if (!IsUiThread()) throw std::logic_error("RunUntilComplete must be called on the UI thread.");
}

void IterateMainContext() { g_main_context_iteration(nullptr, TRUE); }

} // namespace Kelvane::Platform::Detail
