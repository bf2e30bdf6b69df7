// Exports of the handle table, version and debug switch.
#include "core/debug_print.h"
#include "core/export_guard.h"
#include "core/handle_manager.h"

#include <cstring>

using namespace korvo;

extern "C" {

// The table gets its own reference, so the caller keeps and releases theirs.
KORVO_API KvHandle kvCreateHandle(IUnknown *object) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        if (!object) return 0;
        object->AddRef();
        return HandleTable().AddHandle(object);
    });
}

// A zero handle is ignored, and no result is reported either way.
KORVO_API void kvDeleteHandle(KvHandle handle) {
    Guarded(0, [&] {
        if (handle) HandleTable().DestroyHandle(handle);
        return 0;
    });
}

// Returns the HRESULT directly rather than 0 or -1. A null iid gives E_POINTER.
KORVO_API HRESULT kvGetInterfaceFromHandle(KvHandle handle, const GUID *iid, void **object) {
    return GuardedHresult([&] {
        if (!iid) return E_POINTER;
        return HandleTable().GetInterface(handle, *iid, object);
    });
}

// Runs outside Guarded. It passes enable to SetDebugSwitch, ignores the second argument and
// returns enable.
KORVO_API void *kvEnableDebugPrint(void *enable, void *) {
    SetDebugSwitch(enable);
    return enable;
}

KORVO_API int kvGetVersionInfo(KvVersionInfo *info) {
    // Runs outside Guarded. A null info returns -1, and the struct is zeroed before the version
    // fields are set.
    if (!info) return -1;
    std::memset(info, 0, sizeof *info);
    info->version = 0x00090001;  // 1.9
    info->build = 0x01E1000C;    // build 12, revision 481
    return 0;
}

}  // extern "C"
