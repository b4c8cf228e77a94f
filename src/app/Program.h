#pragma once

namespace Kelvane {

// The process entry.
class Program {
public:
    Program() = delete;

    // Runs the application until its window closes; the exit status.
    static int Main();
};

} // namespace Kelvane
