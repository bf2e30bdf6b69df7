// One listed board as the viewer holds it: its class and index, its handle once opened, its
// display name and the serial port settings last given to it. Every operation is a thin call
// on the handle; a device that is not open (handle 0) lets the library refuse the call.
#pragma once

#include "board_type.h"

#include <korvo/korvo.h>

#include <cstdint>
#include <string>

namespace korvo::viewer {

struct SerialSettings {
    int baud;
    int dataBits;
    int parity;
    int stopBits;
};

class CDevice {
public:
    // The settings a device is given when it is opened.
    static constexpr SerialSettings kOpenSerialSettings = {9600, 8, 0, 1};

    CDevice(const GUID &classIdentifier, int32_t index);
    CDevice(const CDevice &) = delete;
    CDevice &operator=(const CDevice &) = delete;
    // Releases the handle when the device is open.
    ~CDevice();

    // Opens the board and sets its serial port up; 0 when open (also when it already was),
    // -1 when the library does not open it.
    int Open();
    void Close();
    int Capture(bool on);
    // The source handle of the selected input, 0 on failure.
    KvHandle SetInput(const GUID &configuration, int source, int input);
    int GetAdjustment(const GUID &adjustment, int input, int *value);
    int SetAdjustment(const GUID &adjustment, int input, int value);
    SerialSettings GetSerialSettings() const { return serial_; }
    // Keeps the settings, then gives them to the board.
    int SetSerialSettings(const SerialSettings &settings);
    // Sends `count` bytes (when there are any), then receives up to *replyCount bytes (when
    // asked for any) into `reply`, leaving the number received there; -1 at the first call
    // that fails, else 0.
    int SerialExchange(const void *bytes, uint32_t count, void *reply, uint32_t *replyCount);

    BoardType Type() const { return BoardTypeOf(classIdentifier_); }
    const std::u16string &Name() const { return name_; }
    KvHandle Handle() const { return handle_; }
    int32_t Index() const { return index_; }
    const GUID &ClassIdentifier() const { return classIdentifier_; }

private:
    KvHandle handle_ = 0;
    int32_t index_;
    GUID classIdentifier_;
    std::u16string name_;
    SerialSettings serial_ = kOpenSerialSettings;
};

}  // namespace korvo::viewer
