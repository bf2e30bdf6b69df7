// The system device enumerator and what it hands out, as far as the kernel-streaming channel
// uses them: the enumerator lists the filters of a device category as monikers, a moniker
// names its device and binds to the filter, and the filter's IKsObject gives the handle that
// the kernel-streaming proxy sends requests to. The filters are the runtime directory's
// kernel-streaming endpoints; binding one connects to it.
#pragma once

#include "core/com.h"
#include "platform/device_io.h"

#include <ksproxy.h>

#include <cstdint>
#include <memory>
#include <string>

namespace korvo {

inline constexpr GUID CLSID_SystemDeviceEnum = {
    0x62BE5D10, 0x60EB, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr GUID IID_ICreateDevEnum = {
    0x29840822, 0x5B84, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr GUID IID_IEnumMoniker = {0x00000102, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID IID_IMoniker = {0x0000000F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID IID_IBaseFilter = {0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID IID_IKsObject = {0x423C13A2, 0x2070, 0x11D0, {0x9E, 0xF7, 0x00, 0xAA, 0x00, 0xA2, 0x16, 0xA1}};
// The category the boards' filters register in.
inline constexpr GUID KSCATEGORY_CAPTURE = {
    0x65E8773D, 0x8F56, 0x11D0, {0xA3, 0xB9, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

inline constexpr HRESULT S_FALSE = 1;

// A filter's kernel object as this library holds it: the proxy sees the I/O control entry;
// the library itself reaches the open device behind it, as code on a system with a kernel
// uses a handle with any of the system's calls (the channel's windows were mapped through it).
struct KsFilterHandle : KsObjectHandle {
    std::shared_ptr<platform::DeviceFile> device;
};

struct IKsObject : IUnknown {
    // The filter's KsFilterHandle, valid while the IKsObject is held.
    virtual void *KsGetObjectHandle() = 0;
};

// Of a filter the channel needs only its IKsObject, asked for through QueryInterface.
struct IBaseFilter : IUnknown {};

struct IMoniker : IUnknown {
    virtual HRESULT BindToObject(const GUID &iid, void **object) = 0;
    virtual HRESULT GetDisplayName(std::string *displayName) = 0;
};

struct IEnumMoniker : IUnknown {
    // Up to `count` monikers, each with a reference; S_FALSE when fewer were left.
    virtual HRESULT Next(uint32_t count, IMoniker **monikers, uint32_t *fetched) = 0;
};

struct ICreateDevEnum : IUnknown {
    // S_FALSE and no enumerator when the category has no device.
    virtual HRESULT CreateClassEnumerator(const GUID &category, IEnumMoniker **enumerator, uint32_t flags) = 0;
};

// Creates the object of class `clsid` (only the system device enumerator is known) and
// answers its interface `iid`.
HRESULT CoCreateInstance(const GUID &clsid, const GUID &iid, void **object);

}  // namespace korvo
