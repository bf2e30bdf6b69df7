/*
 * Builds the board's pipe objects and forwards their source calls to the board, keyed by the slot
 * each pipe keeps. Parameter payloads are converted for the pipe's code and sent to the DSP in one
 * command.
 */
#include "capture/board_pipe.h"

#include "board/board_pipe_factory.h"
#include "capture/pipe_payloads.h"
#include "capture/video_output_pipe.h"

#include <korvo_wire/mailbox.h>

#include <new>

namespace korvo {
namespace {

constexpr uint32_t kPipeParamsTimeoutMs = 1000;

}  // namespace

HRESULT MakeBoardPipe(CDM642 &board, const GUID &pipe, uint32_t code, uint32_t slot, IUnknown **result) {
    if (!result) return E_POINTER;
    // The video output code gets its own subclass and every other code makes a plain board pipe; a
    // failed allocation answers E_OUTOFMEMORY instead of throwing.
    CDM642Pipe *made = code == wire::kPipeCodeVideoOutput ? new (std::nothrow) CDM642VidoutPipe(board, pipe, slot)
                                                          : new (std::nothrow) CDM642Pipe(board, pipe, slot, code);
    if (!made) return E_OUTOFMEMORY;
    // The caller's pointer comes from QueryInterface, which adds the reference the caller then
    // owns.
    return made->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(result));
}

// The board reference keeps the board alive until the destructor has given the slot back.
CDM642Pipe::CDM642Pipe(CDM642 &board, const GUID &pipe, uint32_t slot, uint32_t code)
    : CBasePipe(pipe), board_(ComPtr<CDM642>::Share(&board)), slot_(slot), code_(code) {}

CDM642Pipe::~CDM642Pipe() { board_->ReleasePipeSlot(slot_); }

HRESULT CDM642Pipe::Connect(IUnknown *destination, uint32_t *cookie) {
    return board_->AttachDestination(slot_, destination, cookie);
}

HRESULT CDM642Pipe::Disconnect(uint32_t cookie) { return board_->Disconnect(cookie); }

HRESULT CDM642Pipe::UpdateSurface(uint32_t slot, const wire::DestDescriptor *descriptor) {
    return board_->UpdateSurface(slot, descriptor);
}

HRESULT CDM642Pipe::SetPipeParams(const void *payload, uint32_t length) {
    // A null payload is accepted only with length 0, and the length is checked before any
    // conversion.
    if (!payload && length != 0) return E_POINTER;
    if (length > wire::kPipePayloadMax) return E_FAIL;
    wire::SetPipeParamsBlock block{slot_, {}};
    if (HRESULT hr = ConvertPipePayload(code_, {static_cast<const uint8_t *>(payload), length}, block.payload);
        Failed(hr))
        return hr;
    return SendPipeParams(block);
}

HRESULT CDM642Pipe::SendPipeParams(const wire::SetPipeParamsBlock &block) {
    uint32_t result = 0;
    if (Failed(board_->SendCommandResult(wire::CMD_SET_PIPE_PARAMS, &block, sizeof block, kPipeParamsTimeoutMs, 0,
                                         &result)) ||
        int32_t(result) < 0)
        return E_FAIL;
    return S_OK;
}

HRESULT CDM642Pipe::GetSlot(uint32_t *slot) {
    if (!slot) return E_POINTER;
    *slot = slot_;
    return S_OK;
}

HRESULT CDM642Pipe::GetBoard(IUnknown **board) {
    if (!board) return E_POINTER;
    return board_->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(board));
}

}  // namespace korvo
