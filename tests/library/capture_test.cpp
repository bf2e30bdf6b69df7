// Capture end to end: inputs, destinations over user buffers and device memory, callbacks,
// kept buffers, containers and surface slots, against the emulated Alder board. Each test
// needs a process of its own (ctest runs them so): the library keeps the device memory of
// the first machine it met.
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::ReadStats;
using korvo::test::RunningEmulator;
using korvo::test::TempDir;
using namespace std::chrono_literals;

const GUID &kComposite = KV_SOURCE_CONFIG_COMPOSITE_NTSC;
const GUID &kRgb = KV_SOURCE_CONFIG_RGB_NTSC;

constexpr int kWidth = 720, kHeight = 480;

// Frames as the callback saw them, and copies of the first few images.
class FrameLog {
public:
    // A nonzero answer keeps the destination's buffer from being written until kvUnlockDest.
    std::atomic<int32_t> keep = 0;  // what the callback answers
    // Once this many images are copied, the callback only logs frame information.
    size_t imagesToCopy = 2;

    // Runs on the library's thread. Under the mutex it logs the frame, copies the image through
    // kvGetSurfaceData while fewer than imagesToCopy are held, and wakes any waiter.
    static int32_t Callback(void *context, const KvFrameInfo *info) {
        auto *log = static_cast<FrameLog *>(context);
        std::lock_guard guard(log->mutex_);
        log->frames_.push_back(*info);
        if (log->images_.size() < log->imagesToCopy) {
            std::vector<uint8_t> image(info->dataSize);
            // kvGetSurfaceData takes the buffer's size in; a failed read copies nothing.
            int size = int(image.size());
            if (kvGetSurfaceData(info->destHandle, image.data(), &size) == 0) log->images_.push_back(image);
        }
        log->changed_.notify_all();
        return log->keep;
    }

