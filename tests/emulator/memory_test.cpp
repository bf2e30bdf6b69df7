// Board memory as hosts reach it: mapped windows shared by every connection, the
// 32-bit driver's memory requests, and the common buffers each driver reports.
#include "device_client.h"
#include "emulator_process.h"

#include <korvo_wire/dsp_space.h>
#include <korvo_wire/requests.h>

#include <numeric>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// Asks for the 64-bit mapping with no input. A failed call is a non-fatal expectation, and the
// reply is still decoded.
WindowMapping64 MapWindows64(DeviceClient &client) {
    ClientReply reply = client.Call(IOCTL_DM642_MAP_WINDOWS64, std::span<const uint8_t>{}, sizeof(WindowMapping64));
    EXPECT_EQ(reply.error, kErrorSuccess);
    return reply.As<WindowMapping64>();
}

// Turns a host address taken from a reply into a byte pointer in this process.
uint8_t *At(uint64_t address) { return reinterpret_cast<uint8_t *>(address); }

TEST(Memory, MappedWindowsAreSharedBetweenConnections) {
    RunningEmulator emulator({"--boards", "alder:1,birch:1"});
    // Two connections to the same board, and one to another board to show that boards do not share
    // memory.
    DeviceClient writer(emulator.EndpointPath("dm642-1"));
    DeviceClient reader(emulator.EndpointPath("dm642-1"));
    DeviceClient otherBoard(emulator.EndpointPath("dm642-0"));
    WindowMapping64 written = MapWindows64(writer);
    WindowMapping64 read = MapWindows64(reader);
    WindowMapping64 other = MapWindows64(otherBoard);

    const char text[] = "frame data";
    // Writes at the very end of the memory window. The terminating NUL is included, so
    // EXPECT_STREQ on the reader's view stops there.
    std::memcpy(At(written.memoryWindow) + kMemoryWindowSize - sizeof text, text, sizeof text);
    EXPECT_STREQ(reinterpret_cast<char *>(At(read.memoryWindow) + kMemoryWindowSize - sizeof text), text);
    // The other board's window at the same offset must not hold the text.
    EXPECT_NE(std::memcmp(At(other.memoryWindow) + kMemoryWindowSize - sizeof text, text, sizeof text), 0);

    // Each board reports a 4 MiB common buffer: dm642-0 at 0x10000000, and dm642-1 right after it
    // at 0x10000000 + 0x400000 = 0x10400000.
    EXPECT_EQ(written.commonBufferPhysical, 0x10400000u);
    EXPECT_EQ(other.commonBufferPhysical, 0x10000000u);
    EXPECT_EQ(written.commonBufferLength, 0x400000u);
    At(written.commonBufferUser)[written.commonBufferLength - 1] = 0x5A;
    EXPECT_EQ(At(read.commonBufferUser)[read.commonBufferLength - 1], 0x5A);
    // The other board's buffer still reads zero at its last byte, so the two boards' buffers are
    // separate.
    EXPECT_EQ(At(other.commonBufferUser)[other.commonBufferLength - 1], 0);

    // The page selected through one window is the board's register, seen by all.
    *reinterpret_cast<uint32_t *>(At(written.registerWindow) + (reg::kDspPage - kRegisterBase)) = 0x200;
    // The register sits in the window at its offset from kRegisterBase. The reader's window must
    // show the 0x200 written through the writer's.
    EXPECT_EQ(*reinterpret_cast<uint32_t *>(At(read.registerWindow) + (reg::kDspPage - kRegisterBase)), 0x200u);
}

// Allocates length + overhead zeroed bytes and puts the address and length header at the front.
// The callers put their payload from byte 8 onward.
std::vector<uint8_t> MemoryRequest(uint32_t address, uint32_t length, uint32_t overhead) {
    std::vector<uint8_t> request(length + overhead);
    MemoryRequestHeader header{address, length};
    std::memcpy(request.data(), &header, sizeof header);
    return request;
}

