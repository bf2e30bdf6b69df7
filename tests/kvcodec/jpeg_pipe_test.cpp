// The codec plug-in on its own: libkvcodec.so loaded by path as the library loads it, its JPEG
// encoder pipe fed the emulator's test picture through its destination side as a board feeds
// it, with the library's own memory destinations connected to its source side.
#include "core/destination_interfaces.h"
#include "jpeg_pictures.h"
#include "jpeg_pipe_params.h"
#include "pattern.h"

#include <korvo/korvo.h>

#include <dlfcn.h>

#include <cstring>
#include <span>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::ComPtr;
using korvo::DestCallbackBlock;
using korvo::IDestinationDescriptor5;
using korvo::QueryAs;
using korvo::Succeeded;
using korvo::test::DecodeJpeg;
using korvo::test::MissingBars;

// Every pipe in these tests is set up for and fed at 320 by 240, and sizes below derive from it: a
// 32-bit frame is 320 * 240 * 4 = 307200 bytes.
constexpr uint32_t kWidth = 320, kHeight = 240;

// Loads the plug-in with RTLD_NOW, so unresolved symbols fail at load time, and RTLD_LOCAL, so its
// symbols stay out of the global namespace. It then looks up kvCreateObject; Create() answers null
// if either step failed, and tests assert on that with dlerror() as the reason.
class Plugin {
public:
    Plugin() : module_(dlopen(KVCODEC_PATH, RTLD_NOW | RTLD_LOCAL)) {
        if (module_) create_ = reinterpret_cast<KvCreateObjectFn>(dlsym(module_, "kvCreateObject"));
    }
    // Objects made through the module run its code, so they must be released before this runs;
    // each test declares its Plugin first so it is destroyed last.
    ~Plugin() {
        if (module_) dlclose(module_);
    }
    KvCreateObjectFn Create() const { return create_; }

private:
    // Null when dlopen failed; the destructor and the constructor's dlsym both check it.
    void *module_;
    KvCreateObjectFn create_ = nullptr;
};

// The pipe's three faces: its pipe interface, the destination the board writes into and the
// source its destinations are connected to.
struct JpegPipe {
    // Each of the three may be empty when the object lacks that interface; MakePipe also empties
    // pipe alone when the parameters are refused, so tests check all three before use.
    ComPtr<korvo::IPipe2> pipe;
    ComPtr<IDestinationDescriptor5> boardSide;
    ComPtr<korvo::ISourceDescriptor> output;
};

// Assumes plugin.Create() is non-null, since it is called unchecked; callers assert that first.
// All three interfaces are queried from the one created object, so they are faces of the same
// pipe.
JpegPipe MakePipe(const Plugin &plugin, const KvJpegPipeParams &params) {
    JpegPipe made;
    ComPtr<IUnknown> object;
    // Flags 0 and the JPEG pipe identifier; on failure every member stays empty.
    if (!Succeeded(plugin.Create()(0, &KV_PIPE_JPEG, object.put()))) return made;
    made.pipe = QueryAs<korvo::IPipe2>(object.get(), IID_IPipe2);
    made.boardSide = QueryAs<IDestinationDescriptor5>(object.get(), IID_IDestinationDescriptor5);
    made.output = QueryAs<korvo::ISourceDescriptor>(object.get(), IID_ISourceDescriptor);
    // The whole struct goes as the payload; a refusal leaves boardSide and output set but pipe
    // empty.
    if (made.pipe && !Succeeded(made.pipe->SetPipeParams(&params, sizeof params))) made.pipe.reset();
    return made;
}

// A frame's information as the board hands it to a destination; lives on the test's stack.
class BoardFrame final : public korvo::IDestCallbackInfo {
public:
    // Copies the block, so GetInfo answers the same values however often the pipe asks.
    explicit BoardFrame(const DestCallbackBlock &block) : block_(block) {}
    // Answers itself for IUnknown and IDestCallbackInfo without taking a reference, which is
    // harmless because the counts below are fixed.
    HRESULT QueryInterface(const GUID &iid, void **object) override {
        *object = iid == IID_IUnknown || iid == IID_IDestCallbackInfo ? this : nullptr;
        return *object ? KV_S_OK : KV_E_NOINTERFACE;
    }
    // AddRef and Release answer constant counts and never delete, since the object lives on the
    // test's stack for the length of one OnFrame call.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT GetInfo(DestCallbackBlock *block) override {
        *block = block_;
        return KV_S_OK;
    }

private:
    DestCallbackBlock block_;
};

