// Kernel driver request codes and the records they carry, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvo::wire {

// Board device, 32-bit driver.
inline constexpr uint32_t IOCTL_DM642_READ_REGISTER = 0x0022200C;
inline constexpr uint32_t IOCTL_DM642_WRITE_REGISTER = 0x00222010;
inline constexpr uint32_t IOCTL_DM642_READ_MEMORY = 0x00222014;
inline constexpr uint32_t IOCTL_DM642_WRITE_MEMORY = 0x00222018;
inline constexpr uint32_t IOCTL_DM642_SET_EVENT = 0x00222020;
inline constexpr uint32_t IOCTL_DM642_GET_BUFFER = 0x0022204C;
inline constexpr uint32_t IOCTL_DM642_GET_BUFFER_ENTRY = 0x00222050;
inline constexpr uint32_t IOCTL_DM642_GET_BUFFER_COUNT = 0x00222054;
inline constexpr uint32_t IOCTL_DM642_MAP_WINDOWS = 0x00222058;
inline constexpr uint32_t IOCTL_DM642_UNMAP_WINDOWS = 0x00222410;

// Board device, 64-bit driver.
inline constexpr uint32_t IOCTL_DM642_QUERY_VERSION = 0x00222400;
inline constexpr uint32_t IOCTL_DM642_SET_EVENT64 = 0x00222404;
inline constexpr uint32_t IOCTL_DM642_MAP_WINDOWS64 = 0x0022240C;
inline constexpr uint32_t IOCTL_DM642_READ_PCI_CONFIG = 0x00222414;
inline constexpr uint32_t IOCTL_DM642_WRITE_PCI_CONFIG = 0x00222418;
inline constexpr uint32_t IOCTL_DM642_GET_VALUE = 0x0022241C;
inline constexpr uint32_t IOCTL_DM642_SET_VALUE = 0x00222420;
inline constexpr uint32_t IOCTL_DM642_LOCK_PAGES = 0x00222424;
inline constexpr uint32_t IOCTL_DM642_UNLOCK_PAGES = 0x00222428;

// Legacy memory device.
inline constexpr uint32_t IOCTL_MEMDEV_TRANSLATE = 0x00222000;
inline constexpr uint32_t IOCTL_MEMDEV_GET_BLOCK = 0x00222008;
inline constexpr uint32_t IOCTL_MEMDEV_READ_PCI_CONFIG = 0x00222010;
inline constexpr uint32_t IOCTL_MEMDEV_WRITE_PCI_CONFIG = 0x00222014;
inline constexpr uint32_t IOCTL_MEMDEV_GET_BLOCK_COUNT = 0x00222020;
inline constexpr uint32_t IOCTL_MEMDEV_RELEASE_BLOCK = 0x00222024;

// Register request (32-bit driver): in {address, 0} / {address, value}; out word 1 = value.
struct RegisterRequest {
    uint32_t address;
    uint32_t value;
};
static_assert(sizeof(RegisterRequest) == 8);

// Memory request header (32-bit driver); data follows at offset 8.
struct MemoryRequestHeader {
    uint32_t address;
    uint32_t length;
};
static_assert(sizeof(MemoryRequestHeader) == 8);
inline constexpr uint32_t kReadMemoryOverhead = 24;
inline constexpr uint32_t kWriteMemoryOverhead = 20;
inline constexpr uint32_t kRequestChunkSize = 0x200000;

struct EventRecord32 {
    uint32_t eventHandle;
    uint32_t enable;
};
static_assert(sizeof(EventRecord32) == 8);

struct EventRecord64 {
    int64_t eventHandle;
    int64_t enable;
    uint8_t zero[48];
};
static_assert(sizeof(EventRecord64) == 64);

struct WindowMapping32 {
    uint32_t registerWindow;
    uint32_t unused0;
    uint32_t memoryWindow;
    uint32_t unused1[5];
};
static_assert(sizeof(WindowMapping32) == 32);
static_assert(offsetof(WindowMapping32, memoryWindow) == 8);

struct WindowMapping64 {
    uint64_t registerWindow;
    uint64_t unused0;
    uint64_t memoryWindow;
    uint64_t unused1;
    uint64_t commonBufferPhysical;
    uint64_t commonBufferUser;
    uint64_t unused2;
    uint32_t commonBufferLength;
    uint8_t unused3[68];
};
static_assert(sizeof(WindowMapping64) == 128);
static_assert(offsetof(WindowMapping64, memoryWindow) == 16);
static_assert(offsetof(WindowMapping64, commonBufferPhysical) == 32);
static_assert(offsetof(WindowMapping64, commonBufferUser) == 40);
static_assert(offsetof(WindowMapping64, commonBufferLength) == 56);

// Common buffer record (32-bit driver, legacy memory device); the short form has no index.
struct CommonBufferRecord {
    uint32_t userAddress;
    uint32_t length;
    uint32_t physicalAddress;
    uint32_t index;
};
static_assert(sizeof(CommonBufferRecord) == 16);
inline constexpr uint32_t kShortCommonBufferRecordSize = 12;

// Legacy memory device GET_BLOCK, 32-byte form: the record with the index at offset 12.
struct MemoryBlockRecord {
    CommonBufferRecord block;
    uint8_t zero[16];
};
static_assert(sizeof(MemoryBlockRecord) == 32);

struct TranslateRecord {
    uint32_t userAddress;
    uint32_t length;
    uint32_t physicalAddress;
};
static_assert(sizeof(TranslateRecord) == 12);

struct PageLockRecord {
    uint64_t handle;
    uint64_t userAddress;
    uint32_t length;
    uint32_t firstPageBytes;
    uint32_t pageSize;
    uint32_t pageCount;
    uint32_t failed;
    uint8_t zero[28];
};
static_assert(sizeof(PageLockRecord) == 64);
static_assert(offsetof(PageLockRecord, failed) == 32);

inline constexpr uint32_t kValueNameCharacters = 252;
inline constexpr uint32_t kValueRecordHeader = 508;  // name (504 bytes) + type
inline constexpr uint32_t kValueTypeDword = 4;
inline constexpr uint32_t kValueTypeQword = 11;
// The named value in which a board's driver tells which start of the board this is: a
// 64-bit number (kValueTypeQword), new each time the driver starts, that nobody can set.
// What processes share about a board holds for one start only.
inline constexpr char16_t kBootIdValueName[] = u"BootId";

struct PciConfigRecord {
    uint32_t bus;
    uint32_t device;
    uint32_t function;
    uint32_t reg;
    uint32_t value;
    uint8_t zero[12];
};
static_assert(sizeof(PciConfigRecord) == 32);

struct LegacyPciConfigRecord {
    uint32_t bus;
    uint32_t device;
    uint32_t function;
    uint32_t reg;
    uint32_t count;
    uint8_t zero[12];
    uint32_t data[1024];
};
static_assert(sizeof(LegacyPciConfigRecord) == 4128);

struct QueryVersionRecord {
    uint32_t version;
    uint8_t zero[60];
};
static_assert(sizeof(QueryVersionRecord) == 64);

}  // namespace korvo::wire
