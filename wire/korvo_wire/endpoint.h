// How the host reaches a board's driver: endpoint names, request framing and the
// directives that tell the host how to map driver memory into its own address space.
// Shared by the library (host side) and the emulator (driver side). Definitions only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvo::wire {

// Runtime directory: $KORVO_RUNTIME_DIR, else $XDG_RUNTIME_DIR/korvo, else /tmp/korvo-<uid>.
inline constexpr const char *kRuntimeDirVariable = "KORVO_RUNTIME_DIR";
inline constexpr const char *kXdgRuntimeDirVariable = "XDG_RUNTIME_DIR";

// Endpoints inside the runtime directory (UNIX stream sockets).
inline constexpr const char *kBoardEndpointPrefix = "dm642-";  // dm642-<n>
inline constexpr const char *kLegacyMemoryEndpoint = "korvoDevice0";
inline constexpr const char *kControlEndpoint = "control";

// Request frame: header followed by `inputLength` bytes.
struct RequestHeader {
    uint32_t code;
    uint32_t inputLength;
    uint32_t outputLength;  // capacity of the caller's output buffer
    uint32_t fdCount;       // descriptors sent with the frame (SCM_RIGHTS)
};
static_assert(sizeof(RequestHeader) == 16);

// Reply frame: header, then `bytesReturned` bytes of output, then `mapCount`
// MapDirective records. Descriptors named by the directives travel as SCM_RIGHTS
// with the reply header.
struct ReplyHeader {
    uint32_t error;  // Windows error code, 0 = success
    uint32_t bytesReturned;
    uint32_t mapCount;
    uint32_t reserved;
};
static_assert(sizeof(ReplyHeader) == 16);

// Asks the host to map `length` bytes at `fileOffset` of descriptor `fdIndex` into
// its address space and to store the address at `patchOffset` of the output
// (`patchWidth` 4 or 8 bytes; a 4-byte field needs an address below 4 GiB).
struct MapDirective {
    uint32_t fdIndex;
    uint32_t patchOffset;
    uint32_t patchWidth;
    uint32_t reserved;
    uint64_t fileOffset;
    uint64_t length;
};
static_assert(sizeof(MapDirective) == 32);

inline constexpr uint32_t kMaxRequestLength = 16u << 20;  // larger frames are refused
inline constexpr uint32_t kMaxDescriptors = 8;

// Windows error codes the driver answers.
inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorGenFailure = 31;
inline constexpr uint32_t kErrorNotSupported = 50;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorInsufficientBuffer = 122;
inline constexpr uint32_t kErrorInvalidFunction = 1;
inline constexpr uint32_t kErrorNotFound = 1168;     // a filter's property id
inline constexpr uint32_t kErrorSetNotFound = 1170;  // a filter's property set

}  // namespace korvo::wire
