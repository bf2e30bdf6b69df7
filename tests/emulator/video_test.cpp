// The board's video: surfaces the host connects, frames written into their buffers at the
// frame clock and reported with EVT_FRAME_DONE, buffers held until released, drops, and
// inputs that lose their signal.
#include "dsp_host.h"
#include "dsp_surfaces.h"
#include "emulator_process.h"
#include "event_fd.h"
#include "serial_exchange.h"

#include <korvo_wire/mailbox.h>
#include <korvo_wire/models.h>
#include <korvo_wire/surfaces.h>
#include <korvo_wire/video_config.h>

#include <pattern.h>
#include <sys/mman.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// Reply word with which the board turns a command down; the tests compare a command's first reply
// word with this or with 0, which means accepted.
constexpr uint32_t kRefused = 0xFFFFFFFF;

TEST(Video, FramesGoIntoAPagedBufferAndWaitForTheirRelease) {
    // At 200 frames a second a frame falls due every 5 ms, so the waits below for several drops
    // end quickly.
    RunningEmulator emulator({"--boards", "birch:1", "--fps", "200"});
    DspHost host(emulator, 0);
    Interrupt interrupt(host);
    ASSERT_TRUE(host.Boot(wire::kModelBirch, 1));
    constexpr int32_t kWidth = 640, kHeight = 480;
    // One byte a pixel for Mono8 at 640 × 480, which is 307 200 bytes, so the whole frame fits.
    PagedBuffer buffer(host, kWidth * kHeight);
    // Width and height of -1 leave the size to the source, which is why the event below reports
    // the input's default size.
    DestDescriptor descriptor = Descriptor(kFormatMono8, -1, -1, buffer.Id(), buffer.Data());
    // Connects slot 3 to source 0x80000000; frames for it are then reported under SurfaceId(3, 0).
    ASSERT_EQ(host.Command(CMD_SET_SURFACE, SurfaceWords(3, 0x80000000, descriptor))->front(), 0u);
    ASSERT_EQ(host.Command(CMD_CAPTURE, std::vector<uint32_t>{0, 0xFFFFFFFF})->front(), 0u);

    // NextEvent waits for the board's interrupt and gives the event code paired with the
    // FrameDoneEvent it carried.
    auto first = NextEvent(host, interrupt);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, uint32_t{EVT_FRAME_DONE});
    const FrameDoneEvent &done = first->second;
    EXPECT_EQ(done.surfaceId, SurfaceId(3, 0));
    EXPECT_EQ(done.source, 0x80000000u);
    EXPECT_EQ(done.width, 640u);  // a digital input's default size
    EXPECT_EQ(done.height, 480u);
    EXPECT_GE(done.frameNumber, 1u);
    EXPECT_EQ(done.status, kVideoSignalPresent);
    // The bars, in grey: white at the left, black at the right.
    EXPECT_EQ(buffer.Data()[10 * kWidth + 10], pattern::ToGrey(pattern::kBars[0]));
    // With eight bars across 640 pixels each bar is 80 wide; column 640 × 5 / 16 = 200 lies in
    // bars[2], which spans columns 160 to 239.
    EXPECT_EQ(buffer.Data()[10 * kWidth + kWidth * 5 / 16], pattern::ToGrey(pattern::kBars[2]));
    // Column 630 lies in the last bar, which is black.
    EXPECT_EQ(buffer.Data()[10 * kWidth + kWidth - 10], 0);

    // Not released: the following frames are dropped, and none is delivered meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return ReadStats(emulator, 0)["drops"] >= 3; }));
    // "frames" counts only delivered frames, so it stays at the first one.
    EXPECT_EQ(ReadStats(emulator, 0)["frames"], 1u);
    // Handing the buffer back lets the next frame in.
    ASSERT_TRUE(Release(host, done.surfaceId));
    auto second = NextEvent(host, interrupt);
    ASSERT_TRUE(second);
    EXPECT_GT(second->second.frameNumber, done.frameNumber);
    // The delivered frame carries the drop count so far, which includes the three seen above.
    EXPECT_GE(second->second.drops, 3u);
    EXPECT_GE(ReadStats(emulator, 0)["frames"], 2u);

    // Slot 4 was never connected, so releasing its surface is refused.
    EXPECT_EQ(host.Command(CMD_RELEASE_SURFACE, std::vector<uint32_t>{SurfaceId(4, 0)})->front(), kRefused);
}

