// The board's primary interface: the operations the models, the pipeline and the tools
// below the C interface use.
#pragma once

#include "core/com.h"

namespace korvo {

// A handler for DSP events with codes of 1000 and more.
struct ICallbackHandler : IUnknown {
    virtual HRESULT OnEvent(const void *payload, uint32_t size) = 0;
};

struct IDM642Debug : IUnknown {
    // Writes the DSP trace to `path` with the model's suffix appended.
    virtual HRESULT WriteDebugFile(const char16_t *path) = 0;
    virtual HRESULT SendCommandArgs(uint32_t command, uint32_t a, uint32_t b, uint32_t c, uint32_t d) = 0;
    virtual HRESULT PeripheralAccess(uint32_t bus, uint32_t reg, uint32_t direction, uint32_t count, const void *data,
                                     uint32_t *result) = 0;
    virtual HRESULT ReadRegister(uint32_t dspAddress, uint32_t *value) = 0;
    virtual HRESULT WriteRegister(uint32_t dspAddress, uint32_t value) = 0;
    virtual HRESULT WriteMemory(uint32_t dspAddress, const void *source, uint32_t length) = 0;
    virtual HRESULT ReadMemory(uint32_t dspAddress, void *destination, uint32_t length) = 0;
    virtual HRESULT SendCommandDefault(uint32_t command, const void *parameters, uint32_t length, uint32_t reserved,
                                       uint32_t *result) = 0;
    virtual HRESULT SendCommandResult(uint32_t command, const void *parameters, uint32_t length, uint32_t timeoutMs,
                                      uint32_t reserved, uint32_t *result) = 0;
    virtual HRESULT SendCommand(uint32_t command, const void *parameters, uint32_t length, void *reply,
                                uint32_t replyLength, uint32_t timeoutMs, uint32_t reserved, uint32_t *result) = 0;
    virtual HRESULT RegisterCallbackHandler(uint32_t code, ICallbackHandler *handler) = 0;
    virtual HRESULT UnregisterCallbackHandler(uint32_t code) = 0;
};

struct IDM642Debug2 : IDM642Debug {};
struct IDM642Debug3 : IDM642Debug2 {};
struct IDM642Debug4 : IDM642Debug3 {};

}  // namespace korvo
