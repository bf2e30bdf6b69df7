// The Birch HD's interfaces against emulated boards of three variants: the receiver's EDID
// and HDCP memories, refusals made before anything is sent, the scaled size, the colour
// choices, a sync event reaching the application's callback and audio blocks reaching an
// audio destination's callback.
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::RunningEmulator;

// A source configuration that kvSetDeviceInput takes to select the audio source instead of a video
// input.
constexpr GUID kAudioConfiguration = {0x5C841837, 0x8FAC, 0x46DA, {0xBA, 0xE2, 0x39, 0x20, 0xEA, 0x22, 0xD4, 0x3C}};
// Upper limit on waiting for callbacks from the library.
constexpr auto kHandshakeDeadline = std::chrono::seconds(10);

// Returns null when kvGetInterfaceFromHandle answers non-zero. Otherwise the caller holds one
// reference and must release it.
template <typename T>
T *InterfaceOf(KvHandle device, const GUID &iid) {
    void *object = nullptr;
    if (kvGetInterfaceFromHandle(device, &iid, &object) != 0) return nullptr;
    return static_cast<T *>(object);
}

// Tests open boards through Open and leave the closing to TearDown.
class BirchHdBoards : public ::testing::Test {
protected:
    // Board indices among the Birch HDs: variants 1, 3 and 4.
    KvHandle Open(int index) {
        // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that
        // returns a value.
        KvHandle device = kvOpenDevice(&KVDEVICE_BIRCHHD, index);
        EXPECT_NE(device, 0u);
        opened_.push_back(device);
        return device;
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so every board is closed while its
        // emulator still runs.
        for (KvHandle device : opened_) EXPECT_EQ(kvCloseDevice(device), 0);
    }

    RunningEmulator emulator{{"--boards", "birchhd:1,birchhd:3,birchhd:4"}};

private:
    std::vector<KvHandle> opened_;
};

