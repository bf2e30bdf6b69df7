// The board's trigger lines as the host and the DSP program see them: the command blocks of
// the trigger commands, the event a changed input posts, the capability bits, and the trigger
// logic's registers on peripheral buses 3 and 4 that the host drives itself when the program
// leaves the triggers to it. Shared by the library and the emulated board.
#pragma once

#include <cstdint>

namespace korvo::wire {

// Lines a program that does not count them has.
inline constexpr uint32_t kDefaultTriggerLines = 16;

// A trigger command's result word when the host is to do the work itself.
inline constexpr int32_t kTriggerHostHandles = 1;

// Capability bits of a line (CMD_GET_TRIGGER_CAPS reply word 7; kvGetTriggerCaps).
inline constexpr uint32_t kTriggerCapInput = 0x1;   // its level is read and its changes reported
inline constexpr uint32_t kTriggerCapOutput = 0x2;  // the host can force it low or high
inline constexpr uint32_t kTriggerCapRelay = 0x4;   // it drives a relay
inline constexpr uint32_t kTriggerCapStrobe = 0x8;  // it takes a timed pulse (x1 delay, x2 width)

// States of CMD_SET_TRIGGER; CMD_GET_TRIGGER_STATE answers a level (0 or 1).
inline constexpr uint32_t kTriggerLow = 0;
inline constexpr uint32_t kTriggerHigh = 1;
inline constexpr uint32_t kTriggerRelease = 2;

// Lines by kind on every board (the capabilities the host assumes when the program leaves the
// triggers to it): 0-3 strobe inputs, 4-11 plain inputs, 12-15 relay outputs.
inline constexpr uint32_t kFirstPlainTrigger = 4;
inline constexpr uint32_t kFirstRelayTrigger = 12;
inline constexpr uint32_t kRelayTriggers = 4;

// CMD_SET_TRIGGER, CMD_SET_TRIGGER_ALT, CMD_GET_TRIGGER_STATE and CMD_GET_TRIGGER_CAPS: the
// block sent, which is also the reply of the last two.
struct TriggerBlock {
    uint32_t zero;
    uint32_t line;
    uint32_t state;  // CMD_SET_TRIGGER: a state; CMD_GET_TRIGGER_STATE reply: the level
    int32_t x[4];    // CMD_SET_TRIGGER: the extra arguments x1 to x4
    uint32_t caps;   // CMD_GET_TRIGGER_CAPS reply
};
static_assert(sizeof(TriggerBlock) == 32);

// CMD_SET_RELAY.
struct RelayBlock {
    uint32_t relay;  // line - kFirstRelayTrigger
    uint32_t on;
};
static_assert(sizeof(RelayBlock) == 8);

// EVT_TRIGGER: the input levels after and before the change, bit n for line n.
struct TriggerEvent {
    uint32_t levels;
    uint32_t previous;
};
static_assert(sizeof(TriggerEvent) == 8);

// The trigger logic, for a host that drives it itself (16-bit registers, CMD_PERIPHERAL).
// Bus 4 holds lines 0-3 and their timed pulse; bus 3 lines 4-11 (bit n - 4 for line n).
inline constexpr uint32_t kTriggerBusStrobe = 4;
inline constexpr uint32_t kStrobeForcedMask = 0x20;    // bit n: line n is forced
inline constexpr uint32_t kStrobeForcedLevels = 0x21;  // bit n: the level it is forced to
inline constexpr uint32_t kStrobePulseLine = 6;        // 1 << line: the line the pulse below is for
inline constexpr uint32_t kStrobeDelayLow = 7;         // (1 - x1 / 4), low then high byte
inline constexpr uint32_t kStrobeDelayHigh = 8;
inline constexpr uint32_t kStrobeWidthLow = 9;  // (1 - x2 / 4), low then high byte
inline constexpr uint32_t kStrobeWidthHigh = 10;
inline constexpr uint32_t kTriggerBusPlain = 3;
inline constexpr uint32_t kPlainFreeMask = 6;      // bit n - 4 clear: line n is forced
inline constexpr uint32_t kPlainForcedLevels = 2;  // bit n - 4: the level it is forced to

}  // namespace korvo::wire
