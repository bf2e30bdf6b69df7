#include "models/alder.h"

#include "driver/payload_override.h"

#include <korvo_wire/mailbox.h>

namespace korvo {

HRESULT CDM642_Alder::GetFirmwareResource(int *resource) const {
    switch (BoardVariant()) {
    case 2: *resource = 110; return S_OK;
    case 4: *resource = 113; return S_OK;
    default: return E_NOTIMPL;
    }
}

HRESULT CDM642_Alder::Open(int32_t boardIndex) {
    if (HRESULT hr = OpenBoard(boardIndex, 0); Failed(hr)) return hr;
    if (BoardVariant() == 2 && Failed(ApplyPayloadOverride(&Channel()))) return -1;
    if (BoardVariant() == 4) {
        const std::pair<int, uint32_t> images[] = {{113, 1}, {114, 0}};
        if (HRESULT hr = LoadAuxiliaryImages(wire::CMD_ALLOC_AUX_BUFFER, images); Failed(hr)) return hr;
    }
    return S_OK;
}

}  // namespace korvo
