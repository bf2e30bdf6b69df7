// The JPEG encoder pipe made through the library, which offers the plug-in the identifier the
// board does not run, and fed by an emulated board as an application connects it: input ->
// pipe -> byte stream, beside a plain destination on the same input.
#include "core/destination_interfaces.h"
#include "emulator_process.h"
#include "jpeg_pictures.h"
#include "jpeg_pipe_params.h"

#include <korvo/korvo.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::ComPtr;
using korvo::test::RunningEmulator;
using namespace std::chrono_literals;

constexpr uint32_t kWidth = 320, kHeight = 240;

// The pictures a destination's callback saw, the first one kept from the board until the
// test gives it back.
class PictureLog {
public:
    static int32_t Callback(void *context, const KvFrameInfo *info) {
        auto *log = static_cast<PictureLog *>(context);
        std::vector<uint8_t> bytes(info->dataSize);
        int size = int(bytes.size());
        const bool copied = kvGetSurfaceData(info->destHandle, bytes.data(), &size) == 0;
        std::lock_guard guard(log->mutex_);
        log->frames_.push_back(*info);
        log->pictures_.push_back(copied ? bytes : std::vector<uint8_t>{});
        log->changed_.notify_all();
        return log->frames_.size() == 1 ? 1 : 0;
    }
    bool WaitFor(size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return frames_.size() >= count; });
    }
    std::vector<KvFrameInfo> Frames() {
        std::lock_guard guard(mutex_);
        return frames_;
    }
    std::vector<std::vector<uint8_t>> Pictures() {
        std::lock_guard guard(mutex_);
        return pictures_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<KvFrameInfo> frames_;
    std::vector<std::vector<uint8_t>> pictures_;
};

TEST(JpegPipeOnABoard, TheBoardsFramesArriveAsJpegPicturesAndAKeptOneGoesBack) {
    RunningEmulator emulator({"--boards", "alder:2", "--fps", "200"});
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    KvHandle source = kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 0);
    ASSERT_NE(source, 0u);
    // A plain destination takes the first surface slot, so the pipe's is another one.
    std::vector<uint8_t> plainMemory(kWidth * kHeight);
    KvHandle plain = kvCreateDestFromBuffer(plainMemory.data(), kWidth, kHeight, KV_FORMAT_MONO8);
    KvHandle plainConnection = kvCreateSurfaceConnection(source, plain);
    ASSERT_NE(plainConnection, 0u);

    uint32_t block[(KV_PIPE_HEADER_SIZE + sizeof(KvJpegPipeParams)) / 4] = {};
    block[0] = sizeof block;
    const KvJpegPipeParams params{0, kWidth, kHeight, KV_FORMAT_RGB24};
    std::memcpy(&block[KV_PIPE_HEADER_SIZE / 4], &params, sizeof params);
    KvHandle pipe = kvCreatePipeStage(device, &KV_PIPE_JPEG, block);
    ASSERT_NE(pipe, 0u) << "the codec plug-in makes it";
    EXPECT_EQ(kvGetPipeDest(pipe), pipe);
    EXPECT_EQ(kvGetPipeSource(pipe), pipe);
    ComPtr<korvo::IPipe2> pipeInterface;
    ASSERT_EQ(kvGetInterfaceFromHandle(pipe, &IID_IPipe2, pipeInterface.put_void()), KV_S_OK);
    ComPtr<IUnknown> board, deviceIdentity, boardIdentity;
    ASSERT_EQ(pipeInterface->GetBoard(board.put()), KV_S_OK);
    board->QueryInterface(IID_IUnknown, boardIdentity.put_void());
    kvGetInterfaceFromHandle(device, &IID_IUnknown, deviceIdentity.put_void());
    EXPECT_EQ(boardIdentity.get(), deviceIdentity.get()) << "the board it was made for";

    std::vector<uint8_t> streamMemory(256 + kWidth * kHeight * 3);
    KvHandle stream = kvCreateDestFromBufferEx(streamMemory.data(), int(streamMemory.size()), int(streamMemory.size()),
                                               1, KV_FORMAT_BYTE_STREAM);
    PictureLog log;
    ASSERT_EQ(kvSetDestCallback(stream, &PictureLog::Callback, &log), 0);
    KvHandle into = kvCreateSurfaceConnection(source, kvGetPipeDest(pipe));
    KvHandle outOf = kvCreateSurfaceConnection(kvGetPipeSource(pipe), stream);
    ASSERT_NE(into, 0u);
    ASSERT_NE(outOf, 0u);

    ASSERT_EQ(kvCapture(device, 1), 0);
    ASSERT_TRUE(log.WaitFor(1));
    // The callback kept the first picture, and with it the pipe's frame on the board: no
    // more come until it goes back, under the pipe's surface, not the plain destination's.
    EXPECT_EQ(kvUnlockDest(device, stream), 0u);
    ASSERT_TRUE(log.WaitFor(3)) << "frames go on once the kept one is back";
    EXPECT_EQ(kvCapture(device, 0), 0);

    const std::vector<KvFrameInfo> frames = log.Frames();
    const std::vector<std::vector<uint8_t>> pictures = log.Pictures();
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].destHandle, stream);
        EXPECT_EQ(frames[i].width, kWidth);
        EXPECT_EQ(frames[i].height, kHeight);
        EXPECT_EQ(frames[i].dataSize, pictures[i].size()) << "the JPEG's size, all of which the stream holds";
        if (i > 0) {
            EXPECT_GT(frames[i].eventWord5, frames[i - 1].eventWord5);
        }
        std::string error;
        auto picture = korvo::test::DecodeJpeg(pictures[i], error);
        ASSERT_TRUE(picture) << error;
        EXPECT_EQ(picture->width, int(kWidth));
        EXPECT_EQ(picture->height, int(kHeight));
        EXPECT_EQ(korvo::test::MissingBars(*picture, false), std::vector<std::string>{});
    }

    EXPECT_EQ(kvDeleteSurfaceConnection(outOf), 0);
    EXPECT_EQ(kvDeleteSurfaceConnection(into), 0);
    EXPECT_EQ(kvDeletePipeStage(pipe), 0);
    EXPECT_EQ(kvDeleteDest(stream), 0);
    EXPECT_EQ(kvDeleteSurfaceConnection(plainConnection), 0);
    EXPECT_EQ(kvDeleteDest(plain), 0);
    pipeInterface.reset();
    board.reset();
    boardIdentity.reset();
    deviceIdentity.reset();
    EXPECT_EQ(kvCloseDevice(device), 0);
}

}  // namespace