TEST(Video, ASourceLargerThanTheBufferIsCutAtTheBuffersEnd) {
    RunningEmulator emulator({"--boards", "birch:1", "--fps", "200"});
    DspHost host(emulator, 0);
    Interrupt interrupt(host);
    ASSERT_TRUE(host.Boot(wire::kModelBirch, 1));
    // 100 000 bytes are 156 rows of 640 plus 160 bytes, so the last byte falls at row 156, column
    // 159.
    constexpr uint32_t kLength = 100'000;  // ends inside a page; the 640 × 480 source does not fit
    PagedBuffer buffer(host, kLength);
    // Fills what lies after the buffer's length up to the end of its last page with 0x55, so any
    // write past kLength would show as a changed byte.
    std::memset(buffer.Tail(), 0x55, kPage - kLength % kPage);
    DestDescriptor descriptor = Descriptor(kFormatMono8, -1, -1, buffer.Id(), buffer.Data());
    // Declares only kLength bytes, fewer than the 307 200 the source produces, so the board must
    // stop writing there.
    descriptor.buffers[0].size = kLength;
    ASSERT_EQ(host.Command(CMD_SET_SURFACE, SurfaceWords(0, 0x80000000, descriptor))->front(), 0u);
    ASSERT_TRUE(host.Command(CMD_CAPTURE, std::vector<uint32_t>{0, 0xFFFFFFFF}));
    auto event = NextEvent(host, interrupt);
    ASSERT_TRUE(event);
    // The width is still the source's: the frame is cut off at the buffer's end, not scaled down.
    EXPECT_EQ(event->second.width, 640u);
    EXPECT_EQ(buffer.Data()[kLength - 1], pattern::ToGrey(pattern::kBars[1]));  // row 156, column 159: yellow
    EXPECT_EQ(buffer.Tail()[0], 0x55);
    EXPECT_EQ(buffer.Tail()[kPage - kLength % kPage - 1], 0x55);
}

TEST(Video, FramesGoIntoAFlatBufferInDriverMemoryAndFollowNewParameters) {
    RunningEmulator emulator({"--boards", "alder:2", "--fps", "200"});
    DspHost host(emulator, 0);
    Interrupt interrupt(host);
    ASSERT_TRUE(host.Boot(wire::kModelAlder, 2));
    const WindowMapping64 &windows = host.Windows();
    // User view of the driver's common buffer, 0x1000 bytes in; the same offset is added to the
    // physical address below, so both name the same bytes.
    auto *memory = reinterpret_cast<uint8_t *>(windows.commonBufferUser + 0x1000);
    // Three bytes a pixel for RGB24 at 32 × 24, which is 2304 bytes.
    constexpr uint32_t kLength = 32 * 24 * 3;
    // The reply's first word is the new flat buffer's object id, which the descriptor below names.
    uint32_t flat = host.Command(CMD_ALLOC_FLAT_BUFFER,
                                 Block({static_cast<uint32_t>(windows.commonBufferPhysical) + 0x1000, kLength}))
                        ->front();
    ASSERT_TRUE(ValidObjectId(flat));
    DestDescriptor descriptor = Descriptor(kFormatRgb24, 32, 24, flat, memory);
    // Marks the destination as one contiguous block rather than a paged one.
    descriptor.memoryKind = kMemoryContiguous;
    ASSERT_EQ(host.Command(CMD_SET_SURFACE, SurfaceWords(1, 0x80000000, descriptor))->front(), 0u);
    ASSERT_TRUE(host.Command(CMD_CAPTURE, std::vector<uint32_t>{0, 0xFFFFFFFF}));
    auto event = NextEvent(host, interrupt);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->second.width, 32u);
    const pattern::Rgb red = pattern::kBars[5];  // B, G, R in the sixth bar
    // Byte 66 is pixel 22 of row 0; with 32 pixels each of the eight bars is 4 wide, so pixel 22
    // lies in bars[5] (pixels 20 to 23).
    EXPECT_EQ(memory[3 * 22 + 0], red.b);
    EXPECT_EQ(memory[3 * 22 + 1], red.g);
    EXPECT_EQ(memory[3 * 22 + 2], red.r);

    // Halves the width and sets the pitch to 16 × 3 = 48 bytes, so the rows stay packed.
    descriptor.buffers[0].width = 16;
    descriptor.buffers[0].pitch = 48;
    // Changes slot 1's destination while it is still connected.
    ASSERT_TRUE(host.Command(CMD_SET_SOURCE_DEST, WordsOf(SourceDestBlock{1, 0, descriptor})));
    // Released only after the new parameters are in place, so the next frame is written with them.
    ASSERT_TRUE(Release(host, event->second.surfaceId));
    event = NextEvent(host, interrupt);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->second.width, 16u);
    // The height was not changed, so it stays at 24.
    EXPECT_EQ(event->second.height, 24u);

    // A block of zeros apart from the slot disconnects it: no more frames, and its id is unknown.
    ASSERT_TRUE(host.Command(CMD_SET_SURFACE, WordsOf(SetSurfaceBlock{1, 0, 0, 0, {}})));
    EXPECT_EQ(host.Command(CMD_RELEASE_SURFACE, std::vector<uint32_t>{SurfaceId(1, 0)})->front(), kRefused);
}

