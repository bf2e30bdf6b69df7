// Exports that write a board's debug dump.
#include "board/debug_interfaces.h"
#include "core/export_guard.h"
#include "core/handle_manager.h"

#include <korvo_base/text.h>

#include <string_view>

using namespace korvo;

namespace {
constexpr size_t kMaxPathCharacters = 260;
}

extern "C" {

// Needs a non-null path and a device that exposes IDM642Debug. Returns 0 on success and -1
// otherwise.
KORVO_API int kvWriteDeviceDebugFileW(KvHandle device, const char16_t *path) {
    return Guarded(-1, [&] {
        if (!path) return -1;
        auto board = InterfaceFromHandle<IDM642Debug>(device, IID_IDM642Debug);
        if (!board) return -1;
        return Failed(board->WriteDebugFile(path)) ? -1 : 0;
    });
}

// Converts the UTF-8 path to UTF-16 and forwards it to the wide export. The converted length plus
// its terminator may not exceed 260 units: 259 units pass, while 260 units give 261 and return -1.
KORVO_API int kvWriteDeviceDebugFileA(KvHandle device, const char *path) {
    return Guarded(-1, [&] {
        if (!path) return -1;
        auto wide = base::Utf8ToUtf16(std::string_view(path));
        if (!wide || wide->size() + 1 > kMaxPathCharacters) return -1;
        return kvWriteDeviceDebugFileW(device, wide->c_str());
    });
}

}  // extern "C"
