// The Birch HD's audio stream as a source of its own (the second row of the board's source
// list): a destination connected to it receives audio blocks instead of frames. It lives
// inside its board and counts its references on the board, as an input's source does, so
// that the board needs no reference to it (which would make a cycle nothing breaks).
#pragma once

#include "core/destination_interfaces.h"

namespace korvo {

class CDM642_BirchHD;

class CBirchHDAudioSource final : public ISourceDescriptor {
public:
    explicit CBirchHDAudioSource(CDM642_BirchHD &board) : board_(board) {}
    CBirchHDAudioSource(const CBirchHDAudioSource &) = delete;
    CBirchHDAudioSource &operator=(const CBirchHDAudioSource &) = delete;

    // IUnknown and ISourceDescriptor are answered with itself, any other interface by the board.
    HRESULT QueryInterface(const GUID &iid, void **object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    HRESULT Connect(IUnknown *destination, uint32_t *cookie) override;
    HRESULT Disconnect(uint32_t cookie) override;
    // An audio buffer has no picture to describe again.
    HRESULT UpdateSurface(uint32_t, const wire::DestDescriptor *) override { return E_NOTIMPL; }

private:
    CDM642_BirchHD &board_;
};

}  // namespace korvo
