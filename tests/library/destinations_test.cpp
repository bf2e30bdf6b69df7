// Memory destinations through their exports and their interface: the descriptors the format
// codes give, copying the image out, new parameters, the host transform, the frame
// handler's order, and surface containers.
#include "capture/dest_formats.h"
#include "core/destination_interfaces.h"

#include <korvo/korvo.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace korvo;

// If the query fails, the test fails and a null pointer is returned.
ComPtr<IDestinationDescriptor5> Dest(KvHandle handle) {
    ComPtr<IDestinationDescriptor5> dest;
    EXPECT_EQ(kvGetInterfaceFromHandle(handle, &IID_IDestinationDescriptor5, dest.put_void()), S_OK);
    return dest;
}

// A zero-filled descriptor comes back when the interface is missing, so the field checks fail
// instead of reading garbage.
wire::DestDescriptor DescriptorOf(KvHandle handle) {
    wire::DestDescriptor d{};
    if (auto dest = Dest(handle)) {
        EXPECT_EQ(dest->GetDescriptor(&d), S_OK);
    }
    return d;
}

// A destination handle that is deleted with the test.
struct OwnedDest {
    explicit OwnedDest(KvHandle h) : handle(h) {}
    // Handle 0, from a failed creation, is not deleted.
    ~OwnedDest() {
        if (handle) kvDeleteDest(handle);
    }
    KvHandle handle;
};

// --- Descriptors by format code -------------------------------------------------------------

constexpr int kW = 16, kH = 8;

struct Plane {
    // offset is the byte distance from the start of the caller's buffer to the plane.
    uint32_t bits, width, height, pitch, offset;
};

struct FormatCase {
    uint32_t code;
    uint32_t bitsPerPixel, colorLayout, fourCC, destFlags;
    uint32_t pitch;
    std::vector<Plane> planes = {};  // records 1 and 2 of the planar codes
};

// Used both for failure messages and for the generated test names.
std::string Hex(uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", code);
    return text;
}

// Lets gtest print a case by its format code.
void PrintTo(const FormatCase &c, std::ostream *out) { *out << Hex(c.code); }

