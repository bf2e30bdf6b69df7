/*
 * Keeps the trigger lines' state as bit masks under mutex_ (inputs_ from the world; forcedMask_,
 * forcedLevels_ and relays_ from the host) and works out each level from them on every read. Both
 * ways the world changes an input, Drive and the pulse generator's toggle, go through ChangeInput.
 * ChangeInput holds edgeMutex_ across the change and its post, so events reach the mailbox in the
 * order of the changes.
 */
#include "triggers/trigger_lines.h"

#include <korvo_wire/mailbox.h>

#include <sstream>

namespace korvo::emulator {

using namespace wire;

namespace {

constexpr uint32_t kRelayLines = ((1u << kRelayTriggers) - 1) << kFirstRelayTrigger;

constexpr uint32_t Bit(uint32_t line) { return 1u << line; }
bool IsRelay(uint32_t line) { return line >= kFirstRelayTrigger && line < kFirstRelayTrigger + kRelayTriggers; }

}  // namespace

// Each edge passes an empty level, which toggles the input, so a square wave starts from whatever
// level the input had.
TriggerLines::TriggerLines(Poster post)
    : post_(std::move(post)), generator_([this](uint32_t line) { ChangeInput(line, std::nullopt); }) {}

uint32_t TriggerLines::Caps(uint32_t line) {
    if (line < kFirstPlainTrigger) return kTriggerCapInput | kTriggerCapOutput | kTriggerCapStrobe;
    if (line < kFirstRelayTrigger) return kTriggerCapInput | kTriggerCapOutput;
    if (IsRelay(line)) return kTriggerCapOutput | kTriggerCapRelay;
    return 0;
}

// Only the host's state is cleared: inputs_ and any square wave on an input carry on into the new
// program.
void TriggerLines::Reset() {
    std::lock_guard lock(mutex_);
    forcedMask_ = 0;
    forcedLevels_ = 0;
    relays_ = 0;
    pulses_ = {};
}

// Caller holds mutex_. A forced level wins over the relay, and the relay over the input.
bool TriggerLines::LevelLocked(uint32_t line) const {
    if (forcedMask_ & Bit(line)) return forcedLevels_ & Bit(line);
    if (IsRelay(line)) return relays_ & Bit(line);
    return inputs_ & Bit(line);
}

bool TriggerLines::Level(uint32_t line) const {
    std::lock_guard lock(mutex_);
    // The range check comes first so Bit is never shifted by kCount or more.
    return line < kCount && LevelLocked(line);
}

uint32_t TriggerLines::Levels() const {
    std::lock_guard lock(mutex_);
    uint32_t levels = 0;
    for (uint32_t line = 0; line < kCount; ++line)
        if (LevelLocked(line)) levels |= Bit(line);
    return levels;
}

bool TriggerLines::SetState(uint32_t line, uint32_t state) {
    if (line >= kCount) return false;
    // Relays are handled before mutex_ is taken, because SetRelay takes it itself; the relay index
    // is the line less kFirstRelayTrigger.
    if (IsRelay(line)) return SetRelay(line - kFirstRelayTrigger, state != 0);
    std::lock_guard lock(mutex_);
    switch (state) {
    case kTriggerLow:
        forcedMask_ |= Bit(line);
        forcedLevels_ &= ~Bit(line);
        break;
    case kTriggerHigh:
        forcedMask_ |= Bit(line);
        forcedLevels_ |= Bit(line);
        break;
    case kTriggerRelease: forcedMask_ &= ~Bit(line); break;
    default: break;
    }
    return true;
}

bool TriggerLines::SetRelay(uint32_t relay, bool on) {
    if (relay >= kRelayTriggers) return false;
    std::lock_guard lock(mutex_);
    uint32_t bit = Bit(kFirstRelayTrigger + relay);
    relays_ = on ? relays_ | bit : relays_ & ~bit;
    return true;
}

bool TriggerLines::SetPulse(uint32_t line, StrobePulse pulse) {
    if (line >= kStrobeLines) return false;
    std::lock_guard lock(mutex_);
    pulses_[line] = pulse;
    return true;
}

void TriggerLines::SetForced(uint32_t first, uint32_t count, uint32_t mask, uint32_t levels) {
    // Relay lines are never forced: the trigger logic does not reach them.
    auto lines = static_cast<uint32_t>((((uint64_t{1} << count) - 1) << first) & ~kRelayLines & (Bit(kCount) - 1));
    std::lock_guard lock(mutex_);
    forcedMask_ = (forcedMask_ & ~lines) | ((mask << first) & lines);
    forcedLevels_ = (forcedLevels_ & ~lines) | ((levels << first) & lines);
}

TriggerLines::Refusal TriggerLines::CheckInput(uint32_t line) {
    if (line >= kCount)
        return "no trigger line " + std::to_string(line) + " (lines 0 to " + std::to_string(kCount - 1) + ")";
    if ((Caps(line) & kTriggerCapInput) == 0)
        return "trigger line " + std::to_string(line) + " is a relay output: it has no input";
    return std::nullopt;
}

TriggerLines::Refusal TriggerLines::Drive(uint32_t line, bool level, std::optional<EdgeTime> *edge) {
    if (Refusal refusal = CheckInput(line)) return refusal;
    // Stopping first means no toggle of this line can run after the level driven here.
    generator_.Stop(line);
    std::optional<EdgeTime> posted = ChangeInput(line, level);
    if (edge) *edge = posted;
    return std::nullopt;
}

TriggerLines::Refusal TriggerLines::Pulse(uint32_t line, double rate) {
    if (Refusal refusal = CheckInput(line)) return refusal;
    // A negated range test, so a NaN rate, for which both comparisons are false, is refused too.
    if (!(rate >= kLeastRate && rate <= kMostRate)) {
        std::ostringstream refusal;
        refusal << "a pulse rate is " << kLeastRate << " to " << kMostRate << " rising edges a second, not " << rate;
        return refusal.str();
    }
    generator_.Start(line, rate);
    return std::nullopt;
}

std::optional<TriggerLines::EdgeTime> TriggerLines::ChangeInput(uint32_t line, std::optional<bool> level) {
    // mutex_ is let go before post_, which takes the DSP's lock: the DSP's commands hold that lock
    // and then take mutex_.
    std::lock_guard edge(edgeMutex_);
    TriggerEvent event{};
    {
        std::lock_guard lock(mutex_);
        event.previous = inputs_;
        // An empty level toggles: the input goes high exactly when its bit was 0.
        bool high = level.value_or((inputs_ & Bit(line)) == 0);
        inputs_ = high ? inputs_ | Bit(line) : inputs_ & ~Bit(line);
        event.levels = inputs_;
    }
    // An event the mailbox cannot take is lost, as on the board when the host takes none:
    // the input has changed all the same.
    if (event.levels == event.previous) return std::nullopt;
    // Stamped just before the post, and returned whatever the Poster answers.
    const EdgeTime posted = std::chrono::steady_clock::now();
    post_(EVT_TRIGGER, std::array{event.levels, event.previous});
    return posted;
}

std::vector<TriggerLines::LineState> TriggerLines::States() const {
    // One lock for the whole loop, so every line comes from the same moment's masks.
    std::lock_guard lock(mutex_);
    std::vector<LineState> states;
    for (uint32_t line = 0; line < kCount; ++line) {
        LineState state{LevelLocked(line), (inputs_ & Bit(line)) != 0, std::nullopt, std::nullopt, std::nullopt};
        if (forcedMask_ & Bit(line)) state.forced = (forcedLevels_ & Bit(line)) != 0;
        if (IsRelay(line)) state.relay = (relays_ & Bit(line)) != 0;
        if (line < kStrobeLines) state.pulse = pulses_[line];
        states.push_back(state);
    }
    return states;
}

}  // namespace korvo::emulator
