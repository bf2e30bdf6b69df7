// The Windows error codes that the installer and the driver-install library answer with.
#pragma once

#include <cstdint>

namespace korvo::win32 {

inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kFileNotFound = 2;
inline constexpr uint32_t kPathNotFound = 3;
inline constexpr uint32_t kAccessDenied = 5;
inline constexpr uint32_t kNotEnoughMemory = 8;
inline constexpr uint32_t kInvalidData = 13;
inline constexpr uint32_t kWriteProtect = 19;
inline constexpr uint32_t kGenFailure = 31;
inline constexpr uint32_t kSharingViolation = 32;
inline constexpr uint32_t kFileExists = 80;
inline constexpr uint32_t kInvalidParameter = 87;
inline constexpr uint32_t kDiskFull = 112;
inline constexpr uint32_t kDirNotEmpty = 145;
inline constexpr uint32_t kFilenameTooLong = 206;
inline constexpr uint32_t kNoMoreItems = 259;
inline constexpr uint32_t kNoUnicodeTranslation = 1113;
inline constexpr uint32_t kIoDevice = 1117;
inline constexpr uint32_t kCantResolveFilename = 1921;
// The driver-install library's own "no such package in the driver store".
inline constexpr uint32_t kDriverPackageNotInStore = 0xE0000302;

// The code a Windows file call would have left as its last error where a POSIX call set errno.
uint32_t FromErrno(int err);

}  // namespace korvo::win32
