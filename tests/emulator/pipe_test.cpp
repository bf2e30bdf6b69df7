// Pipes in the emulated DSP program: parameters kept per slot and shown by `ctl pipes`, the
// program's refusals, frames handed through pipes to the destinations hanging off them (and
// reported for those, never for the pipe's own slot), device sources, disconnection, and the
// work of the Bayer, region and video-output pipes.
#include "dsp_host.h"
#include "dsp_surfaces.h"
#include "emulator_process.h"
#include "serial_exchange.h"

#include <korvo_wire/mailbox.h>
#include <korvo_wire/models.h>
#include <korvo_wire/pipes.h>
#include <korvo_wire/surfaces.h>
#include <korvo_wire/video_config.h>

#include <pattern.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// The reply word the program gives for a refused command; a successful command replies 0.
constexpr uint32_t kRefused = 0xFFFFFFFF;
// A source word that names the input rather than a slot. Frames taken straight from the input
// report it as their source. Smaller source values name a slot, and a pipe whose source is its own
// slot feeds itself.
constexpr uint32_t kCurrentInput = 0x80000000;

std::vector<uint32_t> ParamsWords(uint32_t slot, std::span<const uint8_t> payload) {
    // The block is value-initialized, so a short payload is zero-padded and a long one is cut to
    // fit.
    SetPipeParamsBlock block{slot, {}};
    std::memcpy(block.payload, payload.data(), std::min(payload.size(), sizeof block.payload));
    return WordsOf(block);
}

// CMD_SET_SURFACE for a pipe: its code and source, no descriptor.
std::vector<uint32_t> PipeWords(uint32_t slot, uint32_t source, uint32_t code) {
    return WordsOf(SetSurfaceBlock{slot, source, code, 0, {}});
}

// Code 0 and source 0 disconnect the slot. `ctl pipes` then shows those zeros, and the slot's
// parameters stay.
std::vector<uint32_t> DisconnectWords(uint32_t slot) { return WordsOf(SetSurfaceBlock{slot, 0, 0, 0, {}}); }

// A line of `ctl pipes`, built from its parts.
std::string PipeLine(uint32_t slot, uint32_t code, uint32_t source, std::span<const uint8_t> payload) {
    char head[64];
    std::snprintf(head, sizeof head, "slot=%u code=%u source=0x%08x params=", slot, code, source);
    std::string line = head;
    // Always prints kPipePayloadMax bytes, padding with zeros, so an empty span stands for a pipe
    // with no parameters.
    for (size_t i = 0; i < kPipePayloadMax; ++i) {
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02x", i < payload.size() ? payload[i] : 0);
        line += byte;
    }
    return line + "\n";
}

std::string Bus(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", address);
    return text;
}

std::vector<uint8_t> CountingPayload(uint8_t first) {
    std::vector<uint8_t> payload(kPipePayloadMax);
    // Bytes count up from `first` and wrap modulo 256, so two payloads with different starts
    // differ in every byte.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(first + i);
    return payload;
}

uint32_t Send(DspHost &host, uint32_t command, const std::vector<uint32_t> &words) {
    // Returns only the first reply word: 0 for success or kRefused.
    return host.Command(command, words)->front();
}

template <class Payload>
std::vector<uint8_t> BytesOf(const Payload &payload) {
    std::vector<uint8_t> bytes(sizeof payload);
    std::memcpy(bytes.data(), &payload, sizeof payload);
    return bytes;
}

std::vector<uint8_t> BayerPayload(uint16_t pattern) { return BytesOf(BayerPipePayload{pattern}); }

// The region pipe's payload as the host converts it: the rectangle (x, y) to (right, bottom) of
// a planar 4:2:2 image of `pitch` bytes a line and `lines` lines at bus address `image`.
std::vector<uint8_t> RegionPayload(uint32_t image, uint16_t pitch, uint16_t lines, uint32_t x, uint32_t y,
                                   uint32_t right, uint32_t bottom) {
    auto half = [](uint32_t value) { return static_cast<uint16_t>(value / 2); };
    // For (8, 4) to (40, 20) this gives a width of 32 and a height of 16. The chroma planes get
    // half the left edge, half the width and half the pitch, but the full height, since the image
    // is 4:2:2.
    auto w = static_cast<uint16_t>(right - x), h = static_cast<uint16_t>(bottom - y);
    RegionPipePayload region{};
    region.planes = 3;
    for (uint32_t i = 0; i < 3; ++i) {
        region.left[i] = static_cast<uint16_t>(i == 0 ? x : x / 2);
        region.top[i] = static_cast<uint16_t>(y);
        region.height[i] = h;
        region.width[i] = i == 0 ? w : half(w);
        region.pitch[i] = i == 0 ? pitch : half(pitch);
    }
    // With pitch 64, 32 lines and (x, y) = (8, 4), plane 0 starts at image + 264. U starts after
    // the 2048 luma bytes, at image + 2048 + 128 + 4 = image + 2180. V starts 32 × 32 bytes later,
    // at image + 3204.
    region.address[0] = image + pitch * y + x;
    region.address[1] = image + pitch * lines + pitch * y / 2 + x / 2;
    region.address[2] = image + pitch * lines + lines * half(pitch) + pitch * y / 2 + x / 2;
    return BytesOf(region);
}