// Deterministic in frameNumber, because the first test calls it again to get the expected values.
// For frame 7, timeLow is 1007 and dataSize is 307200; the event words are checked to reach the
// application's callback unchanged.
DestCallbackBlock BoardBlock(uint32_t frameNumber) {
    DestCallbackBlock block{};
    block.timeLow = 1000 + frameNumber;
    block.timeHigh = 2;
    block.dataSize = kWidth * kHeight * 4;
    block.width = kWidth;
    block.height = kHeight;
    block.eventWord2 = 0x80000000;
    block.eventWord5 = frameNumber;
    block.eventWord6 = 1;
    block.eventWord7 = 0x3;
    block.kind = korvo::kDestCallbackKind;
    return block;
}

// Does what the board does with a frame: writes the test picture into the pipe's buffer in
// `format`, names the surface and runs the frame handler. Answers the handler's result.
int32_t FeedFrame(const JpegPipe &pipe, uint32_t format, uint32_t frameNumber, uint32_t surfaceId) {
    // The descriptor carries the host address and size of the pipe's frame buffer, which follow
    // the parameters the pipe last accepted.
    korvo::wire::DestDescriptor descriptor{};
    EXPECT_TRUE(Succeeded(pipe.boardSide->GetDescriptor(&descriptor)));
    const korvo::pattern::Layout layout = korvo::pattern::StandardLayout(format, kWidth, kHeight);
    // Checks the buffer can hold the whole picture in this format before it is written there.
    EXPECT_GE(descriptor.buffers[0].size, layout.Size());
    korvo::pattern::Generator picture(layout, {}, {});
    // The buffer address is a plain integer in the descriptor, turned into a pointer via
    // uintptr_t; the span covers exactly layout.Size() bytes.
    picture.Render(frameNumber,
                   {reinterpret_cast<uint8_t *>(uintptr_t(descriptor.buffers[0].hostAddress)), layout.Size()});
    // Set before OnFrame so the frame carries this surface; the second test reads it back from the
    // destination that keeps the frame.
    pipe.boardSide->SetSurfaceId(surfaceId);
    BoardFrame info(BoardBlock(frameNumber));
    // Starts at -1, so a handler that never writes it fails the first test's check for 0.
    int32_t result = -1;
    EXPECT_TRUE(Succeeded(pipe.boardSide->OnFrame(&info, &result)));
    return result;
}

// A memory destination of the library, as an application holds it, with its callback.
class AppDestination {
public:
    // Owns the memory the library writes into and registers Callback with this object as its
    // context, so the address of both memory_ and the object must stay fixed while the handle
    // lives.
    AppDestination(uint32_t bytes, int width, int height, int format, int32_t answer = 0)
        : memory_(bytes), answer_(answer) {
        handle_ = kvCreateDestFromBufferEx(memory_.data(), int(bytes), width, height, format);
        kvSetDestCallback(handle_, &AppDestination::Callback, this);
    }
    // Copying is deleted because the library holds this object's address; ByteStream still returns
    // by value through C++17 guaranteed copy elision.
    AppDestination(const AppDestination &) = delete;
    AppDestination &operator=(const AppDestination &) = delete;
    // The handle is deleted in the body, before memory_ is destroyed, so the library is never left
    // pointing into freed memory.
    ~AppDestination() { kvDeleteDest(handle_); }

    KvHandle Handle() const { return handle_; }
    // The ComPtr takes over the reference kvGetInterfaceFromHandle hands to its caller.
    ComPtr<IUnknown> Object() const {
        ComPtr<IUnknown> object;
        kvGetInterfaceFromHandle(handle_, &IID_IUnknown, object.put_void());
        return object;
    }
    const std::vector<KvFrameInfo> &Frames() const { return frames_; }
    const std::vector<uint8_t> &Memory() const { return memory_; }
    // What kvGetSurfaceData copies out.
    std::vector<uint8_t> SurfaceData() const {
        // Asks for up to the whole capacity; size goes in as the room and comes back as the bytes
        // copied. For a JPEG frame that is the compressed length, and a non-zero answer yields an
        // empty vector.
        std::vector<uint8_t> data(memory_.size());
        int size = int(data.size());
        if (kvGetSurfaceData(handle_, data.data(), &size) != 0) return {};
        data.resize(size_t(size));
        return data;
    }

private:
    // Records a copy of every frame in order and answers answer_; the second test passes 1 for the
    // destination that keeps its frame.
    static int32_t Callback(void *context, const KvFrameInfo *info) {
        auto *self = static_cast<AppDestination *>(context);
        self->frames_.push_back(*info);
        return self->answer_;
    }

