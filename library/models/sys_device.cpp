/*
 * Fills the system device's info: all zero except the system type and one board.
 */
#include "models/sys_device.h"

#include <cstring>

namespace korvo {

HRESULT CSysDevice::GetDeviceInfo(KvDeviceInfo *info) {
    if (!info) return E_POINTER;
    std::memset(info, 0, sizeof *info);
    info->deviceType = KVDEVICE_SYSTEM;
    info->boardCount = 1;
    return S_OK;
}

}  // namespace korvo
