#pragma once

namespace Kelvane {

// The process entry.
class Program {
public:
    Program() = delete;

    // Runs the application until its window closes; the exit status. A
    // data folder that another process holds is not used at all: the program
    // says so and ends with status 1.
    static int Main();
};

} // namespace Kelvane
