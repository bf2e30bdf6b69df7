// Locking host buffers: the emulator writes the page frame list into the buffer.
#include "device_client.h"
#include "emulator_process.h"
#include "page_buffer.h"

#include <korvo_wire/requests.h>

#include <set>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// Page size for the buffer offsets and expected page counts.
constexpr uint32_t kPage = 4096;

// Only address and length are filled in. The reply carries the handle, page size, counts and the
// failed flag; a call error is a non-fatal expectation.
PageLockRecord Lock(DeviceClient &client, const void *address, uint32_t length) {
    PageLockRecord record{};
    record.userAddress = reinterpret_cast<uint64_t>(address);
    record.length = length;
    ClientReply reply = client.Call(IOCTL_DM642_LOCK_PAGES, record, sizeof record);
    EXPECT_EQ(reply.error, kErrorSuccess);
    return reply.As<PageLockRecord>();
}

// Sends only the handle and returns just the error, so callers can expect a refusal.
uint32_t Unlock(DeviceClient &client, uint64_t handle) {
    PageLockRecord record{};
    record.handle = handle;
    return client.Call(IOCTL_DM642_UNLOCK_PAGES, record, sizeof record).error;
}

TEST(PageLock, FrameListIsWrittenIntoTheBuffer) {
    struct Case {
        uint32_t offset, length, firstPageBytes, pageCount;
    };
    // The expected counts follow from the offsets. For example, at offset 0x100 the first page
    // holds 0x1000 - 0x100 = 0xF00 bytes, and the remaining 0x1100 spill over two more pages, 3 in
    // total. At kPage - 8 with 16 bytes, 8 bytes fall on each of two pages.
    const Case cases[] = {
        {0, 3 * kPage, kPage, 3},
        {0x100, 2 * kPage, 0xF00, 3},
        {0x100, 0x80, 0x80, 1},
        {kPage - 8, 16, 8, 2},
    };
    RunningEmulator emulator({"--boards", "birch:1"});
    DeviceClient client(emulator.EndpointPath("dm642-0"));
    std::set<uint32_t> framesInUse;
    std::vector<uint64_t> handles;
    for (const Case &lock : cases) {
        PageBuffer buffer(4);
        uint8_t *start = buffer.Data() + lock.offset;
        PageLockRecord record = Lock(client, start, lock.length);
        EXPECT_EQ(record.failed, 0u);
        EXPECT_NE(record.handle, 0u);
        EXPECT_EQ(record.pageSize, kPage);
        EXPECT_EQ(record.firstPageBytes, lock.firstPageBytes);
        ASSERT_EQ(record.pageCount, lock.pageCount);
        std::vector<uint32_t> frames(record.pageCount);
        // The frame list overwrites the buffer's first pageCount words.
        std::memcpy(frames.data(), start, frames.size() * sizeof(uint32_t));
        for (uint32_t frame : frames) {
            // Frames are page numbers, and anything below 0x100000 times 4096 bytes fits in 32
            // bits.
            EXPECT_GE(frame, 0x40000u);
            EXPECT_LT(frame, 0x100000u);  // a 32-bit bus address
            // No lock is released until after the loop, so frames must differ across all four
            // locks.
            EXPECT_TRUE(framesInUse.insert(frame).second) << "frame " << frame << " given twice";
        }
        handles.push_back(record.handle);
    }
    EXPECT_EQ(std::set<uint64_t>(handles.begin(), handles.end()).size(), handles.size());
    for (uint64_t handle : handles) EXPECT_EQ(Unlock(client, handle), kErrorSuccess);
    // A handle that was already unlocked is refused.
    EXPECT_EQ(Unlock(client, handles.front()), kErrorInvalidParameter);
}

TEST(PageLock, ABufferThatCannotHoldItsFrameListFails) {
    RunningEmulator emulator({"--boards", "birch:1"});
    DeviceClient client(emulator.EndpointPath("dm642-0"));
    PageBuffer buffer(2);
    std::memset(buffer.Data(), 0xEE, 2 * kPage);
    // Two pages need 8 bytes of frame list; the 6-byte buffer has no room.
    PageLockRecord record = Lock(client, buffer.Data() + kPage - 2, 6);
    // The lock fails yet still has a handle, which is unlocked like any other.
    EXPECT_EQ(record.failed, 1u);
    // The byte where the list would start is untouched.
    EXPECT_EQ(buffer.Data()[kPage - 2], 0xEE);
    EXPECT_EQ(Unlock(client, record.handle), kErrorSuccess);

    // Memory the host does not have cannot take the list either.
    record = Lock(client, reinterpret_cast<void *>(0x10000), kPage);
    EXPECT_EQ(record.failed, 1u);
    // This failed lock also has a handle to give back.
    EXPECT_EQ(Unlock(client, record.handle), kErrorSuccess);
}

TEST(PageLock, LocksBelongToTheirConnection) {
    RunningEmulator emulator({"--boards", "birch:1"});
    DeviceClient owner(emulator.EndpointPath("dm642-0"));
    DeviceClient stranger(emulator.EndpointPath("dm642-0"));
    PageBuffer buffer(1);
    PageLockRecord record = Lock(owner, buffer.Data(), kPage);
    // A second connection to the same board cannot release the first connection's lock. 0x7777
    // below was never handed out.
    EXPECT_EQ(Unlock(stranger, record.handle), kErrorInvalidParameter);
    EXPECT_EQ(Unlock(owner, record.handle), kErrorSuccess);
    EXPECT_EQ(Unlock(owner, 0x7777), kErrorInvalidParameter);
}

}  // namespace
}  // namespace korvo::test
