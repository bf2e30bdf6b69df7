#include "config/atomic_file.h"

#include <korvo_base/unique_fd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace korvo {
namespace {

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t written = write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        content.remove_prefix(size_t(written));
    }
    return true;
}

std::string DirectoryOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool ReplaceFile(const std::string &path, std::string_view content) {
    std::string temporary = path + ".XXXXXX";
    base::UniqueFd file(mkostemp(temporary.data(), O_CLOEXEC));
    if (!file) return false;
    bool complete = fchmod(file.get(), 0644) == 0 && WriteAll(file.get(), content) && fsync(file.get()) == 0;
    complete = close(file.release()) == 0 && complete;
    if (!complete || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself lasts only once the directory is on the disk too.
    base::UniqueFd directory(open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory) fsync(directory.get());
    return true;
}

bool ReadWholeFile(const std::string &path, std::string &content) {
    base::UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return false;
    content.clear();
    char buffer[65536];
    for (;;) {
        ssize_t got = read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        content.append(buffer, size_t(got));
    }
}

}  // namespace korvo
