#pragma once

#include <chrono>
#include <string>

namespace Kelvane::Data {

// Times stored in map databases: "yyyy-MM-ddTHH:mm:ss.fffffffZ" in UTC, with
// seven fraction digits (100 ns).
class UtcTimestamp {
public:
    static std::string Format(std::chrono::system_clock::time_point time);
    static std::string Now();
};

} // namespace Kelvane::Data
