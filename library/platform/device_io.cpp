/*
 * Talks to board drivers through Unix-domain stream sockets named in the runtime directory. The
 * endpoint lookups list that directory in numeric order. DeviceFile::Open connects and checks the
 * peer's user. Control sends a header, its input and any descriptors under requestLock_, then
 * reads a reply that may carry descriptors, plus directives to map them and patch the mapped
 * addresses into the output bytes. Mappings stay in views_ under viewLock_ until UnmapView or
 * destruction, and a failed send or receive marks the file gone. The doorbell functions share a
 * page of the register window with the board, using atomic counters and futexes to wake sleepers.
 */
#include "platform/device_io.h"

#include <korvo_base/brief_look.h>
#include <korvo_base/runtime_dir.h>
#include <korvo_wire/dsp_space.h>
#include <korvo_wire/endpoint.h>
#include <korvo_wire/kernel_streaming.h>

#include <dirent.h>
#include <linux/futex.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <vector>

namespace korvo::platform {
namespace {

// Loops until every byte is sent, retrying on EINTR. MSG_NOSIGNAL turns a closed peer into a
// failed return instead of SIGPIPE; a zero-byte send also counts as failure.
bool SendAll(int fd, const void *data, size_t length) {
    auto *p = static_cast<const char *>(data);
    while (length) {
        ssize_t n = send(fd, p, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= size_t(n);
    }
    return true;
}

// End of stream fails as an error does, so a peer that closes mid-message is a failure.
bool ReceiveAll(int fd, void *data, size_t length) {
    auto *p = static_cast<char *>(data);
    while (length) {
        ssize_t n = recv(fd, p, length, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= size_t(n);
    }
    return true;
}

// Sends `data` with descriptors attached to its first byte.
bool SendWithDescriptors(int fd, const void *data, size_t length, std::span<const int> descriptors) {
    if (descriptors.empty()) return SendAll(fd, data, length);
    iovec iov{const_cast<void *>(data), length};
    // The zero-filled control buffer holds all the descriptors in one SCM_RIGHTS message.
    std::vector<char> control(CMSG_SPACE(sizeof(int) * descriptors.size()), 0);
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control.data();
    msg.msg_controllen = control.size();
    cmsghdr *cmsg = CMSG_FIRSTHDR(&msg);
    cmsg->cmsg_level = SOL_SOCKET;
    cmsg->cmsg_type = SCM_RIGHTS;
    cmsg->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
    std::memcpy(CMSG_DATA(cmsg), descriptors.data(), sizeof(int) * descriptors.size());
    ssize_t n;
    do n = sendmsg(fd, &msg, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    // sendmsg may send only part of the data; the descriptors travel with that first part and the
    // rest follows as plain bytes.
    return SendAll(fd, static_cast<const char *>(data) + n, length - size_t(n));
}

// Receives exactly `length` bytes; descriptors that arrive with them are appended.
bool ReceiveWithDescriptors(int fd, void *data, size_t length, std::vector<int> &descriptors) {
    iovec iov{data, length};
    // Room for kMaxDescriptors descriptors; the alignment lets the CMSG macros read headers in
    // place.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * wire::kMaxDescriptors)];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    // MSG_CMSG_CLOEXEC marks each received descriptor close-on-exec as it arrives.
    do n = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        // Count from the message length: two descriptors make cmsg_len CMSG_LEN(8), so
        // (CMSG_LEN(8) - CMSG_LEN(0)) / 4 = 2.
        size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        const auto *fds = reinterpret_cast<const int *>(CMSG_DATA(c));
        descriptors.insert(descriptors.end(), fds, fds + count);
    }
    // Descriptors arrive only with the first segment; the rest of the fixed length is read as
    // plain bytes.
    return ReceiveAll(fd, static_cast<char *>(data) + n, length - size_t(n));
}

void CloseAll(const std::vector<int> &descriptors) {
    for (int fd : descriptors) close(fd);
}

}  // namespace

std::optional<std::string> BoardDeviceInterface(uint32_t index) {
    // Index picks among the numbered endpoints in numeric order: with numbers 0, 2 and 10 present,
    // index 2 gives number 10.
    const std::string prefix = wire::kBoardEndpointPrefix;
    DIR *dir = opendir(base::RuntimeDirectory().c_str());
    if (!dir) return std::nullopt;
    std::vector<unsigned long> numbers;
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string digits = name.substr(prefix.size());
        // Names with anything but digits after the prefix, or more than four digits, are skipped;
        // the length check above already rules out the bare prefix.
        if (!std::all_of(digits.begin(), digits.end(), ::isdigit) || digits.size() > 4) continue;
        numbers.push_back(std::stoul(digits));
    }
    closedir(dir);
    std::sort(numbers.begin(), numbers.end());
    // An unreadable directory or an index past the last endpoint gives nothing.
    if (index >= numbers.size()) return std::nullopt;
    return prefix + std::to_string(numbers[index]);
}

std::vector<KsFilterEndpoint> KsFilterEndpoints() {
    const std::string prefix = wire::kKsEndpointPrefix;
    std::vector<std::pair<unsigned long, KsFilterEndpoint>> found;
    DIR *dir = opendir(base::RuntimeDirectory().c_str());
    if (!dir) return {};
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        // A name is the prefix, digits, the separator, then the text kept as the endpoint part.
        size_t separator = name.find(wire::kKsInstanceSeparator);
        if (name.compare(0, prefix.size(), prefix) != 0 || separator == std::string::npos) continue;
        std::string digits = name.substr(prefix.size(), separator - prefix.size());
        if (digits.empty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
        found.push_back({std::stoul(digits), {name, name.substr(separator + 1)}});
    }
    closedir(dir);
    // Sorted by number, then by the part after the separator, so the order does not depend on
    // readdir's.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : a.second.endpoint < b.second.endpoint;
    });
    std::vector<KsFilterEndpoint> filters;
    for (auto &[number, filter] : found) filters.push_back(std::move(filter));
    return filters;
}