TEST_F(BirchHdBoards, ReadingThreeHundredEdidBytesMovesTheFirst256) {
    KvHandle device = Open(0);
    IEDID *edid = InterfaceOf<IEDID>(device, IID_IEDID);
    ASSERT_NE(edid, nullptr);
    std::vector<uint8_t> buffer(300, 0xEE);
    // A 300-byte request still answers success but moves a single 256-byte piece.
    ASSERT_EQ(edid->ReadEDID(0, buffer.data(), uint32_t(buffer.size())), KV_S_OK);
    // The fixed header that EDID block 0 starts with.
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    EXPECT_EQ(std::memcmp(buffer.data(), header, sizeof header), 0);
    // The bytes of a 128-byte EDID block sum to 0 modulo 256.
    EXPECT_EQ(std::accumulate(buffer.begin(), buffer.begin() + 128, 0u) % 256, 0u) << "the block's checksum";
    for (size_t i = 256; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "past the one piece: " << i;
    EXPECT_EQ(edid->ReadEDID(0, nullptr, 8), KV_E_POINTER);
    edid->Release();
}

TEST_F(BirchHdBoards, HdcpDataLongerThanOnePieceReadsBackAsWritten) {
    KvHandle device = Open(1);
    IHDCP_prv *hdcp = InterfaceOf<IHDCP_prv>(device, IID_IHDCP_prv);
    ASSERT_NE(hdcp, nullptr);
    std::vector<uint8_t> written(600), read(600);
    // Consecutive bytes differ by 7, so data landing at a shifted address fails the comparison.
    for (size_t i = 0; i < written.size(); ++i) written[i] = uint8_t(i * 7 + 3);
    // 600 bytes is more than one 256-byte piece, so the write and the read both cross piece
    // boundaries.
    ASSERT_EQ(hdcp->WriteHDCP(100, written.data(), uint32_t(written.size())), KV_S_OK);
    ASSERT_EQ(hdcp->ReadHDCP(100, read.data(), uint32_t(read.size())), KV_S_OK);
    EXPECT_EQ(read, written);
    // The emulated memory refuses 100 bytes written at address 1000.
    EXPECT_EQ(hdcp->WriteHDCP(1000, written.data(), 100), KV_E_FAIL) << "past the memory's end";
    hdcp->Release();
}

TEST_F(BirchHdBoards, RefusalsComeBeforeAnythingIsSent) {
    KvHandle device = Open(0);
    auto *sync = InterfaceOf<ISyncNotification>(device, IID_ISyncNotification);
    auto *colour = InterfaceOf<IBirchHDCsCtl2>(device, IID_IBirchHDCsCtl2);
    ASSERT_NE(sync, nullptr);
    ASSERT_NE(colour, nullptr);
    uint32_t status = 0;
    // This loop variable is a sync device number, not the board handle. -1 and 2 are out of range,
    // and device 1 is accepted in the sync test below.
    for (int32_t device : {-1, 2}) {
        EXPECT_EQ(sync->EnableSync(device, 1), KV_E_FAIL) << device;
        EXPECT_EQ(sync->GetSyncStatus(device, &status), KV_E_FAIL) << device;
    }
    // Colour choices run from 1 to 3, as the colour test below uses them, so 4 and -1 fail.
    EXPECT_EQ(colour->SelectColorSpace(4), KV_E_FAIL);
    EXPECT_EQ(colour->SelectColorSpace(-1), KV_E_FAIL);
    sync->Release();
    colour->Release();
}

TEST_F(BirchHdBoards, AnalogInputsTakeTheCodesOfTheVariantsTable) {
    // S-Video on input 3 has a code of its own on variant 4 boards; the emulated program
    // refuses a code its board does not have.
    for (int index : {0, 2}) {
        KvHandle device = Open(index);
        // Input 3 takes S-Video on both variant 1 and variant 4, with a different code on each.
        // Input 6, and composite input 9, have no code and give zero handles.
        EXPECT_NE(kvSetDeviceInput(device, &KV_SOURCE_CONFIG_SVIDEO_NTSC, 0, 3), 0u) << index;
        EXPECT_EQ(kvSetDeviceInput(device, &KV_SOURCE_CONFIG_SVIDEO_NTSC, 0, 6), 0u) << "no such input " << index;
        EXPECT_EQ(kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 9), 0u) << index;
    }
}

TEST_F(BirchHdBoards, TheAudioConfigurationSelectsNothingAndGivesTheAudioSource) {
    KvHandle device = Open(0);
    KvHandle video = kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 1);
    // The audio configuration gives a source handle of its own, apart from the video one.
    KvHandle audio = kvSetDeviceInput(device, &kAudioConfiguration, 0, 0);
    ASSERT_NE(video, 0u);
    ASSERT_NE(audio, 0u);
    EXPECT_NE(audio, video);
    // Asking for the current configuration still answers the video handle, so selecting audio did
    // not replace it.
    EXPECT_EQ(kvSetDeviceInput(device, &KVSOURCECONFIG_CURRENT, 0, -1), video) << "the video selection stays";
}

TEST_F(BirchHdBoards, TheScaledSizeOfAnAnalogInputComesFromTheSizeRegisters) {
    KvHandle device = Open(0);
    ASSERT_NE(kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 1), 0u);
    auto *scaler = InterfaceOf<IHardwareScaler>(device, IID_IHardwareScaler);
    ASSERT_NE(scaler, nullptr);
    int32_t width = 0, height = 0;
    // Variant 1 has no scaler, so the size comes from the size registers: 720 by 480 for composite
    // NTSC.
    ASSERT_EQ(scaler->GetScaledSize(0, &width, &height), KV_S_OK);
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 480);
    // Source 1 has no scaled size on this board.
    EXPECT_EQ(scaler->GetScaledSize(1, &width, &height), KV_E_FAIL);
    scaler->Release();
}