class FormatCodes : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatCodes, GiveTheirDescriptor) {
    const FormatCase &c = GetParam();
    // 1024 bytes, enough for the widest format here (6 bytes per pixel, 768 bytes). The Ex form is
    // given this size, so image.size must equal it.
    std::vector<uint8_t> memory(kW * kH * 8);
    OwnedDest dest(kvCreateDestFromBufferEx(memory.data(), int(memory.size()), kW, kH, int(c.code)));
    ASSERT_NE(dest.handle, 0u);
    const wire::DestDescriptor d = DescriptorOf(dest.handle);
    EXPECT_EQ(d.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(d.colorLayout, c.colorLayout);
    EXPECT_EQ(d.fourCC, c.fourCC);
    EXPECT_EQ(d.destFlags, c.destFlags);
    EXPECT_EQ(d.formatCode, c.code);
    EXPECT_EQ(d.memoryKind, wire::kMemoryPageable);  // ordinary memory
    EXPECT_EQ(d.bufferCount, 1u);
    EXPECT_EQ(d.planar, c.planes.empty() ? 0u : 1u);
    const wire::BufferRecord &image = d.buffers[0];
    EXPECT_EQ(image.bits, c.bitsPerPixel);
    EXPECT_EQ(image.width, kW);
    EXPECT_EQ(image.height, kH);
    EXPECT_EQ(image.pitch, c.pitch);
    // The wire record is packed: its 64-bit fields are read by value, never bound by reference.
    EXPECT_EQ(uint64_t{image.hostAddress}, reinterpret_cast<uintptr_t>(memory.data()));
    EXPECT_EQ(image.size, memory.size());
    for (size_t k = 0; k < c.planes.size(); ++k) {
        const wire::BufferRecord &plane = d.buffers[k + 1];
        SCOPED_TRACE("plane " + std::to_string(k + 1));
        EXPECT_EQ(plane.bits, c.planes[k].bits);
        EXPECT_EQ(uint32_t(plane.width), c.planes[k].width);
        EXPECT_EQ(uint32_t(plane.height), c.planes[k].height);
        EXPECT_EQ(plane.pitch, c.planes[k].pitch);
        EXPECT_EQ(uint64_t{plane.hostAddress}, reinterpret_cast<uintptr_t>(memory.data()) + c.planes[k].offset);
    }
}

constexpr uint32_t kYuy2 = 0x32595559, kUyvy = 0x59565955;
constexpr uint32_t w = kW, h = kH;

// Worked planes, with w = 16 and h = 8. For 0x10C the main plane has pitch 16, and two 8 × 4
// planes start at w*h = 128 and 128 + 32 = 160. For 0x111 the 8 × 8 planes start at 128 and (16 +
// 8) * 8 = 192. For 0x120 the 10-bit planes start at 2wh = 256 and 3wh = 384. For 0x1018 the main
// pitch is only w, while 0x1118 has 3w; both put full-size planes at wh and 2wh. Only 0x808 sets
// destFlags, to 0x10.
INSTANTIATE_TEST_SUITE_P(
    Destinations, FormatCodes,
    ::testing::Values(
        FormatCase{0x0F, 15, 0, 0, 0, 2 * w}, FormatCase{0x10, 16, 0, 0, 0, 2 * w},
        FormatCase{0x18, 24, 0, 0, 0, 3 * w},
        FormatCase{0x10C,
                   16,
                   1,
                   0,
                   0,
                   w,
                   {{8, w / 2, h / 2, w / 2, w *h}, {8, w / 2, h / 2, w / 2, w *h + (w / 2) * (h / 2)}}},
        FormatCase{0x10F, 16, 1, kUyvy, 0, 2 * w}, FormatCase{0x110, 16, 1, kYuy2, 0, 2 * w},
        FormatCase{0x111, 16, 1, 0, 0, w, {{8, w / 2, h, w / 2, w *h}, {8, w / 2, h, w / 2, (w + w / 2) * h}}},
        FormatCase{0x120, 10, 1, 0, 0, 2 * w, {{10, w / 2, h, w / 2, 2 * w *h}, {10, w / 2, h, w / 2, 3 * w *h}}},
        FormatCase{0x208, 8, 2, 0, 0, w}, FormatCase{0x20A, 10, 2, 0, 0, 2 * w}, FormatCase{0x20C, 12, 2, 0, 0, 2 * w},
        FormatCase{0x20D, 14, 2, 0, 0, 2 * w}, FormatCase{0x210, 16, 2, 0, 0, 2 * w}, FormatCase{0x408, 8, 3, 0, 0, w},
        FormatCase{0x808, 8, 2, 0, 0x10, w},
        FormatCase{0x1018, 24, 0, 0, 0, w, {{8, w, h, w, w *h}, {8, w, h, w, 2 * w *h}}},
        FormatCase{0x1118, 24, 1, 0, 0, 3 * w, {{8, w, h, w, w *h}, {8, w, h, w, 2 * w *h}}},
        FormatCase{0x1130, 48, 1, 0, 0, 6 * w, {{10, w, h, w, 2 * w *h}, {10, w, h, w, 4 * w *h}}},
        FormatCase{0x2018, 24, 0, 0, 0, 3 * w}, FormatCase{0x20, 32, 0, 0, 0, 4 * w},
        // Codes nobody knows are 32-bit packed RGB, keeping the code they were given.
        FormatCase{0x05, 32, 0, 0, 0, 4 * w}, FormatCase{0x4242, 32, 0, 0, 0, 4 * w}),
    [](const auto &info) { return Hex(info.param.code); });

// The board writes every plane: the locked range is the whole image, not plane 0 alone.
TEST(Destinations, ImageExtentCoversEveryPlane) {
    struct Case {
        uint32_t code;
        uint64_t extent;
    } cases[] = {
        {0x10C, w * h * 3 / 2}, {0x111, 2 * w * h},  {0x120, 4 * w * h}, {0x1018, 3 * w * h},
        {0x1118, 3 * w * h},    {0x1130, 6 * w * h}, {0x18, 3 * w * h},  {0x408, w * h},
    };
    // An address with no memory behind it; only extents are asked for.
    uint8_t *buffer = reinterpret_cast<uint8_t *>(uintptr_t(0x10000));
    for (const Case &c : cases) {
        EXPECT_EQ(ImageExtent(MemoryDescriptor(buffer, 0, kW, kH, c.code)), c.extent) << Hex(c.code);
    }
    // Geometry taken from the source is not known before a frame comes.
    EXPECT_EQ(ImageExtent(MemoryDescriptor(buffer, 4096, -1, -1, 0x10C)), 0u);
}

TEST(Destinations, FromBufferSizesTheBufferFromTheCode) {
    std::vector<uint8_t> memory(kW * kH * 4);
    // The plain form computes the buffer size as width × height × bytes per pixel. 0x10C uses 2
    // bytes here (256 bytes) although its extent is w*h*3/2.
    for (auto [code, bytesPerPixel] : {std::pair{0x18, 3u}, {0x10C, 2u}, {0x20, 4u}, {0x1130, 6u}}) {
        OwnedDest dest(kvCreateDestFromBuffer(memory.data(), kW, kH, code));
        ASSERT_NE(dest.handle, 0u);
        EXPECT_EQ(DescriptorOf(dest.handle).buffers[0].size, w * h * bytesPerPixel) << Hex(code);
    }
    // Negative geometry is refused by the plain form, while the Ex form accepts -1 × -1 but
    // refuses a negative size.
    EXPECT_EQ(kvCreateDestFromBuffer(memory.data(), -1, kH, 0x20), 0u);
    EXPECT_EQ(kvCreateDestFromBuffer(memory.data(), kW, -1, 0x20), 0u);
    // The extended form takes the geometry from the source.
    OwnedDest fromSource(kvCreateDestFromBufferEx(memory.data(), 100, -1, -1, 0x20));
    ASSERT_NE(fromSource.handle, 0u);
    EXPECT_EQ(DescriptorOf(fromSource.handle).buffers[0].width, -1);
    EXPECT_EQ(kvCreateDestFromBufferEx(memory.data(), -1, kW, kH, 0x20), 0u);
    // Only display-surface destinations have a second view.
    EXPECT_EQ(kvDuplicateDest(fromSource.handle), 0u);
}

// --- Copying the image out -------------------------------------------------------------

std::vector<uint8_t> Pattern(size_t size) {
    // Bytes 1, 2, 3, … (wrapping to 0 after 255), so a copy taken from the wrong offset shows up.
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t(1));
    return bytes;
}

