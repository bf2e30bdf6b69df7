#include "models/birchhd.h"

#include "models/default_configuration.h"

#include <korvo_wire/mailbox.h>

namespace korvo {

HRESULT CDM642_BirchHD::GetFirmwareResource(int *resource) const {
    switch (BoardVariant()) {
    case 3: *resource = 107; break;
    case 4: *resource = 113; break;
    default: *resource = 112; break;
    }
    return S_OK;
}

HRESULT CDM642_BirchHD::Open(int32_t boardIndex) {
    if (HRESULT hr = OpenBoard(boardIndex, 0); Failed(hr)) return hr;
    if (HRESULT hr = LoadAuxiliaryImages(); Failed(hr)) return hr;
    LoadDefaultCameraLinkConfiguration();
    return S_OK;
}

HRESULT CDM642_BirchHD::LoadAuxiliaryImages() {
    switch (BoardVariant()) {
    case 1:
    case 2: {
        const std::pair<int, uint32_t> images[] = {{112, 0}, {111, 1}};
        return CDM642::LoadAuxiliaryImages(wire::CMD_ALLOC_AUX_BUFFER_HD, images);
    }
    case 3: {
        const std::pair<int, uint32_t> images[] = {{107, 0}, {108, 3}};
        return CDM642::LoadAuxiliaryImages(wire::CMD_ALLOC_AUX_BUFFER_HD, images);
    }
    default: return S_OK;
    }
}

}  // namespace korvo