std::vector<uint8_t> VideoOutputPayload(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch,
                                        uint32_t memoryKind, uint32_t destination, uint32_t outputSlot) {
    VideoOutputPipePayload output{};
    output.format = format;
    output.width = width;
    output.height = height;
    output.pitch = pitch;
    output.memoryKind = memoryKind;
    output.destination = destination;
    output.outputSlot = outputSlot;
    return BytesOf(output);
}

TEST(Pipes, ParametersAreKeptPerSlotAndShownByCtl) {
    RunningEmulator emulator({"--boards", "alder:2"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(kModelAlder, 2));
    // A freshly booted program lists nothing.
    EXPECT_EQ(emulator.Ctl({"pipes", "0"}).out, "");

    const std::vector<uint8_t> first = CountingPayload(0x10), second = CountingPayload(0xC0);
    ASSERT_EQ(Send(host, CMD_SET_PIPE_PARAMS, ParamsWords(3, first)), 0u);
    // Parameters are kept and listed for a slot that has no pipe yet, with code 0 and source 0.
    EXPECT_EQ(emulator.Ctl({"pipes", "0"}).out, PipeLine(3, 0, 0, first)) << "kept before any connection";

    ASSERT_EQ(Send(host, CMD_SET_SURFACE, PipeWords(3, kCurrentInput + 1, kPipeCode2)), 0u);
    // Slot 9 is fed by slot 3. It has no parameters, so its line shows zero bytes.
    ASSERT_EQ(Send(host, CMD_SET_SURFACE, PipeWords(9, 3, kPipeCode14)), 0u);
    EXPECT_EQ(emulator.Ctl({"pipes", "0"}).out,
              PipeLine(3, kPipeCode2, kCurrentInput + 1, first) + PipeLine(9, kPipeCode14, 3, {}));

    ASSERT_EQ(Send(host, CMD_SET_SURFACE, DisconnectWords(3)), 0u);
    ASSERT_EQ(Send(host, CMD_SET_SURFACE, DisconnectWords(9)), 0u);
    // After disconnection, slot 3 is still listed for its parameters, while slot 9 has none and
    // drops out. Lines appear in ascending slot order.
    EXPECT_EQ(emulator.Ctl({"pipes", "0"}).out, PipeLine(3, 0, 0, first)) << "disconnected, the parameters stay";

    ASSERT_EQ(Send(host, CMD_SET_PIPE_PARAMS, ParamsWords(3, second)), 0u);
    ASSERT_EQ(Send(host, CMD_SET_PIPE_PARAMS, ParamsWords(15, first)), 0u);
    EXPECT_EQ(emulator.Ctl({"pipes", "0"}).out, PipeLine(3, 0, 0, second) + PipeLine(15, 0, 0, first));

    // A new program starts without pipes.
    ASSERT_TRUE(host.Boot(kModelAlder, 2));
    EXPECT_EQ(emulator.Ctl({"pipes", "0"}).out, "");
    // `alder:2` sets up only board 0, so asking about board 1 exits with code 1.
    EXPECT_EQ(emulator.Ctl({"pipes", "1"}).exitCode, 1) << "no board 1";
}

struct Misuse {
    uint32_t command;
    std::vector<uint32_t> words;
    std::string reason;  // the end of the line the program logs
};

TEST(Pipes, MisuseIsRefusedAndSaysWhy) {
    // Guest errors are logged and captured, so each refusal's log line can be checked at the end,
    // in order.
    RunningEmulator emulator({"--boards", "alder:2", "--log", "guest-errors"}, EmulatorErrors::kCaptured);
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(kModelAlder, 2));
    const std::vector<uint8_t> payload = CountingPayload(1);
    const WindowMapping64 &windows = host.Windows();
    // The common buffer's bus address cut to 32 bits; device memory runs from here to deviceEnd.
    const auto device = static_cast<uint32_t>(windows.commonBufferPhysical);
    const uint32_t deviceEnd = device + windows.commonBufferLength;
    PagedBuffer user(host, 64 * 48 * 4);  // host memory, but not device memory
    // A Bayer and a video-output pipe, connected without parameters (both then pass frames on),
    // and a region kept for a slot before its pipe is connected.
    ASSERT_EQ(Send(host, CMD_SET_SURFACE, PipeWords(2, kCurrentInput, kPipeCodeBayer)), 0u);
    ASSERT_EQ(Send(host, CMD_SET_SURFACE, PipeWords(4, kCurrentInput, kPipeCodeVideoOutput)), 0u);
    // Plane 0 is 64 × 8 = 512 bytes and ends exactly at deviceEnd, so plane 1 starts at deviceEnd
    // with 32 × 8 = 256 bytes. That is the refusal expected for slot 7.
    const std::vector<uint8_t> pastTheEnd = RegionPayload(deviceEnd - 64 * 8, 64, 8, 0, 0, 64, 8);
    // Region parameters are accepted here. They are only checked when the region pipe is
    // connected, as the slot 7 and 8 cases below show.
    ASSERT_EQ(Send(host, CMD_SET_PIPE_PARAMS, ParamsWords(7, pastTheEnd)), 0u);
    const std::vector<uint8_t> inUserMemory = RegionPayload(user.BusAddress(), 64, 8, 0, 0, 64, 8);
    ASSERT_EQ(Send(host, CMD_SET_PIPE_PARAMS, ParamsWords(8, inUserMemory)), 0u);
    // Slots run 0 to 15. Refused pipe codes include 7 and 15. A region slot with no parameters has
    // 0 planes. A video-output payload is checked against its destination size, which is width ×
    // height × 4 for 0x20 (64 × 48 gives 12288, 64 × 49 gives 12544). Its output slot must not be
    // its own slot, past the last slot, or hold a surface of its own. Memory kind 1 is refused.
    const Misuse misuses[] = {
        {CMD_SET_PIPE_PARAMS, ParamsWords(16, payload), "parameters for slot 16, past the last slot"},
        {CMD_SET_SURFACE, PipeWords(16, kCurrentInput, kPipeCode2), "a pipe in slot 16, past the last slot"},
        {CMD_SET_SURFACE, PipeWords(2, kCurrentInput, 7), "pipe code 7 names no pipe"},
        {CMD_SET_SURFACE, PipeWords(2, kCurrentInput, 15), "pipe code 15 names no pipe"},
        {CMD_SET_PIPE_PARAMS, ParamsWords(2, BayerPayload(5)), "Bayer pattern 5 is not one of 1 to 4"},
        {CMD_SET_SURFACE, PipeWords(6, 6, kPipeCodeRegion), "a region of 0 planes, not 3"},
        {CMD_SET_SURFACE, PipeWords(7, 7, kPipeCodeRegion),
         "region plane 1 (256 bytes from bus " + Bus(deviceEnd) + ") leaves device memory"},
        {CMD_SET_SURFACE, PipeWords(8, kCurrentInput, kPipeCodeRegion),
         "region plane 0 (512 bytes from bus " + Bus(user.BusAddress()) + ") leaves device memory"},
        {CMD_SET_PIPE_PARAMS, ParamsWords(4, VideoOutputPayload(0x20, 64, 48, 0, 2, 0x00DE0000, 9)),
         "the display destination at bus 0x00de0000 (contiguous) is not memory the board reaches for 12288 bytes"},
        {CMD_SET_PIPE_PARAMS, ParamsWords(4, VideoOutputPayload(0x20, 0, 0, 0, 0, device + 0x1000, 9)),
         "the display destination at bus " + Bus(device + 0x1000) +
             " (a page table) is not memory the board reaches for 0 bytes"},
        {CMD_SET_PIPE_PARAMS, ParamsWords(4, VideoOutputPayload(0x20, 64, 48, 0, 0, user.BusAddress(), 16)),
         "output slot 16 for the pipe in slot 4"},
        {CMD_SET_PIPE_PARAMS, ParamsWords(4, VideoOutputPayload(0x20, 64, 48, 0, 0, user.BusAddress(), 4)),
         "output slot 4 for the pipe in slot 4"},
        {CMD_SET_PIPE_PARAMS, ParamsWords(4, VideoOutputPayload(0x20, 64, 48, 0, 0, user.BusAddress(), 2)),
         "output slot 2 holds a surface of its own"},
        {CMD_SET_PIPE_PARAMS, ParamsWords(4, VideoOutputPayload(0x408, 64, 48, 0, 0, user.BusAddress(), 9)),
         "video output format 0x408 is not one the board writes"},
        {CMD_SET_PIPE_PARAMS, ParamsWords(4, VideoOutputPayload(0x20, 64, 48, 0, 1, user.BusAddress(), 9)),
         "video output memory kind 1"},
        {CMD_SET_PIPE_PARAMS, ParamsWords(4, VideoOutputPayload(0x20, 64, 49, 0, 0, user.BusAddress(), 9)),
         "the display destination at bus " + Bus(user.BusAddress()) +
             " (a page table) is not memory the board reaches for 12544 bytes"},
    };
    // Collects the expected log lines in the order the refusals are sent.
    std::string said;
    for (const Misuse &misuse : misuses) {
        SCOPED_TRACE(misuse.reason);
        EXPECT_EQ(Send(host, misuse.command, misuse.words), kRefused);
        char head[96];
        // The prefix shows the command as eight hex digits, matching what the emulator writes.
        std::snprintf(head, sizeof head, "korvo-emulator: board 0 program refused command 0x%08x: ", misuse.command);
        said += head + misuse.reason + "\n";
    }
    // Only the two connected pipes and the two slots with kept region parameters remain; nothing
    // refused above left a trace.
    EXPECT_EQ(emulator.Ctl({"pipes", "0"}).out, PipeLine(2, kPipeCodeBayer, kCurrentInput, {}) +
                                                    PipeLine(4, kPipeCodeVideoOutput, kCurrentInput, {}) +
                                                    PipeLine(7, 0, 0, pastTheEnd) + PipeLine(8, 0, 0, inUserMemory))
        << "refused parameters are not kept, refused pipes not connected";
    // The captured errors are compared only after the emulator has stopped with exit code 0.
    ASSERT_EQ(emulator.Stop(SIGTERM), 0);
    EXPECT_EQ(emulator.CapturedErrors(), said);
}

