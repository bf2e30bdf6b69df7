// Exports that select a board input and its source configuration.
#include "api/source_table.h"
#include "core/debug_print.h"
#include "core/device_interfaces.h"
#include "core/export_guard.h"
#include "core/handle_manager.h"

#include <korvo_base/guid_text.h>

using namespace korvo;

namespace {

constexpr GUID kAnyConfiguration{};

// A row for this configuration and source number first, then one that takes any configuration.
KvHandle FindSource(KvHandle device, const GUID &config, int source) {
    // The device handle must carry a SourceTable attachment. A failed lookup or any other
    // attachment type gives 0.
    HandleAttachment *attachment = nullptr;
    if (HandleTable().LookupHandle(device, nullptr, &attachment) != 0) return 0;
    auto *table = dynamic_cast<SourceTable *>(attachment);
    if (!table) return 0;
    // All rows for the exact configuration are searched before any wildcard row, and the first row
    // whose input equals source wins. If no row matches at all, the result is 0.
    for (const GUID &wanted : {config, kAnyConfiguration})
        for (const SourceTable::Row &row : table->Rows())
            if (row.configuration == wanted && row.input == source) return row.source;
    return 0;
}

}  // namespace

extern "C" {

// Stops capture, sends the new source selection, and restarts capture only if it was running
// before. It then returns the source handle found in the device's table. The result of
// GetCaptureState is not checked, so on failure capturing stays 0 and capture is not restarted.
KORVO_API KvHandle kvSetDeviceInput(KvHandle device, const GUID *config, int source, int input) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        if (!config) return 0;
        DebugPrint("kvSetDeviceInput %08x %s %d %d\n", device, base::GuidText(*config).c_str(), source, input);
        auto board = InterfaceFromHandle<IBaseDevice6>(device, IID_IBaseDevice6);
        if (!board) {
            DebugPrint("kvSetDeviceInput -- Invalid device handle\n");
            return 0;
        }
        uint32_t capturing = 0;
        board->GetCaptureState(&capturing);
        board->Capture(0);
        SourceSelection selection{*config, source, input};
        if (Failed(board->SetSourceParams(&selection))) {
            DebugPrint("kvSetDeviceInput -- error sending command to DSP\n");
            return 0;
        }
        // A failed restart returns 0 even though the new source is already set.
        if (capturing && Failed(board->Capture(1))) return 0;
        board.reset();
        KvHandle handle = FindSource(device, *config, source);
        DebugPrint("Return source handle %08x\n", handle);
        return handle;
    });
}

// Sends the configuration with a source number of -1 through plain IBaseDevice. Capture is not
// stopped first.
KORVO_API int kvSetSourceParams(KvHandle device, const GUID *config, int input) {
    return Guarded(-1, [&] {
        if (!config) return -1;
        auto board = InterfaceFromHandle<IBaseDevice>(device, IID_IBaseDevice);
        if (!board) return -1;
        SourceSelection selection{*config, -1, input};
        return Failed(board->SetSourceParams(&selection)) ? -1 : 0;
    });
}

}  // extern "C"
