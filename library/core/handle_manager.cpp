#include "core/handle_manager.h"

namespace korvo {

CHandleManager::~CHandleManager() {
    for (auto &[handle, entry] : entries_) entry.attachment.release();
}

HRESULT CHandleManager::GetInterface(KvHandle handle, const GUID &iid, void **object) {
    if (!object) return E_POINTER;
    ComPtr<IUnknown> target;  // keeps the object alive should its handle go meanwhile
    {
        platform::MutexLock guard(lock_);
        auto it = entries_.find(handle);
        if (it == entries_.end()) return E_FAIL;
        target = ComPtr<IUnknown>::Share(it->second.object);
    }
    return target->QueryInterface(iid, object);
}

KvHandle CHandleManager::AddHandle(IUnknown *object, std::unique_ptr<HandleAttachment> attachment) {
    KvHandle handle = nextHandle_.fetch_add(1) + 1;
    // Made before the lock is taken, so that an insertion that throws destroys the
    // attachment (which may delete handles of its own) after the lock is given back.
    Entry entry{object, std::move(attachment)};
    platform::MutexLock guard(lock_);
    entries_.emplace(handle, std::move(entry));
    return handle;
}

int CHandleManager::RemoveHandle(KvHandle handle) {
    Entry entry;  // its attachment goes after the lock is given back: it may delete handles
    platform::MutexLock guard(lock_);
    auto it = entries_.find(handle);
    if (it == entries_.end()) return -1;
    entry = std::move(it->second);
    entries_.erase(it);
    return 0;
}

int CHandleManager::LookupHandle(KvHandle handle, IUnknown **object, HandleAttachment **attachment) {
    platform::MutexLock guard(lock_);
    auto it = entries_.find(handle);
    if (it == entries_.end()) return -1;
    if (object) *object = it->second.object;
    if (attachment) *attachment = it->second.attachment.get();
    return 0;
}

int CHandleManager::DestroyHandle(KvHandle handle) {
    Entry entry;
    {
        platform::MutexLock guard(lock_);
        auto it = entries_.find(handle);
        if (it == entries_.end()) return -1;
        entry = std::move(it->second);
        entries_.erase(it);
    }
    // Outside the lock: the attachment's cleanup and the object's release may call exports.
    entry.attachment.reset();
    entry.object->Release();
    return 0;
}

}  // namespace korvo
