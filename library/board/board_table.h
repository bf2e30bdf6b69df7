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
    void Scan();
    // The driver's device number of the `index`-th board of a model (boards whose model
    // code is 0 count for every model), or -1.
    int32_t DeviceNumber(int32_t index, int32_t modelCode);
    // How many boards carry this model code.
    uint32_t Count(int32_t modelCode);

    // Guards the table, its scan flag and the surface slots of all boards.
    platform::RecursiveTimedMutex &ModuleMutex() { return moduleMutex_; }

private:
    platform::RecursiveTimedMutex moduleMutex_;
    bool scanPending_ = true;
    std::array<int32_t, kMaxBoards> entries_;
};

// The table of this process.
BoardTable &Boards();

}  // namespace korvo