TEST(SurfaceData, ReportsTheSizeAndCopiesTheImage) {
    std::vector<uint8_t> memory = Pattern(4 * 3 * 3);  // 4 × 3 RGB24: lines of 12 bytes
    OwnedDest dest(kvCreateDestFromBuffer(memory.data(), 4, 3, 0x18));
    int size = 0;
    // With no buffer the call fails but reports the 36 bytes needed; a size of 35 likewise fails,
    // resets size to 36, and copies nothing.
    EXPECT_EQ(kvGetSurfaceData(dest.handle, nullptr, &size), -1);
    EXPECT_EQ(size, 36);
    std::vector<uint8_t> out(36);
    size = 35;
    EXPECT_EQ(kvGetSurfaceData(dest.handle, out.data(), &size), -1);
    EXPECT_EQ(size, 36);
    EXPECT_EQ(out, std::vector<uint8_t>(36));  // nothing copied
    EXPECT_EQ(kvGetSurfaceData(dest.handle, out.data(), &size), 0);
    EXPECT_EQ(out, memory);
    // A missing size pointer and handle 0 both fail.
    EXPECT_EQ(kvGetSurfaceData(dest.handle, out.data(), nullptr), -1);
    EXPECT_EQ(kvGetSurfaceData(0, out.data(), &size), -1);
}