// A host that registers no buffer object for pageable memory names its page table by the
// address of the list (the buffer's first byte), as a display surface's destination does.
TEST(Video, ADestinationNamedByItsPageTablesAddressTakesFrames) {
    RunningEmulator emulator({"--boards", "alder:2", "--fps", "200"});
    DspHost host(emulator, 0);
    Interrupt interrupt(host);
    ASSERT_TRUE(host.Boot(wire::kModelAlder, 2));
    PagedBuffer buffer(host, 32 * 24 * 4);
    // Object id 0 names no registered buffer, so the board has to find the page table from the
    // physical address alone.
    DestDescriptor descriptor = Descriptor(kFormatRgb32, 32, 24, 0, buffer.Data());
    descriptor.buffers[0].physAddress = buffer.BusAddress() + kPage;  // no table's list lies there
    // No table's list starts at that address, so the surface is refused.
    EXPECT_EQ(host.Command(CMD_SET_SURFACE, SurfaceWords(2, 0x80000000, descriptor))->front(), kRefused);
    descriptor.buffers[0].physAddress = buffer.BusAddress();
    ASSERT_EQ(host.Command(CMD_SET_SURFACE, SurfaceWords(2, 0x80000000, descriptor))->front(), 0u);
    ASSERT_TRUE(host.Command(CMD_CAPTURE, std::vector<uint32_t>{0, 0xFFFFFFFF}));
    auto event = NextEvent(host, interrupt);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->second.surfaceId, SurfaceId(2, 0));
    EXPECT_EQ(buffer.Data()[(24 * 32 - 1) * 4 + 3], 0) << "the last pixel too: the table covers the buffer";
    EXPECT_EQ(buffer.Data()[1 * 4 + 2], pattern::kBarLevel);  // white: B, G, R, X
}

// At a rate slow enough that each release comes within half a frame even on a busy machine
// (a late one would drop a frame and change the order).
TEST(Video, AContainerIsFilledMemberByMember) {
    RunningEmulator emulator({"--boards", "alder:2", "--fps", "50"});
    DspHost host(emulator, 0);
    Interrupt interrupt(host);
    ASSERT_TRUE(host.Boot(wire::kModelAlder, 2));
    PagedBuffer a(host, 64 * 48 * 2), b(host, 64 * 48 * 2);
    ASSERT_EQ(host.Command(CMD_SET_DEST_CONTAINER, std::vector<uint32_t>{2, 5, 0x80000000, 1})->front(), 0u);
    for (uint32_t member = 0; member < 2; ++member) {
        const PagedBuffer &buffer = member == 0 ? a : b;
        DestDescriptor descriptor = Descriptor(kFormatYuy2, 64, 48, buffer.Id(), buffer.Data());
        descriptor.surfaceSlot = 5;
        ASSERT_EQ(host.Command(CMD_SET_DEST_ENTRY, WordsOf(DestEntryBlock{member, 5, descriptor}))->front(), 0u);
    }
    ASSERT_TRUE(host.Command(CMD_CAPTURE, std::vector<uint32_t>{0, 0xFFFFFFFF}));
    std::vector<uint32_t> surfaces;
    for (int frame = 0; frame < 4; ++frame) {
        auto event = NextEvent(host, interrupt);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->second.width, 64u);
        EXPECT_EQ(event->second.height, 48u);
        surfaces.push_back(event->second.surfaceId);
        ASSERT_TRUE(Release(host, event->second.surfaceId));
    }
    EXPECT_EQ(surfaces, (std::vector<uint32_t>{SurfaceId(5, 0), SurfaceId(5, 1), SurfaceId(5, 0), SurfaceId(5, 1)}));
    pattern::Yuv white = pattern::ToYuv(pattern::kBars[0]);
    EXPECT_EQ(a.Data()[0], white.y);
    EXPECT_EQ(a.Data()[1], white.u);
    EXPECT_EQ(b.Data()[3], white.v);
}

