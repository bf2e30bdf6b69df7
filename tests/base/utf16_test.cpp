// Strict conversions both ways, as the installer and the driver-install library use them for paths.
#include <korvo_base/text.h>

#include <gtest/gtest.h>

namespace {

using korvo::base::Utf16ToUtf8;
using korvo::base::Utf8ToUtf16;

TEST(Utf16, ConvertsBothWays) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    // Covers non-ASCII text, the two- and three-byte edges U+07FF, U+0800 and U+FFFF, and two
    // four-byte characters that need surrogate pairs in UTF-16, the last being the largest code
    // point.
    for (const auto &c : {Case{"", u""}, Case{"korvo.inf", u"korvo.inf"}, Case{"Grüße", u"Grüße"},
                          Case{"\u20ac\u07ff\u0800\uffff", u"\u20ac\u07ff\u0800\uffff"},
                          Case{"\U0001F600\U0010FFFF", u"\U0001F600\U0010FFFF"}}) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(Utf16, RefusesMalformedUtf8) {
    // Also includes a five-byte lead byte, and valid text followed by a cut-off three-byte
    // sequence.
    for (const std::string_view bad : {"\xff", "\x80", "\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
                                       "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80", "ok\xe2\x82"})
        EXPECT_EQ(Utf8ToUtf16(bad), std::nullopt) << testing::PrintToString(bad);
}

TEST(Utf16, RefusesUnpairedSurrogates) {
    // A lone high, a lone low, a high followed by an ordinary unit, and a low before a high are
    // all refused.
    for (const auto &bad : {std::u16string{char16_t(0xD800)}, std::u16string{char16_t(0xDC00)},
                            std::u16string{char16_t(0xD83D), u'a'}, std::u16string{char16_t(0xDE00), char16_t(0xD83D)}})
        EXPECT_EQ(Utf16ToUtf8(bad), std::nullopt);
}

}  // namespace
