// Pipes in the emulated DSP program: parameters kept per slot and shown by `ctl pipes`, the
// program's refusals, frames handed through pipes to the destinations hanging off them (and
// reported for those, never for the pipe's own slot), device sources, and disconnection.
#include "dsp_host.h"
#include "dsp_surfaces.h"
#include "emulator_process.h"

#include <korvo_wire/mailbox.h>
#include <korvo_wire/models.h>
#include <korvo_wire/pipes.h>
#include <korvo_wire/surfaces.h>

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

constexpr uint32_t kRefused = 0xFFFFFFFF;
constexpr uint32_t kCurrentInput = 0x80000000;

std::vector<uint32_t> ParamsWords(uint32_t slot, std::span<const uint8_t> payload) {
    SetPipeParamsBlock block{slot, {}};
    std::memcpy(block.payload, payload.data(), std::min(payload.size(), sizeof block.payload));
    return WordsOf(block);
}

// CMD_SET_SURFACE for a pipe: its code and source, no descriptor.
std::vector<uint32_t> PipeWords(uint32_t slot, uint32_t source, uint32_t code) {
    return WordsOf(SetSurfaceBlock{slot, source, code, 0, {}});
}

std::vector<uint32_t> DisconnectWords(uint32_t slot) { return WordsOf(SetSurfaceBlock{slot, 0, 0, 0, {}}); }

// A line of `ctl pipes`, built from its parts.
std::string PipeLine(uint32_t slot, uint32_t code, uint32_t source, std::span<const uint8_t> payload) {
    char head[64];
    std::snprintf(head, sizeof head, "slot=%u code=%u source=0x%08x params=", slot, code, source);
    std::string line = head;
    for (size_t i = 0; i < kPipePayloadMax; ++i) {
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02x", i < payload.size() ? payload[i] : 0);
        line += byte;
    }
    return line + "\n";
}

std::vector<uint8_t> CountingPayload(uint8_t first) {
    std::vector<uint8_t> payload(kPipePayloadMax);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(first + i);
    return payload;
}

uint32_t Send(DspHost &host, uint32_t command, const std::vector<uint32_t> &words) {
    return host.Command(command, words)->front();
}

TEST(Pipes, ParametersAreKeptPerSlotAndShownByCtl) {
    RunningEmulator emulator({"--boards", "alder:2"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(kModelAlder, 2));
    EXPECT_EQ(emulator.Ctl({"pipes", "0"}).out, "");

    const std::vector<uint8_t> first = CountingPayload(0x10), second = CountingPayload(0xC0);
    ASSERT_EQ(Send(host, CMD_SET_PIPE_PARAMS, ParamsWords(3, first)), 0u);
    EXPECT_EQ(emulator.Ctl({"pipes", "0"}).out, PipeLine(3, 0, 0, first)) << "kept before any connection";

    ASSERT_EQ(Send(host, CMD_SET_SURFACE, PipeWords(3, kCurrentInput + 1, kPipeCode2)), 0u);
    ASSERT_EQ(Send(host, CMD_SET_SURFACE, PipeWords(9, 3, kPipeCode14)), 0u);
    EXPECT_EQ(emulator.Ctl({"pipes", "0"}).out,
              PipeLine(3, kPipeCode2, kCurrentInput + 1, first) + PipeLine(9, kPipeCode14, 3, {}));

    ASSERT_EQ(Send(host, CMD_SET_SURFACE, DisconnectWords(3)), 0u);
    ASSERT_EQ(Send(host, CMD_SET_SURFACE, DisconnectWords(9)), 0u);
    EXPECT_EQ(emulator.Ctl({"pipes", "0"}).out, PipeLine(3, 0, 0, first)) << "disconnected, the parameters stay";

    ASSERT_EQ(Send(host, CMD_SET_PIPE_PARAMS, ParamsWords(3, second)), 0u);
    ASSERT_EQ(Send(host, CMD_SET_PIPE_PARAMS, ParamsWords(15, first)), 0u);
    EXPECT_EQ(emulator.Ctl({"pipes", "0"}).out, PipeLine(3, 0, 0, second) + PipeLine(15, 0, 0, first));

    // A new program starts without pipes.
    ASSERT_TRUE(host.Boot(kModelAlder, 2));
    EXPECT_EQ(emulator.Ctl({"pipes", "0"}).out, "");
    EXPECT_EQ(emulator.Ctl({"pipes", "1"}).exitCode, 1) << "no board 1";
}

struct Misuse {
    uint32_t command;
    std::vector<uint32_t> words;
    std::string reason;  // the end of the line the program logs
};

TEST(Pipes, MisuseIsRefusedAndSaysWhy) {
    RunningEmulator emulator({"--boards", "alder:2", "--log", "guest-errors"}, EmulatorErrors::kCaptured);
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(kModelAlder, 2));
    const std::vector<uint8_t> payload = CountingPayload(1);
    const Misuse misuses[] = {
        {CMD_SET_PIPE_PARAMS, ParamsWords(16, payload), "parameters for slot 16, past the last slot"},
        {CMD_SET_SURFACE, PipeWords(16, kCurrentInput, kPipeCode2), "a pipe in slot 16, past the last slot"},
        {CMD_SET_SURFACE, PipeWords(2, kCurrentInput, 7), "pipe code 7 names no pipe"},
        {CMD_SET_SURFACE, PipeWords(2, kCurrentInput, 15), "pipe code 15 names no pipe"},
    };
    std::string said;
    for (const Misuse &misuse : misuses) {
        SCOPED_TRACE(misuse.reason);
        EXPECT_EQ(Send(host, misuse.command, misuse.words), kRefused);
        char head[96];
        std::snprintf(head, sizeof head, "korvo-emulator: board 0 program refused command 0x%08x: ", misuse.command);
        said += head + misuse.reason + "\n";
    }
    EXPECT_EQ(emulator.Ctl({"pipes", "0"}).out, "") << "nothing kept, nothing connected";
    ASSERT_EQ(emulator.Stop(SIGTERM), 0);
    EXPECT_EQ(emulator.CapturedErrors(), said);
}

