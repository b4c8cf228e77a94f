#include "app/NumberText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace Kelvane {

namespace {

// Digits beyond the wanted ones that decide the rounding. A double's exact
// value lies far from a tie at this depth unless it is one.
constexpr int GuardDigits = 24;

std::string_view DecimalSeparator() noexcept
{
    const std::lconv* conventions = std::localeconv();
    if (conventions == nullptr || conventions->decimal_point == nullptr || *conventions->decimal_point == '\0') {
        return ".";
    }
    return conventions->decimal_point;
}

} // namespace

std::string NumberText::Fixed(double value, int decimals)
{
    if (decimals < 0) decimals = 0;
    if (!std::isfinite(value)) {
        if (std::isnan(value)) return "NaN";
        return value < 0 ? "-\xE2\x88\x9E" : "\xE2\x88\x9E";
    }
    // The exact digits (to_chars rounds only at the last guard digit), then
    // rounding by hand, so that ties go away from zero as the page wants.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed,
                                      decimals + GuardDigits);
    std::string digits(buffer, result.ptr);
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = digits.substr(point + 1, static_cast<std::size_t>(decimals));
    const bool roundUp = digits[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
    std::string kept = whole + fraction;
    if (roundUp) {
        bool carry = true;
        for (std::size_t i = kept.size(); carry && i > 0; --i) {
            char& digit = kept[i - 1];
            carry = digit == '9';
            digit = carry ? '0' : static_cast<char>(digit + 1);
        }
        if (carry) kept.insert(kept.begin(), '1');
    }
    std::string text;
    if (std::signbit(value)) text += '-';
    text.append(kept, 0, kept.size() - static_cast<std::size_t>(decimals));
    if (decimals > 0) {
        text += DecimalSeparator();
        text.append(kept, kept.size() - static_cast<std::size_t>(decimals), std::string::npos);
    }
    return text;
}

} // namespace Kelvane
