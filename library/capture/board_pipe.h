// CDM642Pipe: a pipe the board's DSP runs. It holds one of the board's surface slots for its
// whole life: a source connected to the pipe feeds that slot, destinations connected to the
// pipe take slots of their own and name the pipe's slot as their source. Its parameters go
// to the DSP for its slot, converted where the DSP needs bus addresses instead of handles.
#pragma once

#include "board/dm642.h"
#include "capture/base_pipe.h"

#include <korvo_wire/pipes.h>

namespace korvo {

class CDM642Pipe : public CBasePipe {
public:
    CDM642Pipe(CDM642 &board, const GUID &pipe, uint32_t slot, uint32_t code);

    // ISourceDescriptor: the board's, with the pipe's slot as the source value.
    HRESULT Connect(IUnknown *destination, uint32_t *cookie) override;
    HRESULT Disconnect(uint32_t cookie) override;
    HRESULT UpdateSurface(uint32_t slot, const wire::DestDescriptor *descriptor) override;

    // IPipe2. A payload longer than the DSP takes fails.
    HRESULT SetPipeParams(const void *payload, uint32_t length) override;
    HRESULT GetSlot(uint32_t *slot) override;
    HRESULT GetBoard(IUnknown **board) override;
    HRESULT GetPipeDest(uint32_t *) override { return E_NOTIMPL; }  // the pipe is its own destination

protected:
    // Empties the pipe's slot for the DSP and frees it.
    ~CDM642Pipe() override;

    CDM642 &Board() const { return *board_; }
    uint32_t Slot() const { return slot_; }
    // CMD_SET_PIPE_PARAMS; the command and the DSP's answer must both succeed.
    HRESULT SendPipeParams(const wire::SetPipeParamsBlock &block);

private:
    ComPtr<CDM642> board_;
    const uint32_t slot_;
    const uint32_t code_;
};

}  // namespace korvo
