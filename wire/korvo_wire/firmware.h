// What the DSP program and the FPGA images carry for the board to check, and the trace
// the DSP program keeps. Definitions only: the images are generated at build time and
// the library treats them as opaque bytes.
#pragma once

#include <cstdint>

namespace korvo::wire {

// Resource numbers of the images the library carries.
inline constexpr int kDspProgramResource = 102;
inline constexpr int kFirstFpgaResource = 103;
inline constexpr int kLastFpgaResource = 114;

// The FPGA and auxiliary images, named by the boards that take them (models.h says which
// variant takes which). The two spares are carried and generated, but no model loads them.
inline constexpr int kSpareImage103 = 103;
inline constexpr int kBirchImage = 104;  // the first part of the dual-part image
inline constexpr int kBirchVariant3Image = 105;
inline constexpr int kBirchSecondPartImage = 106;  // the second part of the dual-part image
inline constexpr int kBirchHdVariant3Image = 107;  // its FPGA image and first auxiliary image
inline constexpr int kBirchHdVariant3AuxImage = 108;
inline constexpr int kSpareImage109 = 109;
inline constexpr int kAlderVariant2Image = 110;
inline constexpr int kBirchHdAuxImage = 111;
inline constexpr int kBirchHdImage = 112;   // its FPGA image and first auxiliary image
inline constexpr int kVariant4Image = 113;  // Alder and Birch HD variant 4; also the Alder's auxiliary
inline constexpr int kAlderVariant4AuxImage = 114;
static_assert(kSpareImage103 == kFirstFpgaResource && kAlderVariant4AuxImage == kLastFpgaResource);

// The DSP program's identity block, loaded at kFirmwareIdentityAddress. The board runs the
// program only when the block is there and intact.
inline constexpr uint32_t kFirmwareIdentityAddress = 0x00000400;
inline constexpr char kFirmwareMagic[8] = {'K', 'V', 'D', 'S', 'P', 'P', 'R', 'G'};
inline constexpr uint32_t kCinitCanary = 0x5EED1E55;

struct FirmwareIdentity {
    char magic[8];
    uint32_t version;
    uint32_t textAddress;  // the program's code section
    uint32_t textSize;
    uint32_t textChecksum;   // FNV-1a of the code section's bytes
    uint32_t canaryAddress;  // a word that only the auto-initialisation records set ...
    uint32_t canaryValue;    // ... to this value
    uint32_t bssAddress;     // a zero-initialised area
    uint32_t bssSize;
    uint32_t traceFormatTable;  // DSP address of an array of format-string addresses
    uint32_t traceFormatCount;
    uint32_t reserved[4];
};
static_assert(sizeof(FirmwareIdentity) == 64);

// The DSP program's trace format strings, in the order of the table at traceFormatTable:
// a trace entry names its format by the address found at that index.
enum TraceFormat : uint32_t {
    kTraceCommandTime,
    kTraceFrameDone,
    kTraceInputSelected,
    kTraceText,
    kTraceProgress,
    kTraceEventPosted,
    kTracePeripheral,
    kTraceSurfaceReleased,
    kTraceStarted,
    kTraceFpgaImage,
    kTraceFormatCount
};
inline constexpr const char *kTraceFormats[kTraceFormatCount] = {
    "Command %08x took %d ms",
    "Frame %d on surface %d",
    "Input %d selected: %s",
    "%s",
    "100%% done with %d",
    "Event %u posted, handshake %#x",
    "Peripheral bus %d register %04X = %-6d|",
    "Surface %d released after %5u ticks",
    "DSP program started, timer at %d Hz",
    "FPGA image %d: %d bytes, status %d",
};

// FPGA and auxiliary images: a header, then the configuration payload. An image handed to
// the board may be several images one after another.
inline constexpr char kFpgaMagic[8] = {'K', 'V', 'F', 'P', 'G', 'A', 'I', 'M'};

struct FpgaImageHeader {
    char magic[8];
    uint32_t resource;         // the resource number the image was made for
    uint32_t imageLength;      // header and payload
    uint32_t payloadChecksum;  // FNV-1a of the payload
    uint32_t reserved;
};
static_assert(sizeof(FpgaImageHeader) == 24);

// The DSP program's trace: a control structure and a ring of entries in DSP memory.
inline constexpr char kTraceTag[16] = {'K', 'V', 'C', 'T', 'R', 'L', ' ', 'S', 'T', 'R', 'U', 'C', 'T', 'X', 'X', 0};

struct TraceControl {
    char tag[16];
    uint32_t bufferSize;
    uint32_t entryCount;
    uint32_t unused0;
    uint32_t currentPosition;
    uint32_t sequence;
    uint32_t ringAddress;
    uint32_t unused1[8];
};
static_assert(sizeof(TraceControl) == 72);

struct TraceEntry {
    uint32_t format;
    uint32_t arguments[4];
    int32_t secondColumn;
    int32_t firstColumn;
};
static_assert(sizeof(TraceEntry) == 28);

}  // namespace korvo::wire
