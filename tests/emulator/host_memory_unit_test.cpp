// Host memory as the board reaches it, on its own: bus ranges resolve into driver buffers
// mapped in the emulator and into locked pages of their owner, across the boundaries
// between them, and nowhere else.
#include "bus/bus_buffer.h"
#include "bus/host_memory.h"
#include "bus/page_locks.h"
#include "page_buffer.h"

#include <unistd.h>

#include <cstring>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using emulator::BusBuffer;
using emulator::HostSegment;
using emulator::PageLocks;

constexpr uint32_t kPage = PageLocks::kPageSize;
// Two driver buffers side by side, the second ending where the first locked frame begins.
constexpr uint32_t kFirstBuffer = PageLocks::kFirstFrame * kPage - 3 * kPage;
constexpr uint32_t kSecondBuffer = PageLocks::kFirstFrame * kPage - kPage;
constexpr uint32_t kLockedStart = PageLocks::kFirstFrame * kPage;
constexpr uint32_t kLockedPages = 3;
constexpr uint64_t kSession = 1;

// What every byte of reachable memory holds: a mark of its own bus address.
uint8_t Mark(uint32_t busAddress) { return static_cast<uint8_t>(busAddress ^ (busAddress >> 8) ^ (busAddress >> 16)); }

std::vector<uint8_t> Marks(uint32_t busAddress, uint32_t length) {
    std::vector<uint8_t> bytes(length);
    for (uint32_t i = 0; i < length; ++i) bytes[i] = Mark(busAddress + i);
    return bytes;
}

// The bytes the segments lead to, in order; locked pages are this process's own memory.
std::vector<uint8_t> Contents(const std::vector<HostSegment> &segments) {
    std::vector<uint8_t> bytes;
    for (const HostSegment &segment : segments) {
        const auto *at = segment.mapped ? reinterpret_cast<const uint8_t *>(segment.mapped)
                                        : reinterpret_cast<const uint8_t *>(segment.remote);
        if (!segment.mapped) {
            EXPECT_EQ(segment.pid, getpid());
        }
        bytes.insert(bytes.end(), at, at + segment.length);
    }
    return bytes;
}

class HostMemory : public ::testing::Test {
protected:
    void SetUp() override {
        for (BusBuffer *buffer : {&first_, &second_}) {
            std::vector<uint8_t> marks = Marks(buffer->physical, buffer->Length());
            ASSERT_TRUE(buffer->memory.WriteAt(0, marks.data(), marks.size()));
        }
        wire::PageLockRecord record{};
        record.userAddress = reinterpret_cast<uint64_t>(locked_.Data());
        record.length = kLockedPages * kPage;
        locks_.Lock(kSession, getpid(), record);
        ASSERT_EQ(record.failed, 0u);
        lockHandle_ = record.handle;
        std::vector<uint32_t> frames(kLockedPages);
        std::memcpy(frames.data(), locked_.Data(), frames.size() * sizeof(uint32_t));
        // A fresh set of locks hands out frames in order from the first.
        for (uint32_t page = 0; page < kLockedPages; ++page) ASSERT_EQ(frames[page], PageLocks::kFirstFrame + page);
        std::vector<uint8_t> marks = Marks(kLockedStart, kLockedPages * kPage);
        std::memcpy(locked_.Data(), marks.data(), marks.size());
    }

    BusBuffer first_{"korvo-test-first", kFirstBuffer, 2 * kPage};
    BusBuffer second_{"korvo-test-second", kSecondBuffer, kPage};
    std::vector<const BusBuffer *> buffers_{&first_, &second_};
    PageLocks locks_;
    PageBuffer locked_{kLockedPages};
    uint64_t lockHandle_ = 0;
    emulator::HostMemory host_{buffers_, locks_};
};

struct Range {
    const char *what;
    uint32_t busAddress;
    uint32_t length;
    bool reachable;
    // How many pieces it takes; empty where two driver buffers may happen to lie side by side
    // in the emulator's own address space, and merge.
    std::optional<size_t> segments;
    uint32_t reached;   // bytes from its start on that lie in reachable memory without a gap
    bool deviceMemory;  // it lies in the driver's buffers alone
};

const Range kRanges[] = {
    {"inside a driver buffer", kFirstBuffer + 0x100, 0x100, true, 1, 0x100, true},
    {"a whole driver buffer", kSecondBuffer, kPage, true, 1, kPage, true},
    {"across two driver buffers", kSecondBuffer - 0x80, 0x100, true, std::nullopt, 0x100, true},
    {"from a driver buffer into a locked page", kLockedStart - 0x100, 0x200, true, 2, 0x200, false},
    {"inside a locked page", kLockedStart + 0x10, 0x20, true, 1, 0x20, false},
    {"across every locked page, which lie together in their owner", kLockedStart + 0x800, 2 * kPage, true, 1, 2 * kPage,
     false},
    {"from the last locked page into nothing", kLockedStart + kLockedPages *kPage - 0x10, 0x20, false, {}, 0x10, false},
    {"from nothing into a driver buffer", kFirstBuffer - 0x10, 0x20, false, {}, 0, false},
    {"nowhere", 0x1000, 0x10, false, {}, 0, false},
    {"past the end of the bus", 0xFFFFFFF0, 0x20, false, {}, 0, false},
};

