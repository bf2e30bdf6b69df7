// The event queue of a board whose host takes nothing: one event in the mailbox and 256
// waiting, then posts are refused (ctl says the queue is full) and frames that find it full
// are dropped, their buffers left free. Once the host takes again, every queued event arrives
// in the order posted and the board goes on.
#include "dsp_host.h"
#include "emulator_process.h"
#include "event_fd.h"

#include <korvo_wire/mailbox.h>
#include <korvo_wire/models.h>
#include <korvo_wire/requests.h>
#include <korvo_wire/surfaces.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

constexpr size_t kMailboxAndQueue = 1 + 256;
constexpr uint32_t kFirstCode = 1000;

void Register(DspHost &host, const EventFd &event) {
    int fd = event.Fd();
    EventRecord64 record{fd, 1, {}};
    ASSERT_EQ(host.Client().Call(IOCTL_DM642_SET_EVENT64, record, 0, std::span<const int>(&fd, 1)).error,
              kErrorSuccess);
}

// Posts events kFirstCode + i with payload {i} until the board refuses one; answers how many
// it took.
size_t FillTheQueue(const RunningEmulator &emulator) {
    for (size_t i = 0;; ++i) {
        Finished posted = emulator.Ctl({"event", "0", std::to_string(kFirstCode + i), std::to_string(i)});
        if (posted.exitCode == 0) continue;
        EXPECT_NE(posted.err.find("board 0: the event queue is full"), std::string::npos) << posted.err;
        return i;
    }
}

// Takes events until the posted ones have all come, checking their order; answers how many
// frame-done events came between them.
size_t TakePostedEvents(DspHost &host, const EventFd &interrupt, size_t posted) {
    size_t next = 0, frames = 0;
    while (next < posted) {
        if (!interrupt.WaitSignalled()) {
            ADD_FAILURE() << "no event after " << next << " of " << posted;
            return frames;
        }
        interrupt.Take();
        const uint32_t code = host.Word(kEventCode);
        if (code == EVT_FRAME_DONE) {
            ++frames;
        } else {
            EXPECT_EQ(code, kFirstCode + next);
            EXPECT_EQ(host.Word(kEventPayload), next);
            ++next;
        }
        if (!host.TakeEvent()) {
            ADD_FAILURE() << "the handshake was not taken";
            return frames;
        }
    }
    return frames;
}

TEST(EventQueue, AHostThatTakesNothingFillsItAndThenGetsEveryEventInOrder) {
    RunningEmulator emulator({"--boards", "cedar:1"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelCedar, 1));
    EventFd interrupt;
    Register(host, interrupt);

    ASSERT_EQ(FillTheQueue(emulator), kMailboxAndQueue);
    EXPECT_EQ(TakePostedEvents(host, interrupt, kMailboxAndQueue), 0u);
    EXPECT_EQ(interrupt.Take(), 0u) << "nothing more";
    EXPECT_EQ(emulator.Ctl({"event", "0", "1"}).exitCode, 0) << "room again";
}

// A small RGB surface of source 0x80000000 in slot 0, over a flat buffer in the board's common
// buffer.
void ConnectSurface(DspHost &host) {
    constexpr int32_t kWidth = 32, kHeight = 24;
    constexpr uint32_t kLength = kWidth * kHeight * 3;
    const WindowMapping64 &windows = host.Windows();
    std::vector<uint32_t> allocation(8);
    allocation[0] = static_cast<uint32_t>(windows.commonBufferPhysical) + 0x1000;
    allocation[1] = kLength;
    const uint32_t flat = host.Command(CMD_ALLOC_FLAT_BUFFER, allocation)->front();
    ASSERT_TRUE(ValidObjectId(flat));
    DestDescriptor descriptor{};
    descriptor.bitsPerPixel = 24;
    descriptor.memoryKind = kMemoryContiguous;
    descriptor.bufferCount = 1;
    descriptor.formatCode = kFormatRgb24;
    descriptor.memoryId = flat;
    descriptor.buffers[0] = {};
    descriptor.buffers[0].bits = 24;
    descriptor.buffers[0].width = kWidth;
    descriptor.buffers[0].height = kHeight;
    descriptor.buffers[0].pitch = kWidth * 3;
    descriptor.buffers[0].hostAddress = windows.commonBufferUser + 0x1000;
    const SetSurfaceBlock block{0, 0x80000000, kPlainDestinationPipeCode, 0, descriptor};
    std::vector<uint32_t> words(sizeof block / 4);
    std::memcpy(words.data(), &block, sizeof block);
    ASSERT_EQ(host.Command(CMD_SET_SURFACE, words)->front(), 0u);
}

TEST(EventQueue, FramesThatFindItFullAreDroppedAndLeaveTheirBufferFree) {
    RunningEmulator emulator({"--boards", "alder:2", "--fps", "200"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelAlder, 2));
    EventFd interrupt;
    Register(host, interrupt);
    ASSERT_NO_FATAL_FAILURE(ConnectSurface(host));

    ASSERT_EQ(FillTheQueue(emulator), kMailboxAndQueue);
    ASSERT_EQ(host.Command(CMD_CAPTURE, std::vector<uint32_t>{0, 0xFFFFFFFF})->front(), 0u);
    ASSERT_TRUE(WaitUntil([&] { return ReadStats(emulator, 0)["drops"] >= 3; }));

    TakePostedEvents(host, interrupt, kMailboxAndQueue);
    // No buffer was released: a frame arrives only if the lost ones left theirs free.
    bool frame = false;
    while (!frame && interrupt.WaitSignalled()) {
        interrupt.Take();
        frame = host.Word(kEventCode) == EVT_FRAME_DONE;
        ASSERT_TRUE(host.TakeEvent());
    }
    EXPECT_TRUE(frame);
}

}  // namespace
}  // namespace korvo::test
