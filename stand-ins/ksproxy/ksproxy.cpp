// libksproxy.so, the kernel-streaming proxy that the library loads by name ("ksproxy.ax"):
// sends one request synchronously to a kernel-streaming object and turns the driver's Windows
// error into the HRESULT its callers expect.
#include "ksproxy.h"

namespace {

constexpr uint32_t kErrorInvalidHandle = 6;

int32_t HresultFromWin32(uint32_t error) { return error == 0 ? 0 : int32_t(0x80070000u | (error & 0xFFFFu)); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t KsSynchronousDeviceControl(void *handle, uint32_t ioControl,
                                                                                     void *input, uint32_t inputLength,
                                                                                     void *output,
                                                                                     uint32_t outputLength,
                                                                                     uint32_t *bytesReturned) {
    uint32_t returned = 0;
    if (bytesReturned) *bytesReturned = 0;
    if (!handle) return HresultFromWin32(kErrorInvalidHandle);
    auto *object = static_cast<KsObjectHandle *>(handle);
    uint32_t error = object->deviceIoControl(object, ioControl, input, inputLength, output, outputLength, &returned);
    if (bytesReturned) *bytesReturned = returned;
    return HresultFromWin32(error);
}
