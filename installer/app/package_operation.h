#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvo::installer {

enum class PackageOperation { Install, Uninstall };

// Installs or uninstalls the package through the driver-install library and answers
// the library's result; 10 when there is no path, 2 when no library loads.
uint32_t run_package_operation(PackageOperation operation,
                               const std::optional<std::string> &inf_path);

} // namespace korvo::installer
