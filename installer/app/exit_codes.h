// Exit codes of the installer's own; otherwise it exits with the driver-install library's
// result or with the class of the last argument it examined.
#pragma once

namespace korvo::installer {

inline constexpr int kExitNoLibrary = 2;
inline constexpr int kExitDeleteRefused = 6;
inline constexpr int kExitNoArguments = 7;
inline constexpr int kExitHelp = 8;
inline constexpr int kExitSystemFilesRemoved = 9;
inline constexpr int kExitNoPackagePath = 10;

}  // namespace korvo::installer
