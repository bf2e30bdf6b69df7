// Installing and removing packages in the driver store, one installer at a time.

#include "driver_store.h"

#include "file_contents.h"
#include "store_index.h"
#include "win32_error.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace korvo::difx {
namespace {

namespace fs = std::filesystem;

uint32_t CodeOf(const std::error_code &ec) { return win32::FromErrno(ec.value()); }

// Held for one operation, so that two installers never interleave their changes.
class StoreLock {
public:
    explicit StoreLock(const fs::path &root)
        : fd_(::open((root / ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644)),
          error_(fd_ < 0 || ::flock(fd_, LOCK_EX) != 0 ? win32::FromErrno(errno) : win32::kSuccess) {}
    ~StoreLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    uint32_t Error() const { return error_; }

private:
    int fd_;
    uint32_t error_;
};

bool HoldsSameFiles(const DriverPackage &package, const fs::path &copy) {
    for (const auto &name : package.AllFiles()) {
        const auto source = ReadFile(package.folder / name);
        if (!std::holds_alternative<std::string>(source) || source != ReadFile(copy / name)) return false;
    }
    return true;
}

// Copies the package into a fresh hidden folder of the store (package names never begin
// with a dot), so a half-made copy never stands where an installed package is looked for.
std::variant<fs::path, uint32_t> StageCopy(const DriverPackage &package, const fs::path &packages) {
    std::string name = (packages / ".staging-XXXXXX").string();
    if (!::mkdtemp(name.data())) return win32::FromErrno(errno);
    const fs::path staged = name;
    for (const auto &file : package.AllFiles()) {
        const auto content = ReadFile(package.folder / file);
        const auto *text = std::get_if<std::string>(&content);
        if (const auto error = text ? WriteNewFile(staged / file, *text) : std::get<uint32_t>(content)) {
            std::error_code ignored;
            fs::remove_all(staged, ignored);
            return error;
        }
    }
    return staged;
}

}  // namespace

DriverStore::DriverStore(fs::path root) : root_(std::move(root)) {}

fs::path DriverStore::ConfiguredRoot() {
    const char *configured = std::getenv("KORVO_DRIVER_STORE");
    return configured && *configured ? configured : "/var/lib/korvo/driver-store";
}

// Creates the store's folders. Its packages folder must be a real folder: through a
// link, removing a package could delete files outside the store.
uint32_t DriverStore::Prepare() const {
    std::error_code ec;
    fs::create_directories(root_, ec);
    if (!ec) fs::create_directory(Packages(), ec);
    if (ec) return CodeOf(ec);
    return fs::symlink_status(Packages()).type() == fs::file_type::directory ? win32::kSuccess : win32::kAccessDenied;
}

uint32_t DriverStore::Install(const DriverPackage &package, bool repair) {
    if (const auto error = Prepare()) return error;
    const StoreLock lock(root_);
    if (lock.Error()) return lock.Error();
    auto read = StoreIndex::Read(IndexFile());
    if (const auto *error = std::get_if<uint32_t>(&read)) return *error;
    auto &index = std::get<StoreIndex>(read);

    const auto target = Packages() / package.infName;
    if (!repair && index.Find(package.infName) && HoldsSameFiles(package, target)) return win32::kNoMoreItems;

    const auto staging = StageCopy(package, Packages());
    if (const auto *error = std::get_if<uint32_t>(&staging)) return *error;
    const auto &staged = std::get<fs::path>(staging);
    std::error_code ec;
    fs::remove_all(target, ec);
    if (!ec) fs::rename(staged, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(staged, ignored);
        return CodeOf(ec);
    }
    index.Put({package.infName, package.className, package.provider, package.files});
    return index.Write(IndexFile());
}

uint32_t DriverStore::Uninstall(std::string_view infName, bool deleteFiles) {
    if (!IsPlainFileName(infName)) return win32::kDriverPackageNotInStore;
    if (const auto error = Prepare()) return error;
    const StoreLock lock(root_);
    if (lock.Error()) return lock.Error();
    auto read = StoreIndex::Read(IndexFile());
    if (const auto *error = std::get_if<uint32_t>(&read)) return *error;
    auto &index = std::get<StoreIndex>(read);
    if (!index.Find(infName)) return win32::kDriverPackageNotInStore;

    if (deleteFiles) {
        // remove_all takes a link away without following it.
        std::error_code ec;
        fs::remove_all(Packages() / infName, ec);
        if (ec) return CodeOf(ec);
    }
    index.Erase(infName);
    return index.Write(IndexFile());
}

}  // namespace korvo::difx
