#pragma once

#include <string>

namespace Kelvane {

// Numbers as the page shows them: a fixed count of decimals, rounded half
// away from zero on the exact value (16.5 shows as 17 with no decimals), with
// the decimal separator of the user's locale (LC_NUMERIC).
class NumberText {
public:
    NumberText() = delete;

    static std::string Fixed(double value, int decimals);
};

} // namespace Kelvane
