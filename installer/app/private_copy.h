// A private temporary copy of a file, for loading the library the installer carries.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace korvo::installer {

// A file written into a freshly made folder of the temporary folder ($TMPDIR, else /tmp)
// that only this user can enter, so no other user can swap or read it. The file and its
// folder go when the copy does.
class PrivateCopy {
public:
    // nullptr when the folder or the file cannot be made.
    static std::unique_ptr<PrivateCopy> Create(std::string_view fileName, std::span<const std::byte> content);
    ~PrivateCopy();
    PrivateCopy(const PrivateCopy &) = delete;
    PrivateCopy &operator=(const PrivateCopy &) = delete;

    const std::string &Path() const { return path_; }

private:
    PrivateCopy(std::string folder, std::string path);

    std::string folder_;
    std::string path_;
};

}  // namespace korvo::installer
