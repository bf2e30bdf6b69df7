// The page locks on their own: each locked page gets a bus page frame that leads back to
// the owner's page, and only the session that locked a buffer unlocks it.
#include "bus/page_locks.h"
#include "page_buffer.h"

#include <unistd.h>

#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using emulator::LockedPage;
using emulator::PageLocks;

// Two session ids for Lock and Unlock; they only need to differ.
constexpr uint64_t kOwner = 1;
constexpr uint64_t kStranger = 2;
// Taken from PageLocks so the expected counts use its own page size.
constexpr uint32_t kPage = PageLocks::kPageSize;

// Lock fills the record in place, with this process as the owner pid.
wire::PageLockRecord Lock(PageLocks &locks, uint64_t session, const void *address, uint32_t length) {
    wire::PageLockRecord record{};
    record.userAddress = reinterpret_cast<uint64_t>(address);
    record.length = length;
    locks.Lock(session, getpid(), record);
    return record;
}

// The frame list the lock wrote into the buffer's first words.
std::vector<uint32_t> FrameList(const void *start, uint32_t pageCount) {
    std::vector<uint32_t> frames(pageCount);
    std::memcpy(frames.data(), start, frames.size() * sizeof(uint32_t));
    return frames;
}

// A frame resolves only while some lock still holds its page.
bool Resolves(PageLocks &locks, uint32_t frame) { return locks.FindPage(frame).has_value(); }

TEST(PageLocks, EachLockedPageLeadsBackToTheOwnersPage) {
    struct Case {
        uint32_t offset, length, firstPageBytes, pageCount;
    };
    const Case cases[] = {
        {0, 3 * kPage, kPage, 3},
        {0x100, 2 * kPage, 0xF00, 3},
        {0x100, 0x80, 0x80, 1},
        {kPage - 8, 16, 8, 2},
    };
    PageLocks locks;
    std::set<uint32_t> framesInUse;
    std::vector<uint64_t> handles;
    for (const Case &lock : cases) {
        // Tags every failure in the iteration with the case's offset and length.
        SCOPED_TRACE(::testing::Message() << "offset " << lock.offset << " length " << lock.length);
        PageBuffer buffer(4);
        uint8_t *start = buffer.Data() + lock.offset;
        wire::PageLockRecord record = Lock(locks, kOwner, start, lock.length);
        EXPECT_EQ(record.failed, 0u);
        EXPECT_EQ(record.pageSize, kPage);
        EXPECT_EQ(record.firstPageBytes, lock.firstPageBytes);
        ASSERT_EQ(record.pageCount, lock.pageCount);
        std::vector<uint32_t> frames = FrameList(start, record.pageCount);
        for (uint32_t page = 0; page < frames.size(); ++page) {
            EXPECT_GE(frames[page], PageLocks::kFirstFrame);
            EXPECT_LT(frames[page], PageLocks::kEndFrame);
            EXPECT_TRUE(framesInUse.insert(frames[page]).second) << "frame " << frames[page] << " given twice";
            std::optional<LockedPage> found = locks.FindPage(frames[page]);
            ASSERT_TRUE(found) << "page " << page;
            EXPECT_EQ(found->pid, getpid());
            // The expected address is the page-aligned start of the owner's page, not the locked
            // start. In the offset 0x100 case, page 0 leads to buffer.Data(), not to start.
            EXPECT_EQ(found->address, reinterpret_cast<uint64_t>(buffer.Data()) + uint64_t{page} * kPage);
        }
        handles.push_back(record.handle);
    }
    EXPECT_EQ(std::set<uint64_t>(handles.begin(), handles.end()).size(), handles.size());
    for (uint64_t handle : handles) EXPECT_TRUE(locks.Unlock(kOwner, handle));
    // After every handle is unlocked, none of the frames resolve.
    for (uint32_t frame : framesInUse) EXPECT_FALSE(Resolves(locks, frame)) << frame;
}

