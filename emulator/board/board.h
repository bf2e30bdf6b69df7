// One emulated board as its driver sees it: register window, DSP memory, common
// buffers, EEPROM, interrupt events and named values; and its DSP.
#pragma once

#include "base/shared_memory.h"
#include "board/eeprom.h"
#include "board/named_values.h"
#include "bus/bus_buffer.h"
#include "bus/doorbell_watcher.h"
#include "bus/event_registry.h"
#include "bus/register_file.h"
#include "dsp/dsp.h"
#include "options.h"

#include <mutex>
#include <span>

namespace korvo::emulator {

class Board {
public:
    // `eeprom` may hold other boards' entries. The common buffers are the machine's memory,
    // reported by this board's driver. `hostDrivesTriggers`: its program leaves the trigger
    // lines to the host.
    Board(unsigned number, const BoardSpec &spec, std::span<const EepromOverride> eeprom,
          std::span<const BusBuffer> commonBuffers, TimerTicker &ticker, const HostMemory &host, double fps,
          bool hostDrivesTriggers);
    ~Board();

    unsigned Number() const { return number_; }
    const BoardSpec &Spec() const { return spec_; }
    const SharedMemory &RegisterMemory() const { return registerMemory_; }
    const SharedMemory &DspMemory() const { return dspMemory_; }
    std::span<const BusBuffer> CommonBuffers() const { return commonBuffers_; }

    // The request path: the access the host would make through its window.
    uint32_t ReadRegister(uint32_t address) const { return registers_.Read(address); }
    void WriteRegister(uint32_t address, uint32_t value);

    // The board reacts to what the host wrote into its registers.
    void ProcessRegisterWrites();

    uint16_t EepromWord(uint32_t word);
    EventRegistry &Events() { return events_; }
    NamedValues &Values() { return values_; }
    Dsp &Processor() { return dsp_; }

private:
    unsigned number_;
    BoardSpec spec_;
    SharedMemory registerMemory_;
    SharedMemory dspMemory_;
    std::span<const BusBuffer> commonBuffers_;
    RegisterFile registers_;
    std::mutex hardwareMutex_;  // the register reactions and the EEPROM
    Eeprom eeprom_;
    EventRegistry events_;
    NamedValues values_;
    Dsp dsp_;
    DoorbellWatcher watcher_;  // last: it runs on everything above
};

}  // namespace korvo::emulator
