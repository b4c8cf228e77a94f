#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

namespace Utf8 = Kelvane::Platform::Utf8;

TEST(Utf8Tests, RepairReplacesEachMaximalInvalidSubpart)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"Vaduz", "Vaduz"},
        {"Z\xC3\xBCrich", "Z\xC3\xBCrich"},
        {"\xF0\x9F\x97\xBA", "\xF0\x9F\x97\xBA"},
        {"a\xFF" "b", "a" + r + "b"},
        {"\xE2\x82", r},                       // truncated three-byte sequence is one subpart
        {"\xE2\x82" "A", r + "A"},
        {"\xC0\xAF", r + r},                   // overlong lead is invalid on its own
        {"\xED\xA0\x80", r + r + r},           // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},   // above U+10FFFF
        {"\x80\x80", r + r},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8::Repair(c.input), c.expected) << c.input;
        EXPECT_EQ(Utf8::IsValid(c.input), c.input == c.expected) << c.input;
    }
}
