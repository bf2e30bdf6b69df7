// What the host tells the DSP program about the memory it captures into, and what the DSP
// program reports back for each frame: the destination descriptor, the surface and
// container commands, the page-list command and the frame-done event. Shared by the
// library and the emulated DSP program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvo::wire {

inline constexpr uint32_t kSurfaceSlots = 16;

// A surface identifier: the slot in the low 16 bits, the container member in the high 16.
inline constexpr uint32_t SurfaceId(uint32_t slot, uint32_t member) { return slot | (member << 16); }
inline constexpr uint32_t SurfaceSlotOf(uint32_t surfaceId) { return surfaceId & 0xFFFF; }
inline constexpr uint32_t SurfaceMemberOf(uint32_t surfaceId) { return surfaceId >> 16; }

// Destination format codes.
enum FormatCode : uint32_t {
    kFormatRgb555 = 0x0F,
    kFormatRgb565 = 0x10,
    kFormatRgb24 = 0x18,
    kFormatRgb32 = 0x20,  // any code not listed here is taken as this one
    kFormatYuv420Planar = 0x10C,
    kFormatUyvy = 0x10F,
    kFormatYuy2 = 0x110,
    kFormatYuv422Planar = 0x111,
    kFormatYuv422Planar10 = 0x120,
    kFormatMono8 = 0x208,
    kFormatMono10 = 0x20A,
    kFormatMono12 = 0x20C,
    kFormatMono14 = 0x20D,
    kFormatMono16 = 0x210,
    kFormatByteStream = 0x408,
    kFormatMono8Flagged = 0x808,
    kFormatRgbPlanar = 0x1018,
    kFormatYuv444Planar = 0x1118,
    kFormatYuv444Planar10 = 0x1130,
    kFormatRgb24Alt = 0x2018,
};

enum ColorLayout : uint32_t { kLayoutRgb = 0, kLayoutYuv = 1, kLayoutMono = 2, kLayoutByteStream = 3 };
enum MemoryKind : uint32_t { kMemoryPageable = 0, kMemoryContiguous = 2 };

inline constexpr uint32_t kFourCcYuy2 = 0x32595559;
inline constexpr uint32_t kFourCcUyvy = 0x59565955;
inline constexpr uint32_t kDestFlagContainerMode6 = 0x10;
// A byte-stream destination: the stored length is the first word, the bytes start here.
inline constexpr uint32_t kByteStreamDataOffset = 256;

// 4-byte packing: the 64-bit host address sits at +24 of records that start at +0x44.
#pragma pack(push, 4)
struct BufferRecord {
    uint32_t bits;
    int32_t width;   // -1: take it from the source
    int32_t height;  // -1 likewise
    uint32_t pitch;
    uint32_t bufferIndex;
    uint32_t physAddress;
    uint64_t hostAddress;
    uint32_t size;
    uint32_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(BufferRecord) == 40);

struct DestDescriptor {
    uint32_t bitsPerPixel;
    uint32_t colorLayout;
    uint32_t memoryKind;
    uint32_t bufferCount;
    uint32_t planar;
    int32_t originX;
    int32_t originY;
    uint32_t destFlags;
    uint32_t fourCC;
    uint32_t reserved24;
    uint32_t surfaceSlot;
    uint32_t reserved2C[3];
    uint32_t formatCode;
    uint32_t memoryId;
    uint16_t destWordA;
    uint16_t destWordB;
    BufferRecord buffers[3];
};
static_assert(sizeof(DestDescriptor) == 188);
static_assert(offsetof(DestDescriptor, formatCode) == 0x38);
static_assert(offsetof(DestDescriptor, memoryId) == 0x3C);
static_assert(offsetof(DestDescriptor, buffers) == 0x44);

// CMD_SET_SURFACE: an all-zero block apart from the slot disconnects the slot.
struct SetSurfaceBlock {
    uint32_t slot;
    uint32_t source;
    uint32_t pipeCode;  // 1 for a plain destination
    uint32_t reserved;
    DestDescriptor descriptor;
};
static_assert(sizeof(SetSurfaceBlock) == 204);
inline constexpr uint32_t kPlainDestinationPipeCode = 1;
inline constexpr uint32_t kMemoryIdOffset = offsetof(SetSurfaceBlock, descriptor) + offsetof(DestDescriptor, memoryId);
static_assert(kMemoryIdOffset == 76);

// CMD_SET_DEST_CONTAINER, then one CMD_SET_DEST_ENTRY per member.
struct DestContainerBlock {
    uint32_t count;
    uint32_t slot;
    uint32_t source;
    uint32_t mode;  // 1, or 6 for members flagged kDestFlagContainerMode6
};
static_assert(sizeof(DestContainerBlock) == 16);
inline constexpr uint32_t kContainerModeTurns = 1;
inline constexpr uint32_t kContainerModeFlagged = 6;

struct DestEntryBlock {
    uint32_t member;
    uint32_t slot;
    DestDescriptor descriptor;
};
static_assert(sizeof(DestEntryBlock) == 196);

// CMD_SET_SOURCE_DEST: new parameters for a connected slot.
struct SourceDestBlock {
    uint32_t slot;
    uint32_t reserved;
    DestDescriptor descriptor;
};
static_assert(sizeof(SourceDestBlock) == 196);

// The 32-byte parameter block of the memory-object commands; unused words are zero.
struct MemoryObjectBlock {
    uint32_t words[8];
};
static_assert(sizeof(MemoryObjectBlock) == 32);

// CMD_SETUP_PAGES: where the page list of a locked buffer lies, as up to 16 physical runs.
inline constexpr uint32_t kMaxPageRuns = 16;
struct SetupPagesBlock {
    uint32_t pageSize;
    uint32_t firstPageBytes;
    uint32_t pageCount;
    uint32_t tableSize;
    uint32_t runCount;
    uint32_t tableId;
    uint32_t reserved[3];
    uint32_t runAddresses[kMaxPageRuns];
    uint32_t runLengths[kMaxPageRuns];
};
static_assert(sizeof(SetupPagesBlock) == 164);
static_assert(offsetof(SetupPagesBlock, runAddresses) == 36);
static_assert(offsetof(SetupPagesBlock, runLengths) == 100);

// A buffer or page-table id of 0 or 0xFFFFFFFF is a refusal.
inline constexpr bool ValidObjectId(uint32_t id) { return id != 0 && id != 0xFFFFFFFF; }

// EVT_FRAME_DONE. The library passes words 2, 5, 6 and 7 through to the application
// untouched; this DSP program fills them as named here.
struct FrameDoneEvent {
    uint32_t surfaceId;
    uint32_t tick;    // DSP milliseconds at completion
    uint32_t source;  // the source value the surface was connected with
    uint32_t width;
    uint32_t height;
    uint32_t frameNumber;  // frames the input has produced, this one included
    uint32_t drops;        // frames this surface could not take, since it was connected
    uint32_t status;       // video status of the input at completion
};
static_assert(sizeof(FrameDoneEvent) == 32);

// EVT_UNLOCK_DEST: a buffer completed without an image.
struct UnlockDestEvent {
    uint32_t byteCount;
    uint32_t slot;
    uint32_t value;
};
static_assert(sizeof(UnlockDestEvent) == 12);

// Video status bits (CMD_GET_VIDEO_STATUS and FrameDoneEvent::status).
inline constexpr uint32_t kVideoSignalPresent = 0x1;

}  // namespace korvo::wire
