// CDM642VidoutPipe: the board's video-output pipe. Besides passing frames on like any board
// pipe, it writes each frame into a display destination that its parameters name by handle
// (payload word 40). The DSP knows that destination by bus address and reports its frames
// under an output slot (word 41) that the pipe takes for it; the board finds the destination
// there, runs its callback and hands the surface back like any other.
#pragma once

#include "capture/board_pipe.h"
#include "platform/mutex.h"

namespace korvo {

class CDM642VidoutPipe final : public CDM642Pipe {
public:
    CDM642VidoutPipe(CDM642 &board, const GUID &pipe, uint32_t slot)
        : CDM642Pipe(board, pipe, slot, wire::kPipeCodeVideoOutput) {}

    // Takes the first 192 bytes of any longer payload. A display destination named in word
    // 40 is locked for the board and entered under the output slot; the one it replaces (or,
    // with word 40 at 0, the one there was) is given back once the DSP has the new words.
    HRESULT SetPipeParams(const void *payload, uint32_t length) override EXCLUDES(displayLock_);

private:
    // Gives the display destination and the output slot back.
    ~CDM642VidoutPipe() override;

    // The destination shown and the slot its frames are reported under; held while the DSP
    // is told of a new one, so across the command (and the display's own descriptor lock).
    struct Display {
        ComPtr<IDestinationDescriptor5> destination;
        uint32_t busAddress = 0;
    };
    // The destination behind `handle` locked for the board and entered under the output slot
    // (taken when the pipe has none), or the one shown already.
    HRESULT TakeDisplay(KvHandle handle, Display *taken) REQUIRES(displayLock_);
    // Unlocks a display the DSP no longer writes into.
    static void GiveBack(Display &display);
    // With no display left: its slot is unmapped and freed.
    void DropOutputSlot() REQUIRES(displayLock_);

    platform::Mutex displayLock_;
    Display display_ GUARDED_BY(displayLock_);
    int32_t outputSlot_ GUARDED_BY(displayLock_) = -1;
};

}  // namespace korvo
