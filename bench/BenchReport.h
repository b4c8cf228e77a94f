#pragma once

#include <chrono>
#include <cstdio>
#include <string_view>
#include <type_traits>
#include <sys/resource.h>

namespace Kelvane::Bench {

inline double PeakRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

inline void Print(std::string_view key, double value, int decimals = 3)
{
    std::printf("%.*s: %.*f\n", static_cast<int>(key.size()), key.data(), decimals, value);
}

template <class Integer>
    requires std::is_integral_v<Integer>
void Print(std::string_view key, Integer value)
{
    std::printf("%.*s: %lld\n", static_cast<int>(key.size()), key.data(), static_cast<long long>(value));
}

class Stopwatch {
public:
    double Seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
    }

private:
    std::chrono::steady_clock::time_point _start = std::chrono::steady_clock::now();
};

} // namespace Kelvane::Bench
