// The boards of the machine as this process sees them: EEPROM word 5 (the model code) of
// every board the driver numbers, read once per process.
#pragma once

#include "platform/mutex.h"

#include <array>
#include <cstdint>

namespace korvo {

class BoardTable {
public:
    static constexpr int kMaxBoards = 128;

    BoardTable() { entries_.fill(-1); }

    // Reads every board's model code, once per process (again only if a scan could not start).
    void Scan() EXCLUDES(moduleMutex_);
    // The driver's device number of the `index`-th board of a model (boards whose model
    // code is 0 count for every model), or -1.
    int32_t DeviceNumber(int32_t index, int32_t modelCode) EXCLUDES(moduleMutex_);
    // How many boards carry this model code.
    uint32_t Count(int32_t modelCode) EXCLUDES(moduleMutex_);

private:
    // Guards the table and its scan flag, nothing of any board. Held through the scan,
    // which reads each board's EEPROM (under the machine-wide EEPROM mutex) on a channel
    // of its own.
    platform::Mutex moduleMutex_;
    bool scanPending_ GUARDED_BY(moduleMutex_) = true;
    std::array<int32_t, kMaxBoards> entries_ GUARDED_BY(moduleMutex_);
};

// The table of this process.
BoardTable &Boards();

}  // namespace korvo
