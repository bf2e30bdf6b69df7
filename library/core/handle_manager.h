// The process-wide handle table: every object that crosses the C interface is named by a
// KvHandle issued here.
#pragma once

#include "core/com_object.h"
#include "platform/mutex.h"

#include <map>
#include <memory>

namespace korvo {

// A library-private object stored beside a handle's interface; destroyed with the handle.
class HandleAttachment {
public:
    virtual ~HandleAttachment() = default;
};

struct IHandleManager : IUnknown {
    virtual HRESULT GetInterface(KvHandle handle, const GUID &iid, void **object) = 0;
};

class CHandleManager final : public ComObject<Implements<IHandleManager, IID_IHandleManager>> {
public:
    CHandleManager() = default;
    // Leaves the objects of handles still open alone: at unload nothing may run their code.
    ~CHandleManager();
    CHandleManager(const CHandleManager &) = delete;
    CHandleManager &operator=(const CHandleManager &) = delete;

    // The object's QueryInterface runs outside the lock, on a reference of its own: the
    // object may be the application's, and may call exports.
    HRESULT GetInterface(KvHandle handle, const GUID &iid, void **object) override EXCLUDES(lock_);

    // Takes over the caller's reference to `object` and ownership of `attachment`.
    KvHandle AddHandle(IUnknown *object, std::unique_ptr<HandleAttachment> attachment = nullptr) EXCLUDES(lock_);
    // Erases the entry only; returns 0, or -1 when the handle is not in the table.
    int RemoveHandle(KvHandle handle) EXCLUDES(lock_);
    // 0 and the entry's object and attachment (no reference added), or -1 when absent.
    int LookupHandle(KvHandle handle, IUnknown **object, HandleAttachment **attachment) EXCLUDES(lock_);
    // Removes the entry, destroys its attachment and releases its object once; returns 0,
    // or -1 when the handle is not in the table.
    int DestroyHandle(KvHandle handle) EXCLUDES(lock_);

private:
    // Lives until process detach, which deletes it; its last Release leaves it alone.
    void OnLastRelease() override {}

    struct Entry {
        IUnknown *object;
        std::unique_ptr<HandleAttachment> attachment;
    };

    std::atomic<uint32_t> nextHandle_{0x80000000u};
    // Callbacks on service threads call exports, so every map access is locked. A leaf:
    // nothing but the map and reference counts is touched while it is held.
    platform::Mutex lock_;
    std::map<KvHandle, Entry> entries_ GUARDED_BY(lock_);
};

// The table of this process (exists from library load to unload).
CHandleManager &HandleTable();

// An interface of the object behind a handle, or null.
template <typename T>
ComPtr<T> InterfaceFromHandle(KvHandle handle, const GUID &iid) {
    ComPtr<T> result;
    if (Failed(HandleTable().GetInterface(handle, iid, result.put_void()))) return {};
    return result;
}

}  // namespace korvo
