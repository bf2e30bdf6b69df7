// The JPEG encoder pipe: a destination the board writes frames into, and a source of JPEG
// pictures for the destinations connected to it on the host.
//
// Its destination side is an inner memory destination over the pipe's own frame buffer,
// made through the public interface, to which every destination operation the board uses is
// forwarded: the board connects the pipe like any memory destination (pipe code 1) and calls
// its frame handler, OnFrame, on the board's service thread. OnFrame compresses the frame
// and writes the JPEG into every destination connected to the pipe (byte_delivery.h), then
// runs each one's frame handler with the frame's information and the JPEG's size.
#pragma once

#include "core/destination_interfaces.h"
#include "jpeg_encoder.h"
#include "pipe_settings.h"
#include "platform/mutex.h"

#include <cstdint>
#include <map>
#include <memory>

namespace kvcodec {

class JpegPipe final : public korvo::IPipe2, public korvo::IDestinationDescriptor5, public korvo::ISourceDescriptor {
public:
    // With one reference, or null when there is no memory for it. `board`: the device the
    // pipe was made for (its base-device interface), or null.
    static JpegPipe *Create(IUnknown *board);

    // IUnknown: the pipe is one object, whichever interface it is reached through.
    HRESULT QueryInterface(const GUID &iid, void **object) override;
    uint32_t AddRef() override { return refs_.Increment(); }
    uint32_t Release() override;

    // IPipe2. The payload is jpeg_pipe_params.h's; the frames' size and format cannot change
    // while the board holds the frame buffer (connected to a source).
    HRESULT SetPipeParams(const void *payload, uint32_t length) override EXCLUDES(settingsLock_);
    HRESULT GetPipeGuid(GUID *pipe) override;
    HRESULT GetSlot(uint32_t *slot) override { return KV_E_NOTIMPL; }  // no board slot of its own
    HRESULT GetBoard(IUnknown **board) override;
    HRESULT GetPipeDest(uint32_t *destination) override { return KV_E_NOTIMPL; }  // it is its own

    // IDestinationDescriptor5: the board's side, forwarded to the inner memory destination.
    // The geometry comes from the pipe's parameters, and its frames go to the destinations
    // connected to it: SetParams, SetCallback, Duplicate and the listeners are not offered.
    HRESULT GetDescriptor(korvo::wire::DestDescriptor *descriptor) override EXCLUDES(settingsLock_);
    HRESULT SetParams(int32_t, int32_t, int32_t, int32_t) override { return KV_E_NOTIMPL; }
    HRESULT LockMemory(IUnknown *owner, uint32_t flags) override EXCLUDES(settingsLock_);
    HRESULT UnlockMemory() override EXCLUDES(settingsLock_);
    HRESULT SetCallback(korvo::ICallbackContainer *) override { return KV_E_NOTIMPL; }
    HRESULT Notify(IUnknown *info) override { return OnFrame(info, nullptr); }
    HRESULT GetData(uint32_t *size, void *buffer) override EXCLUDES(settingsLock_);
    HRESULT SetConnectedSlot(int32_t slot) override EXCLUDES(settingsLock_);
    HRESULT GetConnectedSlot(int32_t *slot) override EXCLUDES(settingsLock_);
    HRESULT Duplicate(IUnknown **) override { return KV_E_NOTIMPL; }
    // A destination whose callback keeps its buffer keeps the pipe's frame from the board
    // too (bit 0 of *result), and names it: kvUnlockDest on that destination gives it back.
    HRESULT OnFrame(IUnknown *info, int32_t *result) override EXCLUDES(settingsLock_, destinationsLock_);
    HRESULT SetSurfaceId(uint32_t surfaceId) override EXCLUDES(settingsLock_);
    HRESULT GetSurfaceId(uint32_t *surfaceId) override EXCLUDES(settingsLock_);
    HRESULT SetDestFlags(uint32_t flags) override EXCLUDES(settingsLock_);
    HRESULT GetMemoryObject(IUnknown **memory) override EXCLUDES(settingsLock_);
    HRESULT AddListener(korvo::ICallbackContainer *, uint32_t *) override { return KV_E_NOTIMPL; }
    HRESULT RemoveListener(uint32_t) override { return KV_E_NOTIMPL; }

    // ISourceDescriptor: the destinations the JPEG pictures go to. Connect locks one for the
    // host (a destination, not a container) and answers a cookie; Disconnect unlocks it.
    HRESULT Connect(IUnknown *destination, uint32_t *cookie) override EXCLUDES(destinationsLock_);
    HRESULT Disconnect(uint32_t cookie) override EXCLUDES(destinationsLock_);
    HRESULT UpdateSurface(uint32_t, const korvo::wire::DestDescriptor *) override { return KV_E_NOTIMPL; }

private:
    // The frame buffer the board writes into, and the memory destination over it.
    struct FrameStore {
        PipeSettings settings;
        std::unique_ptr<uint8_t, void (*)(void *)> pixels{nullptr, nullptr};
        uint32_t pitch = 0;
        korvo::ComPtr<korvo::IDestinationDescriptor5> inner;
    };
    static std::unique_ptr<FrameStore> MakeFrameStore(const PipeSettings &settings);

    struct Connected {
        korvo::ComPtr<korvo::IDestinationDescriptor5> destination;
        bool toldTooSmall = false;  // said once per connection, not for every frame
    };

    explicit JpegPipe(IUnknown *board) : board_(korvo::ComPtr<IUnknown>::Share(board)) {}
    ~JpegPipe() = default;

    korvo::ComPtr<korvo::IDestinationDescriptor5> Inner() EXCLUDES(settingsLock_);
    // Compresses the frame in the buffer and writes it into the connected destinations;
    // answers those that got it and the JPEG's size.
    std::vector<korvo::ComPtr<korvo::IDestinationDescriptor5>> CompressAndWrite(uint32_t *size)
        EXCLUDES(settingsLock_, destinationsLock_);

    korvo::RefCount refs_;
    const korvo::ComPtr<IUnknown> board_;

    // Guards the settings, the frame buffer and the encoder. Held while a frame is compressed
    // and while the board locks or unlocks the buffer, so the buffer never changes under
    // either; never while a destination's frame handler runs.
    korvo::platform::Mutex settingsLock_;  // taken before destinationsLock_ when both are
    std::unique_ptr<FrameStore> frames_ GUARDED_BY(settingsLock_);
    bool boardHolds_ GUARDED_BY(settingsLock_) = false;
    JpegEncoder encoder_ GUARDED_BY(settingsLock_);

    // Guards the connected destinations against Connect and Disconnect on other threads while
    // frames arrive on the board's service thread. Held while the bytes are written, so that
    // once Disconnect returns nothing writes into that destination's memory any more.
    korvo::platform::Mutex destinationsLock_;
    std::map<uint32_t, Connected> destinations_ GUARDED_BY(destinationsLock_);
    uint32_t nextCookie_ GUARDED_BY(destinationsLock_) = 1;
};

}  // namespace kvcodec
