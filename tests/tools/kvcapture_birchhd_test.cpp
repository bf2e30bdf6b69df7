// kvcapture on an emulated Birch HD: info decodes the receiver's display data as it stands
// (also after an application rewrote it) and shows the identity strings; audio records the
// board's tone into a WAV file whose header and tone the test reads back.
#include "emulator_process.h"
#include "kvcapture_process.h"

#include <korvo/korvo.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::Joined;
using korvo::test::Outcome;
using korvo::test::RunKvcapture;
using korvo::test::RunningEmulator;
using korvo::test::TempDir;

// Every emulator this file starts gets these two boards, so each test sees the same Birch and
// Birch HD.
const std::vector<std::string> kBoards = {"--boards", "birch:5,birchhd:3"};

// Matches only a whole line with a newline on each side, so "edid_serial=1" does not match
// "edid_serial=12". The first line of the output has no newline before it and never matches.
bool Contains(const std::string &text, const std::string &line) {
    return text.find("\n" + line + "\n") != std::string::npos;
}

TEST(KvcaptureBirchHd, InfoDecodesTheReceiversDisplayData) {
    RunningEmulator emulator(kBoards);
    // A separate kvcapture process reads the display data as the emulator first sets it.
    Outcome info = RunKvcapture({"info", "--model", "birchhd"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // The sink the emulator documents, on board number 1, sub-identifier 3.
    for (const char *line : {"edid_manufacturer=KRV", "edid_product=0x1080", "edid_serial=1", "edid_name=KORVO HD",
                             "edid_preferred_mode=1920x1080@60", "id_string_1=BIRCH HD", "id_string_2=SUB3 SN1"})
        EXPECT_TRUE(Contains(info.out, line)) << line << " in\n" << info.out;

    // An application makes the first detailed timing 1280x720 at 50 Hz (74.25 MHz over
    // 1980 x 750) and the manufacturer "ABC"; info decodes what the memory now holds.
    KvHandle device = kvOpenDevice(&KVDEVICE_BIRCHHD, 0);
    ASSERT_NE(device, 0u);
    void *object = nullptr;
    ASSERT_EQ(kvGetInterfaceFromHandle(device, &IID_IEDID, &object), KV_S_OK);
    auto *edid = static_cast<IEDID *>(object);
    // The whole 128-byte base block is read, edited and written back, so the bytes not edited keep
    // the emulator's values.
    uint8_t block[128];
    ASSERT_EQ(edid->ReadEDID(0, block, sizeof block), KV_S_OK);
    const uint8_t manufacturer[2] = {0x04, 0x43};
    const uint8_t timing[8] = {0x01, 0x1D, 0x00, 0xBC, 0x52, 0xD0, 0x1E, 0x20};
    // The offsets follow the EDID base block layout: the manufacturer ID is at bytes 8 and 9, and
    // the first detailed timing descriptor starts at byte 54.
    std::copy(std::begin(manufacturer), std::end(manufacturer), block + 8);
    std::copy(std::begin(timing), std::end(timing), block + 54);
    // The checksum byte is zeroed first so that the old checksum does not count in the sum below.
    block[127] = 0;
    // The checksum makes all 128 bytes sum to 0 modulo 256. If the other bytes sum to 4660, then
    // 4660 % 256 = 52 and the byte becomes 204, giving 4864 = 19 × 256. A sum already divisible by
    // 256 gives 256, which the cast turns into 0.
    block[127] = uint8_t(256 - std::accumulate(std::begin(block), std::end(block), 0u) % 256);
    ASSERT_EQ(edid->WriteEDID(0, block, sizeof block), KV_S_OK);
    // The interface is released before its device is closed.
    edid->Release();
    ASSERT_EQ(kvCloseDevice(device), 0);

    // A new process, run after the device is closed, decodes the block as it was rewritten.
    Outcome rewritten = RunKvcapture({"info", "--model", "birchhd"});
    EXPECT_TRUE(Contains(rewritten.out, "edid_manufacturer=ABC")) << rewritten.out;
    EXPECT_TRUE(Contains(rewritten.out, "edid_preferred_mode=1280x720@50")) << rewritten.out;

    // A broken checksum is said, not decoded.
    device = kvOpenDevice(&KVDEVICE_BIRCHHD, 0);
    ASSERT_EQ(kvGetInterfaceFromHandle(device, &IID_IEDID, &object), KV_S_OK);
    edid = static_cast<IEDID *>(object);
    // block still holds the rewritten bytes. Flipping the checksum's low bit moves the sum one
    // away from a multiple of 256, and only that one byte is written back.
    block[127] ^= 1;
    ASSERT_EQ(edid->WriteEDID(127, block + 127, 1), KV_S_OK);
    edid->Release();
    ASSERT_EQ(kvCloseDevice(device), 0);
    Outcome broken = RunKvcapture({"info", "--model", "birchhd"});
    EXPECT_TRUE(Contains(broken.out, "edid=invalid")) << broken.out;
    // With the checksum wrong, no decoded field is printed at all.
    EXPECT_EQ(broken.out.find("edid_manufacturer"), std::string::npos);
}

// Little-endian reads from the file's bytes. Each char is cast to uint8_t first so that bytes
// above 0x7F do not sign-extend into the higher bits.
uint32_t Le32(const std::string &bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}
uint16_t Le16(const std::string &bytes, size_t at) {
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

TEST(KvcaptureBirchHd, AudioWritesTheBoardsToneIntoAWavFile) {
    RunningEmulator emulator(kBoards);
    TempDir dir;
    const std::string path = dir.Path() + "/tone.wav";
    // Four bytes a frame: two channels of 16-bit samples.
    constexpr uint32_t kSeconds = 2, kRate = 48000, kFrameBytes = 4;
    Outcome recorded =
        RunKvcapture({"audio", "--model", "birchhd", "--seconds", std::to_string(kSeconds), "--output", path});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    // 2 s × 48000 frames × 4 bytes = 384000 bytes of samples.
    const uint32_t dataBytes = kSeconds * kRate * kFrameBytes;
    EXPECT_NE(recorded.out.find(" bytes=" + std::to_string(dataBytes) + "\n"), std::string::npos) << recorded.out;

    std::ifstream file(path, std::ios::binary);
    const std::string wav((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A 44-byte header comes before the samples, making 384044 bytes, so the RIFF size read next
    // is 384036.
    ASSERT_EQ(wav.size(), 44u + dataBytes);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le32(wav, 16), 16u);
    EXPECT_EQ(Le16(wav, 20), 1u) << "PCM";
    EXPECT_EQ(Le16(wav, 22), 2u) << "channels";
    EXPECT_EQ(Le32(wav, 24), kRate);
    // 48000 × 4 = 192000.
    EXPECT_EQ(Le32(wav, 28), kRate * kFrameBytes) << "bytes a second";
    EXPECT_EQ(Le16(wav, 32), kFrameBytes) << "block align";
    EXPECT_EQ(Le16(wav, 34), 16u) << "bits a sample";
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(Le32(wav, 40), dataBytes);

    // The tone's period from its rising zero crossings over the first tenth of a second, one
    // block of the board's, which no dropped block can interrupt; both channels alike.
    auto sample = [&](size_t frame, size_t channel) {
        // Sample bytes start at 44. Channel c of frame f lies at 44 + 4f + 2c and is read as a
        // signed 16-bit value.
        return int16_t(Le16(wav, 44 + frame * kFrameBytes + channel * 2));
    };
    std::vector<size_t> rising;
    // Frames 1 to 4799. The loop starts at 1 because each crossing compares a frame with the one
    // before it.
    for (size_t frame = 1; frame < kRate / 10; ++frame) {
        ASSERT_EQ(sample(frame, 0), sample(frame, 1)) << frame;
        // A rising crossing is the first frame at or above zero after a negative one.
        if (sample(frame - 1, 0) < 0 && sample(frame, 0) >= 0) rising.push_back(frame);
    }
    ASSERT_GE(rising.size(), 2u);
    // This is the average spacing of the crossings: 100 crossings from frame 12 to frame 4764 give
    // (4764 - 12) / 99 = 48 frames, and 48000 / 48 = 1000 Hz.
    const double period = double(rising.back() - rising.front()) / double(rising.size() - 1);
    // A tolerance of 1 Hz allows a period of about 47.95 to 48.05 frames.
    EXPECT_NEAR(kRate / period, 1000.0, 1.0);
}

TEST(KvcaptureBirchHd, BadAudioRequestsExitWithTwo) {
    RunningEmulator emulator(kBoards);
    TempDir dir;
    const std::string path = dir.Path() + "/never.wav";
    // Each request breaks one thing: a birch model, no --seconds, no --output, zero seconds, an
    // extra argument, or no --model.
    const std::vector<std::vector<std::string>> requests = {
        {"audio", "--model", "birch", "--seconds", "1", "--output", path},
        {"audio", "--model", "birchhd", "--output", path},
        {"audio", "--model", "birchhd", "--seconds", "1"},
        {"audio", "--model", "birchhd", "--seconds", "0", "--output", path},
        {"audio", "--model", "birchhd", "--seconds", "1", "--output", path, "extra"},
        {"audio", "--seconds", "1", "--output", path},
    };
    for (const auto &request : requests) {
        Outcome outcome = RunKvcapture(request);
        EXPECT_EQ(outcome.exitCode, 2) << Joined(request);
        EXPECT_NE(outcome.err, "") << Joined(request);
        // Each refusal comes before the output file is created, so the path must still not exist.
        EXPECT_FALSE(std::ifstream(path)) << "no file for a refused request: " << Joined(request);
    }
}

}  // namespace