// The frames of one tick: the events until each of `slots` had one, none for another slot.
std::map<uint32_t, FrameDoneEvent> FramesOf(DspHost &host, const Interrupt &interrupt, std::set<uint32_t> slots) {
    std::map<uint32_t, FrameDoneEvent> frames;
    // Stops early on a timeout or an event other than EVT_FRAME_DONE, so callers check the map's
    // size. A second frame for the same slot replaces the first and does not count twice.
    while (frames.size() < slots.size()) {
        auto event = NextEvent(host, interrupt);
        if (!event || event->first != EVT_FRAME_DONE) break;
        uint32_t slot = SurfaceSlotOf(event->second.surfaceId);
        EXPECT_TRUE(slots.contains(slot)) << "a frame for slot " << slot;
        frames[slot] = event->second;
    }
    return frames;
}

// Slot 0 is a pipe fed by the input; slots 1 and 3 hang off it, slot 2 takes the input as it
// is. Each case starts capture with every buffer free, so that all three take the same frame.
TEST(Pipes, APassThroughPipeHandsEachFrameOnUnchanged) {
    RunningEmulator emulator({"--boards", "alder:2", "--fps", "100"});
    DspHost host(emulator, 0);
    Interrupt interrupt(host);
    ASSERT_TRUE(host.Boot(kModelAlder, 2));
    constexpr int32_t kWidth = 64, kHeight = 48;
    // YUY2 takes 2 bytes a pixel and RGB32 takes 4.
    PagedBuffer piped(host, kWidth * kHeight * 2), direct(host, kWidth * kHeight * 2), bgrx(host, kWidth * kHeight * 4);
    ASSERT_EQ(Send(host, CMD_SET_SURFACE,
                   SurfaceWords(1, 0, Descriptor(kFormatYuy2, kWidth, kHeight, piped.Id(), piped.Data()))),
              0u);
    ASSERT_EQ(
        Send(host, CMD_SET_SURFACE,
             SurfaceWords(2, kCurrentInput, Descriptor(kFormatYuy2, kWidth, kHeight, direct.Id(), direct.Data()))),
        0u);
    ASSERT_EQ(Send(host, CMD_SET_SURFACE,
                   SurfaceWords(3, 0, Descriptor(kFormatRgb32, kWidth, kHeight, bgrx.Id(), bgrx.Data()))),
              0u);
    for (uint32_t code :
         {kPipeCode1, kPipeCode2, kPipeCode3, kPipeCode8, kPipeCode9, kPipeCode12, kPipeCode13, kPipeCode14}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(Send(host, CMD_SET_SURFACE, PipeWords(0, kCurrentInput, code)), 0u);
        // Capture starts with every buffer free and stops once all three frames are in, so each
        // case sees one frame per slot.
        ASSERT_EQ(Send(host, CMD_CAPTURE, {0, 0xFFFFFFFF}), 0u);
        std::map<uint32_t, FrameDoneEvent> frames = FramesOf(host, interrupt, {1, 2, 3});
        ASSERT_EQ(frames.size(), 3u);
        ASSERT_EQ(Send(host, CMD_CAPTURE, {0, 0}), 0u);
        // A destination reports the slot it hangs off as its source, while slot 2 reports the
        // input it reads.
        EXPECT_EQ(frames[1].source, 0u);
        EXPECT_EQ(frames[2].source, kCurrentInput);
        EXPECT_EQ(frames[3].source, 0u);
        EXPECT_EQ(frames[1].frameNumber, frames[2].frameNumber);
        // Byte equality with the direct copy shows the pipe passed the frame on unchanged.
        EXPECT_EQ(std::memcmp(piped.Data(), direct.Data(), kWidth * kHeight * 2), 0);
        const uint8_t *white = bgrx.Data() + 4 * 2;  // B, G, R, X
        EXPECT_EQ(white[0], pattern::kBarLevel);
        EXPECT_EQ(white[2], pattern::kBarLevel);
        // Releasing every buffer lets the next code's case start with all of them free.
        for (uint32_t slot : {1u, 2u, 3u}) ASSERT_TRUE(Release(host, SurfaceId(slot, 0)));
        // Clearing piped means the next case must write it again; otherwise a stale copy would
        // match the direct buffer.
        std::memset(piped.Data(), 0, kWidth * kHeight * 2);
    }
}

