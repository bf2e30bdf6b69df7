// The Cedar against the emulated board: its set-input rules and channel word, its source per
// channel, its registry defaults, its adjustments through the decoders' registers, and its
// four channels captured at once, each with its own picture.
#include "board/debug_interfaces.h"
#include "emulator_process.h"

#include <korvo/korvo.h>
#include <korvo_wire/mailbox.h>

#include <pattern.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::ReadStats;
using korvo::test::RunningEmulator;
using korvo::test::TempDir;
using namespace std::chrono_literals;

constexpr int kChannels = 4;
// Each channel buffer holds 720 x 480 RGB24 pixels at three bytes each, which is 1,036,800 bytes.
// The same size is used for the source configurations and for the pictures drawn by the pattern.
constexpr int kWidth = 720, kHeight = 480;
// Frames from channel k carry kFirstSource + k as their source word. For example, channel 2 gives
// 0x80000002.
constexpr uint32_t kFirstSource = 0x80000000;
// Passed in DecoderRegister's PeripheralBlock with each register number.
constexpr uint32_t kDecoderBus = 1;

// Each test gets a fresh temporary home, and the registry file lives inside it, so no test sees
// another test's registry values.
class Cedar : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument, 1, overwrites any value already set. Configuration lookups then land
        // under the temporary directory rather than a real home.
        setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
        setenv("HOME", home.Path().c_str(), 1);
        // Set even when no file exists: the "no registry" case relies on the library finding
        // nothing at this path.
        setenv("KORVO_REGISTRY", registry.c_str(), 1);
    }

    // The machine's registry holds these lines under the Cedar's key (none: no file).
    void SetRegistry(const std::vector<std::string> &values) {
        // Removing first means a case with no values leaves no file at all, rather than keeping
        // the previous case's lines.
        std::remove(registry.c_str());
        if (values.empty()) return;
        // Each value is written verbatim under the key, for example "Input"=dword:00000001.
        std::ofstream file(registry);
        file << "Windows Registry Editor Version 5.00\n\n"
             << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvo Imaging\\config\\{EC2AEEF1-F414-405D-99B6-E61A82772719}]\n";
        for (const std::string &value : values) file << value << "\n";
    }

    // The configuration is registered with videoType and standard at 720 x 480. If registration
    // fails, the EXPECT logs it, and the zero-initialised id is still returned.
    static GUID Configuration(int32_t videoType, uint16_t standard) {
        KvSourceConfig config{};
        config.configType = 1;
        config.width = kWidth;
        config.height = kHeight;
        config.videoStandard = standard;
        config.videoType = videoType;
        GUID id{};
        EXPECT_EQ(kvCreateSourceConfiguration(&config, &id), 0);
        return id;
    }

    // The source handle of every channel, as selecting it returns it.
    static std::array<KvHandle, kChannels> ChannelSources(KvHandle device) {
        // Zero-initialised, so a refused selection leaves 0. The test then catches that by
        // counting zero handles.
        std::array<KvHandle, kChannels> sources{};
        for (int channel = 0; channel < kChannels; ++channel)
            sources[channel] = kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, channel, 0);
        return sources;
    }

    // A decoder register as the DSP program has it, asked for by the raw command.
    static uint32_t DecoderRegister(KvHandle device, uint32_t reg) {
        // If the debug interface cannot be had, ~0u is returned. That value matches none of the
        // neutral values, so the register check fails along with the EXPECT.
        korvo::IDM642Debug *board = nullptr;
        EXPECT_EQ(kvGetInterfaceFromHandle(device, &IID_IDM642Debug, reinterpret_cast<void **>(&board)), KV_S_OK);
        if (!board) return ~0u;
        korvo::wire::PeripheralBlock block{1, kDecoderBus, reg, 1, {}};
        // Starts at ~0u so that a command which writes no reply cannot pass for a real register
        // value.
        uint32_t value = ~0u;
        EXPECT_EQ(board->SendCommandDefault(korvo::wire::CMD_PERIPHERAL, &block, sizeof block, 0, &value), KV_S_OK);
        // Balances the reference taken by kvGetInterfaceFromHandle.
        board->Release();
        return value;
    }

    // home must stay declared before registry: members are initialised in declaration order, and
    // registry reads home.Path().
    TempDir home;
    std::string registry = home.Path() + "/korvo.reg";
};