TEST(Memory, RequestPathWritesAndReadsDspMemory) {
    RunningEmulator emulator({"--boards", "cedar:1", "--driver", "32"});
    DeviceClient client(emulator.EndpointPath("dm642-0"));
    // The 0x200 bytes run from 0x801FFF00 to 0x802000FF, so 0x100 bytes lie on each side of
    // 0x80200000.
    const uint32_t address = 0x801FFF00;  // the far side of a 2 MB boundary
    const uint32_t length = 0x200;

    std::vector<uint8_t> write = MemoryRequest(address, length, kWriteMemoryOverhead);
    // The payload is 7, 8, 9 and so on, wrapping after 255 as a uint8_t, so a shifted or truncated
    // copy would not match.
    std::iota(write.begin() + 8, write.begin() + 8 + length, uint8_t{7});
    EXPECT_EQ(client.Call(IOCTL_DM642_WRITE_MEMORY, write, static_cast<uint32_t>(write.size())).error, kErrorSuccess);

    std::vector<uint8_t> read = MemoryRequest(address, length, kReadMemoryOverhead);
    ClientReply reply = client.Call(IOCTL_DM642_READ_MEMORY, read, static_cast<uint32_t>(read.size()));
    ASSERT_EQ(reply.error, kErrorSuccess);
    // The read reply carries the data after the same 8-byte header position.
    ASSERT_GE(reply.output.size(), 8 + length);
    EXPECT_TRUE(std::equal(write.begin() + 8, write.begin() + 8 + length, reply.output.begin() + 8));

    // The mapped memory window shows the same memory at its page.
    ClientReply mapped = client.Call(IOCTL_DM642_MAP_WINDOWS, std::span<const uint8_t>{}, sizeof(WindowMapping32));
    ASSERT_EQ(mapped.error, kErrorSuccess);
    auto windows = mapped.As<WindowMapping32>();
    ASSERT_NE(windows.memoryWindow, 0u);
    ASSERT_NE(windows.registerWindow, 0u);
    uint8_t *window = At(windows.memoryWindow);
    // The byte written at window offset 0x100 is expected back from DSP address 0x100 through the
    // request path.
    std::vector<uint8_t> firstPage = MemoryRequest(0x100, 4, kReadMemoryOverhead);
    window[0x100] = 0xA5;
    reply = client.Call(IOCTL_DM642_READ_MEMORY, firstPage, static_cast<uint32_t>(firstPage.size()));
    // at(8) throws if the reply is too short, failing the test instead of reading past it.
    EXPECT_EQ(reply.output.at(8), 0xA5);
}

TEST(Memory, MisplacedMemoryRequestsAreRefused) {
    RunningEmulator emulator({"--boards", "cedar:1", "--driver", "32"});
    DeviceClient client(emulator.EndpointPath("dm642-0"));
    // inputLength can differ from length + overhead, and it is also the size passed to Call.
    struct Bad {
        uint32_t code, address, length, overhead, inputLength;
    };
    // In order, the cases are: an address not on a four-byte boundary, a length of 15, input 4
    // bytes short, a range wrapping past 0xFFFFFFFF (0xFFFFFFF0 + 32), a write at an odd address,
    // and a write sized with the read overhead.
    const Bad cases[] = {
        {IOCTL_DM642_READ_MEMORY, 0x1002, 16, kReadMemoryOverhead, 16 + kReadMemoryOverhead},
        {IOCTL_DM642_READ_MEMORY, 0x1000, 15, kReadMemoryOverhead, 15 + kReadMemoryOverhead},
        {IOCTL_DM642_READ_MEMORY, 0x1000, 16, kReadMemoryOverhead, 16 + kReadMemoryOverhead - 4},
        {IOCTL_DM642_READ_MEMORY, 0xFFFFFFF0, 32, kReadMemoryOverhead, 32 + kReadMemoryOverhead},
        {IOCTL_DM642_WRITE_MEMORY, 0x1001, 16, kWriteMemoryOverhead, 16 + kWriteMemoryOverhead},
        {IOCTL_DM642_WRITE_MEMORY, 0x1000, 16, kWriteMemoryOverhead, 16 + kReadMemoryOverhead},
    };
    for (const Bad &bad : cases) {
        std::vector<uint8_t> request = MemoryRequest(bad.address, bad.length, bad.overhead);
        // Truncates or zero-extends the request to the stated input length.
        request.resize(bad.inputLength);
        EXPECT_EQ(client.Call(bad.code, request, bad.inputLength).error, kErrorInvalidParameter)
            << std::hex << bad.code << " " << bad.address << " " << bad.length;
    }
}