// Slot 0 is a device source (a pipe fed by itself) with a destination at slot 1; slot 2 takes
// the input and keeps its buffer, so that its drops count the clock's ticks.
TEST(Pipes, ADeviceSourceMakesFramesUntilItIsDisconnected) {
    RunningEmulator emulator({"--boards", "alder:2", "--fps", "200"});
    DspHost host(emulator, 0);
    Interrupt interrupt(host);
    ASSERT_TRUE(host.Boot(kModelAlder, 2));
    constexpr int32_t kWidth = 32, kHeight = 24;
    PagedBuffer piped(host, kWidth * kHeight), clock(host, kWidth * kHeight);
    const std::vector<uint8_t> payload = CountingPayload(7);
    ASSERT_EQ(Send(host, CMD_SET_PIPE_PARAMS, ParamsWords(0, payload)), 0u);
    // Source 0 for slot 0 makes the pipe feed itself, so it produces frames without the input.
    ASSERT_EQ(Send(host, CMD_SET_SURFACE, PipeWords(0, 0, kPipeCode9)), 0u);
    ASSERT_EQ(Send(host, CMD_SET_SURFACE,
                   SurfaceWords(1, 0, Descriptor(kFormatMono8, kWidth, kHeight, piped.Id(), piped.Data()))),
              0u);
    ASSERT_EQ(Send(host, CMD_SET_SURFACE,
                   SurfaceWords(2, kCurrentInput, Descriptor(kFormatMono8, kWidth, kHeight, clock.Id(), clock.Data()))),
              0u);
    ASSERT_EQ(Send(host, CMD_CAPTURE, {0, 0xFFFFFFFF}), 0u);
    std::map<uint32_t, FrameDoneEvent> frames = FramesOf(host, interrupt, {1, 2});
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].source, 0u);
    // Byte 1 lies in the white bar, so it holds that bar's grey.
    EXPECT_EQ(piped.Data()[1], pattern::ToGrey(pattern::kBars[0]));
    // After the release another frame for slot 1 arrives, so the device source keeps producing.
    ASSERT_TRUE(Release(host, SurfaceId(1, 0)));
    auto next = NextEvent(host, interrupt);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->second.surfaceId, SurfaceId(1, 0)) << "the device source goes on";

    ASSERT_EQ(Send(host, CMD_SET_SURFACE, DisconnectWords(0)), 0u);
    // The frame delivered after the earlier release is released as well, so slot 1 is free when
    // the source is gone.
    ASSERT_TRUE(Release(host, SurfaceId(1, 0)));
    uint64_t frameCount = ReadStats(emulator, 0)["frames"];
    uint64_t drops = ReadStats(emulator, 0)["drops"];
    // Slot 2 never releases its buffer, so each tick counts a drop. Three more drops prove at
    // least three ticks passed with no new frame.
    ASSERT_TRUE(WaitUntil([&] { return ReadStats(emulator, 0)["drops"] >= drops + 3; }));
    EXPECT_EQ(ReadStats(emulator, 0)["frames"], frameCount) << "nothing feeds slot 1 any more";
    EXPECT_EQ(interrupt.Take(), 0u);
    // Disconnecting removes the pipe but keeps its parameters.
    EXPECT_EQ(emulator.Ctl({"pipes", "0"}).out, PipeLine(0, 0, 0, payload));
}