TEST(PageLocks, AFailedLockHoldsNoPagesAndKeepsNoFrames) {
    PageLocks locks;
    PageBuffer buffer(2);
    std::memset(buffer.Data(), 0xEE, 2 * kPage);
    const struct {
        const char *what;
        const void *address;
        uint32_t length;
    } cases[] = {
        {"two pages need 8 bytes of frame list", buffer.Data() + kPage - 2, 6},
        {"memory the owner does not have", reinterpret_cast<const void *>(0x10000), kPage},
    };
    for (const auto &failing : cases) {
        SCOPED_TRACE(failing.what);
        wire::PageLockRecord record = Lock(locks, kOwner, failing.address, failing.length);
        EXPECT_EQ(record.failed, 1u);
        EXPECT_NE(record.handle, 0u);
        // If kFirstFrame does not resolve, the failed lock kept no page.
        EXPECT_FALSE(Resolves(locks, PageLocks::kFirstFrame));
        EXPECT_TRUE(locks.Unlock(kOwner, record.handle));  // the handle is the host's to give back
    }
    // Neither failure wrote a frame list into the buffer.
    EXPECT_EQ(buffer.Data()[kPage - 2], 0xEE);

    // The frames the failed locks took went back: the next lock starts from the first.
    wire::PageLockRecord record = Lock(locks, kOwner, buffer.Data(), kPage);
    ASSERT_EQ(record.failed, 0u);
    // A fresh one-page lock receiving kFirstFrame shows the failed locks gave their frames back.
    EXPECT_EQ(FrameList(buffer.Data(), 1).front(), PageLocks::kFirstFrame);
}

TEST(PageLocks, OnlyTheLockingSessionUnlocks) {
    PageLocks locks;
    PageBuffer buffer(1);
    wire::PageLockRecord record = Lock(locks, kOwner, buffer.Data(), kPage);
    ASSERT_EQ(record.failed, 0u);
    const uint32_t frame = FrameList(buffer.Data(), 1).front();

    // In this order: each step sees what the ones before it left.
    const struct {
        const char *what;
        uint64_t session;
        uint64_t handle;
        bool unlocked;
        bool pageStillLocked;
    } steps[] = {
        {"another session's handle", kStranger, record.handle, false, true},
        {"an unknown handle", kOwner, record.handle + 1000, false, true},
        {"its own handle", kOwner, record.handle, true, false},
        {"the same handle again", kOwner, record.handle, false, false},
    };
    for (const auto &step : steps) {
        EXPECT_EQ(locks.Unlock(step.session, step.handle), step.unlocked) << step.what;
        EXPECT_EQ(Resolves(locks, frame), step.pageStillLocked) << step.what;
    }
}

TEST(PageLocks, ASessionThatEndsTakesOnlyItsOwnLocksAlong) {
    PageLocks locks;
    PageBuffer ownerBuffer(2), strangerBuffer(1);
    ASSERT_EQ(Lock(locks, kOwner, ownerBuffer.Data(), kPage).failed, 0u);
    ASSERT_EQ(Lock(locks, kOwner, ownerBuffer.Data() + kPage, kPage).failed, 0u);
    wire::PageLockRecord kept = Lock(locks, kStranger, strangerBuffer.Data(), kPage);
    ASSERT_EQ(kept.failed, 0u);
    const uint32_t ownerFrames[] = {FrameList(ownerBuffer.Data(), 1).front(),
                                    FrameList(ownerBuffer.Data() + kPage, 1).front()};
    const uint32_t strangerFrame = FrameList(strangerBuffer.Data(), 1).front();

    // Ends the owner session, releasing both of its pages at once.
    locks.UnlockAll(kOwner);
    for (uint32_t frame : ownerFrames) EXPECT_FALSE(Resolves(locks, frame)) << frame;
    EXPECT_TRUE(Resolves(locks, strangerFrame));
    // The stranger's lock survives and still unlocks by its own handle.
    EXPECT_TRUE(locks.Unlock(kStranger, kept.handle));
}

}  // namespace
}  // namespace korvo::test
