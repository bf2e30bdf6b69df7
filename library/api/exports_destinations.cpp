// Exports that make destinations and surface containers and act on destinations.
#include "capture/dest_container.h"
#include "capture/mem_dest.h"
#include "core/export_guard.h"
#include "core/handle_manager.h"

#include <vector>

using namespace korvo;

namespace {

// Resolves the handle as IDestinationDescriptor5 and runs the call on it. Returns 0 only when both
// the lookup and the call succeed, otherwise -1.
template <typename Call>
int CallDestination(KvHandle destination, Call call) {
    auto dest = InterfaceFromHandle<IDestinationDescriptor5>(destination, IID_IDestinationDescriptor5);
    return dest && Succeeded(call(*dest)) ? 0 : -1;
}

}  // namespace

extern "C" {

KORVO_API KvHandle kvCreateDestFromBuffer(void *buffer, int width, int height, int format) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        // Only the exact value -1 is refused here. Other negative sizes are caught by the size
        // check below.
        if (width == -1 || height == -1) return 0;
        // Bytes per pixel come from the low byte of format, rounded up to whole bytes. A low byte
        // of 24 gives (24+7)/8 = 3, so 640x480 gives 921600 bytes. The 64-bit product keeps large
        // sizes from wrapping. A negative result or one above INT32_MAX returns 0.
        const int64_t size = int64_t(width) * (((format & 0xFF) + 7) / 8) * height;
        if (size < 0 || size > INT32_MAX) return 0;
        return kvCreateDestFromBufferEx(buffer, int(size), width, height, format);
    });
}

// The caller gives the buffer size directly, and a negative size is refused. The ComPtr's
// reference is detached and handed to the handle table.
KORVO_API KvHandle kvCreateDestFromBufferEx(void *buffer, int size, int width, int height, int format) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        if (size < 0) return 0;
        auto dest = ComPtr<IDestinationDescriptor5>::Share(
            new CMemDest(buffer, uint32_t(size), width, height, uint32_t(format)));
        return HandleTable().AddHandle(dest.detach());
    });
}

KORVO_API KvHandle kvCreateDestFromDeviceMemory(KvHandle memory, int width, int height, int format) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        void *address = kvLockDeviceMemory(memory);
        if (!address) return 0;
        // The locked device memory address is passed with a size of 0, not a computed size.
        return kvCreateDestFromBufferEx(address, 0, width, height, format);
    });
}

KORVO_API int kvDeleteDest(KvHandle destination) {
    return Guarded(-1, [&] {
        // Any nonzero handle returns 0, whether or not DestroyHandle found an entry for it.
        if (destination == 0) return -1;
        HandleTable().DestroyHandle(destination);
        return 0;
    });
}

KORVO_API KvHandle kvDuplicateDest(KvHandle destination) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        auto dest = InterfaceFromHandle<IDestinationDescriptor5>(destination, IID_IDestinationDescriptor5);
        ComPtr<IUnknown> copy;
        // Fails if the destination does not resolve, if Duplicate fails or if Duplicate yields
        // null. The copy's reference goes to a new, separate handle.
        if (!dest || Failed(dest->Duplicate(copy.put())) || !copy) return 0;
        return HandleTable().AddHandle(copy.detach());
    });
}

KORVO_API int kvSetDestParams(KvHandle destination, int originX, int originY, int width, int height) {
    return Guarded(-1, [&] {
        return CallDestination(destination, [&](IDestinationDescriptor5 &dest) {
            return dest.SetParams(originX, originY, width, height);
        });
    });
}

KORVO_API int kvGetSurfaceData(KvHandle destination, void *buffer, int *size) {
    return Guarded(-1, [&] {
        // *size is in/out. On entry it is the buffer capacity in bytes, with zero or negative read
        // as 0. On return it is whatever byte count GetData wrote back, and it is set even when
        // GetData fails.
        if (destination == 0 || !size) return -1;
        return CallDestination(destination, [&](IDestinationDescriptor5 &dest) {
            uint32_t bytes = *size > 0 ? uint32_t(*size) : 0;
            HRESULT hr = dest.GetData(&bytes, buffer);
            *size = int(bytes);
            return hr;
        });
    });
}

KORVO_API KvHandle kvCreateSurfaceContainer(const KvHandle *destinations, int count) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        // Every handle must resolve; a single bad entry makes the whole call return 0. A count of
        // 0 still builds an empty container.
        if (!destinations || count < 0) return 0;
        std::vector<ComPtr<IDestinationDescriptor5>> members;
        std::vector<IDestinationDescriptor5 *> pointers;
        for (int i = 0; i < count; ++i) {
            auto member = InterfaceFromHandle<IDestinationDescriptor5>(destinations[i], IID_IDestinationDescriptor5);
            if (!member) return 0;
            pointers.push_back(member.get());
            // members holds a reference for each raw pointer in pointers until
            // SetDestinationDescriptors has run.
            members.push_back(std::move(member));
        }
        auto container = ComPtr<IDestinationDescriptorContainer>::Share(new CDestinationDescriptorContainer);
        if (Failed(container->SetDestinationDescriptors(uint32_t(count), pointers.data()))) return 0;
        return HandleTable().AddHandle(container.detach());
    });
}

}  // extern "C"
