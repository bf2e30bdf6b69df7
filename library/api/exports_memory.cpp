// Exports over device memory: host memory the boards reach by bus address.
#include "core/export_guard.h"
#include "core/handle_manager.h"
#include "driver/device_memory.h"

using namespace korvo;

extern "C" {

KORVO_API KvHandle kvAllocateDeviceMemory(uint32_t flags, uint32_t length) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        // Any nonzero flags value gives handle 0, the failure value, without allocating anything.
        if (flags != 0) return 0;
        return DeviceMemory().Allocate(length);
    });
}

KORVO_API int kvFreeDeviceMemory(KvHandle memory) {
    return Guarded(-1, [&] { return Failed(DeviceMemory().FreeAllocation(memory)) ? -1 : 0; });
}

KORVO_API void *kvLockDeviceMemory(KvHandle memory) {
    return Guarded<void *>(nullptr, [&]() -> void * {
        auto block = InterfaceFromHandle<IDeviceMemory>(memory, IID_IDeviceMemory);
        void *user = nullptr;
        // A handle that names no device memory block, or a lock that fails, gives null; `user` is
        // returned only after a successful lock.
        if (!block || Failed(block->Lock(&user))) return nullptr;
        return user;
    });
}

KORVO_API int kvUnlockDeviceMemory(KvHandle memory) {
    return Guarded(-1, [&] {
        auto block = InterfaceFromHandle<IDeviceMemory>(memory, IID_IDeviceMemory);
        // Gives -1 for a handle that is not device memory or when the unlock fails, and 0
        // otherwise.
        return !block || Failed(block->Unlock()) ? -1 : 0;
    });
}

}  // extern "C"