    // Never resized, so the pointer given to kvCreateDestFromBufferEx stays valid.
    std::vector<uint8_t> memory_;
    int32_t answer_;
    KvHandle handle_ = 0;
    std::vector<KvFrameInfo> frames_;
};

// A byte stream with room for `room` bytes after its 256-byte head.
AppDestination ByteStream(uint32_t room, int32_t answer = 0) {
    // Width is the total byte count and height 1. For example, ByteStream(256) gives 512 bytes,
    // and room 307200 gives 307456.
    return AppDestination(room + 256, int(room + 256), 1, KV_FORMAT_BYTE_STREAM, answer);
}

// The cookie is what Disconnect takes later; it stays 0 if Connect fails.
uint32_t Connect(const JpegPipe &pipe, const AppDestination &destination) {
    uint32_t cookie = 0;
    EXPECT_TRUE(Succeeded(pipe.output->Connect(destination.Object().get(), &cookie)));
    return cookie;
}

// One format the pipe accepts, the quality sent for it, and what the decoded picture must show.
struct FormatCase {
    const char *name;
    uint32_t format;
    uint32_t quality;  // as the payload gives it
    // The quantiser the decoder reports for luma; the cases expect 5 at the default and at 85, 16
    // at 50 and 1 at 100.
    int lumaQuantiser;
    bool grey;
};

// A fresh pipe per format, each with two destinations: a byte stream and a 320x240 32-bit image.
TEST(JpegPipe, FramesOfEveryFormatItTakesBecomeJpegPicturesOfTheBars) {
    Plugin plugin;
    ASSERT_NE(plugin.Create(), nullptr) << dlerror();
    // A quality of 0 leaves the default, which these cases show to match quality 85 (quantiser 5).
    // Grey input decodes to one component.
    const FormatCase cases[] = {
        {"32-bit BGRx, quality 85 by default", KV_FORMAT_RGB32, 0, 5, false},
        {"24-bit BGR, quality 50", KV_FORMAT_RGB24, 50, 16, false},
        {"24-bit RGB, quality 100", KV_FORMAT_RGB24_ALT, 100, 1, false},
        {"8-bit grey", KV_FORMAT_MONO8, 85, 5, true},
        {"UYVY", KV_FORMAT_UYVY, 0, 5, false},
        {"YUY2", KV_FORMAT_YUY2, 0, 5, false},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Fields in order: quality, width, height, format.
        JpegPipe pipe = MakePipe(plugin, {c.quality, kWidth, kHeight, c.format});
        ASSERT_TRUE(pipe.pipe && pipe.boardSide && pipe.output);
        // Room of 307200 bytes after the head, the size of a raw 32-bit frame, for the compressed
        // picture.
        AppDestination stream = ByteStream(kWidth * kHeight * 4);
        AppDestination image(kWidth * kHeight * 4, int(kWidth), int(kHeight), KV_FORMAT_RGB32);
        Connect(pipe, stream);
        Connect(pipe, image);

        // Frame 7 on surface 5; the handler must answer 0.
        EXPECT_EQ(FeedFrame(pipe, c.format, 7, 0x5), 0);

        // One fed frame gives exactly one callback to each connected destination.
        ASSERT_EQ(stream.Frames().size(), 1u);
        const KvFrameInfo &frame = stream.Frames()[0];
        const std::vector<uint8_t> jpeg = stream.SurfaceData();
        // Callback size and the kvGetSurfaceData copy length must match, or the decode below would
        // read a wrong length.
        EXPECT_EQ(frame.dataSize, jpeg.size()) << "the compressed size, which kvGetSurfaceData copies";
        EXPECT_EQ(frame.destHandle, stream.Handle());
        // Recomputed from the same frame number to check the board's block passes through the pipe
        // unchanged.
        const DestCallbackBlock board = BoardBlock(7);
        EXPECT_EQ(frame.timeLow, board.timeLow);
        EXPECT_EQ(frame.timeHigh, board.timeHigh);
        EXPECT_EQ(frame.width, kWidth);
        EXPECT_EQ(frame.height, kHeight);
        EXPECT_EQ(frame.eventWord2, board.eventWord2);
        EXPECT_EQ(frame.eventWord5, 7u);
        EXPECT_EQ(frame.eventWord6, board.eventWord6);
        EXPECT_EQ(frame.eventWord7, board.eventWord7);

        std::string error;
        // Decodes with the test's own decoder, which fills error on failure.
        auto picture = DecodeJpeg(jpeg, error);
        ASSERT_TRUE(picture) << error;
        EXPECT_EQ(picture->width, int(kWidth));
        EXPECT_EQ(picture->height, int(kHeight));
        EXPECT_EQ(picture->components, c.grey ? 1 : 3);
        EXPECT_EQ(picture->lumaQuantiser, c.lumaQuantiser);
        // MissingBars names each bar of the test picture it cannot find; an empty list means every
        // bar came through.
        EXPECT_EQ(MissingBars(*picture, c.grey), std::vector<std::string>{});

        // A destination of another format takes the same bytes from its first byte.
        ASSERT_EQ(image.Frames().size(), 1u);
        EXPECT_EQ(image.Frames()[0].dataSize, jpeg.size());
        // Only the first jpeg.size() bytes are compared; the rest of the image memory is not
        // checked.
        EXPECT_EQ(std::memcmp(image.Memory().data(), jpeg.data(), jpeg.size()), 0);
    }
}

