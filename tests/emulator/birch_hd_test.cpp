// The Birch HD's own commands at the mailbox: the input set-up and its busy time, the EDID
// and HDCP memories, the sync devices and their events, the scaler's frame size, the colour
// status, the identity strings and the audio stream.
#include "dsp_host.h"
#include "dsp_surfaces.h"
#include "emulator_process.h"

#include <korvo_wire/mailbox.h>
#include <korvo_wire/models.h>
#include <korvo_wire/surfaces.h>
#include <korvo_wire/video_config.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// The reply word for a refused command, used throughout the expected replies below.
constexpr uint32_t kRefused = 0xFFFFFFFF;
// Parameter words for CMD_CAPTURE that start capture; {0, 0} stops it again at the end of the
// audio test.
constexpr uint32_t kCaptureOn[] = {0, 0xFFFFFFFF};

// An event as read from the mailbox: its code and the requested number of payload words.
struct Event {
    uint32_t code;
    std::vector<uint32_t> words;
};

// Waits for the next event and takes it; empty when none comes in time.
std::optional<Event> NextEvent(DspHost &host, const Interrupt &interrupt, size_t words) {
    // The interrupt is taken before reading, so a later event raises it again. The event counts
    // only once TakeEvent succeeds; otherwise the caller sees none.
    if (!interrupt.WaitSignalled()) return std::nullopt;
    interrupt.Take();
    Event event{host.Word(kEventCode), std::vector<uint32_t>(words)};
    std::vector<uint8_t> bytes = host.Read(kEventPayload, static_cast<uint32_t>(words * 4));
    std::memcpy(event.words.data(), bytes.data(), bytes.size());
    if (!host.TakeEvent()) return std::nullopt;
    return event;
}

// {offset, count, direction, data}: the block of the EDID and HDCP commands.
std::vector<uint32_t> DataBlock(uint32_t offset, uint32_t count, uint32_t direction, std::vector<uint8_t> data = {}) {
    // 67 words: three header words, then 256 bytes (64 words) of data. Data beyond 256 bytes is
    // cut, and shorter data leaves the rest zero.
    std::vector<uint32_t> words(67);
    words[0] = offset, words[1] = count, words[2] = direction;
    std::memcpy(reinterpret_cast<uint8_t *>(words.data()) + 12, data.data(), std::min<size_t>(data.size(), 256));
    return words;
}

std::vector<uint8_t> ReadData(DspHost &host, uint32_t command, uint32_t offset, uint32_t count) {
    // A read uses direction 0, and the reply has the same 67-word layout. Its first word is the
    // number of bytes handled, so anything other than `count` counts as a failed read and gives an
    // empty vector.
    std::optional<std::vector<uint32_t>> reply = host.Command(command, DataBlock(offset, count, 0), 67);
    if (!reply || reply->front() != count) return {};
    const auto *bytes = reinterpret_cast<const uint8_t *>(reply->data()) + 12;
    return {bytes, bytes + count};
}

std::vector<uint32_t> SetInputWords(uint32_t inputCode, const KvVideoConfig &config) {
    return WordsOf(SetInputBlock{0, 0, inputCode, config});
}

KvVideoConfig Analog525() {
    KvVideoConfig config{};
    config.configType = 1;
    config.width = config.height = -1;
    config.videoStandard = kStandard525;
    return config;
}

KvVideoConfig HdSdi() {
    KvVideoConfig config{};
    config.configType = 2;
    config.width = config.height = -1;
    return config;
}

// A 1 in the first word asks for the register's value, which comes back as the first reply word;
// the writes in FramesArriveAtTheScaledSize use 0 there.
uint32_t BoardRegister(DspHost &host, uint32_t reg) {
    return host.Command(CMD_BOARD_REGISTER, std::vector<uint32_t>{1, reg, 0})->front();
}

