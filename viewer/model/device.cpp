// The listed board's calls into the library, with the waits the viewer gives the serial line.
#include "device.h"

#include <string>

namespace korvo::viewer {
namespace {

// A camera takes a while to answer a command: the send may wait a second, the reply two.
constexpr uint32_t kSerialSendTimeoutMs = 1000;
constexpr uint32_t kSerialReceiveTimeoutMs = 2000;

// Builds the class's shown name followed by the 1-based index in parentheses, so index 0 of a
// class named "X" gives "X (1)"; a class with no name gives just " (1)". The digits of
// std::to_string are ASCII, so widening each char gives the same text.
std::u16string DisplayName(const GUID &classIdentifier, int32_t index) {
    const ResourceString *className = ClassName(classIdentifier);
    std::u16string name = className ? className->text : u"";
    name += u" (";
    for (char digit : std::to_string(index + 1)) name += char16_t(digit);
    name += u")";
    return name;
}

}  // namespace

// The display name is worked out once here and never changes for the device.
CDevice::CDevice(const GUID &classIdentifier, int32_t index)
    : index_(index), classIdentifier_(classIdentifier), name_(DisplayName(classIdentifier, index)) {}

// Close does nothing for a device that was never opened.
CDevice::~CDevice() { Close(); }

// An already open device keeps its handle and its current serial settings. A fresh open resets
// serial_ to kOpenSerialSettings, so settings given before opening are replaced.
int CDevice::Open() {
    if (handle_) return 0;
    handle_ = kvOpenDevice(&classIdentifier_, index_);
    if (!handle_) return -1;
    serial_ = kOpenSerialSettings;
    kvSetupSerial(handle_, serial_.baud, serial_.dataBits, serial_.parity, serial_.stopBits);
    return 0;
}

// Zeroing the handle makes a second Close, and the destructor after a Close, do nothing.
void CDevice::Close() {
    if (!handle_) return;
    kvCloseDevice(handle_);
    handle_ = 0;
}

int CDevice::Capture(bool on) { return kvCapture(handle_, on ? 1 : 0); }

KvHandle CDevice::SetInput(const GUID &configuration, int source, int input) {
    return kvSetDeviceInput(handle_, &configuration, source, input);
}

// The library takes the input before the adjustment, the reverse of this method's order.
int CDevice::GetAdjustment(const GUID &adjustment, int input, int *value) {
    return kvGetInputAdjustment(handle_, input, &adjustment, value);
}

int CDevice::SetAdjustment(const GUID &adjustment, int input, int value) {
    return kvSetInputAdjustment(handle_, input, &adjustment, value);
}

// serial_ is kept before the library is called, so GetSerialSettings reports what was asked for
// even when the board refuses it.
int CDevice::SetSerialSettings(const SerialSettings &settings) {
    serial_ = settings;
    return kvSetupSerial(handle_, settings.baud, settings.dataBits, settings.parity, settings.stopBits);
}

// The send works on a copy of count, so the number the library reports as sent is not passed back.
// A failed send returns before anything is received.
int CDevice::SerialExchange(const void *bytes, uint32_t count, void *reply, uint32_t *replyCount) {
    if (count != 0) {
        uint32_t sent = count;
        if (kvSendSerial(handle_, bytes, &sent, kSerialSendTimeoutMs) != 0) return -1;
    }
    if (replyCount && *replyCount != 0) {
        if (kvRecvSerial(handle_, reply, replyCount, kSerialReceiveTimeoutMs) != 0) return -1;
    }
    return 0;
}

}  // namespace korvo::viewer