// Lines of 15 bytes are read at a stride of 16 and packed to 15 in the output: 5 × 3 gives 45
// bytes.
TEST(SurfaceData, LinesWhosePitchIsNotAMultipleOfFourAreReadAtFourByteStrides) {
    // 5 × 3 RGB24: 15 bytes of image in every 16 bytes of memory.
    std::vector<uint8_t> memory = Pattern(16 * 3);
    OwnedDest dest(kvCreateDestFromBufferEx(memory.data(), int(memory.size()), 5, 3, 0x18));
    std::vector<uint8_t> out(45);
    int size = int(out.size());
    ASSERT_EQ(kvGetSurfaceData(dest.handle, out.data(), &size), 0);
    EXPECT_EQ(size, 45);
    for (int y = 0; y < 3; ++y)
        EXPECT_TRUE(std::equal(out.begin() + y * 15, out.begin() + (y + 1) * 15, memory.begin() + y * 16)) << y;
    // A buffer of exactly the image's bytes cannot be read at those strides: nothing is read past it.
    std::vector<uint8_t> exact = Pattern(45);
    // At stride 16 the third line would cover bytes 32 to 46, past the 45-byte buffer, so the copy
    // is refused.
    OwnedDest tight(kvCreateDestFromBuffer(exact.data(), 5, 3, 0x18));
    EXPECT_EQ(kvGetSurfaceData(tight.handle, out.data(), &size), -1);
}

TEST(SurfaceData, ByteStreamsCopyTheStoredLength) {
    std::vector<uint8_t> memory = Pattern(256 + 64);
    const uint32_t stored = 10;
    // The first four bytes, in host order, hold the stream's length; the data starts at offset
    // 256.
    std::memcpy(memory.data(), &stored, 4);
    OwnedDest dest(kvCreateDestFromBufferEx(memory.data(), int(memory.size()), 64, 1, 0x408));
    int size = 0;
    EXPECT_EQ(kvGetSurfaceData(dest.handle, nullptr, &size), -1);
    EXPECT_EQ(size, 10);
    std::vector<uint8_t> out(10);
    ASSERT_EQ(kvGetSurfaceData(dest.handle, out.data(), &size), 0);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), memory.begin() + 256));
    // A stored length the buffer cannot hold is refused.
    const uint32_t tooLong = 65;
    std::memcpy(memory.data(), &tooLong, 4);
    size = 100;
    std::vector<uint8_t> big(100);
    EXPECT_EQ(kvGetSurfaceData(dest.handle, big.data(), &size), -1);
}

TEST(SurfaceData, GeometryFromTheSourceCopiesUpToTheBufferSize) {
    std::vector<uint8_t> memory = Pattern(100);
    OwnedDest dest(kvCreateDestFromBufferEx(memory.data(), 100, -1, -1, 0x20));
    int size = 0;
    // Unlike the fixed-geometry forms, the size query succeeds here, reporting the 100-byte buffer
    // size.
    EXPECT_EQ(kvGetSurfaceData(dest.handle, nullptr, &size), 0);
    EXPECT_EQ(size, 100);
    std::vector<uint8_t> out(40);
    size = 40;
    // A 40-byte request copies the first 40 bytes and reports 40.
    ASSERT_EQ(kvGetSurfaceData(dest.handle, out.data(), &size), 0);
    EXPECT_EQ(size, 40);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), memory.begin()));
}

// --- Parameters --------------------------------------------------------------------------

