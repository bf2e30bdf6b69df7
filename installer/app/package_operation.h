// Installing or uninstalling a driver package through the driver-install library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvo::installer {

enum class PackageOperation { Install, Uninstall };

// Installs or uninstalls the package through the driver-install library and answers
// the library's result; 10 when there is no path, 2 when no library loads.
uint32_t RunPackageOperation(PackageOperation operation, const std::optional<std::string> &infPath);

}  // namespace korvo::installer
