/*
 * Checks the text conversions with parameterized cases. Valid strings must convert to UTF-16 and
 * back exactly. Malformed UTF-8 must fail. UTF-16 with unpaired surrogates must fail the strict
 * conversion, while Utf16ToUtf8Replacing shows U+FFFD in their place. Each case's what becomes its
 * test name through the generator passed to each instantiation.
 */
#include <korvo_base/text.h>

#include <gtest/gtest.h>

namespace korvo::base {
namespace {

struct Case {
    const char *what;
    std::string utf8;
    std::u16string utf16;
};

class TextRoundTripTest : public ::testing::TestWithParam<Case> {};

// Both directions run on one case, so each pair is checked as an exact round trip.
TEST_P(TextRoundTripTest, ConvertsBothWays) {
    EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
    EXPECT_EQ(Utf16ToUtf8(GetParam().utf16), GetParam().utf8);
}

// The valid cases sit on the edges of each encoded length and on both sides of the surrogate
// range. EmbeddedNul is built with an explicit length because a literal would end at the nul.
INSTANTIATE_TEST_SUITE_P(Cases, TextRoundTripTest,
                         ::testing::Values(Case{"Empty", "", u""}, Case{"Ascii", "DM642 0", u"DM642 0"},
                                           Case{"EmbeddedNul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
                                           Case{"TwoBytes", "caf\xC3\xA9", u"caf\u00E9"},
                                           Case{"ThreeBytes", "\xE2\x82\xAC", u"\u20AC"},
                                           Case{"LastBeforeSurrogates", "\xED\x9F\xBF", u"\uD7FF"},
                                           Case{"FirstAfterSurrogates", "\xEE\x80\x80", u"\uE000"},
                                           Case{"LargestBmp", "\xEF\xBF\xBF", u"\uFFFF"},
                                           Case{"FourBytes", "\xF0\x9F\x8E\xA5", u"\U0001F3A5"},
                                           Case{"Largest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"}),
                         [](const auto &info) { return std::string(info.param.what); });

struct Bad8 {
    const char *what;
    std::string utf8;
};

class BadUtf8Test : public ::testing::TestWithParam<Bad8> {};

// The bad inputs cover a continuation byte with no lead, cut-off sequences, overlong forms,
// surrogates written in UTF-8, a value past the largest code point, and lead bytes that cannot
// start a sequence.
TEST_P(BadUtf8Test, FailsTheConversion) { EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), std::nullopt); }

INSTANTIATE_TEST_SUITE_P(Cases, BadUtf8Test,
                         ::testing::Values(Bad8{"LoneContinuation", "a\x80"}, Bad8{"TruncatedTwo", "\xC3"},
                                           Bad8{"TruncatedFour", "\xF0\x9F\x8E"},
                                           Bad8{"BadContinuation", "\xE2\x28\xA1"}, Bad8{"OverlongSlash", "\xC0\xAF"},
                                           Bad8{"OverlongNul", "\xC0\x80"}, Bad8{"OverlongThree", "\xE0\x80\xAF"},
                                           Bad8{"OverlongFour", "\xF0\x8F\xBF\xBF"},
                                           Bad8{"HighSurrogate", "\xED\xA0\x80"}, Bad8{"LowSurrogate", "\xED\xBF\xBF"},
                                           Bad8{"AboveLargest", "\xF4\x90\x80\x80"}, Bad8{"F5", "\xF5\x80\x80\x80"},
                                           Bad8{"FF", "\xFF"}),
                         [](const auto &info) { return std::string(info.param.what); });

struct Bad16 {
    const char *what;
    std::u16string utf16;
    std::string replaced;  // as shown, with U+FFFD for each unpaired surrogate
};

class BadUtf16Test : public ::testing::TestWithParam<Bad16> {};

TEST_P(BadUtf16Test, FailsTheStrictConversionAndIsReplacedForShow) {
    EXPECT_EQ(Utf16ToUtf8(GetParam().utf16), std::nullopt);
    EXPECT_EQ(Utf16ToUtf8Replacing(GetParam().utf16), GetParam().replaced);
}

// Reversed has a low before a high, so neither pairs and each becomes its own U+FFFD;
// LoneHighBeforeText keeps the z after its replacement.
INSTANTIATE_TEST_SUITE_P(Cases, BadUtf16Test,
                         ::testing::Values(Bad16{"LoneHighAtEnd", u"a\xD83C", "a\xEF\xBF\xBD"},
                                           Bad16{"LoneHighBeforeText", u"\xD83Cz", "\xEF\xBF\xBDz"},
                                           Bad16{"LoneLow", u"\xDFA5", "\xEF\xBF\xBD"},
                                           Bad16{"Reversed", u"\xDFA5\xD83C", "\xEF\xBF\xBD\xEF\xBF\xBD"}),
                         [](const auto &info) { return std::string(info.param.what); });

}  // namespace
}  // namespace korvo::base
