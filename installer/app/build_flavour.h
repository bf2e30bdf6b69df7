// The installer is built twice from the same sources; KORVO_INSTALLER_BITS chooses which
// of the two behaviours a build has: kvinstaller86 (32) or kvinstaller64 (64).
#pragma once

namespace korvo::installer {

#if KORVO_INSTALLER_BITS == 64
inline constexpr bool k64BitBuild = true;
inline constexpr int kLibraryResource = 142;
#elif KORVO_INSTALLER_BITS == 32
inline constexpr bool k64BitBuild = false;
inline constexpr int kLibraryResource = 138;
#else
#error "KORVO_INSTALLER_BITS must be 32 or 64"
#endif

}  // namespace korvo::installer