TEST(BirchHd, EachCommandIsAnsweredInTheMailbox) {
    RunningEmulator emulator({"--boards", "birchhd:4"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(kModelBirchHd, 4));
    // Window words pack the width in the low 16 bits and the height in the high 16 bits: 1920 |
    // 1080 << 16 for the source, 640 | 360 << 16 for the output.
    std::vector<uint32_t> window(16);
    window[1] = 1920 | 1080u << 16, window[3] = 640 | 360u << 16;
    std::vector<uint32_t> flatWindow = window;
    flatWindow[3] = 640;  // no height
    // The EDID is refused for a read of 257 bytes, a read ending past byte 256 (200 + 57 = 257),
    // and direction 2. A one-byte EDID write at 255 and a 24-byte HDCP write at 1000 are answered
    // with their byte counts. One more HDCP byte, ending at 1025, is refused.
    const struct {
        uint32_t command;
        std::vector<uint32_t> parameters;
        std::vector<uint32_t> reply;
    } exchanges[] = {
        {CMD_HD_INPUT_STATUS, {}, {0}},
        {CMD_SYNC_ENABLE, {1, 1}, {0}},
        {CMD_SYNC_ENABLE, {2, 1}, {kRefused}},
        {CMD_SYNC_QUERY, {1}, {0}},
        {CMD_SYNC_QUERY, {2}, {kRefused}},
        {CMD_SYNC_SETUP, SetInputWords(0x44, Analog525()), {0}},
        {CMD_SCALER_QUERY, std::vector<uint32_t>(16), {0, 1920 | 1080u << 16}},
        {CMD_HD_WINDOW, window, {0}},
        {CMD_HD_WINDOW, flatWindow, {kRefused}},
        {CMD_SCALER_RESET, {}, {0}},
        {CMD_EDID, DataBlock(0, 257, 0), {kRefused}},
        {CMD_EDID, DataBlock(200, 57, 0), {kRefused}},
        {CMD_EDID, DataBlock(0, 0, 2), {kRefused}},
        {CMD_EDID, DataBlock(255, 1, 1, {7}), {1}},
        {CMD_HDCP, DataBlock(1000, 24, 1, std::vector<uint8_t>(24, 9)), {24}},
        {CMD_HDCP, DataBlock(1000, 25, 1), {kRefused}},
        {CMD_SET_TRIGGER_ALT, std::vector<uint32_t>{0x8198, 0, 0, 0, 0, 0, 0, 0, 0}, {0}},
        {CMD_SET_TRIGGER_ALT, std::vector<uint32_t>{0x1234, 0, 0, 0, 0, 0, 0, 0, 0}, {kRefused}},
        {CMD_AUDIO_SET_SURFACE, std::vector<uint32_t>(8), {0}},
        {CMD_AUDIO_SET_SURFACE, {0x00B0FFFF, 2, 0, 0, 0, 0, 0, 0}, {kRefused}},
        {CMD_UNLOCK_DEST, {2}, {kRefused}},  // no audio buffer: the video's, and it has none
    };
    // Each reply is compared whole, reading as many words as the expected reply has. On failure,
    // the command and its first parameter are printed in hex.
    for (const auto &exchange : exchanges)
        EXPECT_EQ(host.Command(exchange.command, exchange.parameters, exchange.reply.size()), exchange.reply)
            << std::hex << exchange.command << " " << exchange.parameters.front();

    // Another model knows none of them.
    RunningEmulator alder({"--boards", "alder:2"});
    // The same commands on an Alder board, each given a one-byte read block, must all be refused.
    DspHost other(alder, 0);
    ASSERT_TRUE(other.Boot(kModelAlder, 2));
    for (uint32_t command : {CMD_EDID, CMD_HD_INPUT_STATUS, CMD_SYNC_QUERY, CMD_AUDIO_SET_SURFACE, CMD_HD_IDENTITY})
        EXPECT_EQ(other.Command(command, DataBlock(0, 1, 0)), std::vector<uint32_t>{kRefused}) << std::hex << command;
}

TEST(BirchHd, TheEdidIsAValid1080pSinkAndBothMemoriesKeepWhatIsWritten) {
    RunningEmulator emulator({"--boards", "birchhd:1"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(kModelBirchHd, 1));
    // The first 128 bytes are the base block. The rest must be zero, so the sink carries no
    // extension.
    std::vector<uint8_t> edid = ReadData(host, CMD_EDID, 0, 256);
    ASSERT_EQ(edid.size(), 256u);
    const uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    EXPECT_TRUE(std::equal(std::begin(header), std::end(header), edid.begin()));
    // The EDID base-block checksum: all 128 bytes add up to a multiple of 256.
    EXPECT_EQ(std::accumulate(edid.begin(), edid.begin() + 128, 0u) % 256, 0u);
    EXPECT_EQ(edid[18], 1);  // version 1.3
    EXPECT_EQ(edid[19], 3);
    EXPECT_TRUE(std::all_of(edid.begin() + 128, edid.end(), [](uint8_t byte) { return byte == 0; }));
    // The first detailed timing, the preferred mode: 1920 x 1080 progressive at 60 Hz.
    const uint8_t *timing = &edid[54];
    // The pixel clock is stored in 10 kHz units, and each 12-bit size is a low byte plus a high
    // nibble from a shared byte. For example, a stored clock of 14850 is 148.5 MHz; with blanking
    // of 280 and 45, the totals 2200 × 1125 give exactly 60 frames a second.
    uint32_t clock = (timing[0] | timing[1] << 8) * 10'000u;
    uint32_t width = timing[2] | (timing[4] >> 4) << 8, hBlank = timing[3] | (timing[4] & 0xF) << 8;
    uint32_t height = timing[5] | (timing[7] >> 4) << 8, vBlank = timing[6] | (timing[7] & 0xF) << 8;
    EXPECT_EQ(width, 1920u);
    EXPECT_EQ(height, 1080u);
    EXPECT_EQ(timing[17] & 0x80, 0);  // not interlaced
    EXPECT_NEAR(double(clock) / ((width + hBlank) * (height + vBlank)), 60.0, 0.01);

    // Writes stay, in both memories, across a new program: they are the board's.
    std::vector<uint8_t> hdcp(1024);
    // i * 7 + 1 cut to a byte, which is different for each of any 256 consecutive bytes, so no two
    // bytes within one written block are alike.
    for (size_t i = 0; i < hdcp.size(); ++i) hdcp[i] = static_cast<uint8_t>(i * 7 + 1);
    // The HDCP memory is written in four 256-byte blocks, the most one data block carries.
    for (uint32_t offset = 0; offset < 1024; offset += 256)
        ASSERT_EQ(
            host.Command(CMD_HDCP, DataBlock(offset, 256, 1, {hdcp.begin() + offset, hdcp.begin() + offset + 256})),
            std::vector<uint32_t>{256});
    ASSERT_EQ(host.Command(CMD_EDID, DataBlock(130, 3, 1, {1, 2, 3})), std::vector<uint32_t>{3});
    ASSERT_TRUE(host.Boot(kModelBirchHd, 1));
    // Reading bytes 129 to 133 around the write at 130, after a new Boot, shows the three bytes
    // landed exactly and their neighbours stayed 0.
    EXPECT_EQ(ReadData(host, CMD_EDID, 129, 5), (std::vector<uint8_t>{0, 1, 2, 3, 0}));
    std::vector<uint8_t> back;
    for (uint32_t offset = 0; offset < 1024; offset += 256) {
        std::vector<uint8_t> chunk = ReadData(host, CMD_HDCP, offset, 256);
        back.insert(back.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(back, hdcp);
}

TEST(BirchHd, AnInputIsBusyAfterItsSelectionThenReadyAndReportsItsSize) {
    // Each case boots a fresh board with the given sub-identifier. The expected size is what the
    // scaler reports after the selection, and it stays 1920 × 1080 when the selection is refused.
    const struct {
        uint16_t variant;
        uint32_t inputCode;
        KvVideoConfig config;
        bool accepted;
        uint32_t width, height;
    } cases[] = {
        {2, 0x5C, Analog525(), true, 720, 480},     // S-Video in the Birch HD's own table
        {4, 0x5C, Analog525(), false, 1920, 1080},  // not in the Alder's, which sub-identifier 4 uses
        {4, 0x54, Analog525(), true, 720, 480},
        {1, 0x00, HdSdi(), true, 1920, 1080},
    };
    for (const auto &c : cases) {
        RunningEmulator emulator({"--boards", "birchhd:" + std::to_string(c.variant)});
        DspHost host(emulator, 0);
        ASSERT_TRUE(host.Boot(kModelBirchHd, c.variant));
        // For the HD-SDI case an analog input is selected first, so the later selection is a real
        // change that makes the input busy.
        if (c.config.configType != 1) {  // start from another input than the one selected
            ASSERT_TRUE(host.Command(CMD_HD_SET_INPUT, SetInputWords(0x00, Analog525())));
        }
        // Any busy time from booting or the first selection must pass before the selection under
        // test.
        ASSERT_TRUE(WaitUntil([&] { return host.Command(CMD_HD_INPUT_STATUS)->front() == 0; }));

        auto reply = host.Command(CMD_HD_SET_INPUT, SetInputWords(c.inputCode, c.config));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->front(), c.accepted ? 0u : kRefused) << c.variant << " " << c.inputCode;
        // Right after an accepted selection the status is non-zero, meaning busy; a refused
        // selection leaves it ready.
        EXPECT_EQ(host.Command(CMD_HD_INPUT_STATUS)->front() != 0, c.accepted) << c.variant << " " << c.inputCode;
        EXPECT_TRUE(WaitUntil([&] { return host.Command(CMD_HD_INPUT_STATUS)->front() == 0; }));

        EXPECT_EQ(host.Command(CMD_SCALER_QUERY, std::vector<uint32_t>(16), 2),
                  (std::vector<uint32_t>{0, c.width | c.height << 16}));
        // A height of 480 marks the interlaced case: bit 1 of register 1 is set and the registers
        // give the field height, 480 / 2 = 240. Sizes are split into a low byte and a high byte in
        // the next register, so 720 (0x2D0) is 0xD0 in register 2 and 0x02 in register 3.
        bool interlaced = c.height == 480;
        EXPECT_EQ(BoardRegister(host, 1) & 2, interlaced ? 2u : 0u);
        uint32_t reportedHeight = interlaced ? c.height / 2 : c.height;
        EXPECT_EQ(BoardRegister(host, 2) | BoardRegister(host, 3) << 8, c.width);
        EXPECT_EQ(BoardRegister(host, 4) | BoardRegister(host, 5) << 8, reportedHeight);
    }
}

TEST(BirchHd, ASyncChangePostsTheModelEventOnlyWhileItsDeviceIsEnabled) {
    RunningEmulator emulator({"--boards", "birchhd:1,alder:2"});
    DspHost host(emulator, 0);
    Interrupt interrupt(host);
    ASSERT_TRUE(host.Boot(kModelBirchHd, 1));

    // Sync device 0 is switched on from the control tool, but the tool prints nothing and no
    // interrupt is raised, since that device was never enabled. Its query still reads 1.
    Finished quiet = emulator.Ctl({"sync", "0", "0", "on"});
    ASSERT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(host.Command(CMD_SYNC_QUERY, std::vector<uint32_t>{0}), std::vector<uint32_t>{1});
    EXPECT_EQ(interrupt.Take(), 0u);

    // Once device 1 is enabled, each change of its state posts an EVT_MODEL event with the device
    // number and its new state, first on and then off.
    ASSERT_EQ(host.Command(CMD_SYNC_ENABLE, std::vector<uint32_t>{1, 1}), std::vector<uint32_t>{0});
    for (bool on : {true, false}) {
        Finished posted = emulator.Ctl({"sync", "0", "1", on ? "on" : "off"});
        ASSERT_EQ(posted.exitCode, 0);
        EXPECT_EQ(posted.out, "event posted\n");
        std::optional<Event> event = NextEvent(host, interrupt, 2);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->code, uint32_t{EVT_MODEL});
        EXPECT_EQ(event->words, (std::vector<uint32_t>{1, on ? 1u : 0u}));
        EXPECT_EQ(host.Command(CMD_SYNC_QUERY, std::vector<uint32_t>{1}), std::vector<uint32_t>{on ? 1u : 0u});
    }
    // Device 2 is refused here as it was at the mailbox above.
    EXPECT_NE(emulator.Ctl({"sync", "0", "2", "on"}).exitCode, 0);
    EXPECT_NE(emulator.Ctl({"sync", "1", "0", "on"}).exitCode, 0);  // the Alder has none
}

// The masks a host builds to scale `source` columns down to `kept`, as bytes.
std::vector<uint32_t> Mask(uint32_t source, uint32_t kept) {
    // A 2048-bit (256-byte) mask marks the kept source positions. It sets bit 0, then for each k
    // the position k × step / 65535 with step = source × 65536 / kept, capped at 2047, and then
    // every bit from `source` up. For example, 1920 to 480 gives step 262144, so k = 1 sets bit 4
    // and k = 480 sets bit 1920.
    std::vector<uint8_t> bytes(256);
    auto set = [&](uint32_t bit) { bytes[bit / 8] |= 1 << (bit % 8); };
    uint64_t step = uint64_t{source} * 65536 / kept;
    set(0);
    for (uint32_t k = 1; k <= kept; ++k) set(static_cast<uint32_t>(std::min<uint64_t>(k * step / 65535, 2047)));
    for (uint32_t bit = source; bit < 2048; ++bit) set(bit);
    std::vector<uint32_t> words(64);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

TEST(BirchHd, FramesArriveAtTheScaledSize) {
    std::vector<uint32_t> window(16);
    window[1] = 1920 | 1080u << 16, window[3] = 640 | 360u << 16;
    // The first three cases scale 1920 × 1080 three ways: the HD window command; board registers 8
    // to 10; and column and line masks followed by a reset and a write to register 32. The last
    // two cases show that the masks alone, and a window followed by a scaler reset, leave frames
    // at the full 1920 × 1080.
    const struct {
        uint16_t variant;
        std::vector<std::pair<uint32_t, std::vector<uint32_t>>> commands;
        uint32_t width, height;
    } cases[] = {
        {4, {{CMD_HD_WINDOW, window}}, 640, 360},
        {3,
         {{CMD_BOARD_REGISTER, {0, 8, 1080u << 16 | 1920}},
          {CMD_BOARD_REGISTER, {0, 9, 0}},
          {CMD_BOARD_REGISTER, {0, 10, 360u << 16 | 640}}},
         640,
         360},
        {1,
         {{CMD_SCALER_COLUMN_MASK, Mask(1920, 480)},
          {CMD_SCALER_LINE_MASK, Mask(1080, 270)},
          {CMD_SCALER_RESET, {}},
          {CMD_BOARD_REGISTER, {0, 32, 2}}},
         480,
         270},
        {1, {{CMD_SCALER_COLUMN_MASK, Mask(1920, 480)}, {CMD_SCALER_LINE_MASK, Mask(1080, 270)}}, 1920, 1080},
        {4, {{CMD_HD_WINDOW, window}, {CMD_SCALER_RESET, {}}}, 1920, 1080},
    };
    for (const auto &c : cases) {
        RunningEmulator emulator({"--boards", "birchhd:" + std::to_string(c.variant), "--fps", "200"});
        DspHost host(emulator, 0);
        Interrupt interrupt(host);
        ASSERT_TRUE(host.Boot(kModelBirchHd, c.variant));
        for (const auto &[command, words] : c.commands)
            ASSERT_EQ(host.Command(command, words)->front(), 0u) << std::hex << command;
        // The buffer is 1920 × 1080 bytes, the largest frame size among the cases.
        PagedBuffer buffer(host, 1920 * 1080);
        DestDescriptor descriptor = Descriptor(kFormatMono8, -1, -1, buffer.Id(), buffer.Data());
        ASSERT_EQ(host.Command(CMD_SET_SURFACE, SurfaceWords(0, 0x80000000, descriptor))->front(), 0u);
        ASSERT_EQ(host.Command(CMD_CAPTURE, kCaptureOn)->front(), 0u);
        // The frame-done event carries five words; the fourth and fifth give the delivered frame's
        // width and height.
        std::optional<Event> frame = NextEvent(host, interrupt, 5);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->code, uint32_t{EVT_FRAME_DONE});
        EXPECT_EQ(frame->words[3], c.width) << c.variant;
        EXPECT_EQ(frame->words[4], c.height) << c.variant;
    }
}

TEST(BirchHd, TheColourStatusAndTheIdentityComeFromTheBoard) {
    RunningEmulator emulator({"--boards", "birchhd:3"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(kModelBirchHd, 3));
    // Each flag value is set on an HD-SDI input and read back from the colour status. Bits 3 to 5
    // of the flags come back one place higher, in bits 4 to 6 of the reply: 0x18 gives 0x30, 0x20
    // gives 0x40, and 0x08 gives 0x10.
    const std::vector<uint32_t> query{0x8198, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t flags : {0x18u, 0x20u, 0x08u}) {
        KvVideoConfig config = HdSdi();
        config.Flags = flags;
        ASSERT_TRUE(host.Command(CMD_HD_SET_INPUT, SetInputWords(0, config)));
        EXPECT_EQ(host.Command(CMD_SET_TRIGGER_ALT, query)->front() & 0x70, (flags & 0x38) << 1) << flags;
    }
    // The identity reply is 16 words: a status word, the model name in bytes 4 to 11, and from
    // byte 12 a string of up to 16 bytes, which ends at a NUL if shorter.
    std::optional<std::vector<uint32_t>> identity = host.Command(CMD_HD_IDENTITY, {}, 16);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->front(), 0u);
    const auto *bytes = reinterpret_cast<const char *>(identity->data());
    EXPECT_EQ(std::string(bytes + 4, 8), "BIRCH HD");
    EXPECT_EQ(std::string(bytes + 12, strnlen(bytes + 12, 16)), "SUB3 SN0");
}

// The agreed tone: 1000 Hz at half full scale, 48 000 frames a second, both channels alike.
int16_t ToneSample(uint64_t frame) {
    // 16384 is half the 32768 full scale of a 16-bit sample. A period is 48 frames, so frame 12 is
    // a quarter period and its sample is 16384.
    return static_cast<int16_t>(std::lround(16384 * std::sin(2 * std::numbers::pi * 1000.0 * double(frame) / 48000)));
}

// The block holds frames `first` on, both channels of each the tone's sample.
::testing::AssertionResult HoldsTone(const uint8_t *block, uint32_t bytes, uint64_t first) {
    // Each frame is four bytes, channel 0 then channel 1, as 16-bit samples in native byte order.
    // A difference of one is allowed for rounding.
    for (uint32_t frame = 0; frame < bytes / 4; ++frame)
        for (uint32_t channel = 0; channel < 2; ++channel) {
            int16_t sample;
            std::memcpy(&sample, block + frame * 4 + channel * 2, 2);
            if (std::abs(sample - ToneSample(first + frame)) > 1)
                return ::testing::AssertionFailure() << "frame " << frame << " channel " << channel << ": " << sample
                                                     << ", not " << ToneSample(first + frame);
        }
    return ::testing::AssertionSuccess();
}

TEST(BirchHd, AudioBlocksCarryTheToneInSequenceAndAHeldBufferDropsTheNext) {
    const struct {
        uint32_t length;
        uint32_t blockBytes;
    } buffers[] = {{32 * 1024, 19200}, {2 * kPage, 2 * kPage}};  // 100 ms, or what the buffer holds
    for (const auto &b : buffers) {
        RunningEmulator emulator({"--boards", "birchhd:1"});
        DspHost host(emulator, 0);
        Interrupt interrupt(host);
        ASSERT_TRUE(host.Boot(kModelBirchHd, 1));
        PagedBuffer buffer(host, b.length);
        // The buffer is registered with the number 2, which comes back in each EVT_UNLOCK_DEST
        // event and is what CMD_UNLOCK_DEST releases.
        ASSERT_EQ(host.Command(CMD_AUDIO_SET_SURFACE, Block({buffer.Id(), 2}))->front(), 0u);
        ASSERT_EQ(host.Command(CMD_CAPTURE, kCaptureOn)->front(), 0u);

        // Each block is the tone from where its sequence number puts it; the first is 0.
        auto takeBlock = [&](uint32_t leastSequence) -> std::optional<uint32_t> {
            std::optional<Event> block = NextEvent(host, interrupt, 3);
            if (!block || block->code != EVT_UNLOCK_DEST || block->words[0] != b.blockBytes || block->words[1] != 2 ||
                block->words[2] < leastSequence) {
                ADD_FAILURE() << "not the block expected";
                return std::nullopt;
            }
            // A block's first frame is its sequence number times the frames per block; for
            // example, block 3 of 19200 bytes starts at frame 3 × 4800 = 14400.
            EXPECT_TRUE(HoldsTone(buffer.Data(), b.blockBytes, uint64_t{block->words[2]} * b.blockBytes / 4));
            return block->words[2];
        };
        std::optional<uint32_t> first = takeBlock(0);
        ASSERT_EQ(first, 0u);
        ASSERT_EQ(host.Command(CMD_UNLOCK_DEST, std::vector<uint32_t>{2}), std::vector<uint32_t>{0});
        std::optional<uint32_t> second = takeBlock(1);
        ASSERT_TRUE(second);

        // The second stays held: the next is dropped, yet takes its number and its time.
        ASSERT_TRUE(WaitUntil([&] { return ReadStats(emulator, 0)["audio_drops"] >= 1; }));
        ASSERT_EQ(host.Command(CMD_UNLOCK_DEST, std::vector<uint32_t>{2}), std::vector<uint32_t>{0});
        // The dropped block used up a sequence number, so the next delivered block is at least two
        // past the held one. Its tone starts where that number puts it, not where the last
        // delivered block ended.
        std::optional<uint32_t> after = takeBlock(*second + 2);
        ASSERT_TRUE(after);
        ASSERT_EQ(host.Command(CMD_CAPTURE, std::vector<uint32_t>{0, 0})->front(), 0u);
        std::map<std::string, uint64_t> stats = ReadStats(emulator, 0);
        EXPECT_EQ(stats["audio_blocks"], 3u);
        // Sequence numbers 0 to `after` were all used, three by delivered blocks, so at least
        // after − 2 were drops. More may follow before capture stops, hence the lower bound.
        EXPECT_GE(stats["audio_drops"], *after - 2);
    }
}

}  // namespace
}  // namespace korvo::test
