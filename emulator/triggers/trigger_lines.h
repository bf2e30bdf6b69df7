// The board's trigger lines: 16 digital lines, each able to do what its number says
// (0-3 strobe inputs that are also outputs, 4-11 inputs that are also outputs, 12-15 relay
// outputs).
//
// - The world drives the inputs (the control interface: a level, or a square wave from the
//   pulse generator). Input levels are the world's: they survive a program's start. Every
//   change of one posts EVT_TRIGGER {input levels after, before; bit n = line n} through the
//   program's event mailbox, in the order the changes happened.
// - The host, through the DSP program's commands or the trigger logic's registers, forces
//   lines 0-11 low or high or releases them, switches the relays of lines 12-15 and sets the
//   timed pulse of lines 0-3. All of that starts afresh when a program starts.
// - A line's level is its forced level when the host forced it, the relay's state on a relay
//   line, else its input level.
//
// Locks: the pulse generator's, then `edgeMutex_` (one input change and its event at a
// time), then the DSP's (posting), then `mutex_` (the lines' state). The DSP program's
// commands run under the DSP's lock and take `mutex_` only.
#pragma once

#include "triggers/pulse_generator.h"

#include <korvo_wire/triggers.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvo::emulator {

class TriggerLines {
public:
    static constexpr uint32_t kCount = wire::kDefaultTriggerLines;
    static constexpr uint32_t kStrobeLines = wire::kFirstPlainTrigger;
    // Square waves the pulse generator makes, in rising edges a second.
    static constexpr double kLeastRate = 0.01;
    static constexpr double kMostRate = 1000;

    // Sends one event to the host through the program's mailbox; false when it could not.
    using Poster = std::function<bool(uint32_t code, std::span<const uint32_t> words)>;
    // Why the world's request was refused; nothing when it was done.
    using Refusal = std::optional<std::string>;

    // A strobe line's timed pulse as the trigger logic counts it: (1 - x1 / 4), (1 - x2 / 4).
    struct StrobePulse {
        int16_t delay;
        int16_t width;
    };
    // One line as the control interface shows it.
    struct LineState {
        bool level;
        bool input;
        std::optional<bool> forced;        // the level the host forced it to
        std::optional<bool> relay;         // relay lines only
        std::optional<StrobePulse> pulse;  // strobe lines, once the host set one
    };

    explicit TriggerLines(Poster post);

    // What a line can do (wire::kTriggerCap*); 0 for a line the board does not have.
    static uint32_t Caps(uint32_t line);

    // The host's side, through the program. A program starts: nothing forced, relays off,
    // no pulses.
    void Reset();
    bool Level(uint32_t line) const;
    uint32_t Levels() const;  // bit n = the level of line n
    // As CMD_SET_TRIGGER does it: on lines 0-11, state 0 or 1 forces low or high, 2 releases,
    // others change nothing; on a relay line any non-zero state switches the relay on, 0 off.
    // False for a line the board does not have.
    bool SetState(uint32_t line, uint32_t state);
    // False for a relay the board does not have.
    bool SetRelay(uint32_t relay, bool on);
    // False for a line that takes no pulse.
    bool SetPulse(uint32_t line, StrobePulse pulse);
    // The trigger logic's registers: lines first .. first + count - 1 forced where `mask` has
    // their bit (bit 0 for line `first`), to the level of that bit in `levels`; the others of
    // them released.
    void SetForced(uint32_t first, uint32_t count, uint32_t mask, uint32_t levels);

    // When an input's change was posted to the host, on the machine's monotonic clock.
    using EdgeTime = std::chrono::steady_clock::time_point;

    // The world's side: an input held at a level (ending any square wave on it), or a square
    // wave of `rate` rising edges a second until the next Drive. `edge` gets the time the
    // change was posted, and stays empty when the input already had that level.
    Refusal Drive(uint32_t line, bool level, std::optional<EdgeTime> *edge = nullptr);
    Refusal Pulse(uint32_t line, double rate);

    std::vector<LineState> States() const;

private:
    static Refusal CheckInput(uint32_t line);
    bool LevelLocked(uint32_t line) const;
    // Sets the input (toggles it when `level` is empty) and posts the change, if any: then the
    // time it was posted.
    std::optional<EdgeTime> ChangeInput(uint32_t line, std::optional<bool> level);

    Poster post_;
    std::mutex edgeMutex_;  // one input change and its event at a time
    mutable std::mutex mutex_;
    // Guarded by mutex_; bit n = line n.
    uint32_t inputs_ = 0;
    uint32_t forcedMask_ = 0;
    uint32_t forcedLevels_ = 0;
    uint32_t relays_ = 0;
    std::array<std::optional<StrobePulse>, kStrobeLines> pulses_{};
    PulseGenerator generator_;  // last: its thread runs on everything above
};

}  // namespace korvo::emulator
