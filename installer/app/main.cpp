// kvinstaller86 / kvinstaller64: installs or uninstalls a driver package from its .inf.

#include "build_flavour.h"
#include "command_line.h"
#include "exit_codes.h"
#include "messages.h"
#include "package_operation.h"
#include "system_files.h"

#include <cstdio>

int main(int argc, char **argv)
{
    using namespace korvo::installer;
    if (argc < 2) {
        std::fputs(kNoActionText, stdout);
        return kExitNoArguments;
    }
    const auto walked = walk_arguments({argv + 1, static_cast<size_t>(argc - 1)});
    if (const auto *exit_code = std::get_if<int>(&walked))
        return *exit_code;
    const auto &request = std::get<Request>(walked);
    if (!request.install && !request.uninstall)
        return request.last_class;

    // Install is asked first, so when both were given only the install runs.
    uint32_t result = run_package_operation(
        request.install ? PackageOperation::Install : PackageOperation::Uninstall,
        request.package_path);
    if (k64BitBuild && request.uninstall && request.system_folder &&
        remove_system_files(*request.system_folder) == 0)
        result = kExitSystemFilesRemoved;
    // Only the low 8 bits of a Windows error code reach the parent as the exit status.
    return static_cast<int>(result);
}
