// The boards the viewer found, one CDevice each, and the current one every capture operation
// acts on. The list and the current index are shared by the GUI thread and the library's
// callback threads, so one lock guards them; the devices themselves are used on the GUI
// thread. When nothing is listed a placeholder (handle 0, all-zero class) stands in, so that
// callers always have a device to ask.
#pragma once

#include "device.h"
#include "platform/mutex.h"

#include <memory>
#include <vector>

namespace korvo::viewer {

class CDeviceList {
public:
    CDeviceList();
    CDeviceList(const CDeviceList &) = delete;
    CDeviceList &operator=(const CDeviceList &) = delete;

    // Appends every Alder, Birch and Cedar board, in the order the library reports their
    // classes, without opening any; answers how many were appended.
    int Enumerate() EXCLUDES(lock_);
    // Index -1 is the current device; the placeholder answers for an empty list or an index
    // past the end.
    CDevice &Device(int index) EXCLUDES(lock_);
    // Makes the device current and answers it; null, leaving the current one, when there is
    // no such device.
    CDevice *Select(int index) EXCLUDES(lock_);
    // Destroys every device, closing those that are open.
    void Clear() EXCLUDES(lock_);

private:
    korvo::platform::Mutex lock_;
    std::vector<std::unique_ptr<CDevice>> devices_ GUARDED_BY(lock_);
    int current_ GUARDED_BY(lock_) = 0;
    CDevice placeholder_;
};

// The process's one list.
CDeviceList &Devices();

}  // namespace korvo::viewer
