// Device I/O: the stand-in for device-interface enumeration, opening a device path and
// DeviceIoControl. A driver endpoint is a UNIX socket in the runtime directory; requests
// carry the driver's request codes and records unchanged. Memory the driver maps into
// the caller (register and memory windows, common buffers) arrives as descriptors with
// directives saying where the address goes in the reply.
#pragma once

#include "platform/mutex.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvo::platform {

// The endpoint name of the board device at `index` in enumeration (device number) order,
// or nothing when there are not that many board devices.
std::optional<std::string> BoardDeviceInterface(uint32_t index);

// A kernel-streaming filter of the capture category: its endpoint name in the runtime
// directory and the device instance the bus gave it.
struct KsFilterEndpoint {
    std::string endpoint;
    std::string instance;
};
// Every such filter, in enumeration order.
std::vector<KsFilterEndpoint> KsFilterEndpoints();

// The answer to every request once the device has gone (ERROR_DEVICE_NOT_CONNECTED).
inline constexpr uint32_t kErrorDeviceGone = 1167;

class DeviceFile {
public:
    // Connects to an endpoint of the runtime directory. On failure returns null and sets
    // `error` to the Windows error code (2 when there is no such device). A runtime directory
    // that cannot be trusted (base::RuntimeDirectoryRefusal), or an endpoint served by another
    // user, is refused with 5 and `refusal` says why.
    static std::unique_ptr<DeviceFile> Open(const std::string &endpoint, uint32_t *error = nullptr,
                                            std::string *refusal = nullptr);
    ~DeviceFile();
    DeviceFile(const DeviceFile &) = delete;
    DeviceFile &operator=(const DeviceFile &) = delete;

    // One request: `input` goes out, up to `outputLength` bytes come back into `output`
    // (which may be the same buffer). `descriptors` travel with the request. Returns the
    // driver's Windows error code, 0 on success; kErrorDeviceGone at once when the device
    // has gone.
    uint32_t Control(uint32_t code, const void *input, uint32_t inputLength, void *output, uint32_t outputLength,
                     uint32_t *bytesReturned = nullptr, std::span<const int> descriptors = {})
        EXCLUDES(requestLock_, viewLock_);

    // Whether the driver side has gone: it closed the connection, or an exchange broke off
    // half way (after which no reply could be told from the next). Once gone, always gone.
    // Gone() looks at the connection (one system call); KnownGone() only remembers.
    bool Gone();
    bool KnownGone() const { return gone_.load(std::memory_order_acquire); }

    // Re-points a view this device mapped at `address` onto `fileOffset` of the same object.
    bool MoveView(void *address, uint64_t fileOffset) EXCLUDES(viewLock_);
    // Unmaps a view this device mapped at `address`.
    void UnmapView(void *address) EXCLUDES(viewLock_);

private:
    struct View {
        int fd;
        uint64_t length;
    };
    explicit DeviceFile(int socket) : socket_(socket) {}
    uint32_t ReceiveReply(void *output, uint32_t outputLength, uint32_t *bytesReturned) REQUIRES(requestLock_)
        EXCLUDES(viewLock_);

    void MarkGone() { gone_.store(true, std::memory_order_release); }

    int socket_;
    std::atomic<bool> gone_ = false;
    Mutex requestLock_;  // one exchange at a time on the socket; the view lock is taken under it
    Mutex viewLock_;     // a leaf
    std::map<void *, View> views_ GUARDED_BY(viewLock_);
};

// Tells the device behind a mapped register window that a register was written, as the
// bus write itself would on hardware.
void NotifyRegisterWrite(void *registerWindow);
// The board's answer count of a mapped register window.
uint32_t BoardChangeCount(void *registerWindow);
// A brief look, without a system call, for the count to move on from `seen`: a board that is
// awake answers within microseconds. Answers whether it moved.
bool LookForBoardChange(void *registerWindow, uint32_t seen);
// A sleep of at most `timeoutMs` that ends once the count is no longer `seen`.
void SleepForBoardChange(void *registerWindow, uint32_t seen, uint32_t timeoutMs);

}  // namespace korvo::platform