TEST(Destinations, SetParamsSetsOriginAndGeometryAndThePitch) {
    std::vector<uint8_t> memory(64 * 64 * 4);
    for (auto [code, bytesPerPixel] : {std::pair{0x20, 4u}, {0x10C, 2u}, {0x208, 1u}}) {
        OwnedDest dest(kvCreateDestFromBufferEx(memory.data(), int(memory.size()), kW, kH, code));
        // The origin is (3, 4) and the size 10 × 6. The pitch is recomputed from the new width: 10
        // × 4 = 40 for 0x20, 20 for 0x10C (2 bytes per pixel), and 10 for 0x208.
        ASSERT_EQ(kvSetDestParams(dest.handle, 3, 4, 10, 6), 0);
        const wire::DestDescriptor d = DescriptorOf(dest.handle);
        EXPECT_EQ(d.originX, 3);
        EXPECT_EQ(d.originY, 4);
        EXPECT_EQ(d.buffers[0].width, 10);
        EXPECT_EQ(d.buffers[0].height, 6);
        EXPECT_EQ(d.buffers[0].pitch, 10 * bytesPerPixel) << Hex(code);
    }
    // Handle 0 is refused.
    EXPECT_EQ(kvSetDestParams(0, 0, 0, 1, 1), -1);
}

TEST(Destinations, DestWordsAndFlagsGoIntoTheDescriptor) {
    std::vector<uint8_t> memory(kW * kH * 4);
    OwnedDest dest(kvCreateDestFromBuffer(memory.data(), kW, kH, 0x20));
    ComPtr<IDestination> words;
    ASSERT_EQ(kvGetInterfaceFromHandle(dest.handle, &IID_IDestination, words.put_void()), S_OK);
    // The words are set through IDestination and the flags through IDestinationDescriptor5; both
    // end up in the same descriptor.
    EXPECT_EQ(words->SetDestWords(0x1234, 0xABCD), S_OK);
    EXPECT_EQ(Dest(dest.handle)->SetDestFlags(0x10), S_OK);
    const wire::DestDescriptor d = DescriptorOf(dest.handle);
    EXPECT_EQ(d.destWordA, 0x1234);
    EXPECT_EQ(d.destWordB, 0xABCD);
    EXPECT_EQ(d.destFlags, 0x10u);
}

// --- The frame handler -------------------------------------------------------------------

// The information of a frame of the given size, as the board hands it over.
class FrameInfo final : public IDestCallbackInfo {
public:
    // Only width, height and kind are set; GetInfo hands out a copy of this block.
    FrameInfo(uint32_t width, uint32_t height) {
        block_.width = width;
        block_.height = height;
        block_.kind = kDestCallbackKind;
    }
    HRESULT QueryInterface(const GUID &iid, void **object) override {
        if (iid != IID_IUnknown && iid != IID_IDestCallbackInfo) return E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    // Fixed counts: the object is never freed through reference counting.
    uint32_t AddRef() override { return 2; }  // lives on the test's stack
    uint32_t Release() override { return 1; }
    HRESULT GetInfo(DestCallbackBlock *block) override {
        *block = block_;
        return S_OK;
    }

private:
    DestCallbackBlock block_{};
};

// Writes its name into a shared log when invoked and answers `result`.
class Recorder final : public ICallbackContainer {
public:
    // Recorders share one log, so its order is the order of invocation. result_ is written only
    // when the caller passes a result pointer.
    Recorder(std::string name, std::vector<std::string> &log, int32_t result = 0)
        : name_(std::move(name)), log_(log), result_(result) {}
    // Adds a reference like any COM object, so refs shows what the destination still holds; the
    // test expects 0 after removal.
    HRESULT QueryInterface(const GUID &iid, void **object) override {
        if (iid != IID_IUnknown && iid != IID_ICallbackContainer) return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    HRESULT Invoke(IUnknown *info, int32_t *result) override {
        // The destination must pass info that answers for IDestCallbackInfo.
        EXPECT_TRUE(QueryAs<IDestCallbackInfo>(info, IID_IDestCallbackInfo));
        log_.push_back(name_);
        if (result) *result = result_;
        return S_OK;
    }
    uint32_t refs = 0;

private:
    std::string name_;
    std::vector<std::string> &log_;
    int32_t result_;
};

TEST(FrameHandler, ListenersRunInCookieOrderThenTheCallback) {
    std::vector<uint8_t> memory(16);
    OwnedDest handle(kvCreateDestFromBuffer(memory.data(), 2, 2, 0x208));
    auto dest = Dest(handle.handle);
    std::vector<std::string> log;
    Recorder first("first", log, 4), second("second", log, 8), callback("callback", log, 1);
    // 99 shows the cookies are really written: they start at 0 and rise with each listener.
    uint32_t cookieFirst = 99, cookieSecond = 99;
    ASSERT_EQ(dest->AddListener(&first, &cookieFirst), S_OK);
    ASSERT_EQ(dest->AddListener(&second, &cookieSecond), S_OK);
    EXPECT_EQ(cookieFirst, 0u);
    EXPECT_EQ(cookieSecond, 1u);
    ASSERT_EQ(dest->SetCallback(&callback), S_OK);
    FrameInfo info(2, 2);
    int32_t result = 0;
    ASSERT_EQ(dest->OnFrame(&info, &result), S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "callback"}));
    // The callback runs last and its 1 wins over the listeners' 4 and 8.
    EXPECT_EQ(result, 1);  // the callback's answer, not a listener's

