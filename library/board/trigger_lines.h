// A board's trigger lines: how many there are, what each can do, their levels, and forcing
// outputs and switching relays. Each operation first asks the DSP program; a program that
// answers "the host handles it" leaves the work to this class, which then drives the
// board's trigger logic itself (peripheral buses 3 and 4) and its relays by command, and
// remembers which lines it forced and to what level.
#pragma once

#include "core/com.h"
#include "platform/mutex.h"

#include <array>
#include <cstdint>

namespace korvo {

// What the trigger lines use of their board: its command channel and the registers of its
// on-board peripherals. Narrow so that the legacy path can be watched exactly.
class TriggerPort {
public:
    // One command exchange; `reply` and `status` may be null. `status` gets the program's
    // result word.
    virtual HRESULT Send(uint32_t command, const void *parameters, uint32_t length, void *reply, uint32_t replyLength,
                         uint32_t timeoutMs, int32_t *status) = 0;
    // Writes one 16-bit register of the peripheral on `bus`; the trigger logic gives no
    // answer worth acting on, so failures are not reported.
    virtual void WritePeripheral(uint32_t bus, uint32_t reg, uint16_t value) = 0;
    // True on boards whose strobe lines 0-3 are set by the alternative trigger command
    // instead of the trigger logic's registers.
    virtual bool StrobesByAlternativeCommand() const = 0;

protected:
    ~TriggerPort() = default;
};

// The extra arguments of a set: x1 and x2 time a pulse on a strobe line (-1: none), x3 is
// passed to the program, x4 must be 0 when the host drives the lines.
using TriggerArguments = std::array<int32_t, 4>;
inline constexpr TriggerArguments kNoTriggerArguments = {-1, -1, -1, 0};

// The capabilities of a line when the host drives the trigger logic.
uint32_t HostDrivenTriggerCaps(int32_t line);

class TriggerLines {
public:
    HRESULT Count(TriggerPort &board, int32_t *count);
    HRESULT Caps(TriggerPort &board, int32_t line, uint32_t *caps);
    HRESULT GetState(TriggerPort &board, int32_t line, uint32_t *state) EXCLUDES(lock_);
    HRESULT SetState(TriggerPort &board, int32_t line, int32_t state, const TriggerArguments &x) EXCLUDES(lock_);
    // A board brought up afresh has no line forced.
    void ForgetOverrides() EXCLUDES(lock_);

private:
    // The host's own work once the program left a set to it; `line` is below the count.
    HRESULT DriveLine(TriggerPort &board, uint32_t line, int32_t state, const TriggerArguments &x) REQUIRES(lock_);
    void WriteStrobeLines(TriggerPort &board, uint32_t line, const TriggerArguments &x) REQUIRES(lock_);
    void WritePlainLines(TriggerPort &board) REQUIRES(lock_);

    // Held from the change of the forced lines until the trigger logic has been written, so
    // that two threads setting lines at once neither lose each other's change nor leave the
    // logic with an older state than the one remembered. Taken before the command mutex.
    platform::Mutex lock_;
    uint32_t forcedMask_ GUARDED_BY(lock_) = 0;    // bit n: line n is forced by the host
    uint32_t forcedLevels_ GUARDED_BY(lock_) = 0;  // bit n: the level line n is forced to
};

}  // namespace korvo