TEST_F(BirchHdBoards, EachColourChoiceSelectsItsOwnConfiguration) {
    // Board 2 is the variant 4.
    KvHandle device = Open(2);
    auto *colour = InterfaceOf<IBirchHDCsCtl2>(device, IID_IBirchHDCsCtl2);
    ASSERT_NE(colour, nullptr);
    // The emulated program answers the chosen configuration's colour flags.
    const uint32_t expected[] = {0x30, 0x40, 0x10};
    for (int32_t choice = 1; choice <= 3; ++choice) {
        ASSERT_EQ(colour->SelectColorSpace(choice), KV_S_OK) << choice;
        uint32_t status = 0;
        ASSERT_EQ(colour->GetColorStatus(&status), KV_S_OK);
        EXPECT_EQ(status, expected[choice - 1]) << choice;
    }
    // Filled as two strings: the board name at the start and a second one from element 64.
    char16_t strings[120] = {};
    ASSERT_EQ(colour->GetIdStrings(strings), KV_S_OK);
    EXPECT_EQ(std::u16string(strings), u"BIRCH HD");
    EXPECT_EQ(std::u16string(strings + 64).rfind(u"SUB4", 0), 0u);
    colour->Release();
}

// Keeps every sync event it is told of, for the test thread to wait on.
class SyncRecorder final : public ISyncCallback {
public:
    // Answers only for ISyncCallback and IUnknown, adding a reference for the pointer it hands
    // out.
    HRESULT QueryInterface(const GUID &iid, void **object) override {
        if (std::memcmp(&iid, &IID_ISyncCallback, sizeof iid) != 0 && std::memcmp(&iid, &IID_IUnknown, sizeof iid) != 0)
            return KV_E_NOINTERFACE;
        *object = this;
        AddRef();
        return KV_S_OK;
    }
    uint32_t AddRef() override { return ++refs; }
    // Only counts and never deletes, since the recorder lives on the test's stack.
    uint32_t Release() override { return --refs; }
    // May be called on another thread, so the event is stored under the mutex and waiters are
    // woken.
    HRESULT OnSync(uint32_t device, uint32_t status) override {
        std::lock_guard lock(mutex);
        events.push_back({device, status});
        arrived.notify_all();
        return KV_S_OK;
    }

    // Starts at 1 for the test's own reference, so a board that gives back every reference it took
    // leaves the count at 1.
    std::atomic<uint32_t> refs{1};
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<uint32_t, uint32_t>> events;
};

TEST_F(BirchHdBoards, ASyncChangeReachesTheSyncCallback) {
    KvHandle device = Open(0);
    auto *sync = InterfaceOf<ISyncNotification>(device, IID_ISyncNotification);
    ASSERT_NE(sync, nullptr);
    SyncRecorder recorder;
    // The callback is set and sync enabled for sync device 1 before the emulator is told to raise
    // the sync.
    ASSERT_EQ(sync->SetSyncCallback(&recorder), KV_S_OK);
    ASSERT_EQ(sync->EnableSync(1, 1), KV_S_OK);
    // Emulator control: board 0, sync device 1, turned on.
    ASSERT_EQ(emulator.Ctl({"sync", "0", "1", "on"}).exitCode, 0);
    {
        std::unique_lock lock(recorder.mutex);
        // The predicate covers spurious wake-ups and an event that arrived before the wait began.
        ASSERT_TRUE(recorder.arrived.wait_for(lock, kHandshakeDeadline, [&] { return !recorder.events.empty(); }));
        EXPECT_EQ(recorder.events.front(), std::make_pair(1u, 1u));
    }
    uint32_t status = 0;
    ASSERT_EQ(sync->GetSyncStatus(1, &status), KV_S_OK);
    EXPECT_EQ(status, 1u);
    // Clearing the callback makes the board give back its reference to the recorder.
    ASSERT_EQ(sync->SetSyncCallback(nullptr), KV_S_OK);
    EXPECT_EQ(recorder.refs, 1u) << "the board gave its reference back";
    sync->Release();
}

