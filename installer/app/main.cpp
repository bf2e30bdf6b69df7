// kvinstaller86 / kvinstaller64: installs or uninstalls a driver package from its .inf.

#include "build_flavour.h"
#include "command_line.h"
#include "exit_codes.h"
#include "messages.h"
#include "package_operation.h"
#include "system_files.h"

#include <cstdio>

int main(int argc, char **argv) {
    using namespace korvo::installer;
    if (argc < 2) {
        std::fputs(kNoActionText, stdout);
        return kExitNoArguments;
    }
    const auto walked = WalkArguments({argv + 1, static_cast<size_t>(argc - 1)});
    if (const auto *exitCode = std::get_if<int>(&walked)) return *exitCode;
    const auto &request = std::get<Request>(walked);
    if (!request.install && !request.uninstall) return request.lastClass;

    // Install is asked first, so when both were given only the install runs.
    uint32_t result = RunPackageOperation(request.install ? PackageOperation::Install : PackageOperation::Uninstall,
                                          request.packagePath);
    if (k64BitBuild && request.uninstall && request.systemFolder && RemoveSystemFiles(*request.systemFolder) == 0)
        result = kExitSystemFilesRemoved;
    // Only the low 8 bits of a Windows error code reach the parent as the exit status.
    return static_cast<int>(result);
}