struct BayerCase {
    int32_t camera;    // the mosaic the camera sends, by the board's configuration
    uint16_t pattern;  // the one the pipe is told
};

// The Birch's camera sends its bars as a mosaic; the pipe with the camera's own pattern gives
// the bars back in colour, exactly inside each bar, in every destination's format. Slot 0 is the
// pipe; slots 1 to 3 hang off it.
TEST(Pipes, TheBayerPipeGivesTheCamerasColoursBack) {
    RunningEmulator emulator({"--boards", "birch:4", "--fps", "100"});
    DspHost host(emulator, 0);
    Interrupt interrupt(host);
    ASSERT_TRUE(host.Boot(kModelBirch, 4));
    // The camera is set to 160 × 96 over the serial link, so each bar is 20 pixels wide.
    ASSERT_EQ(SerialExchange(host, "SIZE 160 96"), "OK");
    constexpr uint32_t kWidth = 160, kHeight = 96, kBarWidth = kWidth / 8;
    PagedBuffer bgrx(host, kWidth * kHeight * 4), uyvy(host, kWidth * kHeight * 2), grey(host, kWidth * kHeight);
    // The destinations give -1 for width and height, and their frames report the camera's 160 ×
    // 96.
    ASSERT_EQ(Send(host, CMD_SET_SURFACE, SurfaceWords(1, 0, Descriptor(kFormatRgb32, -1, -1, bgrx.Id(), bgrx.Data()))),
              0u);
    ASSERT_EQ(Send(host, CMD_SET_SURFACE, SurfaceWords(2, 0, Descriptor(kFormatUyvy, -1, -1, uyvy.Id(), uyvy.Data()))),
              0u);
    ASSERT_EQ(Send(host, CMD_SET_SURFACE, SurfaceWords(3, 0, Descriptor(kFormatMono8, -1, -1, grey.Id(), grey.Data()))),
              0u);
    ASSERT_EQ(Send(host, CMD_SET_SURFACE, PipeWords(0, kCurrentInput, kPipeCodeBayer)), 0u);

    // The first four cases match the camera's mosaic to the pipe's pattern; the last does not. The
    // comparison below decides this from the two numbers.
    const BayerCase cases[] = {{1, kBayerRGGB}, {2, kBayerGRBG}, {3, kBayerGBRG}, {4, kBayerBGGR}, {1, kBayerBGGR}};
    for (const BayerCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "camera " << c.camera << ", pipe " << c.pattern);
        SetInputBlock input{0, 0, 0, {}};
        // Config type 3 with -1 sizes sets only the mosaic the camera sends.
        input.config.configType = 3;
        input.config.width = input.config.height = -1;
        input.config.bayerMode = c.camera;
        ASSERT_EQ(Send(host, CMD_SET_INPUT, WordsOf(input)), 0u);
        ASSERT_EQ(Send(host, CMD_SET_PIPE_PARAMS, ParamsWords(0, BayerPayload(c.pattern))), 0u);
        ASSERT_EQ(Send(host, CMD_CAPTURE, {0, 0xFFFFFFFF}), 0u);
        std::map<uint32_t, FrameDoneEvent> frames = FramesOf(host, interrupt, {1, 2, 3});
        ASSERT_EQ(frames.size(), 3u);
        ASSERT_EQ(Send(host, CMD_CAPTURE, {0, 0}), 0u);
        EXPECT_EQ(frames[1].width, kWidth);
        EXPECT_EQ(frames[1].height, kHeight);

        const pattern::Rgb red = pattern::kBars[5];
        const uint8_t *redPixel = bgrx.Data() + (10 * kWidth + 5 * kBarWidth + 10) * 4;
        if (c.camera != c.pattern) {
            EXPECT_NE((pattern::Rgb{redPixel[2], redPixel[1], redPixel[0]}), red) << "another mosaic, other colours";
        } else {
            // Two lines and two columns inside each bar: every place of the 2 x 2 mosaic.
            for (uint32_t bar = 0; bar < 8; ++bar)
                for (uint32_t y : {10u, 11u})
                    for (uint32_t x : {bar * kBarWidth + 9, bar * kBarWidth + 10}) {
                        SCOPED_TRACE(testing::Message() << "bar " << bar << " at " << x << "," << y);
                        const pattern::Rgb colour = pattern::kBars[bar];
                        const uint8_t *pixel = bgrx.Data() + (y * kWidth + x) * 4;
                        EXPECT_EQ((pattern::Rgb{pixel[2], pixel[1], pixel[0]}), colour);
                        const pattern::Yuv yuv = pattern::ToYuv(colour);
                        // Two pixels share 4 bytes. For x = 109 the pair starts at byte 216 of the
                        // line, and the odd pixel takes Y1 at offset 3.
                        const uint8_t *pair = uyvy.Data() + y * kWidth * 2 + (x / 2) * 4;  // U Y0 V Y1
                        EXPECT_EQ((pattern::Yuv{pair[x % 2 ? 3 : 1], pair[0], pair[2]}), yuv);
                        EXPECT_EQ(grey.Data()[y * kWidth + x], pattern::ToGrey(colour));
                    }
        }
        for (uint32_t slot : {1u, 2u, 3u}) ASSERT_TRUE(Release(host, SurfaceId(slot, 0)));
    }
}

