#pragma once

namespace Kelvane::Platform::Detail {

// curl's process-wide set-up, done once before the first handle; never undone,
// since transfers may still be winding down while the process exits.
class CurlGlobal {
public:
    CurlGlobal() = delete;

    // Throws std::runtime_error when curl cannot be initialised.
    static void EnsureInitialized();
};

} // namespace Kelvane::Platform::Detail