    log.clear();
    EXPECT_EQ(dest->RemoveListener(cookieFirst), S_OK);
    // A cookie can be removed only once.
    EXPECT_EQ(dest->RemoveListener(cookieFirst), E_FAIL);
    EXPECT_EQ(first.refs, 0u);
    EXPECT_EQ(dest->SetCallback(nullptr), S_OK);
    EXPECT_EQ(callback.refs, 0u);
    result = 0;
    // With no callback set, the result keeps the 0 it had before.
    ASSERT_EQ(dest->OnFrame(&info, &result), S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"second"}));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dest->RemoveListener(cookieSecond), S_OK);
}

// Writes pixels into the destination's own buffer at its host address and runs one frame of the
// given size, with no result pointer. The buffer must hold pixels.size() words. It returns the
// buffer's contents afterwards.
std::vector<uint32_t> RunFrame(KvHandle handle, std::vector<uint32_t> pixels, uint32_t frameWidth,
                               uint32_t frameHeight) {
    FrameInfo info(frameWidth, frameHeight);
    auto dest = Dest(handle);
    wire::DestDescriptor d = DescriptorOf(handle);
    auto *image = reinterpret_cast<uint32_t *>(uintptr_t(d.buffers[0].hostAddress));
    std::copy(pixels.begin(), pixels.end(), image);
    EXPECT_EQ(dest->OnFrame(&info, nullptr), S_OK);
    return std::vector<uint32_t>(image, image + pixels.size());
}

