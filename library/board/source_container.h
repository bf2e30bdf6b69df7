// One input of a board as a source of its own (a row of the device's source table):
// connections made through it carry the input's source value to the DSP, whatever input
// the board selected last. It lives inside its board and counts its references on the
// board: whoever holds the source holds the board, and the board needs no reference to its
// sources, which would make a cycle that nothing breaks.
#pragma once

#include "core/destination_interfaces.h"

#include <cstdint>

namespace korvo {

class CDM642;

class CDM642SourceContainer final : public ISourceDescriptor {
public:
    CDM642SourceContainer(CDM642 &board, uint32_t sourceValue) : board_(board), sourceValue_(sourceValue) {}
    CDM642SourceContainer(const CDM642SourceContainer &) = delete;
    CDM642SourceContainer &operator=(const CDM642SourceContainer &) = delete;

    // Answers IUnknown and ISourceDescriptor with itself.
    HRESULT QueryInterface(const GUID &iid, void **object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    HRESULT Connect(IUnknown *destination, uint32_t *cookie) override;
    HRESULT Disconnect(uint32_t cookie) override;
    HRESULT UpdateSurface(uint32_t slot, const wire::DestDescriptor *descriptor) override;

private:
    CDM642 &board_;
    const uint32_t sourceValue_;
};

}  // namespace korvo
