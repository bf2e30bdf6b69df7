// A board's trigger lines: how many there are, what each can do, their levels, and forcing
// outputs and switching relays. Each operation first asks the DSP program; a program that
// answers "the host handles it" leaves the work to this class, which then drives the
// board's trigger logic itself (peripheral buses 3 and 4) and its relays by command, and
// remembers which lines the host forced and to what level. The logic's registers take a
// whole group of lines at once, so what is remembered is shared by every process that has
// the board open: a set from one process writes the lines the others forced as well.
#pragma once

#include "core/com.h"
#include "platform/named_mutex.h"
#include "platform/named_section.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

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

// The lines the host forced (bit n: line n) and the levels it forced them to.
struct ForcedTriggerLines {
    uint32_t mask = 0;
    uint32_t levels = 0;
};

class TriggerLines {
public:
    // The lines of the board named `boardName` (its reference name, which carries the board's
    // start): every holder of that name shares the forced lines. Null on failure.
    static std::unique_ptr<TriggerLines> Open(const std::string &boardName);

    static HRESULT Count(TriggerPort &board, int32_t *count);
    static HRESULT Caps(TriggerPort &board, int32_t line, uint32_t *caps);
    HRESULT GetState(TriggerPort &board, int32_t line, uint32_t *state) EXCLUDES(*lock_);
    HRESULT SetState(TriggerPort &board, int32_t line, int32_t state, const TriggerArguments &x) EXCLUDES(*lock_);
    // The board's program started afresh and forces no line. For the program's first user
    // only: the lines are every process's, and a later opener must not release them.
    void ForgetOverrides() EXCLUDES(*lock_);

private:
    TriggerLines(std::unique_ptr<platform::NamedMutex> lock, std::unique_ptr<platform::NamedSection> section);

    ForcedTriggerLines Forced() const REQUIRES(*lock_);
    void SetForced(ForcedTriggerLines forced) REQUIRES(*lock_);
    // The host's own work once the program left a set to it; `line` is below the count.
    HRESULT DriveLine(TriggerPort &board, uint32_t line, int32_t state, const TriggerArguments &x) REQUIRES(*lock_);

    // Held, by whichever process of the board sets a line, from the change of the forced
    // lines until the trigger logic has been written, so that two setters at once neither lose
    // each other's change nor leave the logic with an older state than the one remembered.
    // Taken before the command mutex.
    std::unique_ptr<platform::NamedMutex> lock_;
    std::unique_ptr<platform::NamedSection> section_;
    // The forced lines in the section, in one word (the mask low, the levels high): one store
    // changes both, so a setter killed half way leaves the old state or the new one.
    uint64_t *forced_ PT_GUARDED_BY(*lock_);
};

}  // namespace korvo