// A planar 4:2:2 image in device memory (a common buffer); slot 0 is the region pipe, a device
// source, with a planar and a grey destination. The input has no signal: the pipe needs none.
TEST(Pipes, TheRegionPipeCopiesItsRectangleOutOfDeviceMemory) {
    RunningEmulator emulator({"--boards", "alder:2", "--fps", "100"});
    DspHost host(emulator, 0);
    Interrupt interrupt(host);
    ASSERT_TRUE(host.Boot(kModelAlder, 2));
    constexpr uint32_t kPitch = 64, kLines = 32, kAt = 0x2000;
    constexpr uint32_t kX = 8, kY = 4, kRight = 40, kBottom = 20, kWidth = kRight - kX, kHeight = kBottom - kY;
    const WindowMapping64 &windows = host.Windows();
    auto *image = reinterpret_cast<uint8_t *>(windows.commonBufferUser + kAt);
    // U follows the 64 × 32 luma plane (2048 bytes), and V follows U's 32 × 32 bytes.
    uint8_t *u = image + kPitch * kLines, *v = u + kPitch / 2 * kLines;
    for (uint32_t y = 0; y < kLines; ++y) {
        // Each byte depends on its position, so a shifted or misaligned copy cannot match.
        for (uint32_t x = 0; x < kPitch; ++x) image[y * kPitch + x] = static_cast<uint8_t>(3 * x + 5 * y);
        for (uint32_t x = 0; x < kPitch / 2; ++x) {
            u[y * kPitch / 2 + x] = static_cast<uint8_t>(100 + x + 7 * y);
            v[y * kPitch / 2 + x] = static_cast<uint8_t>(200 - x - 3 * y);
        }
    }
    const std::vector<uint8_t> region = RegionPayload(static_cast<uint32_t>(windows.commonBufferPhysical) + kAt, kPitch,
                                                      kLines, kX, kY, kRight, kBottom);
    ASSERT_EQ(Send(host, CMD_SET_PIPE_PARAMS, ParamsWords(0, region)), 0u);
    ASSERT_EQ(Send(host, CMD_SET_SURFACE, PipeWords(0, 0, kPipeCodeRegion)), 0u);
    PagedBuffer planar(host, kWidth * kHeight * 2), grey(host, kWidth * kHeight);
    ASSERT_EQ(Send(host, CMD_SET_SURFACE,
                   SurfaceWords(1, 0, Descriptor(kFormatYuv422Planar, -1, -1, planar.Id(), planar.Data()))),
              0u);
    ASSERT_EQ(Send(host, CMD_SET_SURFACE, SurfaceWords(2, 0, Descriptor(kFormatMono8, -1, -1, grey.Id(), grey.Data()))),
              0u);
    // The input's signal is turned off, so any frame must come from the region pipe reading
    // memory.
    ASSERT_EQ(emulator.Ctl({"signal", "0", "0", "off"}).exitCode, 0);
    ASSERT_EQ(Send(host, CMD_CAPTURE, {0, 0xFFFFFFFF}), 0u);

    std::map<uint32_t, FrameDoneEvent> frames = FramesOf(host, interrupt, {1, 2});
    ASSERT_EQ(frames.size(), 2u);
    for (uint32_t slot : {1u, 2u}) {
        EXPECT_EQ(frames[slot].source, 0u);
        EXPECT_EQ(frames[slot].width, kWidth);
        EXPECT_EQ(frames[slot].height, kHeight);
        EXPECT_GE(frames[slot].frameNumber, 1u);
    }
    std::vector<uint8_t> luma, chroma;
    // The expected luma is 16 lines of 32 bytes. Chroma is the same 16 lines of 16 bytes (columns
    // 4 to 19) from U, then from V, which fills the planar buffer's 1024 bytes.
    for (uint32_t y = kY; y < kBottom; ++y)
        luma.insert(luma.end(), image + y * kPitch + kX, image + y * kPitch + kRight);
    for (const uint8_t *plane : {u, v})
        for (uint32_t y = kY; y < kBottom; ++y)
            chroma.insert(chroma.end(), plane + y * kPitch / 2 + kX / 2, plane + y * kPitch / 2 + kRight / 2);
    EXPECT_EQ(std::vector<uint8_t>(planar.Data(), planar.Data() + luma.size()), luma);
    EXPECT_EQ(std::vector<uint8_t>(planar.Data() + luma.size(), planar.Data() + luma.size() + chroma.size()), chroma);
    // The grey destination receives the luma plane unchanged.
    EXPECT_EQ(std::vector<uint8_t>(grey.Data(), grey.Data() + luma.size()), luma);

    // Each frame reads the memory afresh.
    image[kY * kPitch + kX] = 0xEE;
    ASSERT_TRUE(Release(host, SurfaceId(2, 0)));
    auto next = NextEvent(host, interrupt);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->second.surfaceId, SurfaceId(2, 0));
    EXPECT_GT(next->second.frameNumber, frames[2].frameNumber);
    EXPECT_EQ(grey.Data()[0], 0xEE);
}

