#include "models/birchhd.h"

#include "models/default_configuration.h"

#include <korvo_wire/mailbox.h>

namespace korvo {

HRESULT CDM642_BirchHD::Open(int32_t boardIndex) {
    if (HRESULT hr = OpenBoard(boardIndex, 0); Failed(hr)) return hr;
    if (HRESULT hr = LoadAuxiliaryImages(wire::CMD_ALLOC_AUX_BUFFER_HD); Failed(hr)) return hr;
    LoadDefaultCameraLinkConfiguration();
    return S_OK;
}

}  // namespace korvo
