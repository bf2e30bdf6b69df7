// The device interfaces that the device exports reach through the handle table.
#pragma once

#include "core/com.h"

namespace korvo {

struct IPageTable;

// One video source of a device, as EnumSources lists it.
struct SourceRecord {
    GUID configuration;  // all zero: any configuration
    int32_t input;
    IUnknown *source;
    uint8_t reserved[32];
};
static_assert(sizeof(SourceRecord) == 64);

// The board's own hardware record; the exports copy from it into KvHardwareInfo.
struct HardwareRecord {
    uint32_t size;
    uint32_t serialNumber;
    uint32_t reserved0;
    uint32_t revision;
    char16_t modelName[64];
    uint16_t modelCode;
    uint16_t boardVariant;
    uint8_t reserved1[3264 - 148];
};
static_assert(sizeof(HardwareRecord) == 3264);
static_assert(offsetof(HardwareRecord, modelCode) == 144);

// What SetSourceParams receives: the source configuration to select, the source number (a
// source table row's input index; the Cedar's channel; -1 for none) and the input index
// (-1: the board's current input).
struct SourceSelection {
    GUID configuration;
    int32_t source;
    int32_t input;
};

struct IBaseDevice : IUnknown {
    virtual HRESULT Open(int32_t boardIndex) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT CreatePipe(const GUID &pipe, IUnknown **result) = 0;
    virtual HRESULT Capture(int32_t enable) = 0;
    virtual HRESULT GetDeviceInfo(KvDeviceInfo *info) = 0;
    virtual HRESULT SetSourceParams(const void *parameters) = 0;  // a SourceSelection
    virtual HRESULT SetInputAdjustment(const GUID &kind, int32_t input, int32_t value) = 0;
    virtual HRESULT GetInputAdjustment(const GUID &kind, int32_t input, int32_t *result) = 0;
};

struct IBaseDevice2 : IBaseDevice {
    // `count`: capacity of `records` in, entries written out.
    virtual HRESULT EnumSources(int32_t *count, SourceRecord *records) = 0;
};

struct IBaseDevice3 : IBaseDevice2 {
    virtual HRESULT OpenEx(const void *parameters, uint32_t size) = 0;
    virtual HRESULT GetHardwareInfo(HardwareRecord *record) = 0;
    virtual HRESULT GetVideoStatus(uint32_t *status) = 0;
    virtual HRESULT UnlockDest(IUnknown *destination) = 0;
    virtual HRESULT OpenBoard(int32_t boardIndex, int32_t noServiceThread) = 0;
};

struct IBaseDevice4 : IBaseDevice3 {};

struct IBaseDevice5 : IBaseDevice4 {
    virtual HRESULT OpenKernelInterface(int32_t boardIndex) = 0;
    virtual HRESULT CloseKernelInterface() = 0;
    virtual HRESULT GetKernelInterface(IUnknown **result) = 0;
    // The time stamp of the last completed frame and the current local time (file times).
    virtual HRESULT GetFrameTime(uint64_t *frameTime, uint64_t *now) = 0;
    // Board buffers, known to the DSP by an id (IDM642Buffer): a physically contiguous
    // range, a user buffer whose pages stay locked while the object lives, a page table.
    virtual HRESULT AllocFlatBuffer(uint32_t physical, uint32_t length, IUnknown **buffer) = 0;
    virtual HRESULT AllocPagedBuffer(void *buffer, uint32_t length, IUnknown **result) = 0;
    virtual HRESULT AllocPageTable(uint32_t size, IPageTable **table) = 0;
};

struct IBaseDevice6 : IBaseDevice5 {
    virtual HRESULT GetCaptureState(uint32_t *capturing) = 0;
};

}  // namespace korvo
