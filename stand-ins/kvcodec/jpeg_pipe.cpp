/*
 * The JPEG pipe keeps a frame store: a page-aligned buffer wrapped as an inner destination that
 * the board locks and writes into. Most destination calls are forwarded to that inner destination.
 * SetPipeParams builds or replaces the store, but it refuses to replace it while the board holds
 * the memory. On each frame, OnFrame compresses the store's pixels, writes the JPEG into every
 * connected destination with room, and then calls OnFrame on each destination that received it.
 * settingsLock_ guards the store and boardHolds_, and destinationsLock_ guards the connections;
 * CompressAndWrite takes the settings lock first.
 */
#include "jpeg_pipe.h"

#include "byte_delivery.h"
#include "frame_info.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace kvcodec {

using korvo::ComPtr;
using korvo::Failed;
using korvo::IDestinationDescriptor5;
using korvo::platform::MutexLock;

namespace {

// The size used to round the frame buffer up to whole pages.
constexpr size_t kPage = 4096;

// No C++ exception may reach the library, which calls the pipe from C-style interfaces:
// running out of memory is a result.
template <typename Call>
HRESULT Guarded(Call call) {
    try {
        return call();
    } catch (const std::bad_alloc &) {
        return KV_E_OUTOFMEMORY;
    } catch (...) {
        return KV_E_FAIL;
    }
}

// The plug-in's messages go where the system's debug output goes: the file named by
// KORVO_DEBUG_FILE, else standard error; one write each, so that messages never mix.
void Say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char *format, ...) {
    char text[256] = "kvcodec: ";
    const size_t prefix = std::strlen(text);
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text + prefix, sizeof text - prefix, format, arguments);
    va_end(arguments);
    int file = -1;
    // The file is opened and closed for each message, so a change of KORVO_DEBUG_FILE takes effect
    // at the next one.
    if (const char *path = std::getenv("KORVO_DEBUG_FILE"); path && *path)
        file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ssize_t written = write(file >= 0 ? file : STDERR_FILENO, text, std::strlen(text));
    (void)written;  // a message that cannot be written is lost, as a debug message is
    if (file >= 0) close(file);
}

}  // namespace

JpegPipe *JpegPipe::Create(IUnknown *board) {
    // The caller receives the one reference taken here; a failed allocation returns null.
    auto *pipe = new (std::nothrow) JpegPipe(board);
    if (pipe) pipe->AddRef();
    return pipe;
}

HRESULT JpegPipe::QueryInterface(const GUID &iid, void **object) {
    if (!object) return KV_E_POINTER;
    // Every pipe identifier gets the same IPipe2 pointer, and every descriptor version gets the
    // IDestinationDescriptor5 pointer.
    if (iid == IID_IUnknown || iid == IID_IPipe || iid == IID_IPipe2) {
        *object = static_cast<korvo::IPipe2 *>(this);
    } else if (iid == IID_IDestinationDescriptor || iid == IID_IDestinationDescriptor2 ||
               iid == IID_IDestinationDescriptor3 || iid == IID_IDestinationDescriptor4 ||
               iid == IID_IDestinationDescriptor5) {
        *object = static_cast<IDestinationDescriptor5 *>(this);
    } else if (iid == IID_ISourceDescriptor) {
        *object = static_cast<korvo::ISourceDescriptor *>(this);
    } else {
        *object = nullptr;
        return KV_E_NOINTERFACE;
    }
    AddRef();
    return KV_S_OK;
}

uint32_t JpegPipe::Release() {
    const uint32_t count = refs_.Decrement();
    if (count == 0) delete this;
    return count;
}

// ---- IPipe2 -----------------------------------------------------------------------------

std::unique_ptr<JpegPipe::FrameStore> JpegPipe::MakeFrameStore(const PipeSettings &settings) {
    auto store = std::make_unique<FrameStore>();
    store->settings = settings;
    const uint64_t bytes = settings.FrameBytes();
    // Whole pages: the board locks the buffer page by page.
    store->pixels = {static_cast<uint8_t *>(std::aligned_alloc(kPage, (bytes + kPage - 1) / kPage * kPage)), std::free};
    if (!store->pixels) return nullptr;
    const KvHandle handle = kvCreateDestFromBufferEx(store->pixels.get(), int(bytes), int(settings.width),
                                                     int(settings.height), int(settings.format));
    if (!handle) return nullptr;
    // The pipe keeps the destination by its own reference; the handle is not the application's.
    kvGetInterfaceFromHandle(handle, &IID_IDestinationDescriptor5, store->inner.put_void());
    // The handle is deleted once the pipe holds its own reference; if that reference was not
    // obtained, inner stays null and the check below fails.
    kvDeleteDest(handle);
    korvo::wire::DestDescriptor descriptor{};
    if (!store->inner || Failed(store->inner->GetDescriptor(&descriptor))) return nullptr;
    // The pitch comes from the inner destination's descriptor, so the encoder steps lines as the
    // board writes them.
    store->pitch = descriptor.buffers[0].pitch;
    return store;
}

