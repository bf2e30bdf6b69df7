// Exports of a board's camera serial port: setting the line up, sending and receiving.
#include "api/call_interface.h"
#include "core/export_guard.h"
#include "core/handle_manager.h"

using namespace korvo;

extern "C" {

// The line settings pass straight to the device's serial interface; this layer checks none of
// them.
KORVO_API int kvSetupSerial(KvHandle device, int baud, int dataBits, int parity, int stopBits) {
    return Guarded(-1, [&] {
        return CallInterface<ISerialDevice>(device, IID_ISerialDevice, [&](ISerialDevice &port) {
            return port.Setup(baud, dataBits, parity, stopBits);
        });
    });
}

KORVO_API int kvSendSerial(KvHandle device, const void *data, uint32_t *length, uint32_t timeoutMs) {
    return Guarded(-1, [&] {
        // The port takes the length pointer before the data, the reverse of this export's order;
        // its result is the export's result.
        return CallInterface<ISerialDevice>(device, IID_ISerialDevice,
                                            [&](ISerialDevice &port) { return port.Send(length, data, timeoutMs); });
    });
}

KORVO_API int kvRecvSerial(KvHandle device, void *buffer, uint32_t *length, uint32_t timeoutMs) {
    return Guarded(-1, [&] {
        // Receive takes its arguments in the same order as Send, and `length` is a non-const
        // pointer, so the port may write a new count back.
        return CallInterface<ISerialDevice>(
            device, IID_ISerialDevice, [&](ISerialDevice &port) { return port.Receive(length, buffer, timeoutMs); });
    });
}

}  // extern "C"