// Channel 0 keeps its signal and stands for the clock: once its held buffer has made it drop
// frames, the clock has ticked for channel 2 as well.
TEST(Video, AnInputWithoutSignalGivesNoFrames) {
    RunningEmulator emulator({"--boards", "cedar:1", "--fps", "200"});
    DspHost host(emulator, 0);
    Interrupt interrupt(host);
    ASSERT_TRUE(host.Boot(wire::kModelCedar, 1));
    PagedBuffer buffer(host, 32 * 24 * 4);
    DestDescriptor descriptor = Descriptor(kFormatRgb32, 32, 24, buffer.Id(), buffer.Data());
    // Slot 0 takes source 0x80000002, the input whose signal the ctl commands below switch off and
    // on.
    ASSERT_EQ(host.Command(CMD_SET_SURFACE, SurfaceWords(0, 0x80000002, descriptor))->front(), 0u);
    PagedBuffer clockBuffer(host, 32 * 24 * 4);
    DestDescriptor clockDescriptor = Descriptor(kFormatRgb32, 32, 24, clockBuffer.Id(), clockBuffer.Data());
    // Slot 1 on source 0x80000000 is the clock surface the comment above describes.
    ASSERT_EQ(host.Command(CMD_SET_SURFACE, SurfaceWords(1, 0x80000000, clockDescriptor))->front(), 0u);
    // Sets up input 2 with sizes of -1, left to the input, and the 625-line standard.
    SetInputBlock input{0, 2, 0, {}};
    input.config.configType = 1;
    input.config.width = input.config.height = -1;
    input.config.videoStandard = kStandard625;
    ASSERT_EQ(host.Command(CMD_SET_INPUT, WordsOf(input))->front(), 0u);
    EXPECT_EQ(host.Command(CMD_GET_VIDEO_STATUS)->front(), kVideoSignalPresent);
    // An exit code of 0 means the emulator accepted the ctl command.
    ASSERT_EQ(emulator.Ctl({"signal", "0", "2", "off"}).exitCode, 0);
    EXPECT_EQ(host.Command(CMD_GET_VIDEO_STATUS)->front(), 0u);
    ASSERT_TRUE(host.Command(CMD_CAPTURE, std::vector<uint32_t>{0, 0xFFFFFFFF}));
    // The first frame can only come from the clock surface, because input 2 has no signal.
    auto clock = NextEvent(host, interrupt);
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->second.source, 0x80000000u);
    ASSERT_TRUE(WaitUntil([&] { return ReadStats(emulator, 0)["drops"] >= 3; }));
    EXPECT_EQ(ReadStats(emulator, 0)["frames"], 1u) << "only channel 0's";
    // No further interrupt is pending: input 2 raised nothing while its signal was off.
    EXPECT_EQ(interrupt.Take(), 0u);

    ASSERT_EQ(emulator.Ctl({"signal", "0", "2", "on"}).exitCode, 0);
    EXPECT_EQ(host.Command(CMD_GET_VIDEO_STATUS)->front(), kVideoSignalPresent);
    // The clock surface still holds its unreleased buffer, so the next frame can only come from
    // input 2.
    auto event = NextEvent(host, interrupt);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->second.source, 0x80000002u);
    EXPECT_EQ(event->second.width, 32u);
    const uint8_t *pixel = buffer.Data() + 1 * 4;  // the white bar: B, G, R, X
    EXPECT_EQ(pixel[0], pattern::kBarLevel);
    EXPECT_EQ(pixel[2], pattern::kBarLevel);

    // Channel 16 and the state "dim" are both refused with exit code 1.
    EXPECT_EQ(emulator.Ctl({"signal", "0", "16", "off"}).exitCode, 1);
    EXPECT_EQ(emulator.Ctl({"signal", "0", "1", "dim"}).exitCode, 1);
}

