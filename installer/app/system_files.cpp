#include "system_files.h"

#include "win32_error.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace korvo::installer {
namespace {

// A folder may be given the Windows way, ending in a backslash.
std::string in_folder(std::string_view folder, std::string_view name)
{
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.remove_suffix(1);
    return std::string(folder) + '/' + std::string(name);
}

// The last error a Windows deletion leaves: 0 when the file went.
uint32_t delete_file(const std::string &path)
{
    return ::unlink(path.c_str()) == 0 ? win32::kSuccess : win32::from_errno(errno);
}

} // namespace

uint32_t remove_system_files(std::string_view folder)
{
    std::printf("Removing korvo.dll return:%d",
                static_cast<int>(delete_file(in_folder(folder, "korvo.dll"))));
    const uint32_t last = delete_file(in_folder(folder, "drivers/kvdm642.sys"));
    std::printf("last | Removing kvdm642.sys %d", static_cast<int>(last));
    return last == win32::kFileNotFound ? 1 : last;
}

} // namespace korvo::installer
