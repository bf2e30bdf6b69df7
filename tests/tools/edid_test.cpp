// The display data decoder over a hand-made block of a 720p sink: manufacturer letters,
// product and serial, the monitor name, the preferred mode from the first detailed timing
// (also an interlaced one), and the blocks it must refuse.
#include "edid.h"

#include <array>
#include <cstdint>
#include <functional>
#include <numeric>

#include <gtest/gtest.h>

namespace {

using namespace kvcapture;
using Block = std::array<uint8_t, kEdidBlockSize>;

struct Timing {
    uint32_t clock10kHz, hActive, hBlank, vActive, vBlank;
    bool interlaced;
};

void PutTiming(Block &block, const Timing &t) {
    uint8_t *d = block.data() + 54;
    d[0] = uint8_t(t.clock10kHz), d[1] = uint8_t(t.clock10kHz >> 8);
    d[2] = uint8_t(t.hActive), d[3] = uint8_t(t.hBlank), d[4] = uint8_t((t.hActive >> 8) << 4 | t.hBlank >> 8);
    d[5] = uint8_t(t.vActive), d[6] = uint8_t(t.vBlank), d[7] = uint8_t((t.vActive >> 8) << 4 | t.vBlank >> 8);
    d[17] = uint8_t(0x1E | (t.interlaced ? 0x80 : 0));
}

void Seal(Block &block) {
    block[127] = 0;
    block[127] = uint8_t(256 - std::accumulate(block.begin(), block.end(), 0u) % 256);
}

// Manufacturer "ABC", product 0x1234, serial 7, 1280x720 at 60 Hz (74.25 MHz over 1650 x 750),
// named "TEST SINK" in the second descriptor.
Block Fixture() {
    Block block{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x04, 0x43, 0x34, 0x12, 0x07, 0x00, 0x00, 0x00};
    block[18] = 1, block[19] = 3;  // version 1.3
    PutTiming(block, {7425, 1280, 370, 720, 30, false});
    const uint8_t name[18] = {0, 0, 0, 0xFC, 0, 'T', 'E', 'S', 'T', ' ', 'S', 'I', 'N', 'K', '\n', ' ', ' ', ' '};
    std::copy(std::begin(name), std::end(name), block.begin() + 72);
    Seal(block);
    return block;
}

TEST(Edid, TheFixtureDecodes) {
    auto summary = DecodeEdid(Fixture());
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->manufacturer, "ABC");
    EXPECT_EQ(summary->productCode, 0x1234);
    EXPECT_EQ(summary->serialNumber, 7u);
    EXPECT_EQ(summary->monitorName, "TEST SINK");
    ASSERT_TRUE(summary->preferred);
    EXPECT_EQ(ModeText(*summary->preferred), "1280x720@60");
}

TEST(Edid, PreferredModesOfOtherTimings) {
    struct Case {
        Timing timing;
        const char *text;
    };
    const Case cases[] = {
        {{14850, 1920, 280, 1080, 45, false}, "1920x1080@60"},
        {{7425, 1920, 830, 1080, 45, false}, "1920x1080@24"},
        // A field of 540 lines: the frame is twice as high, the rate the fields'.
        {{7425, 1920, 280, 540, 22, true}, "1920x1080i@60.05"},
        {{14835, 1920, 280, 1080, 45, false}, "1920x1080@59.94"},
    };
    for (const Case &c : cases) {
        Block block = Fixture();
        PutTiming(block, c.timing);
        Seal(block);
        auto summary = DecodeEdid(block);
        ASSERT_TRUE(summary && summary->preferred) << c.text;
        EXPECT_EQ(ModeText(*summary->preferred), c.text);
    }
}

TEST(Edid, BlocksThatAreNotDisplayDataAreRefused) {
    const std::function<void(Block &)> spoil[] = {
        [](Block &b) { b[100] ^= 1; },               // the checksum no longer adds up
        [](Block &b) { b[1] = 0, b[127] += 0xFF; },  // the header is wrong, the sum still right
        [](Block &b) { b.fill(0); },                 // a memory never written
    };
    for (size_t i = 0; i < std::size(spoil); ++i) {
        Block block = Fixture();
        spoil[i](block);
        EXPECT_FALSE(DecodeEdid(block)) << i;
    }
    Block fixture = Fixture();
    EXPECT_FALSE(DecodeEdid(std::span(fixture).first(kEdidBlockSize - 1))) << "a block cut short";
}

TEST(Edid, AFirstDescriptorThatIsNoTimingLeavesNoPreferredMode) {
    Block block = Fixture();
    std::fill(block.begin() + 54, block.begin() + 72, 0);
    Seal(block);
    auto summary = DecodeEdid(block);
    ASSERT_TRUE(summary);
    EXPECT_FALSE(summary->preferred);
    EXPECT_EQ(summary->monitorName, "TEST SINK");
}

}  // namespace
