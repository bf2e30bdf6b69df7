// Removing the boards' files from a Windows system folder after an uninstall (-d).
#pragma once

#include <cstdint>
#include <string_view>

namespace korvo::installer {

// 64-bit build, after an uninstall: deletes korvo.dll and drivers/kvdm642.sys from the
// system folder, printing the last error of each deletion. Answers 1 when the driver file
// was not there, else the last error of its deletion (0 when it was deleted).
uint32_t RemoveSystemFiles(std::string_view folder);

}  // namespace korvo::installer
