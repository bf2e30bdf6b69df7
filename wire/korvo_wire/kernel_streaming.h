// The kernel-streaming route to a board: boards whose driver is a capture filter take every
// request as a property request of the filter. The records here are what such a driver takes;
// the endpoint names are how the runtime directory lists the filters of the capture category.
// Shared by the library and the emulator. Definitions only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvo::wire {

// The one request code of the route; the driver reads and writes the caller's data buffer in
// place (METHOD_NEITHER), so the buffer travels in both directions.
inline constexpr uint32_t IOCTL_KS_PROPERTY = 0x002F000F;
inline constexpr uint32_t kKsPropertyTypeGet = 1;

// Property header: set (GUID bytes in memory order), id, flags. The data buffer follows it
// in the request frame.
struct KsProperty {
    uint8_t set[16];
    uint32_t id;
    uint32_t flags;
};
static_assert(sizeof(KsProperty) == 24);

// The property sets of the two driver generations, in memory order (a GUID's first three
// fields little-endian).
// {C7A14A42-EC1F-4794-8415-2EE8E5E68664}
inline constexpr uint8_t kKsPropertySet64[16] = {0x42, 0x4A, 0xA1, 0xC7, 0x1F, 0xEC, 0x94, 0x47,
                                                 0x84, 0x15, 0x2E, 0xE8, 0xE5, 0xE6, 0x86, 0x64};
// {FD5938C2-68F9-42BD-9473-105C911AC477}
inline constexpr uint8_t kKsPropertySet32[16] = {0xC2, 0x38, 0x59, 0xFD, 0xF9, 0x68, 0xBD, 0x42,
                                                 0x94, 0x73, 0x10, 0x5C, 0x91, 0x1A, 0xC4, 0x77};

// Property ids; any other id is a raw request whose code is the id.
inline constexpr uint32_t kKsPropertySetEvent = 2;
inline constexpr uint32_t kKsPropertyMapWindows = 3;
inline constexpr uint32_t kKsPropertyUnmapWindows = 4;
inline constexpr uint32_t kKsPropertySetValue = 6;
inline constexpr uint32_t kKsPropertyGetValue = 7;
inline constexpr uint32_t kKsPropertyLockPages = 14;
inline constexpr uint32_t kKsPropertyUnlockPages = 15;
inline constexpr uint32_t kKsPropertyProbe = 16;

// Named value record of the 32-bit driver's filter.
inline constexpr uint32_t kKsValueNameCharacters = 128;
inline constexpr uint32_t kKsValueDataBytes = 256;
struct KsValueRecord {
    uint32_t dataLength;
    uint32_t type;
    uint8_t zero[24];
    char16_t name[kKsValueNameCharacters];
    uint8_t data[kKsValueDataBytes];
};
static_assert(sizeof(KsValueRecord) == 544);
static_assert(offsetof(KsValueRecord, name) == 32);
static_assert(offsetof(KsValueRecord, data) == 288);

// A filter of the capture category is the endpoint "ks-<number>@<device instance>" in the
// runtime directory, listed in number order (then by name). Its device path, and with it the
// moniker's display name, is built from the instance as the system builds it from the bus's
// device identifier: "@device:pnp:\\?\<instance>#<category>\global".
inline constexpr const char *kKsEndpointPrefix = "ks-";
inline constexpr char kKsInstanceSeparator = '@';
inline constexpr const char *kKsCategoryText = "{65e8773d-8f56-11d0-a3b9-00a0c9223196}";
// The instance of a board: the DSP's PCI vendor and device, as the bus names them.
inline constexpr const char *kKsBoardInstancePrefix = "pci#ven_104c&dev_9065";

}  // namespace korvo::wire
