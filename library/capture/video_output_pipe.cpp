/*
 * Keeps one display destination for the DSP to write frames into, under an output slot taken on
 * demand. SetPipeParams resolves the payload's handle through TakeDisplay, which locks the
 * destination for the board and maps it under the slot. It then puts the bus address and slot into
 * the words and sends them. Only once the DSP accepts is the old display given back, and
 * DropOutputSlot frees the slot when no display remains.
 */
#include "capture/video_output_pipe.h"

#include "core/handle_manager.h"

#include <algorithm>
#include <cstring>

namespace korvo {

CDM642VidoutPipe::~CDM642VidoutPipe() {
    // The DSP stops the pipe before its display is given back (the pipe's slot stays held
    // until the board pipe gives it back).
    Board().Disconnect(Slot());
    platform::MutexLock guard(displayLock_);
    GiveBack(display_);
    DropOutputSlot();
}

HRESULT CDM642VidoutPipe::SetPipeParams(const void *payload, uint32_t length) {
    if (!payload && length != 0) return E_POINTER;
    wire::VideoOutputPipePayload words{};
    // A shorter payload leaves the later words zero, so a payload without word 40 names no
    // display.
    if (length != 0) std::memcpy(&words, payload, std::min<size_t>(length, sizeof words));
    const KvHandle handle = words.destination;

    platform::MutexLock guard(displayLock_);
    Display next;
    if (handle != 0 && Failed(TakeDisplay(handle, &next))) {
        // A slot that TakeDisplay took before it failed is freed here when no display is using it.
        if (!display_.destination) DropOutputSlot();
        return E_FAIL;
    }
    words.destination = next.busAddress;
    words.outputSlot = handle != 0 ? uint32_t(outputSlot_) : 0;
    wire::SetPipeParamsBlock block{Slot(), {}};
    std::memcpy(block.payload, &words, sizeof words);
    // Naming the display already shown makes TakeDisplay copy display_, so nothing is swapped or
    // given back.
    const bool replaced = next.destination.get() != display_.destination.get();
    if (Failed(SendPipeParams(block))) {
        // The DSP still shows the display it had.
        if (replaced && next.destination) {
            // TakeDisplay remapped the slot to the new destination; this maps the old display
            // there again.
            if (display_.destination)
                Board().MapSurface(uint32_t(outputSlot_), display_.destination.get());
            else
                DropOutputSlot();
            GiveBack(next);
        }
        return E_FAIL;
    }
    if (replaced) GiveBack(display_);
    display_ = std::move(next);
    // With word 40 at 0, `next` stays empty, so the slot is freed as well.
    if (!display_.destination) DropOutputSlot();
    return S_OK;
}

HRESULT CDM642VidoutPipe::TakeDisplay(KvHandle handle, Display *taken) {
    auto destination = InterfaceFromHandle<IDestinationDescriptor5>(handle, IID_IDestinationDescriptor5);
    if (!destination) return E_FAIL;
    if (destination.get() == display_.destination.get()) {
        *taken = display_;
        return S_OK;
    }
    // A slot taken here stays held if a later step fails; SetPipeParams frees it when no display
    // is using it.
    if (outputSlot_ < 0) {
        uint32_t slot = 0;
        if (Failed(Board().AllocateSurfaceSlot(&slot))) return E_FAIL;
        outputSlot_ = int32_t(slot);
    }
    wire::DestDescriptor descriptor{};
    if (HRESULT hr = Board().PrepareDestination(destination.get(), &descriptor); Failed(hr)) return hr;
    Board().MapSurface(uint32_t(outputSlot_), destination.get());
    taken->destination = std::move(destination);
    // Record 0's physical address from the prepared descriptor is what word 40 carries to the DSP.
    taken->busAddress = descriptor.buffers[0].physAddress;
    return S_OK;
}

void CDM642VidoutPipe::GiveBack(Display &display) {
    if (display.destination) display.destination->UnlockMemory();
    display = {};
}

void CDM642VidoutPipe::DropOutputSlot() {
    if (outputSlot_ < 0) return;
    Board().UnmapSurface(uint32_t(outputSlot_));
    Board().FreeSurfaceSlot(uint32_t(outputSlot_));
    outputSlot_ = -1;
}

}  // namespace korvo
