// The board's camera serial port as ISerialDevice: every model answers it the same way, over
// its own command channel.
#include "board/dm642.h"
#include "board/serial_line.h"

namespace korvo {

HRESULT CDM642::Setup(int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits) {
    ChannelCommands board(*this);
    return SetupSerialLine(board, baud, dataBits, parity, stopBits);
}

HRESULT CDM642::Send(uint32_t *length, const void *data, uint32_t timeoutMs) {
    ChannelCommands board(*this);
    return SendSerial(board, length, data, timeoutMs);
}

HRESULT CDM642::Receive(uint32_t *length, void *buffer, uint32_t timeoutMs) {
    ChannelCommands board(*this);
    return ReceiveSerial(board, length, buffer, timeoutMs);
}

}  // namespace korvo
