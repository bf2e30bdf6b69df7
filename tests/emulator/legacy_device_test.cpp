// The legacy memory device: blocks with bus addresses, and translation of the
// host addresses the driver's memory is mapped at.
#include "device_client.h"
#include "emulator_process.h"

#include <korvo_wire/requests.h>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// Fills only the index (the fourth field of the inner record) and leaves the rest zero. A failed
// call is recorded as a non-fatal expectation, and the reply is still decoded and returned.
MemoryBlockRecord GetBlock(DeviceClient &legacy, uint32_t index) {
    MemoryBlockRecord request{{0, 0, 0, index}, {}};
    ClientReply reply = legacy.Call(IOCTL_MEMDEV_GET_BLOCK, request, sizeof request);
    EXPECT_EQ(reply.error, kErrorSuccess);
    return reply.As<MemoryBlockRecord>();
}

// The third field goes out as zero. The reply's error is left for the caller to check, because
// some calls here expect a refusal.
ClientReply Translate(DeviceClient &legacy, uint32_t address, uint32_t length) {
    return legacy.Call(IOCTL_MEMDEV_TRANSLATE, TranslateRecord{address, length, 0}, sizeof(TranslateRecord));
}

TEST(LegacyDevice, BlocksAreMappedWithTheirBusAddresses) {
    RunningEmulator emulator({"--boards", "alder:1"});
    DeviceClient legacy(emulator.EndpointPath("korvoDevice0"));
    // The count request has no input and allows 32 bytes of output. With one alder board, four
    // blocks are expected.
    ClientReply count = legacy.Call(IOCTL_MEMDEV_GET_BLOCK_COUNT, std::span<const uint8_t>{}, 32);
    ASSERT_EQ(count.error, kErrorSuccess);
    ASSERT_EQ(count.As<uint32_t>(), 4u);

    for (uint32_t index = 0; index < 4; ++index) {
        MemoryBlockRecord block = GetBlock(legacy, index);
        EXPECT_EQ(block.block.index, index);
        // Blocks sit back to back from 0x08000000, 4 MiB each. For example, index 2 is expected at
        // 0x08000000 + 2 * 0x400000 = 0x08800000.
        EXPECT_EQ(block.block.physicalAddress, 0x08000000u + index * 0x400000u);
        EXPECT_EQ(block.block.length, 0x400000u);
        ASSERT_NE(block.block.userAddress, 0u);

        // An address 0x1234 bytes into a block's host view should translate to the block's bus
        // address plus the same 0x1234.
        ClientReply translated = Translate(legacy, block.block.userAddress + 0x1234, 0x100);
        ASSERT_EQ(translated.error, kErrorSuccess);
        EXPECT_EQ(translated.As<TranslateRecord>().physicalAddress, block.block.physicalAddress + 0x1234);
        // 0x3FFF00 + 0x200 = 0x400100, which runs 0x100 bytes past the 0x400000 block end. So a
        // range that starts inside a block but crosses its end is refused.
        EXPECT_EQ(Translate(legacy, block.block.userAddress + 0x3FFF00, 0x200).error, kErrorInvalidParameter);
    }
    // Index 4 is one past the four blocks.
    EXPECT_EQ(legacy.Call(IOCTL_MEMDEV_GET_BLOCK, MemoryBlockRecord{{0, 0, 0, 4}, {}}, 32).error,
              kErrorInvalidParameter);

    // A zeroed 12-byte request with room for 12 bytes of output is decoded as a
    // CommonBufferRecord, and it reports block 0's bus address.
    ClientReply first = legacy.Call(IOCTL_MEMDEV_GET_BLOCK, std::array<uint8_t, 12>{}, 12);
    ASSERT_EQ(first.output.size(), 12u);
    EXPECT_EQ(first.As<CommonBufferRecord>().physicalAddress, 0x08000000u);

    // Two views of one block show the same memory.
    MemoryBlockRecord again = GetBlock(legacy, 2);
    MemoryBlockRecord other = GetBlock(legacy, 2);
    // The user addresses from the replies are dereferenced directly in this process. A byte
    // written through one view must be read back through the other.
    reinterpret_cast<uint8_t *>(uint64_t{again.block.userAddress})[100] = 0x3C;
    EXPECT_EQ(reinterpret_cast<uint8_t *>(uint64_t{other.block.userAddress})[100], 0x3C);
}

TEST(LegacyDevice, TranslatesCommonBuffersToo) {
    // Two boards are started with the 32-bit driver. The board buffer comes from one endpoint, and
    // its translation from the legacy endpoint.
    RunningEmulator emulator({"--boards", "alder:1,cedar:1", "--driver", "32"});
    DeviceClient board(emulator.EndpointPath("dm642-1"));
    DeviceClient legacy(emulator.EndpointPath("korvoDevice0"));
    ClientReply buffer = board.Call(IOCTL_DM642_GET_BUFFER, std::array<uint8_t, 12>{}, 12);
    ASSERT_EQ(buffer.error, kErrorSuccess);
    auto record = buffer.As<CommonBufferRecord>();
    // The range is the last 4 bytes of the board's common buffer. The expected bus address is the
    // buffer's bus address plus length minus 4, so translation also covers buffers that are not
    // legacy blocks.
    ClientReply translated = Translate(legacy, record.userAddress + record.length - 4, 4);
    ASSERT_EQ(translated.error, kErrorSuccess);
    EXPECT_EQ(translated.As<TranslateRecord>().physicalAddress, record.physicalAddress + record.length - 4);
}

TEST(LegacyDevice, ReleaseAcceptsOnlyABlockView) {
    RunningEmulator emulator({"--boards", "alder:1"});
    DeviceClient legacy(emulator.EndpointPath("korvoDevice0"));
    MemoryBlockRecord block = GetBlock(legacy, 1);
    // Releasing by a view's host address, with zero output room, succeeds.
    EXPECT_EQ(legacy.Call(IOCTL_MEMDEV_RELEASE_BLOCK, TranslateRecord{block.block.userAddress, 0, 0}, 0).error,
              kErrorSuccess);
    // 0x1000 is not the host address of any view, so the same release is refused.
    EXPECT_EQ(legacy.Call(IOCTL_MEMDEV_RELEASE_BLOCK, TranslateRecord{0x1000, 0, 0}, 0).error, kErrorInvalidParameter);
}

}  // namespace
}  // namespace korvo::test
