#include "data/UtcTimestamp.h"

#include <cstdio>

namespace Kelvane::Data {

std::string UtcTimestamp::Format(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    using Ticks = duration<std::int64_t, std::ratio<1, 10'000'000>>;
    const auto ticks = floor<Ticks>(time);
    const auto day = floor<days>(ticks);
    const year_month_day date{day};
    const hh_mm_ss clock{floor<seconds>(ticks - day)};
    const auto fraction = (ticks - floor<seconds>(ticks)).count();
    char text[64]; // room for any year the compiler can imagine
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%07lldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<long long>(fraction));
    return text;
}

std::string UtcTimestamp::Now()
{
    return Format(std::chrono::system_clock::now());
}

} // namespace Kelvane::Data