HRESULT JpegPipe::SetPipeParams(const void *payload, uint32_t length) {
    return Guarded([&] {
        auto settings = ReadPipeSettings(payload, length);
        if (!settings) return KV_E_FAIL;
        MutexLock guard(settingsLock_);
        // Frames of the same shape keep the buffer, even while the board holds it, and take only
        // the new quality.
        if (frames_ && frames_->settings.SameFrames(*settings)) {
            frames_->settings.quality = settings->quality;
            return KV_S_OK;
        }
        if (boardHolds_) return KV_E_FAIL;  // the board writes frames of the old size into the old buffer
        auto store = MakeFrameStore(*settings);
        if (!store) return KV_E_OUTOFMEMORY;
        // Assigning the new store frees the old buffer and releases its inner destination.
        frames_ = std::move(store);
        return KV_S_OK;
    });
}

HRESULT JpegPipe::GetPipeGuid(GUID *pipe) {
    if (!pipe) return KV_E_POINTER;
    *pipe = KV_PIPE_JPEG;
    return KV_S_OK;
}

HRESULT JpegPipe::GetBoard(IUnknown **board) {
    if (!board) return KV_E_POINTER;
    *board = ComPtr<IUnknown>(board_).detach();
    // A pipe made without a board reports failure here.
    return *board ? KV_S_OK : KV_E_FAIL;
}

// ---- IDestinationDescriptor5 --------------------------------------------------------------

ComPtr<IDestinationDescriptor5> JpegPipe::Inner() {
    MutexLock guard(settingsLock_);
    // A reference is copied under the lock, so the forwarding methods run unlocked while the store
    // may be replaced.
    return frames_ ? frames_->inner : nullptr;
}

HRESULT JpegPipe::GetDescriptor(korvo::wire::DestDescriptor *descriptor) {
    auto inner = Inner();
    return inner ? inner->GetDescriptor(descriptor) : KV_E_FAIL;
}

HRESULT JpegPipe::LockMemory(IUnknown *owner, uint32_t flags) {
    MutexLock guard(settingsLock_);
    if (!frames_) return KV_E_FAIL;
    HRESULT hr = frames_->inner->LockMemory(owner, flags);
    // boardHolds_ is set only when the inner lock succeeded, and it blocks replacing the store
    // until UnlockMemory.
    if (!Failed(hr)) boardHolds_ = true;
    return hr;
}

HRESULT JpegPipe::UnlockMemory() {
    MutexLock guard(settingsLock_);
    if (!frames_) return KV_E_FAIL;
    boardHolds_ = false;
    return frames_->inner->UnlockMemory();
}

HRESULT JpegPipe::GetData(uint32_t *size, void *buffer) {
    auto inner = Inner();
    return inner ? inner->GetData(size, buffer) : KV_E_FAIL;
}

HRESULT JpegPipe::SetConnectedSlot(int32_t slot) {
    auto inner = Inner();
    return inner ? inner->SetConnectedSlot(slot) : KV_E_FAIL;
}

HRESULT JpegPipe::GetConnectedSlot(int32_t *slot) {
    auto inner = Inner();
    return inner ? inner->GetConnectedSlot(slot) : KV_E_FAIL;
}

HRESULT JpegPipe::SetSurfaceId(uint32_t surfaceId) {
    auto inner = Inner();
    return inner ? inner->SetSurfaceId(surfaceId) : KV_E_FAIL;
}

HRESULT JpegPipe::GetSurfaceId(uint32_t *surfaceId) {
    auto inner = Inner();
    return inner ? inner->GetSurfaceId(surfaceId) : KV_E_FAIL;
}

HRESULT JpegPipe::SetDestFlags(uint32_t flags) {
    auto inner = Inner();
    return inner ? inner->SetDestFlags(flags) : KV_E_FAIL;
}

HRESULT JpegPipe::GetMemoryObject(IUnknown **memory) {
    auto inner = Inner();
    return inner ? inner->GetMemoryObject(memory) : KV_E_FAIL;
}