struct DisplayCase {
    const char *name;
    uint32_t memoryKind;
    // A zero in the payload makes the display take that value from the frame.
    uint32_t format, width, height, pitch;  // as the payload names them; 0: the frame's
    uint32_t shownWidth, shownHeight, shownPitch;
    // When true, the pipe is connected before its parameters arrive; otherwise the parameters come
    // first.
    bool connectFirst;  // the parameters come to a connected pipe
};

// Slot 0 is the video-output pipe fed by the input (64 x 48), its display under slot 5, and a
// grey destination hangs off it at slot 1.
TEST(Pipes, AVideoOutputPipeShowsEachFrameInItsDisplayDestination) {
    RunningEmulator emulator({"--boards", "alder:2", "--fps", "100"});
    DspHost host(emulator, 0);
    Interrupt interrupt(host);
    ASSERT_TRUE(host.Boot(kModelAlder, 2));
    constexpr uint32_t kWidth = 64, kHeight = 48, kOutput = 5, kAt = 0x8000;
    SetInputBlock input{0, 0, 0, {}};
    // Config type 1 fixes the input at 64 × 48, which the paged case shows unchanged.
    input.config.configType = 1;
    input.config.width = kWidth;
    input.config.height = kHeight;
    ASSERT_EQ(Send(host, CMD_SET_INPUT, WordsOf(input)), 0u);
    PagedBuffer grey(host, kWidth * kHeight), paged(host, kWidth * kHeight * 4);
    ASSERT_EQ(Send(host, CMD_SET_SURFACE, SurfaceWords(1, 0, Descriptor(kFormatMono8, -1, -1, grey.Id(), grey.Data()))),
              0u);
    const WindowMapping64 &windows = host.Windows();
    auto *contiguous = reinterpret_cast<uint8_t *>(windows.commonBufferUser + kAt);
    const uint32_t contiguousBus = static_cast<uint32_t>(windows.commonBufferPhysical) + kAt;

    // The paged case shows the frame's own 64 × 48 at a pitch of 256. The contiguous case uses its
    // own 32 × 24 picture at pitch 100, which leaves bytes 64 to 99 of each line for the padding
    // check.
    const DisplayCase cases[] = {
        {"a page table, the frame's own layout", kMemoryPageable, kFormatRgb32, 0, 0, 0, kWidth, kHeight, kWidth * 4,
         false},
        {"contiguous memory, a layout of its own", kMemoryContiguous, kFormatYuy2, 32, 24, 100, 32, 24, 100, true},
    };
    for (const DisplayCase &c : cases) {
        SCOPED_TRACE(c.name);
        const bool isPaged = c.memoryKind == kMemoryPageable;
        uint8_t *display = isPaged ? paged.Data() : contiguous;
        // Filling with 0x55 shows which bytes the display wrote. For the paged case, 256 × 48 =
        // 12288 bytes fills the buffer exactly.
        std::memset(display, 0x55, c.shownPitch * c.shownHeight);
        const std::vector<uint32_t> params =
            ParamsWords(0, VideoOutputPayload(c.format, c.width, c.height, c.pitch, c.memoryKind,
                                              isPaged ? paged.BusAddress() : contiguousBus, kOutput));
        const std::vector<uint32_t> connect = PipeWords(0, kCurrentInput, kPipeCodeVideoOutput);
        // The same two commands are sent in either order; both orders must be accepted with a
        // reply of 0.
        for (const std::vector<uint32_t> &words :
             c.connectFirst ? std::vector{connect, params} : std::vector{params, connect})
            ASSERT_EQ(host.Command(words == params ? CMD_SET_PIPE_PARAMS : CMD_SET_SURFACE, words)->front(), 0u);
        ASSERT_EQ(Send(host, CMD_CAPTURE, {0, 0xFFFFFFFF}), 0u);
        std::map<uint32_t, FrameDoneEvent> frames = FramesOf(host, interrupt, {1, kOutput});
        ASSERT_EQ(frames.size(), 2u);
        ASSERT_EQ(Send(host, CMD_CAPTURE, {0, 0}), 0u);
        // The display's frame reports the pipe's slot as its source and the display's own size.
        EXPECT_EQ(frames[kOutput].source, 0u);
        EXPECT_EQ(frames[kOutput].width, c.shownWidth);
        EXPECT_EQ(frames[kOutput].height, c.shownHeight);
        EXPECT_EQ(frames[1].width, kWidth) << "frames pass on as they came";
        EXPECT_EQ(grey.Data()[2], pattern::ToGrey(pattern::kBars[0]));

        // Pixel 2 of line 1, in the white bar, and what lies past line 0's pixels.
        const pattern::Rgb white = pattern::kBars[0];
        const uint8_t *line1 = display + c.shownPitch;
        // RGB32 at 64 wide gives 256 bytes, equal to its pitch, so the padding loop runs only for
        // the YUY2 case (64 to 99).
        uint32_t lineBytes = c.shownWidth * (c.format == kFormatRgb32 ? 4 : 2);
        if (c.format == kFormatRgb32) {
            EXPECT_EQ((pattern::Rgb{line1[2 * 4 + 2], line1[2 * 4 + 1], line1[2 * 4]}), white);
        } else {
            const pattern::Yuv yuv = pattern::ToYuv(white);
            // In YUY2, pixel 2 is Y0 of the second pair, at offset 4, with U at 5 and V at 7.
            EXPECT_EQ((pattern::Yuv{line1[4], line1[5], line1[7]}), yuv);  // Y0 U Y1 V
        }
        for (uint32_t at = lineBytes; at < c.shownPitch; ++at) EXPECT_EQ(display[at], 0x55) << at;
        for (uint32_t slot : {1u, kOutput}) ASSERT_TRUE(Release(host, SurfaceId(slot, 0)));
    }

    // The display waits for its release as any surface: meanwhile its frames are dropped for it.
    ASSERT_EQ(Send(host, CMD_CAPTURE, {0, 0xFFFFFFFF}), 0u);
    // Both slots hold their buffers after this. Releasing slot 1 twice brings two more frames
    // while the display still holds its buffer.
    ASSERT_EQ(FramesOf(host, interrupt, {1, kOutput}).size(), 2u);
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(Release(host, SurfaceId(1, 0)));
        auto event = NextEvent(host, interrupt);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->second.surfaceId, SurfaceId(1, 0));
    }
    ASSERT_TRUE(Release(host, SurfaceId(kOutput, 0)));
    auto shown = NextEvent(host, interrupt);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->second.surfaceId, SurfaceId(kOutput, 0));
    // Those frames were dropped for the display, and its next frame reports at least 2 drops.
    EXPECT_GE(shown->second.drops, 2u);

    // Disconnected, the pipe has no display any more.
    ASSERT_EQ(Send(host, CMD_SET_SURFACE, DisconnectWords(0)), 0u);
    // After disconnection, slot 5 is no longer a surface, so releasing it is refused.
    EXPECT_EQ(Send(host, CMD_RELEASE_SURFACE, {SurfaceId(kOutput, 0)}), kRefused);
}

}  // namespace
}  // namespace korvo::test
