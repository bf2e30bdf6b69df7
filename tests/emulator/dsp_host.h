// A host that drives a board's DSP as the library does, through the mapped windows (the
// register window with its doorbell, and DSP memory, here mapped whole rather than paged):
// it holds, loads and starts the DSP and exchanges commands and events through the
// mailboxes.
#pragma once

#include "device_client.h"
#include "emulator_process.h"
#include "host_registers.h"

#include <korvo_wire/requests.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvo::test {

// The test's own DSP program: just what the board checks. A defect spoils one part.
enum class ProgramDefect { kNone, kMagic, kTextChecksum, kCanary, kBss };

class DspHost {
public:
    // Where the test program puts its trace format table.
    static constexpr uint32_t kFormatTable = 0x80002000;

    // The emulator runs the 64-bit driver.
    DspHost(const RunningEmulator &emulator, unsigned board);
    DspHost(const DspHost &) = delete;
    DspHost &operator=(const DspHost &) = delete;
    ~DspHost();

    DeviceClient &Client() { return client_; }
    RegisterAccess &Registers() { return *registers_; }
    const wire::WindowMapping64 &Windows() const { return windows_; }

    std::vector<uint8_t> Read(uint32_t address, uint32_t length);
    void Write(uint32_t address, std::span<const uint8_t> bytes);
    uint32_t Word(uint32_t address);
    void SetWord(uint32_t address, uint32_t value);

    void Hold();
    void LoadProgram(ProgramDefect defect = ProgramDefect::kNone);
    // Writes the shared values, clears the status word and starts the DSP; false when the
    // DSP does not leave reset.
    bool Start(uint32_t modelCode, uint32_t variant);
    // Hold, load a good program, start; false unless its status word turns non-zero.
    bool Boot(uint32_t modelCode, uint32_t variant);

    // Writes the command block and rings; answers the command word.
    uint32_t Send(uint32_t command, std::span<const uint32_t> parameters);
    void Ring();
    // Empty when the DSP does not finish the command within a few seconds.
    std::optional<std::vector<uint32_t>> Command(uint32_t command, std::span<const uint32_t> parameters = {},
                                                 size_t replyWords = 1);
    // Takes the posted event as the host's service thread does: handshake, doorbell, and the
    // wait for the DSP to clear the handshake; false when it never does.
    bool TakeEvent();

private:
    DeviceClient client_;
    wire::WindowMapping64 windows_;
    std::unique_ptr<RegisterAccess> registers_;
    uint8_t *memory_;
    uint8_t sequence_ = 0;
};

// `ctl stats BOARD` as numbers by key.

}  // namespace korvo::test