// Gets the count, then fetches each entry by the index in the record's fourth field. Failures are
// non-fatal, so a failed entry is still appended.
std::vector<CommonBufferRecord> ListBuffers(DeviceClient &client) {
    ClientReply count = client.Call(IOCTL_DM642_GET_BUFFER_COUNT, std::span<const uint8_t>{}, 32);
    EXPECT_EQ(count.error, kErrorSuccess);
    std::vector<CommonBufferRecord> buffers;
    for (uint32_t index = 0; index < count.As<uint32_t>(); ++index) {
        ClientReply entry =
            client.Call(IOCTL_DM642_GET_BUFFER_ENTRY, CommonBufferRecord{0, 0, 0, index}, sizeof(CommonBufferRecord));
        EXPECT_EQ(entry.error, kErrorSuccess);
        buffers.push_back(entry.As<CommonBufferRecord>());
    }
    return buffers;
}

TEST(Memory, The32BitDriverReportsItsCommonBuffersInTheGivenOrder) {
    // The buffers are listed out of address order. The list is expected back in exactly this
    // order, not sorted.
    RunningEmulator emulator({"--boards", "alder:1", "--driver", "32", "--common-buffers",
                              "0x01100000:0x100000,0x01000000:0x100000,0x03000000:0x2000"});
    DeviceClient client(emulator.EndpointPath("dm642-0"));
    std::vector<CommonBufferRecord> buffers = ListBuffers(client);
    ASSERT_EQ(buffers.size(), 3u);
    const std::pair<uint32_t, uint32_t> expected[] = {
        {0x01100000, 0x100000}, {0x01000000, 0x100000}, {0x03000000, 0x2000}};
    for (size_t i = 0; i < buffers.size(); ++i) {
        EXPECT_EQ(buffers[i].physicalAddress, expected[i].first);
        EXPECT_EQ(buffers[i].length, expected[i].second);
        EXPECT_EQ(buffers[i].index, i);
        ASSERT_NE(buffers[i].userAddress, 0u);
        // Marks each last byte with index + 1, so a mark can never be mistaken for untouched zero
        // memory.
        At(buffers[i].userAddress)[buffers[i].length - 1] = static_cast<uint8_t>(i + 1);
    }
    // A second mapping of each buffer shows what the first wrote.
    for (const CommonBufferRecord &again : ListBuffers(client))
        EXPECT_EQ(At(again.userAddress)[again.length - 1], again.index + 1);

    // Index 3 is one past the three buffers. This time only 16 bytes of output room are given.
    EXPECT_EQ(client.Call(IOCTL_DM642_GET_BUFFER_ENTRY, CommonBufferRecord{0, 0, 0, 3}, 16).error,
              kErrorInvalidParameter);
    // The single-buffer request returns the first buffer in the given order, 0x01100000, not the
    // lowest address.
    ClientReply first = client.Call(IOCTL_DM642_GET_BUFFER, std::array<uint8_t, 12>{}, 12);
    ASSERT_EQ(first.output.size(), 12u);
    EXPECT_EQ(first.As<CommonBufferRecord>().physicalAddress, 0x01100000u);
}

TEST(Memory, OlderDriverBuildsLackBufferCountAndMapping) {
    // The flags make the driver lack the count and 32-bit mapping requests, while the
    // single-buffer request still works.
    RunningEmulator emulator({"--boards", "alder:1,alder:1", "--driver", "32", "--no-buffer-count", "--no-map"});
    DeviceClient client(emulator.EndpointPath("dm642-1"));
    // kErrorInvalidFunction, unlike kErrorInvalidParameter, marks a request the driver does not
    // offer.
    EXPECT_EQ(client.Call(IOCTL_DM642_GET_BUFFER_COUNT, std::span<const uint8_t>{}, 32).error, kErrorInvalidFunction);
    EXPECT_EQ(client.Call(IOCTL_DM642_MAP_WINDOWS, std::span<const uint8_t>{}, 32).error, kErrorInvalidFunction);
    ClientReply buffer = client.Call(IOCTL_DM642_GET_BUFFER, std::array<uint8_t, 12>{}, 12);
    ASSERT_EQ(buffer.error, kErrorSuccess);
    auto record = buffer.As<CommonBufferRecord>();
    // Without --common-buffers, dm642-1 reports the 4 MiB buffer at 0x10400000, the same one its
    // 64-bit mapping reports in the shared-windows test.
    EXPECT_EQ(record.physicalAddress, 0x10400000u);
    EXPECT_EQ(record.length, 0x400000u);
    EXPECT_NE(record.userAddress, 0u);
}

}  // namespace
}  // namespace korvo::test
