/*
 * Checks firmware::Fnv1a against known 32-bit checksums, including the empty input, by viewing
 * each string's characters as unsigned bytes.
 */
#include "korvo_firmware/image_format.h"

#include <string_view>

#include <gtest/gtest.h>

namespace korvo::firmware {
namespace {

TEST(ImageFormatTest, ChecksumIsFnv1a32) {
    // Published FNV-1a test vectors.
    struct Case {
        std::string_view text;
        uint32_t checksum;
    };
    for (Case c : {Case{"", 0x811C9DC5}, Case{"a", 0xE40C292C}, Case{"foobar", 0xBF9CF968}}) {
        std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t *>(c.text.data()), c.text.size());
        EXPECT_EQ(Fnv1a(bytes), c.checksum) << c.text;
    }
}

}  // namespace
}  // namespace korvo::firmware
