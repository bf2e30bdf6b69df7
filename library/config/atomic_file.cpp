#include "config/atomic_file.h"

#include <korvo_base/unique_fd.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>

namespace korvo {
namespace {

constexpr const char *kTemporaryMark = ".saving-";
constexpr size_t kTemporaryRandomCharacters = 6;  // mkostemp's XXXXXX
// As many links as the system itself follows before it calls it a loop.
constexpr int kMostLinks = 40;
// Names tried for one time stamp before giving up.
constexpr int kMostAsideNames = 1000;

int WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t written = write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        content.remove_prefix(size_t(written));
    }
    return 0;
}

std::string DirectoryOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Exists(const std::string &path) {
    struct stat ignored;
    return lstat(path.c_str(), &ignored) == 0 || errno != ENOENT;
}

}  // namespace

std::string FinalTarget(const std::string &path, int &error) {
    namespace fs = std::filesystem;
    std::string current = path;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        std::error_code failed;
        if (!fs::is_symlink(fs::symlink_status(current, failed))) return current;
        fs::path target = fs::read_symlink(current, failed);
        if (failed) return current;  // the save's own open of it says why
        current = target.is_absolute() ? target.string() : DirectoryOf(current) + "/" + target.string();
    }
    error = ELOOP;
    return {};
}

int ReplaceFile(const std::string &path, std::string_view content, mode_t mode) {
    std::string temporary = path + kTemporaryMark + std::string(kTemporaryRandomCharacters, 'X');
    base::UniqueFd file(mkostemp(temporary.data(), O_CLOEXEC));
    if (!file) return errno;
    // Held until the file is renamed or removed: a later save tells by it that this writer lives.
    // (Between the creation and the lock no other save looks: saves hold the file's lock.)
    int error = flock(file.get(), LOCK_EX) == 0 && fchmod(file.get(), mode) == 0 ? 0 : errno;
    if (!error) error = WriteAll(file.get(), content);
    if (!error && fsync(file.get()) != 0) error = errno;
    if (close(file.release()) != 0 && !error) error = errno;
    if (!error && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        return error;
    }
    // The rename itself lasts only once the directory is on the disk too.
    base::UniqueFd directory(open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory) fsync(directory.get());
    return 0;
}

void RemoveStaleTemporaries(const std::string &path) {
    const std::string directoryPath = DirectoryOf(path);
    const std::string prefix = NameOf(path) + kTemporaryMark;
    std::unique_ptr<DIR, int (*)(DIR *)> directory(opendir(directoryPath.c_str()), closedir);
    if (!directory) return;  // the save that follows fails there too, and says why
    while (const dirent *entry = readdir(directory.get())) {
        std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || name.size() != prefix.size() + kTemporaryRandomCharacters) continue;
        const std::string stale = directoryPath + "/" + std::string(name);
        base::UniqueFd file(open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (file && flock(file.get(), LOCK_EX | LOCK_NB) == 0) unlink(stale.c_str());
    }
}

std::optional<std::string> MoveAside(const std::string &path, int &error) {
    time_t now = time(nullptr);
    tm local{};
    char stamp[32];
    if (!localtime_r(&now, &local) || !strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local)) {
        error = EINVAL;
        return std::nullopt;
    }
    const std::string base = path + ".unreadable-" + stamp;
    for (int attempt = 1; attempt <= kMostAsideNames; ++attempt) {
        std::string aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        // Other saves of this file wait for its lock, which the caller holds.
        if (Exists(aside)) continue;
        if (rename(path.c_str(), aside.c_str()) != 0) {
            error = errno;
            return std::nullopt;
        }
        return aside;
    }
    error = EEXIST;
    return std::nullopt;
}

int ReadWholeFile(const std::string &path, std::string &content) {
    // Without waiting for a writer, should the name be a pipe.
    base::UniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file) return errno;
    content.clear();
    char buffer[65536];
    for (;;) {
        ssize_t got = read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        content.append(buffer, size_t(got));
    }
}

}  // namespace korvo
