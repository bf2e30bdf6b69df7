#include "driver/drv32.h"
#include "driver/drv64.h"
#include "driver/kernel_interface.h"
#include "driver/ks32.h"
#include "driver/ks64.h"

#include <memory>

namespace korvo {
namespace {

template <typename Channel>
HRESULT TryChannel(const GUID &iid, void **object) {
    std::unique_ptr<Channel> channel(new Channel);
    if (Failed(channel->Probe())) return E_FAIL;
    HRESULT hr = channel->QueryInterface(iid, object);
    if (Succeeded(hr)) channel.release();  // the reference now belongs to the caller
    return hr;
}

}  // namespace

HRESULT CreateKernelInterface(const GUID &iid, void **object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The 64-bit driver is preferred, on either route; the 32-bit classes serve any driver
    // that publishes the board device but does not answer the version query, and any board
    // filter of the capture category.
    if (Succeeded(TryChannel<CDM642Drv64>(iid, object))) return S_OK;
    if (Succeeded(TryChannel<CDM642Ks64>(iid, object))) return S_OK;
    if (Succeeded(TryChannel<CDM642Drv>(iid, object))) return S_OK;
    if (Succeeded(TryChannel<CDM642Ks>(iid, object))) return S_OK;
    return E_FAIL;
}

}  // namespace korvo