std::unique_ptr<DeviceFile> DeviceFile::Open(const std::string &endpoint, uint32_t *error, std::string *refusal) {
    // Each failure stores its code in *error when one is given and returns null.
    auto fail = [&](uint32_t code) {
        if (error) *error = code;
        return nullptr;
    };
    // A refusal reports access denied and also leaves its reason in *refusal.
    auto refuse = [&](std::string why) {
        if (refusal) *refusal = std::move(why);
        return fail(wire::kErrorAccessDenied);
    };
    // Whoever can write into the directory could have put their own endpoint there.
    if (std::optional<std::string> distrust = base::RuntimeDirectoryRefusal(base::RuntimeDirectory()))
        return refuse(*distrust);
    std::string path = base::EndpointPath(endpoint);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that does not fit sun_path with its terminator is reported as not found.
    if (path.size() >= sizeof address.sun_path) return fail(wire::kErrorFileNotFound);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(wire::kErrorNotEnoughMemory);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        // Permission refused on connect becomes access denied; any other connect error becomes not
        // found.
        uint32_t code = errno == EACCES ? wire::kErrorAccessDenied : wire::kErrorFileNotFound;
        close(fd);
        return fail(code);
    }
    // Only this user or root may serve a device, as only they could make a device node; the
    // directory was checked before, but its endpoint could have been replaced since.
    ucred peer{};
    socklen_t peerLength = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0 || (peer.uid != geteuid() && peer.uid != 0)) {
        close(fd);
        return refuse(path + " is served by user " + std::to_string(peer.uid) + ", not by this user or root");
    }
    // The driver writes page lists and frames into buffers this process locks for it.
    if (peer.pid > 0) prctl(PR_SET_PTRACER, static_cast<unsigned long>(peer.pid), 0, 0, 0);
    if (error) *error = 0;
    return std::unique_ptr<DeviceFile>(new DeviceFile(fd));
}

DeviceFile::~DeviceFile() {
    // Each view owns a duplicated descriptor besides its mapping; both are released before the
    // socket closes.
    for (auto &[address, view] : views_) {
        munmap(address, view.length);
        close(view.fd);
    }
    close(socket_);
}

