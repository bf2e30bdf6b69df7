// Exports of a board's camera serial port: setting the line up, sending and receiving.
#include "core/export_guard.h"
#include "core/handle_manager.h"

using namespace korvo;

namespace {

// Resolves the device's serial port and maps a failed call to -1.
template <typename Call>
int CallSerial(KvHandle device, Call call) {
    auto port = InterfaceFromHandle<ISerialDevice>(device, IID_ISerialDevice);
    if (!port) return -1;
    return Failed(call(*port)) ? -1 : 0;
}

}  // namespace

extern "C" {

KORVO_API int kvSetupSerial(KvHandle device, int baud, int dataBits, int parity, int stopBits) {
    return Guarded(-1, [&] {
        return CallSerial(device, [&](ISerialDevice &port) { return port.Setup(baud, dataBits, parity, stopBits); });
    });
}

KORVO_API int kvSendSerial(KvHandle device, const void *data, uint32_t *length, uint32_t timeoutMs) {
    return Guarded(-1, [&] {
        return CallSerial(device, [&](ISerialDevice &port) { return port.Send(length, data, timeoutMs); });
    });
}

KORVO_API int kvRecvSerial(KvHandle device, void *buffer, uint32_t *length, uint32_t timeoutMs) {
    return Guarded(-1, [&] {
        return CallSerial(device, [&](ISerialDevice &port) { return port.Receive(length, buffer, timeoutMs); });
    });
}

}  // extern "C"
