#pragma once

#include <glib.h>

#include <filesystem>
#include <string>

namespace Kelvane::Testing {

// weston on a headless output of the given size, in a runtime folder of its
// own, from the start until it takes clients to its end. Its desktop shell
// keeps a panel along the top of the output.
class HeadlessWeston {
public:
    HeadlessWeston(int width, int height);
    ~HeadlessWeston();
    HeadlessWeston(const HeadlessWeston&) = delete;
    HeadlessWeston& operator=(const HeadlessWeston&) = delete;

    // For XDG_RUNTIME_DIR and WAYLAND_DISPLAY.
    const std::filesystem::path& RuntimeFolder() const noexcept { return _runtime; }
    const std::string& Socket() const noexcept { return _socket; }

private:
    void Stop() noexcept;

    GPid _pid = 0;
    std::filesystem::path _runtime;
    std::string _socket = "kelvane-test";
};

} // namespace Kelvane::Testing
