// One install or uninstall of a driver package through the driver-install library.

#include "package_operation.h"

#include "driver_install_library.h"
#include "exit_codes.h"
#include "win32_error.h"

#include <korvo_base/text.h>

namespace korvo::installer {

uint32_t RunPackageOperation(PackageOperation operation, const std::optional<std::string> &infPath) {
    if (!infPath) return kExitNoPackagePath;
    const auto library = DriverInstallLibrary::Load();
    if (!library) return kExitNoLibrary;
    // The library takes UTF-16 paths; a command line that is no UTF-8 has none to give.
    const auto path = korvo::base::Utf8ToUtf16(*infPath);
    if (!path) return win32::kNoUnicodeTranslation;

    int32_t needReboot = 0;  // not reported
    if (operation == PackageOperation::Uninstall)
        return library->Uninstall()(path->c_str(), difx::kForce | difx::kDeleteFiles, nullptr, &needReboot);
    auto result = library->Install()(path->c_str(), 0, nullptr, &needReboot);
    if (result == win32::kNoMoreItems) result = library->Install()(path->c_str(), difx::kRepair, nullptr, &needReboot);
    return result;
}

}  // namespace korvo::installer