uint32_t DeviceFile::Control(uint32_t code, const void *input, uint32_t inputLength, void *output,
                             uint32_t outputLength, uint32_t *bytesReturned, std::span<const int> descriptors) {
    // Zeroed first, so every early return reports nothing transferred.
    if (bytesReturned) *bytesReturned = 0;
    // Oversized requests are refused before anything is sent, so the connection stays in step.
    if (inputLength > wire::kMaxRequestLength || outputLength > wire::kMaxRequestLength ||
        descriptors.size() > wire::kMaxDescriptors)
        return wire::kErrorInvalidParameter;
    // One request and its reply stay together on the socket; another thread waits rather than
    // interleave.
    MutexLock guard(requestLock_);
    if (KnownGone()) return kErrorDeviceGone;
    wire::RequestHeader header{code, inputLength, outputLength, uint32_t(descriptors.size())};
    // The header carries the descriptors and the input follows as plain bytes; after a partial
    // send the stream cannot be resumed, so the file is marked gone.
    if (!SendWithDescriptors(socket_, &header, sizeof header, descriptors) || !SendAll(socket_, input, inputLength)) {
        MarkGone();
        return kErrorDeviceGone;
    }
    return ReceiveReply(output, outputLength, bytesReturned);
}

bool DeviceFile::Gone() {
    if (KnownGone()) return true;
    // Only the hang-up is asked for: a reply that is waiting to be read is not looked at.
    pollfd connection{socket_, POLLRDHUP, 0};
    int ready;
    do ready = poll(&connection, 1, 0);
    while (ready < 0 && errno == EINTR);
    // Any hang-up or error flag marks the file gone for good.
    if (ready > 0 && (connection.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) MarkGone();
    return KnownGone();
}

uint32_t DeviceFile::ReceiveReply(void *output, uint32_t outputLength, uint32_t *bytesReturned) {
    std::vector<int> descriptors;
    wire::ReplyHeader reply{};
    if (!ReceiveWithDescriptors(socket_, &reply, sizeof reply, descriptors)) {
        CloseAll(descriptors);
        MarkGone();
        return kErrorDeviceGone;
    }
    std::vector<char> data(reply.bytesReturned);
    std::vector<wire::MapDirective> directives(reply.mapCount);
    // The data and then the directives are read only when the header passes its checks; they
    // follow the header on the stream in that order.
    bool valid = reply.bytesReturned <= outputLength && reply.mapCount <= wire::kMaxDescriptors &&
                 ReceiveAll(socket_, data.data(), data.size()) &&
                 ReceiveAll(socket_, directives.data(), directives.size() * sizeof(wire::MapDirective));
    if (!valid) {
        // The rest of this reply is unread or unreadable: the next reply could not be found.
        CloseAll(descriptors);
        MarkGone();
        return kErrorDeviceGone;
    }
    for (const auto &d : directives) {
        // A directive is skipped unless its descriptor arrived, its width is 4 or 8 and its patch
        // lies inside the data: width 8 at offset 24 needs at least 32 bytes.
        bool fits = d.fdIndex < descriptors.size() && (d.patchWidth == 4 || d.patchWidth == 8) &&
                    d.patchOffset + uint64_t(d.patchWidth) <= data.size();
        if (!fits) continue;
        // A 4-byte address field needs a mapping below 4 GiB.
        int flags = MAP_SHARED | (d.patchWidth == 4 ? MAP_32BIT : 0);
        void *address =
            mmap(nullptr, d.length, PROT_READ | PROT_WRITE, flags, descriptors[d.fdIndex], off_t(d.fileOffset));
        if (address == MAP_FAILED) {
            // A failed mapping keeps any error the driver already reported, else reports out of
            // memory; the other directives still run.
            reply.error = reply.error ? reply.error : wire::kErrorNotEnoughMemory;
            continue;
        }
        uint64_t value = reinterpret_cast<uintptr_t>(address);
        // MAP_32BIT exists only on x86-64, which is little-endian, so a 4-byte patch takes the
        // address's low half.
        std::memcpy(data.data() + d.patchOffset, &value, d.patchWidth);
        MutexLock guard(viewLock_);
        // The view keeps its own duplicate because every received descriptor is closed below.
        views_[address] = View{dup(descriptors[d.fdIndex]), d.length};
    }
    // Received descriptors are closed on every path, mapped or not.
    CloseAll(descriptors);
    // Output is filled only after all patches, so the caller sees the mapped addresses.
    if (!data.empty()) std::memcpy(output, data.data(), data.size());
    if (bytesReturned) *bytesReturned = reply.bytesReturned;
    // The driver's error code is returned alongside any data, so a caller can get both bytes and
    // an error.
    return reply.error;
}

bool DeviceFile::MoveView(void *address, uint64_t fileOffset) {
    MutexLock guard(viewLock_);
    auto it = views_.find(address);
    if (it == views_.end()) return false;
    // MAP_FIXED replaces the pages at the same address with another part of the same file and the
    // same length; success means the kernel placed them exactly there.
    void *moved = mmap(address, it->second.length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, it->second.fd,
                       off_t(fileOffset));
    return moved == address;
}

void DeviceFile::UnmapView(void *address) {
    MutexLock guard(viewLock_);
    auto it = views_.find(address);
    // An address that is not a recorded view is ignored.
    if (it == views_.end()) return;
    munmap(address, it->second.length);
    close(it->second.fd);
    views_.erase(it);
}

namespace {

// The doorbell sits at a fixed offset within the shared register window.
wire::RegisterDoorbell *DoorbellOf(void *registerWindow) {
    return reinterpret_cast<wire::RegisterDoorbell *>(static_cast<char *>(registerWindow) +
                                                      wire::kRegisterDoorbellOffset);
}

}  // namespace

void NotifyRegisterWrite(void *registerWindow) {
    wire::RegisterDoorbell *bell = DoorbellOf(registerWindow);
    // The sequence moves before the sleeper count is read, so a waiter registered by then is
    // woken; the futex call is skipped when nobody sleeps.
    __atomic_add_fetch(&bell->sequence, 1, __ATOMIC_SEQ_CST);
    if (__atomic_load_n(&bell->sleepers, __ATOMIC_SEQ_CST))
        syscall(SYS_futex, &bell->sequence, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

uint32_t BoardChangeCount(void *registerWindow) {
    // A count for LookForBoardChange and SleepForBoardChange to compare against.
    return __atomic_load_n(&DoorbellOf(registerWindow)->boardSequence, __ATOMIC_SEQ_CST);
}

bool LookForBoardChange(void *registerWindow, uint32_t seen) {
    // Long enough for a board that is awake to take a command and answer it; a board that
    // is asleep takes far longer to wake than this, and then sleeping is cheaper.
    constexpr auto kLook = std::chrono::microseconds(5);
    const uint32_t *count = &DoorbellOf(registerWindow)->boardSequence;
    // True as soon as the count differs from `seen` while LookBriefly spins for kLook.
    return base::LookBriefly(kLook, [&] { return __atomic_load_n(count, __ATOMIC_ACQUIRE) != seen; });
}

void SleepForBoardChange(void *registerWindow, uint32_t seen, uint32_t timeoutMs) {
    wire::RegisterDoorbell *bell = DoorbellOf(registerWindow);
    // The board looks at the sleeper count after it has moved the sequence, so a change
    // after this increment is sure to wake the wait.
    __atomic_add_fetch(&bell->boardSleepers, 1, __ATOMIC_SEQ_CST);
    const timespec limit{0, long(timeoutMs) * 1'000'000};
    // FUTEX_WAIT also returns at once if the value no longer equals `seen`, so a change between
    // this check and the wait is not missed.
    if (__atomic_load_n(&bell->boardSequence, __ATOMIC_SEQ_CST) == seen)
        syscall(SYS_futex, &bell->boardSequence, FUTEX_WAIT, seen, &limit, nullptr, 0);
    // The wait may end by wake, timeout or signal without saying which; the count must be read
    // again to know.
    __atomic_sub_fetch(&bell->boardSleepers, 1, __ATOMIC_SEQ_CST);
}

}  // namespace korvo::platform
