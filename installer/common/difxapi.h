// What the installer and the driver-install library share: the entry points' types, the
// library's file name and the operation flags.
#pragma once

#include <cstdint>

// The two entry points of the driver-install library, as the installer looks them up
// by name. The path is UTF-16; the result is a Windows error code (0 on success).
using DriverPackageInstallFn = uint32_t (*)(const char16_t *infPath, uint32_t flags, const void *installerInfo,
                                            int32_t *needReboot);
using DriverPackageUninstallFn = uint32_t (*)(const char16_t *infPath, uint32_t flags, const void *installerInfo,
                                              int32_t *needReboot);

namespace korvo::difx {

inline constexpr const char *kLibraryName = "libdifxapi.so";

inline constexpr uint32_t kRepair = 0x1;
inline constexpr uint32_t kForce = 0x4;
inline constexpr uint32_t kDeleteFiles = 0x20;

}  // namespace korvo::difx
