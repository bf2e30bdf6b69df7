#include "board/trigger_lines.h"

#include "core/debug_print.h"
#include "platform/mutex.h"

#include <korvo_wire/mailbox.h>
#include <korvo_wire/triggers.h>

namespace korvo {
namespace {

constexpr uint32_t kTriggerTimeoutMs = 1000;
constexpr uint32_t kInputsTimeoutMs = 10000;
constexpr uint32_t kRelayTimeoutMs = 10000;
// The forced lines are remembered in 32-bit masks, and the input levels come as one.
constexpr int32_t kLinesWithABit = 32;

wire::TriggerBlock LineBlock(int32_t line, int32_t state = 0, const TriggerArguments &x = kNoTriggerArguments) {
    return {0, uint32_t(line), uint32_t(state), {x[0], x[1], x[2], x[3]}, 0};
}

// A line the host can drive: below the count, and one the masks have a bit for.
bool HostDrivenLine(int32_t line, int32_t count) { return line >= 0 && line < count && line < kLinesWithABit; }

// The forced lines after a set of `line` to `state`.
ForcedTriggerLines Change(ForcedTriggerLines forced, uint32_t line, int32_t state) {
    const uint32_t bit = 1u << line;
    switch (state) {
    case wire::kTriggerRelease: forced.mask &= ~bit; break;
    case wire::kTriggerLow:
        forced.mask |= bit;
        forced.levels &= ~bit;
        break;
    case wire::kTriggerHigh:
        forced.mask |= bit;
        forced.levels |= bit;
        break;
    default: break;  // other states leave the line as it is
    }
    return forced;
}

void WriteStrobeLines(TriggerPort &board, ForcedTriggerLines forced, uint32_t line, const TriggerArguments &x) {
    board.WritePeripheral(wire::kTriggerBusStrobe, wire::kStrobeForcedMask, uint16_t(forced.mask));
    board.WritePeripheral(wire::kTriggerBusStrobe, wire::kStrobeForcedLevels, uint16_t(forced.levels));
    if (x[0] == -1) return;
    // The pulse's delay and width are counter values, sent a byte at a time.
    const auto delay = uint16_t(1 - x[0] / 4);
    const auto width = uint16_t(1 - x[1] / 4);
    board.WritePeripheral(wire::kTriggerBusStrobe, wire::kStrobePulseLine, uint16_t(1u << line));
    board.WritePeripheral(wire::kTriggerBusStrobe, wire::kStrobeDelayLow, delay & 0xFF);
    board.WritePeripheral(wire::kTriggerBusStrobe, wire::kStrobeDelayHigh, delay >> 8);
    board.WritePeripheral(wire::kTriggerBusStrobe, wire::kStrobeWidthLow, width & 0xFF);
    board.WritePeripheral(wire::kTriggerBusStrobe, wire::kStrobeWidthHigh, width >> 8);
}

void WritePlainLines(TriggerPort &board, ForcedTriggerLines forced) {
    const uint32_t first = wire::kFirstPlainTrigger;
    board.WritePeripheral(wire::kTriggerBusPlain, wire::kPlainFreeMask, uint16_t(~(forced.mask >> first)));
    board.WritePeripheral(wire::kTriggerBusPlain, wire::kPlainForcedLevels, uint16_t(forced.levels >> first));
}

}  // namespace

uint32_t HostDrivenTriggerCaps(int32_t line) {
    if (line < 0) return 0;
    if (uint32_t(line) < wire::kFirstPlainTrigger)
        return wire::kTriggerCapInput | wire::kTriggerCapOutput | wire::kTriggerCapStrobe;
    if (uint32_t(line) < wire::kFirstRelayTrigger) return wire::kTriggerCapInput | wire::kTriggerCapOutput;
    if (uint32_t(line) < wire::kFirstRelayTrigger + wire::kRelayTriggers)
        return wire::kTriggerCapOutput | wire::kTriggerCapRelay;
    return 0;
}

std::unique_ptr<TriggerLines> TriggerLines::Open(const std::string &boardName) {
    auto lock = platform::NamedMutex::Create(boardName + " Trigger Lines Mutex");
    if (!lock) return nullptr;
    // The first holder after everybody let go finds the section zero: nothing forced.
    auto section = platform::NamedSection::Open(boardName + " Trigger Lines", sizeof(uint64_t));
    if (!section) return nullptr;
    return std::unique_ptr<TriggerLines>(new TriggerLines(std::move(lock), std::move(section)));
}

TriggerLines::TriggerLines(std::unique_ptr<platform::NamedMutex> lock, std::unique_ptr<platform::NamedSection> section)
    : lock_(std::move(lock)), section_(std::move(section)), forced_(static_cast<uint64_t *>(section_->data())) {}

ForcedTriggerLines TriggerLines::Forced() const {
    const uint64_t word = __atomic_load_n(forced_, __ATOMIC_ACQUIRE);
    return {uint32_t(word), uint32_t(word >> 32)};
}

void TriggerLines::SetForced(ForcedTriggerLines forced) {
    __atomic_store_n(forced_, uint64_t(forced.levels) << 32 | forced.mask, __ATOMIC_RELEASE);
}

HRESULT TriggerLines::Count(TriggerPort &board, int32_t *count) {
    if (!count) return E_POINTER;
    int32_t status = 0;
    if (Failed(board.Send(wire::CMD_GET_TRIGGER_COUNT, nullptr, 0, nullptr, 0, kTriggerTimeoutMs, &status)))
        return E_FAIL;
    // A program that does not count its lines answers a negative status.
    *count = status < 0 ? int32_t(wire::kDefaultTriggerLines) : status;
    return S_OK;
}

HRESULT TriggerLines::Caps(TriggerPort &board, int32_t line, uint32_t *caps) {
    if (!caps) return E_POINTER;
    wire::TriggerBlock block = LineBlock(line);
    int32_t status = 0;
    if (Failed(board.Send(wire::CMD_GET_TRIGGER_CAPS, &block, sizeof block, &block, sizeof block, kTriggerTimeoutMs,
                          &status)) ||
        status < 0)
        return E_FAIL;
    *caps = status == wire::kTriggerHostHandles ? HostDrivenTriggerCaps(line) : block.caps;
    return S_OK;
}

HRESULT TriggerLines::GetState(TriggerPort &board, int32_t line, uint32_t *state) {
    if (!state) return E_POINTER;
    wire::TriggerBlock block = LineBlock(line);
    int32_t status = 0;
    if (Failed(board.Send(wire::CMD_GET_TRIGGER_STATE, &block, sizeof block, &block, sizeof block, kTriggerTimeoutMs,
                          &status)) ||
        status < 0)
        return E_FAIL;
    if (status != wire::kTriggerHostHandles) {
        *state = block.state;
        return S_OK;
    }
    int32_t count = 0;
    if (Failed(Count(board, &count)) || !HostDrivenLine(line, count)) return E_FAIL;
    {
        // A forced line answers its forced level; under the lock, so that a set under way
        // (in any process) has reached the trigger logic before its line answers the new one.
        platform::MutexLock guard(*lock_);
        const ForcedTriggerLines forced = Forced();
        if (forced.mask >> line & 1) {
            *state = forced.levels >> line & 1;
            return S_OK;
        }
    }
    int32_t inputs = 0;
    if (Failed(board.Send(wire::CMD_READ_TRIGGER_INPUTS, nullptr, 0, nullptr, 0, kInputsTimeoutMs, &inputs)))
        return E_FAIL;
    *state = uint32_t(inputs) >> line & 1;
    return S_OK;
}

HRESULT TriggerLines::SetState(TriggerPort &board, int32_t line, int32_t state, const TriggerArguments &x) {
    wire::TriggerBlock block = LineBlock(line, state, x);
    int32_t status = 0;
    if (Failed(board.Send(wire::CMD_SET_TRIGGER, &block, sizeof block, nullptr, 0, kTriggerTimeoutMs, &status)) ||
        status < 0)
        return E_FAIL;
    if (status != wire::kTriggerHostHandles) return S_OK;
    int32_t count = 0;
    if (Failed(Count(board, &count)) || !HostDrivenLine(line, count)) return E_FAIL;
    if (x[3] != 0) return E_NOTIMPL;
    platform::MutexLock guard(*lock_);
    return DriveLine(board, uint32_t(line), state, x);
}

void TriggerLines::ForgetOverrides() {
    platform::MutexLock guard(*lock_);
    SetForced({});
}

HRESULT TriggerLines::DriveLine(TriggerPort &board, uint32_t line, int32_t state, const TriggerArguments &x) {
    const ForcedTriggerLines forced = Change(Forced(), line, state);
    SetForced(forced);

    if (line < wire::kFirstPlainTrigger) {
        if (!board.StrobesByAlternativeCommand()) {
            WriteStrobeLines(board, forced, line, x);
            return S_OK;
        }
        // These boards take the whole set through the alternative command, sent twice.
        wire::TriggerBlock block = LineBlock(int32_t(line), state, x);
        for (int i = 0; i < 2; ++i)
            if (Failed(board.Send(wire::CMD_SET_TRIGGER_ALT, &block, sizeof block, nullptr, 0, kTriggerTimeoutMs,
                                  nullptr)))
                return E_FAIL;
        return S_OK;
    }
    if (line < wire::kFirstRelayTrigger) {
        WritePlainLines(board, forced);
        return S_OK;
    }
    if (line < wire::kFirstRelayTrigger + wire::kRelayTriggers) {
        // Any state but low switches a relay on.
        wire::RelayBlock relay{line - wire::kFirstRelayTrigger, state != 0 ? 1u : 0u};
        if (HRESULT hr = board.Send(wire::CMD_SET_RELAY, &relay, sizeof relay, nullptr, 0, kRelayTimeoutMs, nullptr);
            Failed(hr))
            DebugPrint("Error (%08x) Setting relay output\n", unsigned(hr));
    }
    // Lines past the relays have no hardware of the host's: only their forced state is kept.
    return S_OK;
}

}  // namespace korvo
