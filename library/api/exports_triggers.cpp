// Exports of a board's trigger lines: their count, capabilities and levels, forcing outputs
// and switching relays, and the callback that input changes run.
#include "api/call_interface.h"
#include "capture/callback_containers.h"
#include "core/export_guard.h"
#include "core/handle_manager.h"

using namespace korvo;

extern "C" {

KORVO_API int kvGetTriggerCount(KvHandle device) {
    return Guarded(-1, [&] {
        // count starts at -1 and is returned only when the interface call gives 0; any other
        // result gives -1.
        int32_t count = -1;
        return CallInterface<ITriggerDevice>(
                   device, IID_ITriggerDevice,
                   [&](ITriggerDevice &triggers) { return triggers.GetTriggerCount(&count); }) == 0
                   ? int(count)
                   : -1;
    });
}

KORVO_API int kvGetTriggerCaps(KvHandle device, int line, uint32_t *caps) {
    return Guarded(-1, [&] {
        // `line` and `caps` pass unchecked to the trigger interface, which writes the
        // capabilities.
        return CallInterface<ITriggerDevice>(
            device, IID_ITriggerDevice, [&](ITriggerDevice &triggers) { return triggers.GetTriggerCaps(line, caps); });
    });
}

KORVO_API int kvGetTriggerState(KvHandle device, int line, uint32_t *state) {
    return Guarded(-1, [&] {
        // `line` and `state` pass unchecked, as for the capabilities.
        return CallInterface<ITriggerDevice>(device, IID_ITriggerDevice, [&](ITriggerDevice &triggers) {
            return triggers.GetTriggerState(line, state);
        });
    });
}

KORVO_API int kvSetTriggerState(KvHandle device, int line, int state) {
    return Guarded(-1, [&] {
        return CallInterface<ITriggerDevice>(device, IID_ITriggerDevice, [&](ITriggerDevice &triggers) {
            // The plain form passes -1 for the next three arguments and 0 for the last, where the
            // extended form lets the caller choose all four.
            return triggers.SetTriggerState(line, state, -1, -1, -1, 0);
        });
    });
}

KORVO_API int kvSetTriggerStateEx(KvHandle device, int line, int state, int a, int b, int c, int d) {
    return Guarded(-1, [&] {
        return CallInterface<ITriggerDevice>(device, IID_ITriggerDevice, [&](ITriggerDevice &triggers) {
            // a, b, c and d reach the trigger interface unchanged.
            return triggers.SetTriggerState(line, state, a, b, c, d);
        });
    });
}

KORVO_API int kvSetTriggerCallback(KvHandle device, KvTriggerCallback callback, void *context) {
    return Guarded(-1, [&] {
        // A container without a function runs nothing: the callback is removed.
        auto container = ComPtr<ICallbackContainer>::Adopt(new CTriggerCallbackContainer(callback, context));
        container->AddRef();
        return CallInterface<ITriggerDevice>(device, IID_ITriggerDevice, [&](ITriggerDevice &triggers) {
            return triggers.SetTriggerCallback(container.get());
        });
    });
}

}  // extern "C"