TEST(FrameHandler, RotatesThirtyTwoBitImagesOnTheHost) {
    // 3 pixels wide, 2 lines.
    const std::vector<uint32_t> image = {1, 2, 3, 4, 5, 6};
    std::vector<uint32_t> memory(6);
    OwnedDest dest(kvCreateDestFromBuffer(memory.data(), 3, 2, 0x20));
    ComPtr<IDestinationOp> op;
    ASSERT_EQ(kvGetInterfaceFromHandle(dest.handle, &IID_IDestinationOp, op.put_void()), S_OK);

    EXPECT_EQ(RunFrame(dest.handle, image, 3, 2), image);
    struct Case {
        int32_t degrees;
        std::vector<uint32_t> turned;  // 2 pixels wide, 3 lines
    } cases[] = {{90, {4, 1, 5, 2, 6, 3}}, {270, {3, 6, 2, 5, 1, 4}}, {0, image}};
    for (const Case &c : cases) {
        ASSERT_EQ(op->SetRotation(c.degrees), S_OK);
        EXPECT_EQ(RunFrame(dest.handle, image, 3, 2), c.turned) << c.degrees;
    }
    // 180 is refused; 0, from the last case, is still in effect, so the image stays as it is.
    EXPECT_EQ(op->SetRotation(180), E_FAIL);
    EXPECT_EQ(RunFrame(dest.handle, image, 3, 2), image);

    // Geometry from the source: the frame's size is used.
    OwnedDest fromSource(kvCreateDestFromBufferEx(memory.data(), 24, -1, -1, 0x20));
    ComPtr<IDestinationOp> sourceOp;
    ASSERT_EQ(kvGetInterfaceFromHandle(fromSource.handle, &IID_IDestinationOp, sourceOp.put_void()), S_OK);
    ASSERT_EQ(sourceOp->SetRotation(90), S_OK);
    EXPECT_EQ(RunFrame(fromSource.handle, image, 3, 2), (std::vector<uint32_t>{4, 1, 5, 2, 6, 3}));
    // ...but never past the buffer: a frame larger than it is left alone.
    EXPECT_EQ(RunFrame(fromSource.handle, image, 3, 3), image);

    // Other formats are not turned.
    OwnedDest rgb24(kvCreateDestFromBufferEx(memory.data(), 24, 2, 3, 0x18));
    ComPtr<IDestinationOp> rgb24Op;
    ASSERT_EQ(kvGetInterfaceFromHandle(rgb24.handle, &IID_IDestinationOp, rgb24Op.put_void()), S_OK);
    ASSERT_EQ(rgb24Op->SetRotation(90), S_OK);
    EXPECT_EQ(RunFrame(rgb24.handle, image, 2, 3), image);
}

// --- Surface containers ------------------------------------------------------------------

TEST(SurfaceContainers, HoldTheirMembersInOrder) {
    // Three 4 × 4 32-bit members of 64 bytes each, laid out back to back.
    std::vector<uint8_t> memory(3 * 64);
    KvHandle members[3];
    for (int i = 0; i < 3; ++i) members[i] = kvCreateDestFromBuffer(memory.data() + 64 * i, 4, 4, 0x20);
    KvHandle container = kvCreateSurfaceContainer(members, 3);
    ASSERT_NE(container, 0u);
    ComPtr<IDestinationDescriptorContainer> list;
    ASSERT_EQ(kvGetInterfaceFromHandle(container, &IID_IDestinationDescriptorContainer, list.put_void()), S_OK);
    uint32_t count = 0;
    ASSERT_EQ(list->GetCount(&count), S_OK);
    EXPECT_EQ(count, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        ComPtr<IDestinationDescriptor5> member;
        ASSERT_EQ(list->GetItem(member.put(), i), S_OK);
        wire::DestDescriptor d{};
        member->GetDescriptor(&d);
        EXPECT_EQ(uint64_t{d.buffers[0].hostAddress}, reinterpret_cast<uintptr_t>(memory.data() + 64 * i));
    }
    ComPtr<IDestinationDescriptor5> past;
    // An index past the end fails and leaves the pointer null.
    EXPECT_EQ(list->GetItem(past.put(), 3), E_FAIL);
    EXPECT_FALSE(past);
    // The container keeps its members when their handles go.
    for (KvHandle member : members) EXPECT_EQ(kvDeleteDest(member), 0);
    ComPtr<IDestinationDescriptor5> kept;
    // Item 2 is still available after all member handles are deleted.
    EXPECT_EQ(list->GetItem(kept.put(), 2), S_OK);
    kvDeleteHandle(container);

    // A null array and a handle that names nothing both give 0; deleting handle 0 fails.
    EXPECT_EQ(kvCreateSurfaceContainer(nullptr, 1), 0u);
    const KvHandle unknown[] = {0x7FFFFFFF};
    EXPECT_EQ(kvCreateSurfaceContainer(unknown, 1), 0u);
    EXPECT_EQ(kvDeleteDest(0), -1);
}

}  // namespace
