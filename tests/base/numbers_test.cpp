// Numbers as typed on command lines and in control requests.
#include <korvo_base/numbers.h>

#include <gtest/gtest.h>

namespace korvo::base {
namespace {

// ParseNumber(text, min, max) returns the value or nothing. These cases take decimal and 0x or 0X
// hex. They refuse a sign, a leading space, trailing letters or a bare prefix. They accept 1000 as
// the inclusive top and refuse twenty digits that pass 64 bits.
TEST(Numbers, AreDecimalOrHexWithinTheirRange) {
    struct Case {
        const char *text;
        std::optional<uint64_t> value;
    };
    const Case cases[] = {{"0", 0},
                          {"42", 42},
                          {"0x208", 0x208},
                          {"0X1f", 0x1F},
                          {"1000", 1000},
                          {"1001", std::nullopt},
                          {"-1", std::nullopt},
                          {"", std::nullopt},
                          {"0x", std::nullopt},
                          {"12a", std::nullopt},
                          {" 1", std::nullopt},
                          {"+1", std::nullopt},
                          {"99999999999999999999", std::nullopt}};
    for (const Case &c : cases) EXPECT_EQ(ParseNumber(c.text, 0, 1000), c.value) << c.text;
}

// The minimum is inclusive too: 15 is refused and 16 taken. The full 64-bit range reaches
// UINT64_MAX without overflowing.
TEST(Numbers, BelowTheMinimumAreRefused) {
    EXPECT_EQ(ParseNumber("15", 16, 8192), std::nullopt);
    EXPECT_EQ(ParseNumber("16", 16, 8192), 16u);
    EXPECT_EQ(ParseNumber("0xFFFFFFFFFFFFFFFF", 0, UINT64_MAX), UINT64_MAX);
}

}  // namespace
}  // namespace korvo::base