    bool WaitFor(size_t count) {
        std::unique_lock lock(mutex_);
        // Gives up after 10 seconds and returns false, so a stalled capture fails the test instead
        // of hanging it.
        return changed_.wait_for(lock, 10s, [&] { return frames_.size() >= count; });
    }
    // Returns a copy made under the lock, so the caller can read it while frames keep arriving.
    std::vector<KvFrameInfo> Frames() {
        std::lock_guard guard(mutex_);
        return frames_;
    }
    std::vector<std::vector<uint8_t>> Images() {
        std::lock_guard guard(mutex_);
        return images_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<KvFrameInfo> frames_;
    std::vector<std::vector<uint8_t>> images_;
};

// Joins the two 32-bit halves: timeHigh 0x22 and timeLow 0x11111111 give 0x2211111111.
uint64_t TimeOf(const KvFrameInfo &frame) { return (uint64_t(frame.timeHigh) << 32) | frame.timeLow; }

// Distinct B,G,R colours along one line of a 24-bit image `width` pixels wide.
size_t ColoursOnLine(const std::vector<uint8_t> &image, int width, int line) {
    std::set<uint32_t> colours;
    // Line y starts at byte y * width * 3. Each pixel is packed as B | G << 8 | R << 16.
    const uint8_t *row = image.data() + size_t(line) * width * 3;
    for (int x = 0; x < width; ++x) colours.insert(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
    return colours.size();
}

class Capture : public ::testing::Test {
protected:
    // Points the library's configuration lookups at an empty directory for each test.
    void SetUp() override { setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1); }

    TempDir home;
    // Two Alder boards at 200 frames a second. This member is built after home, since it is
    // declared after it.
    RunningEmulator emulator{{"--boards", "alder:2", "--fps", "200"}};
};

// One analog input as an application selects it, and what the board must make of it.
struct AnalogInputCase {
    const char *name;
    const GUID *config;
    // The value the emulator reports as input_code right after kvSetDeviceInput.
    uint64_t decoderCode;  // what the Alder's decoder is set to, connector 0
    int width, height;
};

TEST_F(Capture, FramesOfEveryAnalogInputArriveWithTheirInformationAndThePattern) {
    const AnalogInputCase cases[] = {
        {"composite ntsc", &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0x00, 720, 480},
        {"svideo ntsc", &KV_SOURCE_CONFIG_SVIDEO_NTSC, 0x44, 720, 480},
        {"rgb ntsc", &KV_SOURCE_CONFIG_RGB_NTSC, 0x84, 720, 480},
        {"rgb separate sync ntsc", &KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_NTSC, 0xCC, 720, 480},
        {"ypbpr ntsc", &KV_SOURCE_CONFIG_YPBPR_NTSC, 0x94, 720, 480},
        {"rs170 ntsc", &KV_SOURCE_CONFIG_RS170_NTSC, 0x00, 720, 480},
        {"composite pal", &KV_SOURCE_CONFIG_COMPOSITE_PAL, 0x00, 720, 576},
        {"svideo pal square", &KV_SOURCE_CONFIG_SVIDEO_PAL_SQUARE, 0x44, 768, 576},
    };
    // One board stays open through all the cases; each case makes its own source, destination and
    // connection.
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    for (const AnalogInputCase &c : cases) {
        SCOPED_TRACE(c.name);
        // RGB24 takes 3 bytes a pixel, so NTSC needs 720 * 480 * 3 = 1036800 bytes.
        std::vector<uint8_t> buffer(size_t(c.width) * c.height * 3);
        KvHandle dest = kvCreateDestFromBuffer(buffer.data(), c.width, c.height, KV_FORMAT_RGB24);
        ASSERT_NE(dest, 0u);
        FrameLog log;
        ASSERT_EQ(kvSetDestCallback(dest, &FrameLog::Callback, &log), 0);
        KvHandle source = kvSetDeviceInput(device, c.config, 0, 0);
        ASSERT_NE(source, 0u);
        EXPECT_EQ(ReadStats(emulator, 0)["input_code"], c.decoderCode);
        KvHandle connection = kvCreateSurfaceConnection(source, dest);
        ASSERT_NE(connection, 0u);
        ASSERT_EQ(kvCapture(device, 1), 0);
        // Three frames, so at least two frame-to-frame comparisons run below.
        ASSERT_TRUE(log.WaitFor(3));
        EXPECT_EQ(kvCapture(device, 0), 0);

        std::vector<KvFrameInfo> frames = log.Frames();
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].destHandle, dest);
            EXPECT_EQ(frames[i].width, uint32_t(c.width));
            EXPECT_EQ(frames[i].height, uint32_t(c.height));
            EXPECT_EQ(frames[i].dataSize, buffer.size());
            EXPECT_EQ(frames[i].eventWord2, frames[0].eventWord2) << "one source throughout";
            if (i > 0) {
                // Times and eventWord5 must rise strictly from frame to frame.
                EXPECT_GT(TimeOf(frames[i]), TimeOf(frames[i - 1]));
                EXPECT_GT(frames[i].eventWord5, frames[i - 1].eventWord5);
            }
        }
        std::vector<std::vector<uint8_t>> images = log.Images();
        // Exactly two images, because imagesToCopy defaults to 2.
        ASSERT_EQ(images.size(), 2u);
        // Line height/3 (160 in NTSC) must show at least 7 distinct colours.
        EXPECT_GE(ColoursOnLine(images[0], c.width, c.height / 3), 7u) << "colour bars";
        EXPECT_NE(images[0], images[1]) << "the counter and marker move";

        EXPECT_EQ(kvDeleteSurfaceConnection(connection), 0);
        EXPECT_EQ(kvDeleteDest(dest), 0);
    }
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(Capture, RgbBrightnessIsAppliedOnTheHost) {
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    std::vector<uint8_t> buffer(size_t(kWidth) * kHeight * 3);
    KvHandle dest = kvCreateDestFromBuffer(buffer.data(), kWidth, kHeight, KV_FORMAT_RGB24);
    KvHandle connection = kvCreateSurfaceConnection(kvSetDeviceInput(device, &kRgb, 0, 0), dest);
    ASSERT_NE(connection, 0u);
    // One frame each way; the bars at the top are the same in every frame.
    auto grab = [&] {
        FrameLog log;
        log.imagesToCopy = 1;
        EXPECT_EQ(kvSetDestCallback(dest, &FrameLog::Callback, &log), 0);
        EXPECT_EQ(kvCapture(device, 1), 0);
        EXPECT_TRUE(log.WaitFor(1));
        kvCapture(device, 0);
        kvSetDestCallback(dest, nullptr, nullptr);
        return log.Images().at(0);
    };
    std::vector<uint8_t> plain = grab();
    ASSERT_EQ(kvSetInputAdjustment(device, 0, &KVADJUST_BRIGHTNESS, 0x9000), 0);  // offset +16
    std::vector<uint8_t> brighter = grab();
    const size_t line = size_t(kWidth) * 3 * 10;
    for (size_t i = line; i < line + size_t(kWidth) * 3; ++i)
        ASSERT_EQ(brighter[i], std::min(255, plain[i] + 16)) << "byte " << i - line << " of line 10";
    EXPECT_EQ(kvDeleteSurfaceConnection(connection), 0);
    EXPECT_EQ(kvDeleteDest(dest), 0);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(Capture, ADestinationInDeviceMemoryReceivesFrames) {
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    KvHandle memory = kvAllocateDeviceMemory(0, 640 * 480);
    ASSERT_NE(memory, 0u);
    KvHandle dest = kvCreateDestFromDeviceMemory(memory, 640, 480, KV_FORMAT_MONO8);
    ASSERT_NE(dest, 0u);
    FrameLog log;
    ASSERT_EQ(kvSetDestCallback(dest, &FrameLog::Callback, &log), 0);
    KvHandle connection = kvCreateSurfaceConnection(kvSetDeviceInput(device, &kComposite, 0, 0), dest);
    ASSERT_NE(connection, 0u);
    ASSERT_EQ(kvCapture(device, 1), 0);
    ASSERT_TRUE(log.WaitFor(3));
    kvCapture(device, 0);
    std::vector<std::vector<uint8_t>> images = log.Images();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].size(), 640u * 480u);
    // More than 4 distinct grey levels shows an image arrived rather than a blank buffer.
    EXPECT_GT(std::set<uint8_t>(images[0].begin(), images[0].end()).size(), 4u);
    EXPECT_EQ(kvDeleteSurfaceConnection(connection), 0);
    EXPECT_EQ(kvDeleteDest(dest), 0);
    // The memory is freed only after the destination over it is deleted.
    EXPECT_EQ(kvFreeDeviceMemory(memory), 0);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(Capture, AKeptBufferIsNotWrittenUntilTheApplicationUnlocksIt) {
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    std::vector<uint8_t> buffer(640 * 480);
    KvHandle dest = kvCreateDestFromBuffer(buffer.data(), 640, 480, KV_FORMAT_MONO8);
    FrameLog log;
    // The first frame's callback answers 1, keeping the buffer, so the board must drop frames
    // rather than overwrite it.
    log.keep = 1;
    ASSERT_EQ(kvSetDestCallback(dest, &FrameLog::Callback, &log), 0);
    KvHandle connection = kvCreateSurfaceConnection(kvSetDeviceInput(device, &kComposite, 0, 0), dest);
    ASSERT_NE(connection, 0u);
    ASSERT_EQ(kvCapture(device, 1), 0);
    ASSERT_TRUE(log.WaitFor(1));
    // While the buffer is held the callback does not run again, so five drops pass with one logged
    // frame.
    ASSERT_TRUE(korvo::test::WaitUntil([&] { return ReadStats(emulator, 0)["drops"] >= 5; }));
    EXPECT_EQ(log.Frames().size(), 1u);

    // The answer is reset before unlocking, so the next frame does not lock the buffer again.
    log.keep = 0;
    EXPECT_EQ(kvUnlockDest(device, dest), 0u);
    ASSERT_TRUE(log.WaitFor(3));
    kvCapture(device, 0);
    std::vector<KvFrameInfo> frames = log.Frames();
    EXPECT_GE(frames[1].eventWord6, 5u) << "the board counted the frames it could not deliver";

    // kvUnlockDest returns its own codes: a zero device and a zero destination are refused with
    // different values.
    EXPECT_EQ(kvUnlockDest(0, dest), KV_UNLOCK_BAD_DEVICE);
    EXPECT_EQ(kvUnlockDest(device, 0), KV_UNLOCK_BAD_DEST);
    EXPECT_EQ(kvDeleteSurfaceConnection(connection), 0);
    EXPECT_EQ(kvDeleteDest(dest), 0);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(Capture, AContainerIsFilledInTurnAndSlotsRunOutAtSixteen) {
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    KvHandle source = kvSetDeviceInput(device, &kComposite, 0, 0);
    // Twenty destinations: 5 single, 3 container members, 10 more single, one that must fail and
    // one never used.
    std::vector<std::vector<uint8_t>> buffers(20, std::vector<uint8_t>(320 * 240));
    std::vector<KvHandle> dests;
    for (auto &buffer : buffers) dests.push_back(kvCreateDestFromBuffer(buffer.data(), 320, 240, KV_FORMAT_MONO8));

    // Some single destinations first, so the container's slot is past its member count.
    std::vector<KvHandle> connections;
    // 5 single connections, the container's connection and 10 more make 16, with the container
    // taking one slot.
    for (int i = 0; i < 5; ++i) connections.push_back(kvCreateSurfaceConnection(source, dests[i]));
    const KvHandle members[] = {dests[5], dests[6], dests[7]};
    KvHandle container = kvCreateSurfaceContainer(members, 3);
    ASSERT_NE(container, 0u);
    FrameLog log;
    // No images are copied; only the destinations' order is checked.
    log.imagesToCopy = 0;
    for (KvHandle member : members) ASSERT_EQ(kvSetDestCallback(member, &FrameLog::Callback, &log), 0);
    KvHandle containerConnection = kvCreateSurfaceConnection(source, container);
    ASSERT_NE(containerConnection, 0u);
    for (int i = 8; i < 18; ++i) connections.push_back(kvCreateSurfaceConnection(source, dests[i]));
    for (KvHandle connection : connections) EXPECT_NE(connection, 0u);
    EXPECT_EQ(kvCreateSurfaceConnection(source, dests[18]), 0u) << "the seventeenth surface";

    ASSERT_EQ(kvCapture(device, 1), 0);
    ASSERT_TRUE(log.WaitFor(6));
    kvCapture(device, 0);
    std::vector<KvFrameInfo> frames = log.Frames();
    // The container fills its members in turn: frame i goes to members[i % 3], so frame 4 goes to
    // dests[6].
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(frames[i].destHandle, members[i % 3]) << "frame " << i;

    EXPECT_EQ(kvDeleteSurfaceConnection(containerConnection), 0);
    for (KvHandle connection : connections) EXPECT_EQ(kvDeleteSurfaceConnection(connection), 0);
    EXPECT_EQ(kvDeleteDest(container), 0);
    // This also deletes dests[18] and dests[19], which were never connected.
    for (KvHandle dest : dests) EXPECT_EQ(kvDeleteDest(dest), 0);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(Capture, AnInputWithoutSignalDeliversNothingUntilTheSignalReturns) {
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    std::vector<uint8_t> buffer(640 * 480);
    KvHandle dest = kvCreateDestFromBuffer(buffer.data(), 640, 480, KV_FORMAT_MONO8);
    FrameLog log;
    log.imagesToCopy = 0;
    ASSERT_EQ(kvSetDestCallback(dest, &FrameLog::Callback, &log), 0);
    KvHandle connection = kvCreateSurfaceConnection(kvSetDeviceInput(device, &kComposite, 0, 0), dest);
    // The emulator is told to turn the signal off before capture starts. Bit 0 of the video status
    // then reads 0.
    ASSERT_EQ(emulator.Ctl({"signal", "0", "0", "off"}).exitCode, 0);
    uint32_t status = 1;
    ASSERT_EQ(kvGetVideoStatus(device, &status), 0);
    EXPECT_EQ(status & 1, 0u);
    ASSERT_EQ(kvCapture(device, 1), 0);
    // The emulator's frame count is read after capture is switched on, so any frame produced in
    // the 100 ms that follow would show in the count.
    const uint64_t framesBefore = ReadStats(emulator, 0)["frames"];
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ReadStats(emulator, 0)["frames"], framesBefore);
    EXPECT_TRUE(log.Frames().empty());

    ASSERT_EQ(emulator.Ctl({"signal", "0", "0", "on"}).exitCode, 0);
    ASSERT_EQ(kvGetVideoStatus(device, &status), 0);
    EXPECT_EQ(status & 1, 1u);
    // With the signal back, bit 0 of the video status returns, and frames must reach the callback
    // within WaitFor's 10 seconds.
    EXPECT_TRUE(log.WaitFor(2));
    kvCapture(device, 0);
    EXPECT_EQ(kvDeleteSurfaceConnection(connection), 0);
    EXPECT_EQ(kvDeleteDest(dest), 0);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

}  // namespace
