#include "core/handle_manager.h"

namespace korvo {

CHandleManager::~CHandleManager() {
    for (auto &[handle, entry] : entries_) entry.attachment.release();
}

HRESULT CHandleManager::GetInterface(KvHandle handle, const GUID &iid, void **object) {
    if (!object) return E_POINTER;
    std::lock_guard guard(lock_);
    auto it = entries_.find(handle);
    if (it == entries_.end()) return E_FAIL;
    return it->second.object->QueryInterface(iid, object);
}

KvHandle CHandleManager::AddHandle(IUnknown *object, std::unique_ptr<HandleAttachment> attachment) {
    KvHandle handle = nextHandle_.fetch_add(1) + 1;
    std::lock_guard guard(lock_);
    entries_.emplace(handle, Entry{object, std::move(attachment)});
    return handle;
}

int CHandleManager::RemoveHandle(KvHandle handle) {
    std::lock_guard guard(lock_);
    auto it = entries_.find(handle);
    if (it == entries_.end()) return -1;
    entries_.erase(it);
    return 0;
}

int CHandleManager::LookupHandle(KvHandle handle, IUnknown **object, HandleAttachment **attachment) {
    std::lock_guard guard(lock_);
    auto it = entries_.find(handle);
    if (it == entries_.end()) return -1;
    if (object) *object = it->second.object;
    if (attachment) *attachment = it->second.attachment.get();
    return 0;
}

void CHandleManager::DestroyHandle(KvHandle handle) {
    Entry entry;
    {
        std::lock_guard guard(lock_);
        auto it = entries_.find(handle);
        if (it == entries_.end()) return;
        entry = std::move(it->second);
        entries_.erase(it);
    }
    // Outside the lock: the attachment's cleanup and the object's release may call exports.
    entry.attachment.reset();
    entry.object->Release();
}

}  // namespace korvo
