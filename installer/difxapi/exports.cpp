// The library's two entry points, under the names and arguments the installer looks up.

#include "difxapi.h"
#include "driver_package.h"
#include "driver_store.h"
#include <korvo_base/text.h>
#include "win32_error.h"

#include <new>
#include <type_traits>

namespace {

using namespace korvo;

// No C++ exception may cross into the caller.
template <typename Operation> uint32_t guarded(Operation operation) noexcept
{
    try {
        return operation();
    } catch (const std::bad_alloc &) {
        return win32::kNotEnoughMemory;
    } catch (...) {
        return win32::kGenFailure;
    }
}

// Nothing this store does needs a restart. The installer information names an
// application that holds a reference to the package; this store keeps no references.
uint32_t run(const char16_t *inf_path, int32_t *need_reboot,
             uint32_t (*operation)(const std::filesystem::path &inf, uint32_t flags),
             uint32_t flags) noexcept
{
    if (need_reboot)
        *need_reboot = 0;
    if (!inf_path)
        return win32::kInvalidParameter;
    return guarded([&] {
        const auto path = korvo::base::Utf16ToUtf8(inf_path);
        return path ? operation(*path, flags) : win32::kNoUnicodeTranslation;
    });
}

uint32_t install(const std::filesystem::path &inf, uint32_t flags)
{
    const auto package = difx::read_driver_package(inf);
    if (const auto *error = std::get_if<uint32_t>(&package))
        return *error;
    return difx::DriverStore(difx::DriverStore::configured_root())
        .install(std::get<difx::DriverPackage>(package), flags & difx::kRepair);
}

uint32_t uninstall(const std::filesystem::path &inf, uint32_t flags)
{
    return difx::DriverStore(difx::DriverStore::configured_root())
        .uninstall(inf.filename().string(), flags & difx::kDeleteFiles);
}

} // namespace

extern "C" __attribute__((visibility("default"))) uint32_t
DriverPackageInstallW(const char16_t *inf_path, uint32_t flags, const void *installer_info,
                      int32_t *need_reboot)
{
    return run(inf_path, need_reboot, install, flags);
}

extern "C" __attribute__((visibility("default"))) uint32_t
DriverPackageUninstallW(const char16_t *inf_path, uint32_t flags, const void *installer_info,
                        int32_t *need_reboot)
{
    return run(inf_path, need_reboot, uninstall, flags);
}

static_assert(std::is_same_v<decltype(&DriverPackageInstallW), DriverPackageInstallFn>);
static_assert(std::is_same_v<decltype(&DriverPackageUninstallW), DriverPackageUninstallFn>);
