// Whole-file reads and new-file writes that answer Windows error codes.

#include "file_contents.h"

#include "win32_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace korvo::difx {

std::variant<std::string, uint32_t> ReadFile(const std::filesystem::path &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return win32::FromErrno(errno);
    std::string content;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(n));
    // errno is saved before close, which may overwrite it, so the error reported is the read's
    // own.
    const int err = errno;
    ::close(fd);
    if (n < 0) return win32::FromErrno(err);
    return content;
}

uint32_t WriteNewFile(const std::filesystem::path &path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return win32::FromErrno(errno);
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return win32::FromErrno(err);
        }
        // write may take fewer bytes than asked, so the written prefix is dropped and the rest is
        // written again. For example, 100 bytes taken out of 70000 leave 69900 to write.
        content.remove_prefix(static_cast<size_t>(n));
    }
    // The result of close counts too, because close can report a write that failed.
    return ::close(fd) == 0 ? win32::kSuccess : win32::FromErrno(errno);
}

}  // namespace korvo::difx
