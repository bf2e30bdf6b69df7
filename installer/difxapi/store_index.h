// The driver store's index: which packages are installed, with their class, provider and files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvo::difx {

// What the store records of one installed package.
struct PackageRecord {
    std::string infName;
    std::string className;
    std::string provider;
    std::vector<std::string> files;
};

// The store's list of installed packages: a text file, one package per line with its
// fields separated by tabs, so an administrator can read it with any tool.
class StoreIndex {
public:
    // A missing file is an empty index.
    static std::variant<StoreIndex, uint32_t> Read(const std::filesystem::path &file);
    // Replaces the file whole, so a failure leaves the previous index in place.
    uint32_t Write(const std::filesystem::path &file) const;

    const PackageRecord *Find(std::string_view infName) const;
    void Put(PackageRecord record);
    void Erase(std::string_view infName);

private:
    std::vector<PackageRecord> records_;
};

}  // namespace korvo::difx
