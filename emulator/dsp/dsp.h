// The board's DSP as the host drives it through registers. It sits in reset while bit 2 of
// the reset register is clear; the host interrupt (bit 1 of the host control register)
// then starts it: the board checks the loaded program and the shared values, runs the
// firmware model if they hold, and sets bit 2. The host clearing bit 2 stops it again.
// While the program runs, each host interrupt (the doorbell) makes it take the event
// handshake and the command waiting in the mailbox.
#pragma once

#include "bus/event_registry.h"
#include "bus/register_file.h"
#include "dsp/dsp_memory.h"
#include "dsp/firmware_model.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

namespace korvo::emulator {

struct DspStats {
    uint64_t starts;        // times the DSP left reset
    uint64_t programLoads;  // starts whose program passed the checks
    bool running;           // the program answers commands
    uint64_t commands;      // taken from the mailbox, answered or not
    uint64_t events;
    uint64_t fpgaPrograms;
    uint64_t timeSettings;
    uint64_t inputSelections;
    uint32_t lastInputCode;  // the decoder input code of the last selection
    uint32_t lastChannel;    // the channel word of the last selection
    uint64_t frames;         // written into host buffers
    uint64_t drops;          // not written: the buffer was still the host's
    uint64_t audioBlocks;    // a Birch HD's audio blocks announced
    uint64_t audioDrops;     // and those dropped: the buffer was still the host's
};

enum class DspFault {
    kDead,         // a started program never reports that it runs
    kCommandHang,  // a command is taken but never finished
    kFpgaFails,    // the FPGA does not configure: programming it answers with a failure
};

// What the board's EEPROM says the shared values must be.
struct BoardIdentity {
    uint32_t modelCode;  // 0: any model
    uint32_t variant;
};

enum class PostResult { kPosted, kNotRunning, kQueueFull };

class Dsp {
public:
    Dsp(RegisterFile &registers, const SharedMemory &memory, EventRegistry &interrupt, TimerTicker &ticker,
        const HostMemory &host, BoardIdentity board, unsigned number, const ProgramSettings &program);

    // After every register write of the host.
    void Service();

    PostResult PostEvent(uint32_t code, std::span<const uint32_t> words);
    void SetFault(DspFault fault);
    void ClearFaults();
    DspStats Stats();
    // An input of the board loses or regains its signal, whether or not a program runs.
    void SetSignal(uint32_t input, bool present) { program_.SetSignal(input, present); }
    // A Birch HD's sync device changes its status, whether or not a program runs: whether its
    // event was posted, or why the change was refused (also on other models).
    BirchHd::SyncChange SetSync(uint32_t device, bool on);
    // The board's trigger lines, whether or not a program runs; they have a lock of their own.
    TriggerLines &Triggers() { return program_.Triggers(); }
    // The serial port and its camera, whether or not a program runs (locks of their own: a
    // receive may be waiting).
    SerialView Serial() { return program_.Serial(); }
    // The slots that hold pipes or their parameters, whether or not a program runs (the video
    // has a lock of its own).
    std::vector<PipeView> Pipes() const { return program_.Pipes(); }
    // When the board reported its recent frames, whether or not a program runs (the frame log
    // has a lock of its own).
    std::vector<FrameTime> FrameTimes() const { return program_.FrameTimes(); }

private:
    class Lock;
    void Start();
    bool SharedValuesMatch() const;
    void TakeCommand();

    RegisterFile &registers_;
    EventRegistry &interrupt_;  // raised under mutex_, handed over after it (Lock)
    DspMemory memory_;
    BoardIdentity board_;
    std::mutex mutex_;
    FirmwareModel program_;
    bool outOfReset_ = false;
    bool running_ = false;
    bool dead_ = false;
    bool commandHang_ = false;
    uint32_t hungCommand_ = 0;  // the command word left in the mailbox, not to be taken again
    uint64_t starts_ = 0;
    uint64_t programLoads_ = 0;
    uint64_t commands_ = 0;
};

}  // namespace korvo::emulator