std::vector<ComPtr<IDestinationDescriptor5>> JpegPipe::CompressAndWrite(uint32_t *size) {
    std::vector<ComPtr<IDestinationDescriptor5>> written;
    // The settings lock is held through encoding, so SetPipeParams cannot swap the buffer
    // mid-frame, and the encoder's output stays valid for the whole delivery.
    MutexLock settings(settingsLock_);
    if (!frames_) return written;
    const PipeSettings &frame = frames_->settings;
    std::string error;
    auto jpeg = encoder_.Encode({frames_->pixels.get(), frame.width, frame.height, frames_->pitch, frame.format},
                                frame.quality, error);
    if (jpeg.empty()) {
        Say("a %ux%u frame was not compressed (%s)\n", frame.width, frame.height, error.c_str());
        return written;
    }
    *size = uint32_t(jpeg.size());
    // The destinations lock is taken inside the settings lock; taking them in the other order
    // anywhere would risk deadlock.
    MutexLock destinations(destinationsLock_);
    for (auto &[cookie, connected] : destinations_) {
        const Delivery delivery = WriteBytes(*connected.destination, jpeg);
        if (delivery.written) {
            written.push_back(connected.destination);
        } else if (!connected.toldTooSmall) {
            connected.toldTooSmall = true;
            Say("destination %u has room for %llu bytes, not for a JPEG of %zu: it gets no frame that large\n", cookie,
                (unsigned long long)delivery.room, jpeg.size());
        }
    }
    // The returned references keep these destinations alive after both locks are released, while
    // OnFrame calls them.
    return written;
}

HRESULT JpegPipe::OnFrame(IUnknown *info, int32_t *result) {
    return Guarded([&] {
        if (result) *result = 0;
        korvo::DestCallbackBlock block{};
        block.kind = korvo::kDestCallbackKind;
        // When info lacks IDestCallbackInfo, the block keeps its zeroed fields and only its kind.
        if (auto frame = korvo::QueryAs<korvo::IDestCallbackInfo>(info, IID_IDestCallbackInfo)) frame->GetInfo(&block);
        uint32_t surfaceId = 0;
        // The pipe's own surface id is copied to each destination before its callback.
        GetSurfaceId(&surfaceId);

        auto written = CompressAndWrite(&block.dataSize);
        // When no destination received the frame, nobody is called back and the frame counts as
        // handled.
        if (written.empty()) return KV_S_OK;
        auto jpegInfo = FrameInfo::Make(block);
        if (!jpegInfo) return KV_E_OUTOFMEMORY;
        int32_t keep = 0;
        for (const auto &destination : written) {
            destination->SetSurfaceId(surfaceId);
            int32_t answer = 0;
            destination->OnFrame(jpegInfo.get(), &answer);
            // Only the low bit of each answer is kept: if any destination answers 1, the result is
            // 1.
            keep |= answer & 1;
        }
        if (result) *result = keep;
        return KV_S_OK;
    });
}

// ---- ISourceDescriptor --------------------------------------------------------------------

HRESULT JpegPipe::Connect(IUnknown *destination, uint32_t *cookie) {
    if (!destination || !cookie) return KV_E_POINTER;
    auto dest = korvo::QueryAs<IDestinationDescriptor5>(destination, IID_IDestinationDescriptor5);
    if (!dest) return KV_E_NOINTERFACE;
    // Memory is locked before the destination is registered, and unlocked again if registration
    // throws.
    if (HRESULT hr = dest->LockMemory(static_cast<korvo::IPipe2 *>(this), 0); Failed(hr)) return hr;
    HRESULT hr = Guarded([&] {
        MutexLock guard(destinationsLock_);
        destinations_.emplace(nextCookie_, Connected{dest, false});
        *cookie = nextCookie_++;
        return KV_S_OK;
    });
    if (Failed(hr)) dest->UnlockMemory();
    return hr;
}

HRESULT JpegPipe::Disconnect(uint32_t cookie) {
    ComPtr<IDestinationDescriptor5> dest;
    {
        MutexLock guard(destinationsLock_);
        auto found = destinations_.find(cookie);
        if (found == destinations_.end()) return KV_E_FAIL;
        dest = std::move(found->second.destination);
        destinations_.erase(found);
    }
    // The unlock runs outside destinationsLock_, on the reference taken out of the map.
    return dest->UnlockMemory();
}

}  // namespace kvcodec