// Covers connect and disconnect rules, destinations too small for a frame, and a callback that
// keeps its frame.
TEST(JpegPipe, DestinationsGetFramesWhileConnectedAndWhenTheyHaveRoom) {
    Plugin plugin;
    ASSERT_NE(plugin.Create(), nullptr) << dlerror();
    JpegPipe pipe = MakePipe(plugin, {0, kWidth, kHeight, KV_FORMAT_RGB32});
    ASSERT_TRUE(pipe.pipe && pipe.boardSide && pipe.output);
    AppDestination roomy = ByteStream(kWidth * kHeight * 4);
    // Room of 256 bytes, 512 in all, too small for the compressed frame.
    AppDestination tooSmall = ByteStream(256);
    // Its callback answers 1, which keeps the frame.
    AppDestination keeping = ByteStream(kWidth * kHeight * 4, 1);
    const uint32_t roomyCookie = Connect(pipe, roomy);
    Connect(pipe, tooSmall);
    Connect(pipe, keeping);
    uint32_t cookie = 0;
    // A destination already connected is refused a second time.
    EXPECT_FALSE(Succeeded(pipe.output->Connect(roomy.Object().get(), &cookie))) << "connected once at a time";
    AppDestination member(4096, 64, 64, KV_FORMAT_MONO8);
    const KvHandle members[] = {member.Handle()};
    // A surface container with one mono member, refused by the pipe with KV_E_NOINTERFACE.
    KvHandle container = kvCreateSurfaceContainer(members, 1);
    ComPtr<IUnknown> containerObject;
    kvGetInterfaceFromHandle(container, &IID_IUnknown, containerObject.put_void());
    EXPECT_EQ(pipe.output->Connect(containerObject.get(), &cookie), KV_E_NOINTERFACE);

    // The keeping callback keeps the pipe's frame from the board, under the pipe's surface.
    EXPECT_EQ(FeedFrame(pipe, KV_FORMAT_RGB32, 1, 0x20003) & 1, 1);
    // Only bit 0 of the handler's answer is checked above; here the roomy stream has its one
    // frame.
    EXPECT_EQ(roomy.Frames().size(), 1u);
    EXPECT_EQ(tooSmall.Frames().size(), 0u);
    // No callback and an empty copy show the pipe skipped it rather than writing part of a frame.
    EXPECT_EQ(tooSmall.SurfaceData().size(), 0u) << "nothing written";
    ASSERT_EQ(keeping.Frames().size(), 1u);
    auto keptDestination = QueryAs<IDestinationDescriptor5>(keeping.Object().get(), IID_IDestinationDescriptor5);
    uint32_t surfaceId = 0;
    keptDestination->GetSurfaceId(&surfaceId);
    EXPECT_EQ(surfaceId, 0x20003u) << "kvUnlockDest on it gives the pipe's frame back";

    // Disconnected, it gets no more frames and its memory is free to lock again.
    EXPECT_EQ(pipe.output->Disconnect(roomyCookie), KV_S_OK);
    // A cookie works once: the second Disconnect fails.
    EXPECT_EQ(pipe.output->Disconnect(roomyCookie), KV_E_FAIL);
    EXPECT_EQ(FeedFrame(pipe, KV_FORMAT_RGB32, 2, 0x20003) & 1, 1);
    // The roomy count stays at 1 after disconnecting, while keeping, still connected, reaches 2.
    EXPECT_EQ(roomy.Frames().size(), 1u);
    EXPECT_EQ(keeping.Frames().size(), 2u);
    // Reconnecting the same destination now succeeds, unlike the refusal above while it was
    // connected.
    EXPECT_EQ(pipe.output->Connect(roomy.Object().get(), &cookie), KV_S_OK);
    // The container is deleted before its member, which is destroyed with the other locals at
    // scope end.
    kvDeleteDest(container);
}

