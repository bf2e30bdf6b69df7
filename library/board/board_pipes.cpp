// The pipes a board runs: which pipe GUID the DSP program runs under which code, making a
// board pipe on one of the board's surface slots, and giving that slot back when it goes.
#include "board/board_pipe_factory.h"
#include "board/dm642.h"

#include <korvo_wire/pipes.h>

namespace korvo {
namespace {

struct PipeKind {
    const GUID *pipe;
    uint32_t code;
};
const PipeKind kPipeKinds[] = {
    {&KV_PIPE_CODE1, wire::kPipeCode1},
    {&KV_PIPE_CODE2, wire::kPipeCode2},
    {&KV_PIPE_CODE3, wire::kPipeCode3},
    {&KV_PIPE_BAYER, wire::kPipeCodeBayer},
    {&KV_PIPE_VIDEO_OUTPUT, wire::kPipeCodeVideoOutput},
    {&KV_PIPE_CODE8, wire::kPipeCode8},
    {&KV_PIPE_CODE9, wire::kPipeCode9},
    {&KV_PIPE_REGION, wire::kPipeCodeRegion},
    {&KV_PIPE_CODE12, wire::kPipeCode12},
    {&KV_PIPE_CODE13, wire::kPipeCode13},
    {&KV_PIPE_CODE14, wire::kPipeCode14},
};

// Only the analog boards' programs (Alder, Cedar) run code 3.
bool RunsCode3(int32_t modelCode) { return modelCode == 1 || modelCode == 3; }

}  // namespace

std::optional<uint32_t> CDM642::PipeCodeOf(const GUID &pipe) const {
    for (const PipeKind &kind : kPipeKinds) {
        if (*kind.pipe != pipe) continue;
        if (kind.code == wire::kPipeCode3 && !RunsCode3(GetModelCode())) return std::nullopt;
        return kind.code;
    }
    return std::nullopt;
}

HRESULT CDM642::CreatePipe(const GUID &pipe, IUnknown **result) {
    if (!result) return E_POINTER;
    *result = nullptr;
    std::optional<uint32_t> code = PipeCodeOf(pipe);
    if (!code) return E_NOTIMPL;
    uint32_t slot = 0;
    {
        platform::MutexLock guard(slotLock_);
        std::optional<uint32_t> taken = TakeSlotLocked();
        if (!taken) return E_FAIL;
        slot = *taken;
        pipeSlots_[slot] = PipeSlot::kHeld;
    }
    HRESULT made = MakeBoardPipe(*this, pipe, *code, slot, result);
    if (Failed(made)) ReleasePipeSlot(slot);
    return made;
}

void CDM642::ReleasePipeSlot(uint32_t slot) {
    if (slot >= wire::kSurfaceSlots) return;
    {
        platform::MutexLock guard(slotLock_);
        if (pipeSlots_[slot] == PipeSlot::kNone) return;
        pipeSlots_[slot] = PipeSlot::kNone;
    }
    Disconnect(slot);
}

}  // namespace korvo
