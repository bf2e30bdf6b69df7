// Finding and loading the driver-install library: from the search path first, else from
// a private copy of the one the installer carries.

#include "driver_install_library.h"

#include "build_flavour.h"
#include "raw_resource.h"

#include <dlfcn.h>

namespace korvo::installer {
namespace {

// RTLD_NOW resolves every symbol at load, so a library with missing dependencies fails here and
// not at its first call.
void *OpenLibrary(const char *name) { return ::dlopen(name, RTLD_NOW | RTLD_LOCAL); }

}  // namespace

std::unique_ptr<DriverInstallLibrary> DriverInstallLibrary::Load() {
    std::unique_ptr<PrivateCopy> copy;
    void *handle = OpenLibrary(difx::kLibraryName);
    if (!handle) {
        const auto resource = RawDataResource(kLibraryResource);
        // An empty span means this build carries no library under kLibraryResource. The copy must
        // stay alive while the handle is open, because the handle was loaded from the copy's file.
        if (resource.empty() || !(copy = PrivateCopy::Create(difx::kLibraryName, resource))) return nullptr;
        handle = OpenLibrary(copy->Path().c_str());
        if (!handle) return nullptr;
    }
    // The constructor is private, so new is used. From here on, any early return destroys library,
    // which unloads it and then removes the copy.
    std::unique_ptr<DriverInstallLibrary> library(new DriverInstallLibrary(handle, std::move(copy)));
    if (!library->install_ || !library->uninstall_) return nullptr;
    return library;
}

DriverInstallLibrary::DriverInstallLibrary(void *handle, std::unique_ptr<PrivateCopy> copy)
    : copy_(std::move(copy)),
      handle_(handle),
      install_(reinterpret_cast<DriverPackageInstallFn>(::dlsym(handle, "DriverPackageInstallW"))),
      uninstall_(reinterpret_cast<DriverPackageUninstallFn>(::dlsym(handle, "DriverPackageUninstallW"))) {}

// copy_ is destroyed only after this body runs, so the temporary file is removed after the unload.
DriverInstallLibrary::~DriverInstallLibrary() { ::dlclose(handle_); }

}  // namespace korvo::installer