// Keeps the audio blocks' sizes and sequence numbers, and the first block's samples.
struct AudioBlocks {
    std::mutex mutex;
    std::condition_variable arrived;
    // Each block's data size and sequence number, in arrival order.
    std::vector<std::pair<uint32_t, uint32_t>> blocks;
    std::vector<int16_t> first;
    // The memory the destination was built over. The callback reads the first block's samples from
    // it.
    const std::vector<int16_t> *buffer = nullptr;
};

int32_t OnAudioBlock(void *context, const KvFrameInfo *info) {
    auto &audio = *static_cast<AudioBlocks *>(context);
    std::lock_guard lock(audio.mutex);
    // Only the first block's samples are kept. dataSize is in bytes, so it covers dataSize / 2
    // 16-bit samples.
    if (audio.blocks.empty()) audio.first.assign(audio.buffer->begin(), audio.buffer->begin() + info->dataSize / 2);
    // eventWord5 is kept as the block's sequence number.
    audio.blocks.push_back({info->dataSize, info->eventWord5});
    audio.arrived.notify_all();
    return 0;
}

TEST_F(BirchHdBoards, AudioBlocksReachTheAudioDestinationsCallback) {
    KvHandle device = Open(0);
    KvHandle source = kvSetDeviceInput(device, &kAudioConfiguration, 0, 0);
    ASSERT_NE(source, 0u);
    // One block's bytes. With two 16-bit channels that is 4800 frames, 100 ms at 48000 Hz.
    constexpr int kBlockBytes = 19200;
    std::vector<int16_t> buffer(kBlockBytes / 2);
    AudioBlocks audio;
    audio.buffer = &buffer;
    // The destination wraps the test's buffer, which is exactly one block long.
    KvHandle dest = kvCreateDestFromBufferEx(buffer.data(), kBlockBytes, kBlockBytes, 1, KV_FORMAT_BYTE_STREAM);
    ASSERT_NE(dest, 0u);
    ASSERT_EQ(kvSetDestCallback(dest, OnAudioBlock, &audio), 0);
    KvHandle connection = kvCreateSurfaceConnection(source, dest);
    ASSERT_NE(connection, 0u);
    // Capture must be running for blocks to reach the callback.
    ASSERT_EQ(kvCapture(device, 1), 0);
    {
        std::unique_lock lock(audio.mutex);
        // Waits for two blocks so that their sequence numbers can be compared.
        ASSERT_TRUE(audio.arrived.wait_for(lock, kHandshakeDeadline, [&] { return audio.blocks.size() >= 2; }));
        EXPECT_EQ(audio.blocks[0].first, uint32_t(kBlockBytes));
        EXPECT_EQ(audio.blocks[1].second, audio.blocks[0].second + 1) << "the next block follows";
        // Both channels carry a 1000 Hz sine at half full scale, from the stream's first frame.
        const uint32_t firstFrame = audio.blocks[0].second * (kBlockBytes / 4);
        for (size_t frame = 0; frame < audio.first.size() / 2; ++frame) {
            const double phase = 2 * M_PI * 1000.0 * double(firstFrame + frame) / 48000.0;
            const auto sample = int16_t(std::lround(16384 * std::sin(phase)));
            ASSERT_EQ(audio.first[2 * frame], sample) << frame;
            ASSERT_EQ(audio.first[2 * frame + 1], sample) << frame;
        }
    }
    // Capture stops before the connection and destination are deleted. The board itself is closed
    // in TearDown.
    EXPECT_EQ(kvCapture(device, 0), 0);
    EXPECT_EQ(kvDeleteSurfaceConnection(connection), 0);
    EXPECT_EQ(kvDeleteDest(dest), 0);
}

}  // namespace
