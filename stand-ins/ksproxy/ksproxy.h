/* The kernel-streaming proxy as its users see it: KsSynchronousDeviceControl and the handle it
 * takes. A handle is the caller's open kernel object; the proxy reaches the object's driver
 * only through the object's own I/O control entry, as the proxy on a system with a kernel
 * reaches a driver only through the I/O manager. Plain C, shared by the proxy and its users. */
#ifndef KORVO_KSPROXY_H
#define KORVO_KSPROXY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KsObjectHandle KsObjectHandle;
struct KsObjectHandle {
    /* One I/O control request on the object: the Windows error code, 0 on success. */
    uint32_t (*deviceIoControl)(KsObjectHandle *self, uint32_t ioControl, const void *input, uint32_t inputLength,
                                void *output, uint32_t outputLength, uint32_t *bytesReturned);
};

/* The proxy's export: an HRESULT, 0 on success, else the Windows error as an HRESULT. */
typedef int32_t (*KsSynchronousDeviceControlFunction)(void *handle, uint32_t ioControl, void *input,
                                                      uint32_t inputLength, void *output, uint32_t outputLength,
                                                      uint32_t *bytesReturned);

#ifdef __cplusplus
}
#endif

#endif
