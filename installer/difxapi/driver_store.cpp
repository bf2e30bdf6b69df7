#include "driver_store.h"

#include "file_contents.h"
#include "store_index.h"
#include "win32_error.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace korvo::difx {
namespace {

namespace fs = std::filesystem;

uint32_t code_of(const std::error_code &ec) { return win32::from_errno(ec.value()); }

// Held for one operation, so that two installers never interleave their changes.
class StoreLock {
public:
    explicit StoreLock(const fs::path &root)
        : fd_(::open((root / ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644)),
          error_(fd_ < 0 || ::flock(fd_, LOCK_EX) != 0 ? win32::from_errno(errno) : win32::kSuccess)
    {
    }
    ~StoreLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    uint32_t error() const { return error_; }

private:
    int fd_;
    uint32_t error_;
};

bool holds_same_files(const DriverPackage &package, const fs::path &copy)
{
    for (const auto &name : package.all_files()) {
        const auto source = read_file(package.folder / name);
        if (!std::holds_alternative<std::string>(source) || source != read_file(copy / name))
            return false;
    }
    return true;
}

// Copies the package into a fresh hidden folder of the store (package names never begin
// with a dot), so a half-made copy never stands where an installed package is looked for.
std::variant<fs::path, uint32_t> stage_copy(const DriverPackage &package, const fs::path &packages)
{
    std::string name = (packages / ".staging-XXXXXX").string();
    if (!::mkdtemp(name.data()))
        return win32::from_errno(errno);
    const fs::path staged = name;
    for (const auto &file : package.all_files()) {
        const auto content = read_file(package.folder / file);
        const auto *text = std::get_if<std::string>(&content);
        if (const auto error = text ? write_new_file(staged / file, *text) : std::get<uint32_t>(content)) {
            std::error_code ignored;
            fs::remove_all(staged, ignored);
            return error;
        }
    }
    return staged;
}

} // namespace

DriverStore::DriverStore(fs::path root) : root_(std::move(root)) {}

fs::path DriverStore::configured_root()
{
    const char *configured = std::getenv("KORVO_DRIVER_STORE");
    return configured && *configured ? configured : "/var/lib/korvo/driver-store";
}

// Creates the store's folders. Its packages folder must be a real folder: through a
// link, removing a package could delete files outside the store.
uint32_t DriverStore::prepare() const
{
    std::error_code ec;
    fs::create_directories(root_, ec);
    if (!ec)
        fs::create_directory(packages(), ec);
    if (ec)
        return code_of(ec);
    return fs::symlink_status(packages()).type() == fs::file_type::directory ? win32::kSuccess
                                                                            : win32::kAccessDenied;
}

uint32_t DriverStore::install(const DriverPackage &package, bool repair)
{
    if (const auto error = prepare())
        return error;
    const StoreLock lock(root_);
    if (lock.error())
        return lock.error();
    auto read = StoreIndex::read(index_file());
    if (const auto *error = std::get_if<uint32_t>(&read))
        return *error;
    auto &index = std::get<StoreIndex>(read);

    const auto target = packages() / package.inf_name;
    if (!repair && index.find(package.inf_name) && holds_same_files(package, target))
        return win32::kNoMoreItems;

    const auto staging = stage_copy(package, packages());
    if (const auto *error = std::get_if<uint32_t>(&staging))
        return *error;
    const auto &staged = std::get<fs::path>(staging);
    std::error_code ec;
    fs::remove_all(target, ec);
    if (!ec)
        fs::rename(staged, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(staged, ignored);
        return code_of(ec);
    }
    index.put({package.inf_name, package.class_name, package.provider, package.files});
    return index.write(index_file());
}

uint32_t DriverStore::uninstall(std::string_view inf_name, bool delete_files)
{
    if (!is_plain_file_name(inf_name))
        return win32::kDriverPackageNotInStore;
    if (const auto error = prepare())
        return error;
    const StoreLock lock(root_);
    if (lock.error())
        return lock.error();
    auto read = StoreIndex::read(index_file());
    if (const auto *error = std::get_if<uint32_t>(&read))
        return *error;
    auto &index = std::get<StoreIndex>(read);
    if (!index.find(inf_name))
        return win32::kDriverPackageNotInStore;

    if (delete_files) {
        // remove_all takes a link away without following it.
        std::error_code ec;
        fs::remove_all(packages() / inf_name, ec);
        if (ec)
            return code_of(ec);
    }
    index.erase(inf_name);
    return index.write(index_file());
}

} // namespace korvo::difx