// `ctl frame-times` tells when each frame was reported on the monotonic clock the host reads
// too: after the host asked for capture, before the host saw the frame's event.
TEST(Video, EachReportedFrameIsLoggedWithWhenItWasReported) {
    using Clock = std::chrono::steady_clock;
    RunningEmulator emulator({"--boards", "birch:1", "--fps", "200"});
    DspHost host(emulator, 0);
    Interrupt interrupt(host);
    ASSERT_TRUE(host.Boot(wire::kModelBirch, 1));
    PagedBuffer buffer(host, 64 * 48);
    DestDescriptor descriptor = Descriptor(kFormatMono8, 64, 48, buffer.Id(), buffer.Data());
    ASSERT_EQ(host.Command(CMD_SET_SURFACE, SurfaceWords(3, 0x80000000, descriptor))->front(), 0u);
    // Taken before capture starts, so the first frame's reported time must come after it.
    const Clock::time_point asked = Clock::now();
    ASSERT_EQ(host.Command(CMD_CAPTURE, std::vector<uint32_t>{0, 0xFFFFFFFF})->front(), 0u);
    struct Seen {
        uint32_t frameNumber;
        Clock::time_point at;
    };
    std::vector<Seen> seen;
    for (int frame = 0; frame < 3; ++frame) {
        auto event = NextEvent(host, interrupt);
        ASSERT_TRUE(event);
        // Stamped after the event was seen, which bounds that frame's reported time from above.
        seen.push_back({event->second.frameNumber, Clock::now()});
        ASSERT_TRUE(Release(host, event->second.surfaceId));
    }

    // Lists one line for each reported frame of board 0, in the order reported.
    Finished times = emulator.Ctl({"frame-times", "0"});
    ASSERT_EQ(times.exitCode, 0);
    std::istringstream lines(times.out);
    for (size_t index = 0; index < seen.size(); ++index) {
        unsigned surface = 0, frameNumber = 0;
        long long reported = 0;
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << times.out;
        ASSERT_EQ(std::sscanf(line.c_str(), "surface=%x frame=%u reported_ns=%lld", &surface, &frameNumber, &reported),
                  3)
            << line;
        EXPECT_EQ(surface, SurfaceId(3, 0));
        EXPECT_EQ(frameNumber, seen[index].frameNumber);
        const Clock::time_point at{std::chrono::nanoseconds(reported)};
        // Each reported time must fall after the previous frame was seen (or after capture was
        // asked for) and before this frame was seen.
        EXPECT_LT(index == 0 ? asked : seen[index - 1].at, at) << "frame " << frameNumber;
        EXPECT_LT(at, seen[index].at) << "frame " << frameNumber;
    }
}

// A Birch with its camera, capturing: each frame taken goes into a surface of its own, which
// keeps it (never released, so no later frame follows it).
class CameraLinkBoard {
public:
    // emulator_ is declared before host_ and interrupt_, so it is constructed first and the host
    // has a running emulator to connect to.
    CameraLinkBoard() : host_(emulator_, 0), interrupt_(host_) {
        if (!host_.Boot(wire::kModelBirch, 4)) throw std::runtime_error("no program");
    }
    DspHost &Host() { return host_; }

