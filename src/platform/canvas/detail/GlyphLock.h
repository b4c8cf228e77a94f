#pragma once

#include <atomic>
#include <thread>

namespace Kelvane::Platform::Detail {

// Taken around every cairo_show_glyphs. cairo draws glyphs on image surfaces
// under one process-wide mutex (its glyph cache's), so bands that draw
// labels at once take turns anyway; on that mutex a waiting thread sleeps and
// its wake-up costs many times the few microseconds a label takes. Waiting
// here spins instead, and yields once the holder seems descheduled.
class GlyphLock {
public:
    GlyphLock() = delete;

    class Guard {
    public:
        Guard() noexcept
        {
            for (int spins = 0; Held.exchange(true, std::memory_order_acquire); ++spins) {
                while (Held.load(std::memory_order_relaxed)) {
                    if (++spins > 4096) std::this_thread::yield();
                }
            }
        }
        ~Guard() { Held.store(false, std::memory_order_release); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    };

private:
    static inline std::atomic<bool> Held{false};
};

} // namespace Kelvane::Platform::Detail
