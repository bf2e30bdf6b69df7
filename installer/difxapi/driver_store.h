#pragma once

#include "driver_package.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace korvo::difx {

// The driver store: a copy of every installed package under packages/<inf name>/ and
// the index of installed packages. Every operation answers a Windows error code.
class DriverStore {
public:
    explicit DriverStore(std::filesystem::path root);

    // KORVO_DRIVER_STORE, else /var/lib/korvo/driver-store.
    static std::filesystem::path configured_root();

    // Copies the package in. A package already installed with the same files answers
    // "no more items" unless repair asks for the copy to be made again.
    uint32_t install(const DriverPackage &package, bool repair);
    // Forgets the package; with delete_files its copy in the store goes too.
    uint32_t uninstall(std::string_view inf_name, bool delete_files);

private:
    uint32_t prepare() const;
    std::filesystem::path packages() const { return root_ / "packages"; }
    std::filesystem::path index_file() const { return root_ / "index"; }

    std::filesystem::path root_;
};

} // namespace korvo::difx
