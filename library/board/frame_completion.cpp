// What the board does when the DSP reports a completed buffer: find the destination, stamp
// the time, apply the host's gain and offset, run the destination's frame handler (and so
// the application's callback) and, unless the callback keeps it, give the buffer back.
#include "board/callback_info.h"
#include "board/dm642.h"
#include "board/host_gain.h"
#include "core/debug_print.h"

#include <korvo_wire/mailbox.h>

namespace korvo {
namespace {

constexpr uint32_t kUnlockTimeoutMs = 10000;
constexpr uint64_t kFileTimeUnitsPerTick = 10000;  // DSP milliseconds to 100 ns units
constexpr int32_t kKeepBuffer = 0x1;

ComPtr<IUnknown> MakeInfo(const DestCallbackBlock &block) {
    auto *info = new CDestCallbackInfo(block);
    info->AddRef();
    return ComPtr<IUnknown>::Adopt(info);
}

// A hand-back that failed is reported and not tried again.
void ReportHandBack(HRESULT sent, uint32_t reply) {
    if (Failed(sent) || int32_t(reply) < 0) DebugPrint("Error (%08x, %08x) unlocking dest buffer\n", sent, reply);
}

}  // namespace

void CDM642::ApplyHostGain(IDestinationDescriptor5 *destination, const wire::FrameDoneEvent &event) {
    const uint8_t gain = hostGain_, offset = hostOffset_;
    if (gain == kNeutralHostAdjustment && offset == kNeutralHostAdjustment) return;
    wire::DestDescriptor descriptor{};
    if (Failed(destination->GetDescriptor(&descriptor))) return;
    const wire::BufferRecord &image = descriptor.buffers[0];
    korvo::ApplyHostGain({reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(image.hostAddress)), descriptor.formatCode,
                          image.width < 0 ? event.width : uint32_t(image.width),
                          image.height < 0 ? event.height : uint32_t(image.height), image.pitch},
                         gain, offset);
}

// Every process with the board open reads the one event mailbox, and the first to read an
// event takes it: a frame of another process's surface may reach this one instead. Its
// owner never learns of it, so unless it goes back to the board that buffer is never written
// again and the owner's capture stops. The frame is lost to its owner; its buffer is not,
// and the owner holds no claim on it yet (it has not seen the frame).
void CDM642::GiveBackForeignFrame(uint32_t surfaceId) {
    {
        platform::MutexLock guard(slotLock_);
        if (!slotTable_ || !slotTable_->HeldByAnother(wire::SurfaceSlotOf(surfaceId))) return;
    }
    uint32_t reply = 0;
    ReportHandBack(ReleaseSurface(surfaceId, &reply), reply);
}

void CDM642::OnFrameDone(const wire::FrameDoneEvent &event) {
    auto destination = surfaces_.Find(event.surfaceId);
    if (!destination) {
        DebugPrint("Surface not found in interface map index %d, %d (full %08x)\n",
                   int(wire::SurfaceSlotOf(event.surfaceId)), int(wire::SurfaceMemberOf(event.surfaceId)),
                   event.surfaceId);
        GiveBackForeignFrame(event.surfaceId);
        return;
    }
    const uint64_t time = timeBase_ + uint64_t(int64_t(int32_t(event.tick - tickBase_))) * kFileTimeUnitsPerTick;
    lastFrameTime_ = time;

    DestCallbackBlock block{};
    destination->GetData(&block.dataSize, nullptr);
    block.timeLow = uint32_t(time);
    block.timeHigh = uint32_t(time >> 32);
    block.width = event.width;
    block.height = event.height;
    block.eventWord2 = event.source;
    block.eventWord5 = event.frameNumber;
    block.eventWord6 = event.drops;
    block.eventWord7 = event.status;
    block.kind = kDestCallbackKind;
    ComPtr<IUnknown> info = MakeInfo(block);

    ApplyHostGain(destination.get(), event);
    // Before the callback runs: an application may hand the buffer back from another thread
    // as soon as its callback has seen the frame.
    destination->SetSurfaceId(event.surfaceId);
    int32_t result = 0;
    if (Succeeded(BeforeDestinationCallback(destination.get(), info.get()))) destination->OnFrame(info.get(), &result);
    destination.reset();
    if (result & kKeepBuffer) return;

    uint32_t reply = 0;
    ReportHandBack(ReleaseSurface(event.surfaceId, &reply), reply);
}

void CDM642::OnUnlockDestEvent(const wire::UnlockDestEvent &event) {
    auto destination = surfaces_.Find(wire::SurfaceId(event.slot, 0));
    if (!destination) return;
    DestCallbackBlock block{};
    block.dataSize = event.byteCount;
    block.eventWord5 = event.value;
    block.kind = kDestCallbackKind;
    int32_t result = 0;
    destination->OnFrame(MakeInfo(block).get(), &result);
    destination.reset();
    if (result & kKeepBuffer) return;

    uint32_t reply = 0;
    ReportHandBack(
        SendCommandResult(wire::CMD_UNLOCK_DEST, &event.slot, sizeof event.slot, kUnlockTimeoutMs, 0, &reply), reply);
}

}  // namespace korvo
