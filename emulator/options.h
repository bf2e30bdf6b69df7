// The emulator's command line.
#pragma once

#include "board/board_kind.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvo::emulator {

enum class DriverGeneration { k32, k64 };

struct BoardSpec {
    BoardKind kind;
    uint16_t variant;
};

struct EepromOverride {
    unsigned board;
    uint32_t word;
    uint16_t value;
};

// A physically contiguous buffer the driver reports: 32-bit bus address and length.
struct BufferSpec {
    uint32_t physical;
    uint32_t length;
};

struct Options {
    std::vector<BoardSpec> boards;
    DriverGeneration driver = DriverGeneration::k64;
    bool kernelStreaming = false;  // the boards are capture filters that take property requests
    bool daemon = false;
    bool noMap = false;          // 32-bit driver refuses the window mapping
    bool noBufferCount = false;  // 32-bit driver lacks GET_BUFFER_COUNT
    std::vector<EepromOverride> eeprom;
    std::vector<BufferSpec> commonBuffers;  // 32-bit driver; empty = one buffer per board
    double fps = 0;                         // every board's frame rate; 0: each input's standard rate
    bool logGuestErrors = false;            // say on standard error why each refused request was refused
    bool legacyTriggers = false;            // the DSP programs leave the trigger lines to the host
    bool noDspAdjust = false;               // the DSP program refuses the adjustment commands
    bool help = false;
};

// Every bus address comes from the PCI layout: board n sits behind the bridge on
// bus 2n+2, its DSP on bus 2n+3, so 127 boards fill the 256 buses.
inline constexpr size_t kMaxBoards = 127;

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws UsageError with a message for the user.
Options ParseOptions(std::span<const std::string_view> arguments);

std::string_view UsageText();

}  // namespace korvo::emulator
