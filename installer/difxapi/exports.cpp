// The library's two entry points, under the names and arguments the installer looks up.

#include "difxapi.h"
#include "driver_package.h"
#include "driver_store.h"
#include "win32_error.h"

#include <korvo_base/text.h>

#include <new>
#include <type_traits>

namespace {

using namespace korvo;

// No C++ exception may cross into the caller.
template <typename Operation>
uint32_t Guarded(Operation operation) noexcept {
    // operation() runs inside the try, so failures from path conversion, package reading and the
    // store all turn into a Windows code here.
    try {
        return operation();
    } catch (const std::bad_alloc &) {
        // Allocation failure gets its own code, and any other exception, whatever its type,
        // answers the general failure code.
        return win32::kNotEnoughMemory;
    } catch (...) {
        return win32::kGenFailure;
    }
}

// Nothing this store does needs a restart. The installer information names an
// application that holds a reference to the package; this store keeps no references.
uint32_t Run(const char16_t *infPath, int32_t *needReboot,
             uint32_t (*operation)(const std::filesystem::path &inf, uint32_t flags), uint32_t flags) noexcept {
    // The reboot flag is cleared first, so the caller sees 0 even when the path is missing or the
    // operation fails.
    if (needReboot) *needReboot = 0;
    if (!infPath) return win32::kInvalidParameter;
    return Guarded([&] {
        const auto path = korvo::base::Utf16ToUtf8(infPath);
        // A path that is not valid UTF-16 never reaches the store, and the converted UTF-8 text
        // becomes the filesystem path.
        return path ? operation(*path, flags) : win32::kNoUnicodeTranslation;
    });
}

uint32_t Install(const std::filesystem::path &inf, uint32_t flags) {
    const auto package = difx::ReadDriverPackage(inf);
    if (const auto *error = std::get_if<uint32_t>(&package)) return *error;
    return difx::DriverStore(difx::DriverStore::ConfiguredRoot())
        .Install(std::get<difx::DriverPackage>(package), flags & difx::kRepair);
}

// Only the file name is used, because the store knows packages by .inf name. The folder the caller
// names plays no part, and the store turns away names that are not plain.
uint32_t Uninstall(const std::filesystem::path &inf, uint32_t flags) {
    return difx::DriverStore(difx::DriverStore::ConfiguredRoot())
        .Uninstall(inf.filename().string(), flags & difx::kDeleteFiles);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) uint32_t DriverPackageInstallW(const char16_t *infPath,
                                                                                 uint32_t flags,
                                                                                 const void *installerInfo,
                                                                                 int32_t *needReboot) {
    return Run(infPath, needReboot, Install, flags);
}

extern "C" __attribute__((visibility("default"))) uint32_t DriverPackageUninstallW(const char16_t *infPath,
                                                                                   uint32_t flags,
                                                                                   const void *installerInfo,
                                                                                   int32_t *needReboot) {
    return Run(infPath, needReboot, Uninstall, flags);
}

// These make the build fail if an export's signature drifts from the function pointer types the
// header declares for the installer's lookup.
static_assert(std::is_same_v<decltype(&DriverPackageInstallW), DriverPackageInstallFn>);
static_assert(std::is_same_v<decltype(&DriverPackageUninstallW), DriverPackageUninstallFn>);
