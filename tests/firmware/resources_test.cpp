/*
 * Checks the embedded resources: each FPGA image from 103 to 114 has its expected size, a header
 * whose magic, resource number, length and payload checksum match, and a payload unlike its
 * neighbour's. The DSP program then loads through LoadCoffImage into fake DSP memory, where its
 * identity block must agree with what was loaded: text checksum, canary, zeroed bss and trace
 * format strings.
 */
#include "platform/resources.h"

#include "debug_capture.h"
#include "driver/coff_loader.h"
#include "dsp_memory.h"
#include "korvo_firmware/image_format.h"

#include <korvo_wire/firmware.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace korvo {
namespace {

TEST(ResourcesTest, FpgaImagesHaveTheirSizesAndIntactHeaders) {
    struct Image {
        int resource;
        size_t size;
    };
    const Image images[] = {{103, 78711}, {104, 54338}, {105, 50480}, {106, 49135}, {107, 210783}, {108, 191118},
                            {109, 49130}, {110, 52725}, {111, 77681}, {112, 76570}, {113, 162802}, {114, 165163}};
    std::span<const uint8_t> previousPayload;
    for (const Image &image : images) {
        SCOPED_TRACE(image.resource);
        std::span<const uint8_t> bytes = platform::FindResource(image.resource);
        ASSERT_EQ(bytes.size(), image.size);
        wire::FpgaImageHeader header;
        // Copied out rather than cast, since the resource's bytes carry no alignment for the
        // header type.
        std::memcpy(&header, bytes.data(), sizeof header);
        std::span<const uint8_t> payload = bytes.subspan(sizeof header);
        EXPECT_EQ(std::memcmp(header.magic, wire::kFpgaMagic, sizeof header.magic), 0);
        EXPECT_EQ(header.resource, static_cast<uint32_t>(image.resource));
        EXPECT_EQ(header.imageLength, image.size);
        EXPECT_EQ(header.payloadChecksum, firmware::Fnv1a(payload));
        // The first 64 bytes are compared with the previous image's, to catch one payload stored
        // under two resource numbers.
        if (!previousPayload.empty()) {
            EXPECT_NE(std::memcmp(payload.data(), previousPayload.data(), 64), 0) << "same payload as the image before";
        }
        previousPayload = payload;
    }
    // 115 lies past the last image, so no resource is found.
    EXPECT_TRUE(platform::FindResource(115).empty());
}

// Reads one byte at a time until a zero byte or an address memory cannot read.
std::string TextAt(const test::FakeDspMemory &memory, uint32_t address) {
    std::string text;
    for (std::optional<std::vector<uint8_t>> byte; (byte = memory.Read(address++, 1)) && (*byte)[0] != 0;)
        text += static_cast<char>((*byte)[0]);
    return text;
}

// An unreadable range (nullopt) counts as not zero.
bool AllZero(const std::optional<std::vector<uint8_t>> &bytes) {
    return bytes && std::all_of(bytes->begin(), bytes->end(), [](uint8_t byte) { return byte == 0; });
}

TEST(ResourcesTest, DspProgramLoadsWithAnIntactIdentityBlock) {
    std::span<const uint8_t> program = platform::FindResource(wire::kDspProgramResource);
    ASSERT_GE(program.size(), 22u);
    // A version 2 COFF file for the C6000 with a little-endian target.
    EXPECT_EQ(program[0] | program[1] << 8, 0x00C2);
    EXPECT_EQ(program[20] | program[21] << 8, 0x0099);
    EXPECT_EQ((program[18] | program[19] << 8) & 0x0200, 0);

    test::DebugCapture debug;
    test::FakeDspMemory memory;
    ASSERT_EQ(LoadCoffImage(program, memory.Writer()), 0);
    // One write at address 0 and one at 0x80000000, the start of external memory.
    ASSERT_EQ(memory.Writes().size(), 2u);
    EXPECT_EQ(memory.Writes()[0].address, 0u);
    EXPECT_EQ(memory.Writes()[1].address, 0x80000000u);

    auto identityBytes = memory.Read(wire::kFirmwareIdentityAddress, sizeof(wire::FirmwareIdentity));
    ASSERT_TRUE(identityBytes);
    wire::FirmwareIdentity identity;
    std::memcpy(&identity, identityBytes->data(), sizeof identity);
    EXPECT_EQ(std::memcmp(identity.magic, wire::kFirmwareMagic, sizeof identity.magic), 0);
    // The loader's debug output names the entry point, which must equal textAddress printed in
    // hex.
    EXPECT_EQ(debug.Text(), "Entry point is " + (std::stringstream() << std::hex << identity.textAddress).str() + "\n");

    auto text = memory.Read(identity.textAddress, identity.textSize);
    ASSERT_TRUE(text);
    EXPECT_GE(identity.textSize, 0x1000u);
    EXPECT_EQ(identity.textChecksum, firmware::Fnv1a(*text));

    // Only the .cinit records set the canary.
    EXPECT_EQ(identity.canaryValue, wire::kCinitCanary);
    EXPECT_EQ(memory.ReadWord(identity.canaryAddress), wire::kCinitCanary);

    EXPECT_GT(identity.bssSize, 0u);
    EXPECT_TRUE(AllZero(memory.Read(identity.bssAddress, identity.bssSize)));

    ASSERT_EQ(identity.traceFormatCount, static_cast<uint32_t>(wire::kTraceFormatCount));
    // Each table entry holds the address of a zero-terminated string that must equal the matching
    // entry of kTraceFormats.
    for (uint32_t i = 0; i < identity.traceFormatCount; ++i) {
        std::optional<uint32_t> format = memory.ReadWord(identity.traceFormatTable + 4 * i);
        ASSERT_TRUE(format) << i;
        EXPECT_EQ(TextAt(memory, *format), wire::kTraceFormats[i]) << i;
    }

    // The mailboxes (internal memory up to 0x318) and the shared values (the first 1 KB of
    // external memory) are the host's; the debug section linked at 0 is not loaded.
    EXPECT_TRUE(AllZero(memory.Read(0, 0x318)));
    EXPECT_TRUE(AllZero(memory.Read(0x80000000, 0x400)));
}

}  // namespace
}  // namespace korvo
