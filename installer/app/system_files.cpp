// The 64-bit build's -d: deleting the boards' library and driver from a system folder.

#include "system_files.h"

#include "win32_error.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace korvo::installer {
namespace {

// A folder may be given the Windows way, ending in a backslash.
std::string InFolder(std::string_view folder, std::string_view name) {
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.remove_suffix(1);
    return std::string(folder) + '/' + std::string(name);
}

// The last error a Windows deletion leaves: 0 when the file went.
uint32_t DeleteFile(const std::string &path) {
    return ::unlink(path.c_str()) == 0 ? win32::kSuccess : win32::FromErrno(errno);
}

}  // namespace

uint32_t RemoveSystemFiles(std::string_view folder) {
    std::printf("Removing korvo.dll return:%d", static_cast<int>(DeleteFile(InFolder(folder, "korvo.dll"))));
    const uint32_t last = DeleteFile(InFolder(folder, "drivers/kvdm642.sys"));
    std::printf("last | Removing kvdm642.sys %d", static_cast<int>(last));
    return last == win32::kFileNotFound ? 1 : last;
}

}  // namespace korvo::installer