TEST_F(Cedar, EachChannelIsASourceOfItsOwnAndItsWordGoesWithTheSelection) {
    RunningEmulator emulator({"--boards", "cedar:1"});
    KvHandle device = kvOpenDevice(&KVDEVICE_CEDAR, 0);
    ASSERT_NE(device, 0u);
    const std::array<KvHandle, kChannels> sources = ChannelSources(device);
    // A set of four distinct handles means no two channels share a source.
    EXPECT_EQ(std::set<KvHandle>(sources.begin(), sources.end()).size(), size_t(kChannels));
    EXPECT_EQ(std::count(sources.begin(), sources.end(), 0u), 0);

    struct Case {
        const char *name;
        GUID config;
        int channel;
        int input;
        bool accepted;
    };
    // Only composite configurations (NTSC, PAL, RS170 PAL) are accepted, and only on channels 0 to
    // 3 with input 0 or -1. S-Video, RGB, input 1, an unknown standard, an unregistered GUID and
    // channel 4 are all refused.
    const Case cases[] = {
        {"composite ntsc on channel 2", KV_SOURCE_CONFIG_COMPOSITE_NTSC, 2, 0, true},
        {"rs170 pal on channel 3", KV_SOURCE_CONFIG_RS170_PAL, 3, 0, true},
        {"composite pal on channel 1", KV_SOURCE_CONFIG_COMPOSITE_PAL, 1, 0, true},
        {"the current input of channel 0", KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, -1, true},
        {"svideo", KV_SOURCE_CONFIG_SVIDEO_NTSC, 2, 0, false},
        {"rgb", KV_SOURCE_CONFIG_RGB_NTSC, 0, 0, false},
        {"input 1 on channel 1", KV_SOURCE_CONFIG_COMPOSITE_NTSC, 1, 1, false},
        {"input 1 on channel 3", KV_SOURCE_CONFIG_COMPOSITE_NTSC, 3, 1, false},
        {"standard 4", Configuration(0, 4), 0, 0, false},
        {"a configuration nobody made", {0x12345678, 1, 2, {3}}, 0, 0, false},
        {"channel 4", KV_SOURCE_CONFIG_COMPOSITE_NTSC, 4, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Snapshot before the call, so a refused selection can be shown to send nothing to the
        // board.
        const uint64_t selections = ReadStats(emulator, 0)["input_selections"];
        KvHandle source = kvSetDeviceInput(device, &c.config, c.channel, c.input);
        if (!c.accepted) {
            EXPECT_EQ(source, 0u);
            EXPECT_EQ(ReadStats(emulator, 0)["input_selections"], selections) << "nothing sent";
            continue;
        }
        // The handle depends only on the channel, not on the configuration. RS170 PAL on channel 3
        // still returns sources[3].
        EXPECT_EQ(source, sources[c.channel]);
        std::map<std::string, uint64_t> stats = ReadStats(emulator, 0);
        EXPECT_EQ(stats["input_selections"], selections + 1);
        EXPECT_EQ(stats["input_channel"], uint64_t(c.channel));
        // Every accepted case reports input code 0, whatever its standard.
        EXPECT_EQ(stats["input_code"], 0u);
    }
    // Without a channel of its own a selection is for the channel chosen last.
    ASSERT_NE(kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 3, 0), 0u);
    // kvSetSourceParams takes no channel, so the board must apply it to channel 3, the last one
    // selected.
    EXPECT_EQ(kvSetSourceParams(device, &KV_SOURCE_CONFIG_COMPOSITE_PAL, 0), 0);
    EXPECT_EQ(ReadStats(emulator, 0)["input_channel"], 3u);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(Cedar, TheRegistryGivesTheDefaultConfigurationAndInput) {
    RunningEmulator emulator({"--boards", "cedar:1"});
    struct Case {
        const char *name;
        std::vector<std::string> values;
        bool currentAccepted;  // a selection of the current configuration on the current input
    };
    const Case cases[] = {
        {"no registry", {}, true},
        {"an S-Video default", {R"("GUID"="{5770A53C-FF7E-4D58-BB53-E7CA6DAD262D}")"}, false},
        {"a lower-case S-Video default", {R"("GUID"="{5770a53c-ff7e-4d58-bb53-e7ca6dad262d}")"}, false},
        {"a default that does not parse", {R"("GUID"="{5770A53C-FF7E-4D58-BB53}")"}, true},
        {"a PAL composite default", {R"("GUID"="{17A7A32C-07AE-4182-8732-476D64490ACD}")"}, true},
        {"input 1", {R"("Input"=dword:00000001)"}, false},
        {"input 0", {R"("Input"=dword:00000000)"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the file and then opens a fresh device, so every case starts from its
        // own defaults.
        SetRegistry(c.values);
        KvHandle device = kvOpenDevice(&KVDEVICE_CEDAR, 0);
        ASSERT_NE(device, 0u);
        // Channel 1's current configuration and input come from the registry. S-Video in either
        // case of hex digits, or Input 1, makes the selection refused. A GUID that does not parse
        // leaves it accepted, as with no registry.
        EXPECT_EQ(kvSetDeviceInput(device, &KVSOURCECONFIG_CURRENT, 1, -1) != 0, c.currentAccepted);
        // An explicit input 0 is taken whatever the default input says.
        EXPECT_NE(kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 1, 0), 0u);
        EXPECT_EQ(kvCloseDevice(device), 0);
    }
}

TEST_F(Cedar, AProgramWithoutAdjustmentsLeavesThemToTheDecoders) {
    // With --no-dsp-adjust, adjustments have to go through the decoders' registers, which
    // DecoderRegister reads back.
    RunningEmulator emulator({"--boards", "cedar:1", "--no-dsp-adjust"});
    KvHandle device = kvOpenDevice(&KVDEVICE_CEDAR, 0);
    ASSERT_NE(device, 0u);
    struct Case {
        const GUID *kind;
        int channel;
        int value;
        uint32_t reg;
        uint32_t neutral;  // hue is a signed angle
    };
    // Only byte 1 of the value reaches the register. 0x4000 gives 0x40, 0x1234 gives 0x12, 0xFF00
    // gives 0xFF, and 0x10080 gives 0x100 & 0xFF = 0x00.
    const Case cases[] = {
        {&KVADJUST_BRIGHTNESS, 3, 0x4000, 210, 0x80},
        {&KVADJUST_HUE, 0, 0x1234, 15, 0x00},
        {&KVADJUST_SATURATION, 1, 0xFF00, 80, 0x80},
        {&KVADJUST_CONTRAST, 2, 0x10080, 145, 0x80},  // only bits 8 to 15 reach the decoder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reg);
        // Each case uses its own register, so this read is the first since the device opened.
        EXPECT_EQ(DecoderRegister(device, c.reg), c.neutral) << "neutral until set";
        ASSERT_EQ(kvSetInputAdjustment(device, c.channel, c.kind, c.value), 0);
        EXPECT_EQ(DecoderRegister(device, c.reg), uint32_t(c.value >> 8) & 0xFF);
        int value = 0;
        ASSERT_EQ(kvGetInputAdjustment(device, c.channel, c.kind, &value), 0);
        // The value read back is the register byte shifted up by 8, so the low byte is lost. For
        // example, 0x1234 reads back as 0x1200.
        EXPECT_EQ(value, (c.value >> 8 & 0xFF) << 8);
    }
    int value = 0;
    // Channel 4 is out of range, and red gain is not a decoder adjustment: set and get both return
    // -1.
    EXPECT_EQ(kvSetInputAdjustment(device, 4, &KVADJUST_BRIGHTNESS, 0x4000), -1);
    EXPECT_EQ(kvGetInputAdjustment(device, 4, &KVADJUST_BRIGHTNESS, &value), -1);
    EXPECT_EQ(kvSetInputAdjustment(device, 0, &KVADJUST_RED_GAIN, 0x4000), -1);
    EXPECT_EQ(kvGetInputAdjustment(device, 0, &KVADJUST_RED_GAIN, &value), -1);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(Cedar, AProgramWithAdjustmentsKeepsThemAndTheDecodersAreLeftAlone) {
    RunningEmulator emulator({"--boards", "cedar:1"});
    KvHandle device = kvOpenDevice(&KVDEVICE_CEDAR, 0);
    ASSERT_NE(device, 0u);
    // With the DSP program's adjustments, 40 reads back unchanged rather than as (40 >> 8) << 8 =
    // 0. Brightness register 210 keeps its neutral 0x80.
    ASSERT_EQ(kvSetInputAdjustment(device, 3, &KVADJUST_BRIGHTNESS, 40), 0);
    int value = 0;
    ASSERT_EQ(kvGetInputAdjustment(device, 3, &KVADJUST_BRIGHTNESS, &value), 0);
    EXPECT_EQ(value, 40);
    EXPECT_EQ(DecoderRegister(device, 210), 0x80u);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

// ---- Pictures ----

// The latest picture of one destination, and a way to wait for one that passes a check.
class LatestPicture {
public:
    // Runs once per delivered frame, with the LatestPicture passed to kvSetDestCallback as
    // context. That object must therefore outlive its connection.
    static int32_t Callback(void *context, const KvFrameInfo *info) {
        auto *self = static_cast<LatestPicture *>(context);
        std::vector<uint8_t> image(info->dataSize);
        int size = int(image.size());
        // The copy is made before taking the lock, so WaitFor is never blocked during it. A failed
        // copy drops the frame, and the callback returns 0 either way.
        if (kvGetSurfaceData(info->destHandle, image.data(), &size) != 0) return 0;
        std::lock_guard guard(self->mutex_);
        // Records the source word each frame came with, so a test can check that no other
        // channel's frames reached this destination.
        self->sources_.insert(info->eventWord2);
        self->image_ = std::move(image);
        ++self->frames_;
        // Wakes WaitFor, which rechecks its predicate under the lock.
        self->changed_.notify_all();
        return 0;
    }

    // True once a picture that passes `check` has come; false after ten seconds without one.
    bool WaitFor(const std::function<bool(const std::vector<uint8_t> &)> &check) {
        std::unique_lock lock(mutex_);
        // frames_ > 0 keeps check from judging the still-empty image. At the timeout, wait_for
        // returns the predicate's last result.
        return changed_.wait_for(lock, 10s, [&] { return frames_ > 0 && check(image_); });
    }
    std::set<uint32_t> Sources() {
        std::lock_guard guard(mutex_);
        return sources_;
    }
    std::vector<uint8_t> Image() {
        std::lock_guard guard(mutex_);
        return image_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> image_;
    std::set<uint32_t> sources_;  // the source words the frames came with
    uint64_t frames_ = 0;
};

// The emulated board's picture of a channel on board 0, as the pattern draws it.
std::vector<uint8_t> Drawn(uint32_t channel, const korvo::pattern::Adjustments &adjustments = {}) {
    // Frame 0 is enough because SameStill compares only the parts that do not move. The {0,
    // channel} pair follows the comment above: board 0 and the given channel.
    korvo::pattern::Layout layout = korvo::pattern::StandardLayout(KV_FORMAT_RGB24, kWidth, kHeight);
    korvo::pattern::Generator generator(layout, adjustments, {0, channel});
    std::vector<uint8_t> image(layout.Size());
    generator.Render(0, image);
    return image;
}

// The parts of the picture that do not move: a line through the bars and the label band,
// where the board and the channel are stamped.
bool SameStill(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    if (a.size() != b.size()) return false;
    const korvo::pattern::Geometry geometry = korvo::pattern::GeometryOf(kWidth, kHeight);
    auto rowsEqual = [&](uint32_t row, uint32_t from, uint32_t width) {
        // Byte offset of the pixel at (row, from) in RGB24. Row 10 from column 0 starts at 10 x
        // 720 x 3 = 21600.
        size_t start = (size_t(row) * kWidth + from) * 3;
        return std::equal(a.begin() + start, a.begin() + start + width * 3, b.begin() + start);
    };
    // Row 10 is the line through the bars that the comment above refers to.
    if (!rowsEqual(10, 0, kWidth)) return false;
    // Only the label rectangle's columns are compared, row by row across its height.
    for (uint32_t row = geometry.label.y; row < geometry.label.y + geometry.label.height; ++row)
        if (!rowsEqual(row, geometry.label.x, geometry.label.width)) return false;
    return true;
}

class CedarCapture : public Cedar {
protected:
    struct Channel {
        std::vector<uint8_t> buffer = std::vector<uint8_t>(size_t(kWidth) * kHeight * 3);
        // Its address is the callback's context, so a Channel must not move while connected.
        // Elements of the fixture's std::array stay in place.
        LatestPicture picture;
        KvHandle dest = 0;
        KvHandle connection = 0;
    };

    // Destinations on the channels' own sources, all connected at once.
    void ConnectAll(KvHandle device) {
        const std::array<KvHandle, kChannels> sources = ChannelSources(device);
        for (int k = 0; k < kChannels; ++k) {
            channels[k].dest = kvCreateDestFromBuffer(channels[k].buffer.data(), kWidth, kHeight, KV_FORMAT_RGB24);
            ASSERT_NE(channels[k].dest, 0u);
            ASSERT_EQ(kvSetDestCallback(channels[k].dest, &LatestPicture::Callback, &channels[k].picture), 0);
            // Each destination takes the source handle selected for its own channel, not the
            // device handle.
            channels[k].connection = kvCreateSurfaceConnection(sources[k], channels[k].dest);
            ASSERT_NE(channels[k].connection, 0u);
        }
    }

    // Each connection is deleted before its destination, so no frame is delivered to a destination
    // that is already gone.
    void DisconnectAll() {
        for (Channel &channel : channels) {
            EXPECT_EQ(kvDeleteSurfaceConnection(channel.connection), 0);
            EXPECT_EQ(kvDeleteDest(channel.dest), 0);
        }
    }

    std::array<Channel, kChannels> channels;
};

TEST_F(CedarCapture, FourChannelsAtOnceEachWithItsOwnNumber) {
    RunningEmulator emulator({"--boards", "cedar:1", "--fps", "50"});
    KvHandle device = kvOpenDevice(&KVDEVICE_CEDAR, 0);
    ASSERT_NE(device, 0u);
    ConnectAll(device);
    // Capture starts only after all four connections exist. kvCapture with 0 stops it.
    ASSERT_EQ(kvCapture(device, 1), 0);
    for (uint32_t k = 0; k < kChannels; ++k) {
        SCOPED_TRACE(k);
        const std::vector<uint8_t> drawn = Drawn(k);
        // Precondition: each channel's still picture differs from every other channel's. Without
        // that, WaitFor could pass on the wrong channel's picture.
        for (uint32_t other = 0; other < kChannels; ++other)
            ASSERT_EQ(SameStill(drawn, Drawn(other)), other == k) << "the label tells channel " << other;
        EXPECT_TRUE(channels[k].picture.WaitFor([&](const auto &image) { return SameStill(image, drawn); }));
    }
    kvCapture(device, 0);
    for (uint32_t k = 0; k < kChannels; ++k)
        EXPECT_EQ(channels[k].picture.Sources(), std::set<uint32_t>{kFirstSource + k});
    DisconnectAll();
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(CedarCapture, TheBoardAsSourceStandsForTheChannelSelectedLast) {
    RunningEmulator emulator({"--boards", "cedar:1", "--fps", "50"});
    KvHandle device = kvOpenDevice(&KVDEVICE_CEDAR, 0);
    ASSERT_NE(device, 0u);
    // Selecting 2 and then 1 shows that the device handle follows the latest selection rather than
    // the first.
    for (uint32_t channel : {2u, 1u}) {
        SCOPED_TRACE(channel);
        ASSERT_NE(kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, int(channel), 0), 0u);
        Channel target;
        target.dest = kvCreateDestFromBuffer(target.buffer.data(), kWidth, kHeight, KV_FORMAT_RGB24);
        ASSERT_EQ(kvSetDestCallback(target.dest, &LatestPicture::Callback, &target.picture), 0);
        // Connected to the device handle itself, which stands for whichever channel was selected
        // last.
        target.connection = kvCreateSurfaceConnection(device, target.dest);
        ASSERT_NE(target.connection, 0u);
        ASSERT_EQ(kvCapture(device, 1), 0);
        const std::vector<uint8_t> drawn = Drawn(channel);
        EXPECT_TRUE(target.picture.WaitFor([&](const auto &image) { return SameStill(image, drawn); }));
        kvCapture(device, 0);
        EXPECT_EQ(target.picture.Sources(), std::set<uint32_t>{kFirstSource + channel});
        EXPECT_EQ(kvDeleteSurfaceConnection(target.connection), 0);
        EXPECT_EQ(kvDeleteDest(target.dest), 0);
    }
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(CedarCapture, ADecoderAdjustmentChangesItsChannelsPictureOnly) {
    RunningEmulator emulator({"--boards", "cedar:1", "--fps", "50", "--no-dsp-adjust"});
    KvHandle device = kvOpenDevice(&KVDEVICE_CEDAR, 0);
    ASSERT_NE(device, 0u);
    ConnectAll(device);
    ASSERT_EQ(kvCapture(device, 1), 0);
    const std::vector<uint8_t> plain = Drawn(3);
    ASSERT_TRUE(channels[3].picture.WaitFor([&](const auto &image) { return SameStill(image, plain); }));

    // Brightness 0x4000 puts 0x40 in channel 3's decoder. The expected picture uses 0x40
    // brightness with the other three adjustments at their neutral 128.
    ASSERT_EQ(kvSetInputAdjustment(device, 3, &KVADJUST_BRIGHTNESS, 0x4000), 0);
    const std::vector<uint8_t> darker = Drawn(3, {0x40, 128, 128, 128});
    // Precondition: the adjustment must show in the compared areas, or the wait below would prove
    // nothing.
    ASSERT_FALSE(SameStill(darker, plain));
    EXPECT_TRUE(channels[3].picture.WaitFor([&](const auto &image) { return SameStill(image, darker); }));
    // Channel 2 has had frames since, all of them as before.
    const std::vector<uint8_t> channel2 = Drawn(2);
    const uint64_t seen = ReadStats(emulator, 0)["frames"];
    // Waiting for eight more frames on the board gives channel 2 frames that came after the
    // adjustment.
    ASSERT_TRUE(korvo::test::WaitUntil([&] { return ReadStats(emulator, 0)["frames"] >= seen + 8; }));
    // Channel 2's latest picture still matches the unadjusted drawing, so the adjustment reached
    // channel 3 only.
    EXPECT_TRUE(SameStill(channels[2].picture.Image(), channel2));
    kvCapture(device, 0);
    DisconnectAll();
    EXPECT_EQ(kvCloseDevice(device), 0);
}

}  // namespace
