// The driver store, where the library keeps the packages it has installed.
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
    static std::filesystem::path ConfiguredRoot();

    // Copies the package in. A package already installed with the same files answers
    // "no more items" unless repair asks for the copy to be made again.
    uint32_t Install(const DriverPackage &package, bool repair);
    // Forgets the package; with deleteFiles its copy in the store goes too.
    uint32_t Uninstall(std::string_view infName, bool deleteFiles);

private:
    uint32_t Prepare() const;
    std::filesystem::path Packages() const { return root_ / "packages"; }
    std::filesystem::path IndexFile() const { return root_ / "index"; }

    std::filesystem::path root_;
};

}  // namespace korvo::difx