    struct Frame {
        FrameDoneEvent done;
        std::vector<uint8_t> bytes;
    };
    // One frame of the camera read the way `config` says, in `format` at the source's size.
    std::optional<Frame> Take(const KvVideoConfig &config, uint32_t format, uint32_t bufferBytes) {
        SetInputBlock input{0, 0, 0, config};
        if (host_.Command(CMD_SET_INPUT, WordsOf(input))->front() != 0) return std::nullopt;
        // Held by unique_ptr so that each PagedBuffer keeps its address as the vector grows.
        buffers_.push_back(std::make_unique<PagedBuffer>(host_, bufferBytes));
        uint32_t slot = static_cast<uint32_t>(buffers_.size() - 1);
        DestDescriptor descriptor = Descriptor(format, -1, -1, buffers_.back()->Id(), buffers_.back()->Data());
        descriptor.buffers[0].size = bufferBytes;
        if (host_.Command(CMD_SET_SURFACE, SurfaceWords(slot, 0x80000000, descriptor))->front() != 0 ||
            host_.Command(CMD_CAPTURE, std::vector<uint32_t>{0, 0xFFFFFFFF})->front() != 0)
            return std::nullopt;
        auto event = NextEvent(host_, interrupt_);
        if (!event || event->second.surfaceId != SurfaceId(slot, 0)) return std::nullopt;
        // Copies bufferBytes bytes of the buffer into the result.
        return Frame{event->second, {buffers_.back()->Data(), buffers_.back()->Data() + bufferBytes}};
    }

private:
    RunningEmulator emulator_{{"--boards", "birch:4", "--fps", "200"}};
    DspHost host_;
    Interrupt interrupt_;
    std::vector<std::unique_ptr<PagedBuffer>> buffers_;
};

// Builds a configuration of type 3 with the given mode and size; a size of -1 leaves it to the
// camera, as the first case below shows.
KvVideoConfig CameraLinkConfig(int32_t mode, int32_t width, int32_t height) {
    KvVideoConfig config{};
    config.configType = 3;
    config.cameraLinkMode = mode;
    config.width = width;
    config.height = height;
    return config;
}

struct Light {
    uint32_t exposure, gain;
};

TEST(CameraLinkVideo, ExposureAndGainScaleThePicture) {
    CameraLinkBoard board;
    constexpr uint32_t kWidth = 640;
    const Light lights[] = {{10000, 100}, {5000, 100}, {5000, 300}, {40000, 400}, {250, 100}};
    for (const Light &light : lights) {
        SCOPED_TRACE(light.exposure);
        ASSERT_EQ(SerialExchange(board.Host(), "EXP " + std::to_string(light.exposure)), "OK");
        ASSERT_EQ(SerialExchange(board.Host(), "GAIN " + std::to_string(light.gain)), "OK");
        auto frame = board.Take(CameraLinkConfig(0, -1, -1), kFormatMono8, kWidth * 480);
        ASSERT_TRUE(frame);
        // Exposure is scaled against 10 000 and gain against 100: for example 40 000 and 400 give
        // 16, so each bar brighter than 15 clips at 255, and 250 with 100 gives 0.025.
        double scale = light.exposure / 10000.0 * light.gain / 100.0;
        for (uint32_t bar : {0u, 2u, 5u}) {
            double lit = std::round(pattern::ToGrey(pattern::kBars[bar]) * scale);
            // Row 10, four pixels into bar `bar` (each bar is 640 / 8 = 80 wide).
            EXPECT_EQ(frame->bytes[10 * kWidth + kWidth * bar / 8 + 4], std::min(255.0, lit)) << bar;
        }
    }
}

struct LinkVideoCase {
    int32_t mode;
    uint32_t format;
    int32_t width, height, xOffset, yOffset;
    uint32_t frameWidth, frameHeight;  // what arrives: the configured size, or the camera's (320 x 200)
    uint32_t sampleBits;               // of the camera's test ramp, (x + y) mod 2^bits
    uint32_t formatBits;               // of a monochrome sample in the format
};