// The frames of one tick: the events until each of `slots` had one, none for another slot.
std::map<uint32_t, FrameDoneEvent> FramesOf(DspHost &host, const Interrupt &interrupt, std::set<uint32_t> slots) {
    std::map<uint32_t, FrameDoneEvent> frames;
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
        ASSERT_EQ(Send(host, CMD_CAPTURE, {0, 0xFFFFFFFF}), 0u);
        std::map<uint32_t, FrameDoneEvent> frames = FramesOf(host, interrupt, {1, 2, 3});
        ASSERT_EQ(frames.size(), 3u);
        ASSERT_EQ(Send(host, CMD_CAPTURE, {0, 0}), 0u);
        EXPECT_EQ(frames[1].source, 0u);
        EXPECT_EQ(frames[2].source, kCurrentInput);
        EXPECT_EQ(frames[3].source, 0u);
        EXPECT_EQ(frames[1].frameNumber, frames[2].frameNumber);
        EXPECT_EQ(std::memcmp(piped.Data(), direct.Data(), kWidth * kHeight * 2), 0);
        const uint8_t *white = bgrx.Data() + 4 * 2;  // B, G, R, X
        EXPECT_EQ(white[0], pattern::kBarLevel);
        EXPECT_EQ(white[2], pattern::kBarLevel);
        for (uint32_t slot : {1u, 2u, 3u}) ASSERT_TRUE(Release(host, SurfaceId(slot, 0)));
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
    EXPECT_EQ(piped.Data()[1], pattern::ToGrey(pattern::kBars[0]));
    ASSERT_TRUE(Release(host, SurfaceId(1, 0)));
    auto next = NextEvent(host, interrupt);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->second.surfaceId, SurfaceId(1, 0)) << "the device source goes on";

    ASSERT_EQ(Send(host, CMD_SET_SURFACE, DisconnectWords(0)), 0u);
    ASSERT_TRUE(Release(host, SurfaceId(1, 0)));
    uint64_t frameCount = ReadStats(emulator, 0)["frames"];
    uint64_t drops = ReadStats(emulator, 0)["drops"];
    ASSERT_TRUE(WaitUntil([&] { return ReadStats(emulator, 0)["drops"] >= drops + 3; }));
    EXPECT_EQ(ReadStats(emulator, 0)["frames"], frameCount) << "nothing feeds slot 1 any more";
    EXPECT_EQ(interrupt.Take(), 0u);
    EXPECT_EQ(emulator.Ctl({"pipes", "0"}).out, PipeLine(0, 0, 0, payload));
}

}  // namespace
}  // namespace korvo::test