// Payload of 32-bit words in the order quality, width, height, format, sent as four bytes per
// word; shorter payloads stop early.
struct ParamsCase {
    const char *name;
    std::vector<uint32_t> payload;
    bool accepted;
};

// Covers which identifiers kvCreateObject makes, what the pipe reports of itself, and which
// parameters it takes.
TEST(JpegPipe, IsMadeForItsOwnIdentifierAndTakesTheParametersItCanUse) {
    Plugin plugin;
    ASSERT_NE(plugin.Create(), nullptr) << dlerror();
    // Preset to a non-null value so the test sees the refusal clear it.
    IUnknown *object = reinterpret_cast<IUnknown *>(1);
    EXPECT_EQ(plugin.Create()(0, &KV_PIPE_BAYER, &object), KV_E_NOTIMPL);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(plugin.Create()(0, nullptr, &object), KV_E_NOTIMPL);

    // All-zero parameters, accepted like the empty payload that gives 640x480 32-bit.
    JpegPipe pipe = MakePipe(plugin, {});
    ASSERT_TRUE(pipe.pipe && pipe.boardSide && pipe.output);
    GUID guid{};
    EXPECT_EQ(pipe.pipe->GetPipeGuid(&guid), KV_S_OK);
    EXPECT_TRUE(guid == KV_PIPE_JPEG);
    uint32_t slot = 0, destination = 0;
    EXPECT_LT(pipe.pipe->GetSlot(&slot), 0) << "no board slot of its own";
    EXPECT_EQ(pipe.pipe->GetPipeDest(&destination), KV_E_NOTIMPL);
    ComPtr<IUnknown> board;
    EXPECT_LT(pipe.pipe->GetBoard(board.put()), 0) << "made without a device";

    // From these cases, qualities above 100 are refused, width 8192 passes and 8193 fails, UYVY
    // needs an even width, and planar 4:2:2 is not taken.
    const ParamsCase cases[] = {
        {"nothing: 640x480 32-bit", {}, true},
        {"quality 101", {101}, false},
        {"8193 wide", {0, 8193, 480}, false},
        {"8192 by 8192 grey", {0, 8192, 8192, KV_FORMAT_MONO8}, true},
        {"UYVY of an odd width", {0, 321, 240, KV_FORMAT_UYVY}, false},
        {"planar 4:2:2", {0, 320, 240, KV_FORMAT_YUV422_PLANAR}, false},
        {"YUY2", {90, 320, 240, KV_FORMAT_YUY2}, true},
    };
    for (const ParamsCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The empty case sends a zero size and possibly a null pointer from an empty vector.
        EXPECT_EQ(Succeeded(pipe.pipe->SetPipeParams(c.payload.data(), uint32_t(c.payload.size() * 4))), c.accepted);
    }
    korvo::wire::DestDescriptor descriptor{};
    pipe.boardSide->GetDescriptor(&descriptor);
    // Refused payloads leave the frame format alone, so the descriptor shows the last accepted
    // case.
    EXPECT_EQ(descriptor.formatCode, uint32_t(KV_FORMAT_YUY2)) << "the last accepted";
    EXPECT_EQ(descriptor.buffers[0].width, 320);

    // While the board holds the frame buffer, frames keep their size and format.
    ASSERT_EQ(pipe.boardSide->LockMemory(nullptr, 0), KV_S_OK);
    const KvJpegPipeParams larger{0, 640, 480, KV_FORMAT_YUY2}, betterQuality{95, 320, 240, KV_FORMAT_YUY2};
    // A size change is refused while locked, but a quality-only change at the same size and format
    // is accepted.
    EXPECT_LT(pipe.pipe->SetPipeParams(&larger, sizeof larger), 0);
    EXPECT_EQ(pipe.pipe->SetPipeParams(&betterQuality, sizeof betterQuality), KV_S_OK);
    ASSERT_EQ(pipe.boardSide->UnlockMemory(), KV_S_OK);
    // Once unlocked the size change is taken, and the descriptor's buffer follows it.
    EXPECT_EQ(pipe.pipe->SetPipeParams(&larger, sizeof larger), KV_S_OK);
    pipe.boardSide->GetDescriptor(&descriptor);
    EXPECT_EQ(descriptor.buffers[0].width, 640);
    EXPECT_EQ(descriptor.buffers[0].height, 480);
}

}  // namespace