TEST(CameraLinkVideo, EachModeAndSizeDeliversTheCamerasFrameFromItsOffsets) {
    CameraLinkBoard board;
    // Per the case fields, these serial commands give the camera its test ramp and a size of 320 ×
    // 200.
    ASSERT_EQ(SerialExchange(board.Host(), "TP 1"), "OK");
    ASSERT_EQ(SerialExchange(board.Host(), "SIZE 320 200"), "OK");
    const LinkVideoCase cases[] = {
        {0, kFormatMono8, -1, -1, 0, 0, 320, 200, 8, 8},        {0, kFormatMono8, 160, 100, 40, 30, 160, 100, 8, 8},
        {0, kFormatMono10, 160, 100, 100, 50, 160, 100, 8, 10}, {2, kFormatMono10, 200, 120, 100, 70, 200, 120, 10, 10},
        {2, kFormatMono8, 200, 120, 100, 70, 200, 120, 10, 8},  {4, kFormatMono16, 64, 48, 8, 4, 64, 48, 8, 16},
        {5, kFormatMono16, 256, 128, 60, 70, 256, 128, 10, 16}, {3, kFormatRgb32, 100, 80, 10, 20, 100, 80, 8, 8},
        {0, kFormatMono8, 64, 32, 300, 190, 64, 32, 8, 8},  // partly past the camera's frame: black
    };
    for (const LinkVideoCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " format " << c.format << " offset " << c.xOffset);
        KvVideoConfig config = CameraLinkConfig(c.mode, c.width, c.height);
        config.xOffset = c.xOffset;
        config.yOffset = c.yOffset;
        // Rounds the format's bits up to whole bytes.
        uint32_t pixelBytes = (pattern::BitsPerPixel(c.format) + 7) / 8;
        auto frame = board.Take(config, c.format, c.frameWidth * c.frameHeight * pixelBytes);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->done.width, c.frameWidth);
        EXPECT_EQ(frame->done.height, c.frameHeight);
        for (uint32_t y : {0u, c.frameHeight / 2, c.frameHeight - 1})
            for (uint32_t x : {0u, 1u, c.frameWidth - 1}) {
                uint32_t cx = x + c.xOffset, cy = y + c.yOffset;
                // Outside the camera's 320 × 200 frame the level is 0; in the last case, x = 63
                // and y = 31 give cx = 363, so that pixel is black.
                uint32_t level = cx < 320 && cy < 200 ? (cx + cy) % (1u << c.sampleBits) : 0;
                // Aligns the ramp to the format's sample width: for mode 2 into Mono8 at offset
                // (100, 70), pixel (0, 0) has level 170 of 10 bits, and 170 >> 2 = 42.
                uint32_t expected = c.formatBits >= c.sampleBits ? level << (c.formatBits - c.sampleBits)
                                                                 : level >> (c.sampleBits - c.formatBits);
                const uint8_t *pixel = frame->bytes.data() + (size_t{y} * c.frameWidth + x) * pixelBytes;
                // Two-byte pixels are read little-endian; for wider pixels only the first byte is
                // compared.
                uint32_t got = pixelBytes == 2 ? pixel[0] | pixel[1] << 8 : pixel[0];
                EXPECT_EQ(got, expected) << x << "," << y;
            }
    }
}

TEST(CameraLinkVideo, EachBayerMosaicKeepsOneColourAPixel) {
    CameraLinkBoard board;
    // kX = 640 × 5 / 8 + 20 = 420 and kY = 10, so a 2 × 2 mosaic cell starts exactly there.
    constexpr uint32_t kWidth = 640, kRedBar = 5, kX = kWidth * kRedBar / 8 + 20, kY = 10;  // both even
    const std::pair<int32_t, std::pair<uint32_t, uint32_t>> mosaics[] = {
        {1, {0, 0}}, {2, {1, 0}}, {3, {0, 1}}, {4, {1, 1}}};  // where red lies in each 2 x 2 cell
    for (const auto &[bayer, red] : mosaics) {
        SCOPED_TRACE(bayer);
        KvVideoConfig config = CameraLinkConfig(0, -1, -1);
        config.bayerMode = bayer;
        auto frame = board.Take(config, kFormatMono8, kWidth * 480);
        ASSERT_TRUE(frame);
        for (uint32_t dy = 0; dy < 2; ++dy)
            for (uint32_t dx = 0; dx < 2; ++dx)
                EXPECT_EQ(frame->bytes[(kY + dy) * kWidth + kX + dx],
                          std::pair(dx, dy) == red ? pattern::kBars[kRedBar].r : 0);
    }
}

}  // namespace
}  // namespace korvo::test
