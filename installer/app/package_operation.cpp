#include "package_operation.h"

#include "driver_install_library.h"
#include "exit_codes.h"
#include <korvo_base/text.h>
#include "win32_error.h"

namespace korvo::installer {

uint32_t run_package_operation(PackageOperation operation,
                               const std::optional<std::string> &inf_path)
{
    if (!inf_path)
        return kExitNoPackagePath;
    const auto library = DriverInstallLibrary::load();
    if (!library)
        return kExitNoLibrary;
    // The library takes UTF-16 paths; a command line that is no UTF-8 has none to give.
    const auto path = korvo::base::Utf8ToUtf16(*inf_path);
    if (!path)
        return win32::kNoUnicodeTranslation;

    int32_t need_reboot = 0; // not reported
    if (operation == PackageOperation::Uninstall)
        return library->uninstall()(path->c_str(), difx::kForce | difx::kDeleteFiles, nullptr,
                                    &need_reboot);
    auto result = library->install()(path->c_str(), 0, nullptr, &need_reboot);
    if (result == win32::kNoMoreItems)
        result = library->install()(path->c_str(), difx::kRepair, nullptr, &need_reboot);
    return result;
}

} // namespace korvo::installer
