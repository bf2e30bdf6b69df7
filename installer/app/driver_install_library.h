// The driver-install library as the installer loads it for a package operation.
#pragma once

#include "difxapi.h"
#include "private_copy.h"

#include <memory>

namespace korvo::installer {

// The driver-install library, loaded for one package operation: libdifxapi.so from the
// library search path, or else a private copy of the one this build carries as its raw
// data resource. It is unloaded, and the copy deleted, when this goes.
class DriverInstallLibrary {
public:
    // nullptr when neither loads or the library lacks an entry point.
    static std::unique_ptr<DriverInstallLibrary> Load();
    ~DriverInstallLibrary();
    DriverInstallLibrary(const DriverInstallLibrary &) = delete;
    DriverInstallLibrary &operator=(const DriverInstallLibrary &) = delete;

    DriverPackageInstallFn Install() const { return install_; }
    DriverPackageUninstallFn Uninstall() const { return uninstall_; }

private:
    DriverInstallLibrary(void *handle, std::unique_ptr<PrivateCopy> copy);

    std::unique_ptr<PrivateCopy> copy_;  // outlives the handle: deleted after the unload
    void *handle_;
    DriverPackageInstallFn install_;
    DriverPackageUninstallFn uninstall_;
};

}  // namespace korvo::installer
