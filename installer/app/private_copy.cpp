// Writing the private copy into a folder only this user can enter, and removing both.

#include "private_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace korvo::installer {
namespace {

// The temporary folder's path must fit the 260-character buffer the installer has
// always kept for it.
constexpr size_t kMaxTempFolder = 260;

bool WriteAll(int fd, std::span<const std::byte> content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) return false;
        content = content.subspan(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::unique_ptr<PrivateCopy> PrivateCopy::Create(std::string_view fileName, std::span<const std::byte> content) {
    const char *configured = std::getenv("TMPDIR");
    const std::string temp = configured && *configured ? configured : "/tmp";
    if (temp.size() > kMaxTempFolder) return nullptr;
    std::string folder = temp + (temp.ends_with('/') ? "" : "/") + "kvinstaller-XXXXXX";
    if (!::mkdtemp(folder.data()))  // mode 0700
        return nullptr;
    std::unique_ptr<PrivateCopy> copy(new PrivateCopy(folder, folder + '/' + std::string(fileName)));
    const int fd = ::open(copy->path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    const bool written = WriteAll(fd, content);
    return ::close(fd) == 0 && written ? std::move(copy) : nullptr;
}

PrivateCopy::PrivateCopy(std::string folder, std::string path) : folder_(std::move(folder)), path_(std::move(path)) {}

PrivateCopy::~PrivateCopy() {
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
}

}  // namespace korvo::installer