TEST_F(HostMemory, BusRangesResolveIntoTheMemoryBehindThem) {
    for (const Range &range : kRanges) {
        SCOPED_TRACE(range.what);
        std::vector<HostSegment> segments;
        ASSERT_EQ(host_.Resolve(range.busAddress, range.length, segments), range.reachable);
        if (!range.reachable) continue;
        if (range.segments) {
            EXPECT_EQ(segments.size(), *range.segments);
        }
        EXPECT_EQ(Contents(segments), Marks(range.busAddress, range.length));
    }
}

TEST_F(HostMemory, AReachGoesAsFarAsTheMemoryWithoutAGap) {
    for (const Range &range : kRanges) {
        SCOPED_TRACE(range.what);
        std::vector<HostSegment> segments;
        ASSERT_EQ(host_.Reach(range.busAddress, range.length, segments), range.reached);
        EXPECT_EQ(Contents(segments), Marks(range.busAddress, range.reached));
    }
}

TEST_F(HostMemory, DeviceMemoryIsTheDriversBuffersAlone) {
    for (const Range &range : kRanges) {
        SCOPED_TRACE(range.what);
        std::vector<HostSegment> segments;
        EXPECT_EQ(host_.Resolve(range.busAddress, range.length, segments, emulator::BusReach::kDeviceMemory),
                  range.deviceMemory);
    }
}

// A driver buffer's last 0x100 bytes and the first locked page's first 0x100: 16 lines of
// 0x20 bytes, 0x10 of them pixels.
TEST_F(HostMemory, LinesAreWrittenWithoutWhatLiesBetweenThemAndReadBackAcrossSegments) {
    constexpr uint32_t kStart = kLockedStart - 0x100, kLength = 0x200, kPitch = 0x20, kLine = 0x10;
    std::vector<HostSegment> segments;
    ASSERT_TRUE(host_.Resolve(kStart, kLength, segments));
    ASSERT_EQ(segments.size(), 2u);
    emulator::WriteHostLines(segments, std::vector<uint8_t>(kLength, 0xEE), kPitch, kLine);
    std::vector<uint8_t> expected = Marks(kStart, kLength);
    for (uint32_t at = 0; at < kLength; ++at)
        if (at % kPitch < kLine) expected[at] = 0xEE;
    EXPECT_EQ(host_.Read(kStart, kLength), expected);

    std::vector<uint8_t> read(0x30);
    ASSERT_TRUE(emulator::ReadHost(segments, 0xF0, read));
    EXPECT_EQ(read, std::vector<uint8_t>(expected.begin() + 0xF0, expected.begin() + 0x120));
    EXPECT_FALSE(emulator::ReadHost(segments, kLength - 0x10, read)) << "past the segments' end";
}

TEST_F(HostMemory, ReadsGiveTheBytesOfReachableRangesOnly) {
    for (const Range &range : kRanges) {
        SCOPED_TRACE(range.what);
        std::optional<std::vector<uint8_t>> bytes = host_.Read(range.busAddress, range.length);
        ASSERT_EQ(bytes.has_value(), range.reachable);
        if (bytes) {
            EXPECT_EQ(*bytes, Marks(range.busAddress, range.length));
        }
    }
}

TEST_F(HostMemory, WritesThroughADriverBufferSegmentReachTheBuffer) {
    std::vector<HostSegment> segments;
    ASSERT_TRUE(host_.Resolve(kFirstBuffer + kPage, 4, segments));
    ASSERT_EQ(segments.size(), 1u);
    ASSERT_NE(segments[0].mapped, nullptr);
    const uint32_t word = 0xA5C3E1F0;
    std::memcpy(segments[0].mapped, &word, sizeof word);
    uint32_t stored = 0;
    ASSERT_TRUE(first_.memory.ReadAt(kPage, &stored, sizeof stored));
    EXPECT_EQ(stored, word);
}

TEST_F(HostMemory, UnlockedPagesAreNoLongerReachable) {
    ASSERT_TRUE(locks_.Unlock(kSession, lockHandle_));
    std::vector<HostSegment> segments;
    EXPECT_FALSE(host_.Resolve(kLockedStart, 4, segments));
    EXPECT_FALSE(host_.Read(kLockedStart, 4));
    EXPECT_TRUE(host_.Resolve(kSecondBuffer, 4, segments));
}

}  // namespace
}  // namespace korvo::test
