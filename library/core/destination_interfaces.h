// The interfaces of destinations, surface containers, surface connections, sources and
// callback containers, as the board and the exports reach them.
#pragma once

#include "core/com.h"

#include <korvo_wire/surfaces.h>

namespace korvo {

// The information of one completed frame, in the layout IDestCallbackInfo hands out.
struct DestCallbackBlock {
    uint32_t timeLow;
    uint32_t timeHigh;
    uint32_t dataSize;
    uint32_t width;
    uint32_t height;
    uint32_t eventWord2;
    uint32_t eventWord5;
    uint32_t eventWord6;
    GUID kind;  // kDestCallbackKind
    uint32_t eventWord7;
    uint8_t reserved[28];
};
static_assert(sizeof(DestCallbackBlock) == 80);

inline constexpr GUID kDestCallbackKind = {
    0x551E503C, 0x0B53, 0x441C, {0x80, 0x19, 0x36, 0x4C, 0xC5, 0xAE, 0x0A, 0xB3}};

struct IDestCallbackInfo : IUnknown {
    virtual HRESULT GetInfo(DestCallbackBlock *block) = 0;
};

// One trigger line change.
struct TriggerEntry {
    uint32_t line;
    uint32_t level;
    uint32_t reserved[2];
};

struct ITriggerCallbackInfo : IUnknown {
    // With a null `entries`: the count. Otherwise copies up to *capacity entries, sets
    // *capacity to the number copied and answers 1 when some were left out, else 0.
    virtual HRESULT GetEntries(uint32_t *capacity, TriggerEntry *entries) = 0;
};

struct ICallbackContainer : IUnknown {
    // `info` is a destination or trigger callback info; `result` may be null.
    virtual HRESULT Invoke(IUnknown *info, int32_t *result) = 0;
};

// The destination interface chain IDestinationDescriptor .. IDestinationDescriptor5.
struct IDestinationDescriptor5 : IUnknown {
    virtual HRESULT GetDescriptor(wire::DestDescriptor *descriptor) = 0;
    virtual HRESULT SetParams(int32_t originX, int32_t originY, int32_t width, int32_t height) = 0;
    virtual HRESULT LockMemory(IUnknown *owner, uint32_t flags) = 0;
    virtual HRESULT UnlockMemory() = 0;
    virtual HRESULT SetCallback(ICallbackContainer *container) = 0;
    virtual HRESULT Notify(IUnknown *info) = 0;
    // A null `buffer` only reports the size.
    virtual HRESULT GetData(uint32_t *size, void *buffer) = 0;
    virtual HRESULT SetConnectedSlot(int32_t slot) = 0;
    virtual HRESULT GetConnectedSlot(int32_t *slot) = 0;
    virtual HRESULT Duplicate(IUnknown **copy) = 0;
    // The frame handler: host transform, listeners, then the installed callback.
    virtual HRESULT OnFrame(IUnknown *info, int32_t *result) = 0;
    virtual HRESULT SetSurfaceId(uint32_t surfaceId) = 0;
    virtual HRESULT GetSurfaceId(uint32_t *surfaceId) = 0;
    virtual HRESULT SetDestFlags(uint32_t flags) = 0;
    virtual HRESULT GetMemoryObject(IUnknown **memory) = 0;  // null when none
    virtual HRESULT AddListener(ICallbackContainer *listener, uint32_t *cookie) = 0;
    virtual HRESULT RemoveListener(uint32_t cookie) = 0;
};
using IDestinationDescriptor = IDestinationDescriptor5;

struct IDestination : IUnknown {
    virtual HRESULT SetDestWords(uint16_t a, uint16_t b) = 0;
};

struct IDestinationOp : IUnknown {
    virtual HRESULT SetRotation(int32_t degrees) = 0;  // 0, 90 or 270
};

// LockMemory flag: prepare the memory for the board.
inline constexpr uint32_t kLockForBoard = 0x2;
inline constexpr uint32_t kLocked = 0x1;

struct IDestinationDescriptorContainer : IUnknown {
    virtual HRESULT SetDestinationDescriptors(uint32_t count, IDestinationDescriptor5 *const *members) = 0;
    virtual HRESULT GetCount(uint32_t *count) = 0;
    virtual HRESULT GetItem(IDestinationDescriptor5 **member, uint32_t index) = 0;  // adds a reference
    virtual HRESULT LockAll(IUnknown *owner, uint32_t flags) = 0;
    virtual HRESULT UnlockAll() = 0;
};

// Something a destination can be connected to: a board, one of its inputs, a pipe.
struct ISourceDescriptor : IUnknown {
    // `destination`: a destination or a container; the cookie is the surface slot.
    virtual HRESULT Connect(IUnknown *destination, uint32_t *cookie) = 0;
    virtual HRESULT Disconnect(uint32_t cookie) = 0;
    virtual HRESULT UpdateSurface(uint32_t slot, const wire::DestDescriptor *descriptor) = 0;
};

// A surface connection: the source, the destination and the cookie.
struct IPipeStage : IUnknown {
    virtual HRESULT GetConnection(uint32_t flag, ISourceDescriptor **source, uint32_t *cookie) = 0;
};

// A pipe: a stage between a source and its destinations, run by the board (it holds one of
// the board's surface slots) or by the codec plug-in. One interface chain: IPipe < IPipe2.
struct IPipe : IUnknown {
    // The payload of a parameter block (the block without its 32-byte header).
    virtual HRESULT SetPipeParams(const void *payload, uint32_t length) = 0;
    virtual HRESULT GetPipeGuid(GUID *pipe) = 0;
};
struct IPipe2 : IPipe {
    virtual HRESULT GetSlot(uint32_t *slot) = 0;
    virtual HRESULT GetBoard(IUnknown **board) = 0;  // adds a reference
    // A separate destination handle; board pipes answer E_NOTIMPL (they are their own).
    virtual HRESULT GetPipeDest(uint32_t *destination) = 0;
};

// The connection that makes a pipe a device source: its output connected back to itself.
struct IDeviceSource : IUnknown {
    virtual HRESULT SetSourceConnection(ISourceDescriptor *source, uint32_t cookie) = 0;
    virtual HRESULT GetSourceConnection(ISourceDescriptor **source, uint32_t *cookie) = 0;  // adds a reference
};

// An overlay destination's window on the screen.
struct IOverlay : IUnknown {
    virtual HRESULT CreateOverlay(int32_t width, int32_t height, int32_t format, int32_t colourKey) = 0;
    // Null `source`: the whole overlay. Hidden when `show` is 0.
    virtual HRESULT UpdateOverlay(const KvRect *target, const KvRect *source, int32_t show) = 0;
};

}  // namespace korvo
