// The kernel channel: every access of the library to a board goes through one object
// implementing IKernelInterface2.
#pragma once

#include "core/com.h"

#include <cstdint>

namespace korvo {

inline constexpr GUID IID_IKernelInterface = {
    0x828EE3FF, 0x73CA, 0x4DBE, {0x8E, 0x3F, 0x54, 0x4E, 0xD8, 0x67, 0x77, 0x47}};
inline constexpr GUID IID_IKernelInterface2 = {
    0x3386AD14, 0xD26C, 0x44A8, {0xAD, 0xA1, 0x27, 0xCD, 0x62, 0xE3, 0xF5, 0x56}};

struct IKernelInterface : IUnknown {
    virtual HRESULT Open(uint32_t boardIndex) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT Probe() = 0;
    virtual HRESULT ReadMemory(uint32_t dspAddress, void *destination, uint32_t length) = 0;
    virtual HRESULT WriteMemory(uint32_t dspAddress, const void *source, uint32_t length) = 0;
    virtual HRESULT ReadRegister(uint32_t dspAddress, uint32_t *value) = 0;
    virtual HRESULT WriteRegister(uint32_t dspAddress, uint32_t value) = 0;
    // `eventHandle` is the descriptor of the event the driver signals on a DSP interrupt.
    virtual HRESULT SetInterruptEvent(int eventHandle, uint32_t enable) = 0;
    // On input `count` is the capacity of the arrays; on output the entries filled.
    virtual HRESULT GetCommonBuffers(uint32_t *physical, void **user, uint32_t *length, uint32_t *count) = 0;
    // One raw request; the buffer is both input and output, `size` becomes the bytes returned.
    virtual HRESULT DeviceControl(uint32_t code, void *buffer, uint32_t *size) = 0;
    // Waiting for the board without polling blindly: a count that moves whenever the board
    // has answered the host, and a sleep of at most `timeoutMs` that ends early once the
    // count has moved past `seen`.
    virtual uint32_t BoardChangeCount() = 0;
    virtual void WaitForBoardChange(uint32_t seen, uint32_t timeoutMs) = 0;
};

struct IKernelInterface2 : IKernelInterface {
    virtual HRESULT SetDwordValue(const char16_t *name, uint32_t value) = 0;
    virtual HRESULT SetValue(const char16_t *name, uint32_t type, const void *data, uint32_t size) = 0;
    virtual HRESULT GetDwordValue(const char16_t *name, uint32_t *value) = 0;
    virtual HRESULT GetValue(const char16_t *name, uint32_t *type, void *data, uint32_t *size) = 0;
    virtual HRESULT LockPagedBuffer(void *buffer, uint32_t length, uint64_t *handle, uint32_t *firstPageBytes,
                                    uint32_t *pageSize, uint32_t *pageCount) = 0;
    virtual HRESULT UnlockPagedBuffer(uint64_t handle) = 0;
};

// Builds the first channel class whose driver is present and returns interface `iid` of
// it with one reference. The channel is not open yet.
HRESULT CreateKernelInterface(const GUID &iid, void **object);

}  // namespace korvo
