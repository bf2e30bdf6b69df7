/*
 * Emulates the Birch HD board's commands. Run sends CMD_UNLOCK_DEST to the audio stream and every
 * other command through a static table to a member handler, which reads its parameters, updates
 * state_, the video input, the scaler or the audio stream, and returns a result word or a reply.
 * Handlers refuse through Refuse, which reports the command Run recorded in command_. Select and
 * every scaler change end in ApplyScaling, so the board registers and the scaled video size follow
 * the selected input; Start resets the state and selects the HD-SDI input.
 */
#include "devices/birch_hd/birch_hd.h"

#include "base/hex.h"
#include "devices/birch_hd/sink_edid.h"

#include <korvo_wire/mailbox.h>
#include <korvo_wire/surfaces.h>

#include <algorithm>
#include <cstring>

namespace korvo::emulator {

using namespace wire;

namespace {

// The configType value treated as analog; any other value is handled as a digital input.
constexpr int32_t kAnalog = 1;
// The variant whose analog input codes are checked against kAlderCodes instead of kBirchHdCodes.
constexpr uint32_t kAlderCodesVariant = 4;
// The size Select gives a digital input whose configuration has no positive width or height.
constexpr FrameSize kHdSdiSize = {1920, 1080};
// The HD-SDI input selected at start: digital, its size from the signal.
constexpr KvVideoConfig HdSdi() {
    KvVideoConfig config{};
    config.configType = 2;
    // Sizes of -1 leave it to Select to fill in kHdSdiSize.
    config.width = config.height = -1;
    return config;
}

// The analog input codes each table accepts, every row and column of it.
constexpr uint32_t kBirchHdCodes[] = {0x00, 0x04, 0x08, 0x01, 0x02, 0x05, 0x06, 0x09, 0x0A, 0x44, 0x45,
                                      0x46, 0x5C, 0x5D, 0x5E, 0x84, 0x85, 0x86, 0x94, 0x95, 0x96};
// The same codes as kBirchHdCodes except 0x54-0x56 in place of 0x5C-0x5E; order does not matter
// because the lookup is a linear find.
constexpr uint32_t kAlderCodes[] = {0x00, 0x01, 0x02, 0x04, 0x05, 0x06, 0x08, 0x09, 0x0A, 0x44, 0x45,
                                    0x46, 0x54, 0x55, 0x56, 0x84, 0x85, 0x86, 0x94, 0x95, 0x96};

// Register 1's bit for interlaced video; 2-5 the picture's size byte by byte.
constexpr uint32_t kFormatRegister = 1, kInterlaced = 0x02;
// Select writes the width and the height into these registers low byte first.
constexpr uint32_t kWidthLow = 2, kWidthHigh = 3, kHeightLow = 4, kHeightHigh = 5;

// The colour status query: CMD_SET_TRIGGER_ALT with this 16-bit value first.
constexpr uint32_t kColorStatusQuery = 0x8198;
// The colour status lies in bits 4-6: the colour bits (3-5) of the configuration's flags.
constexpr uint32_t kColorFlags = 0x38;

// 16 words form the 64-byte identity reply; the first word is the result.
constexpr uint32_t kIdentityWords = 16;
// Exactly 8 characters, so it fills bytes 4 to 11 with no terminator.
constexpr std::string_view kFirstIdentity = "BIRCH HD";

// Reply offsets of CMD_SCALER_QUERY's width and height.
constexpr size_t kScalerWidthOffset = 4;

}  // namespace

// edid_ starts out holding this board's sink EDID; the audio stream gets the thread-side poster
// because it posts from its own thread.
BirchHd::BirchHd(BirchHdWiring wiring)
    : wiring_(std::move(wiring)),
      edid_(kEdidBytes, SinkEdid(wiring_.boardNumber)),
      hdcp_(kHdcpBytes, {}),
      scaler_(wiring_.variant),
      audio_(wiring_.postFromThread) {}

void BirchHd::Start() {
    // state_ is cleared but syncStatus_ is not, so the sync status reported by SyncQuery survives
    // a restart.
    state_ = {};
    scaler_.Reset();
    // Drops the audio buffer and turns capture off, so a new program must connect its buffer
    // again.
    audio_.Start();
    // Going through Select also rewrites the size registers and the scaled size for the default
    // input.
    Select(0, HdSdi());
}

BirchHd::Handler BirchHd::Find(uint32_t command) {
    struct Entry {
        uint32_t command;
        Handler run;
    };
    using M = BirchHd;
    static constexpr Entry kCommands[] = {
        {CMD_HD_SET_INPUT, &M::SetInput},
        {CMD_HD_INPUT_STATUS, &M::InputStatus},
        {CMD_EDID, &M::Edid},
        {CMD_HDCP, &M::Hdcp},
        {CMD_SYNC_SETUP, &M::SyncSetup},
        {CMD_SYNC_ENABLE, &M::SyncEnable},
        {CMD_SYNC_QUERY, &M::SyncQuery},
        {CMD_SCALER_QUERY, &M::ScalerQuery},
        {CMD_HD_WINDOW, &M::Window},
        {CMD_SCALER_COLUMN_MASK, &M::ColumnMask},
        {CMD_SCALER_LINE_MASK, &M::LineMask},
        {CMD_SCALER_RESET, &M::ScalerReset},
        {CMD_SET_TRIGGER_ALT, &M::ColorStatus},
        {CMD_HD_IDENTITY, &M::Identity},
        {CMD_AUDIO_SET_SURFACE, &M::AudioSurface},
    };
    const Entry *found = std::ranges::find(kCommands, command, &Entry::command);
    // An unknown command yields a null handler, which Run turns into nullopt.
    return found == std::end(kCommands) ? nullptr : found->run;
}

std::optional<CommandOutcome> BirchHd::Run(uint32_t command, const Parameters &parameters) {
    // The audio buffer's slot is given back here; any other slot is a video surface's.
    if (command == CMD_UNLOCK_DEST) {
        // With no audio buffer connected, or a slot that is not the audio's, the command is left
        // unanswered here.
        if (!state_.audioSlot || !audio_.Unlock(parameters.Word(0))) return std::nullopt;
        return Result(0);
    }
    Handler handler = Find(command);
    if (!handler) return std::nullopt;
    // Recorded before the handler runs so that Refuse can name the command.
    command_ = command;
    return (this->*handler)(parameters);
}

CommandOutcome BirchHd::Refuse(std::string_view reason) {
    wiring_.refused(command_, reason);
    return Result(kCommandRefused);
}

// {0, 0, input code, configuration}
CommandOutcome BirchHd::SetInput(const Parameters &parameters) {
    auto block = parameters.As<SetInputBlock>();
    // Only analog configurations are checked against the table; digital ones accept any input
    // code.
    if (block.config.configType == kAnalog) {
        std::span<const uint32_t> codes = wiring_.variant == kAlderCodesVariant
                                              ? std::span<const uint32_t>(kAlderCodes)
                                              : std::span<const uint32_t>(kBirchHdCodes);
        if (std::ranges::find(codes, block.inputCode) == codes.end())
            return Refuse("input code " + Hex(block.inputCode, 2) + " is not in this board's table");
    }
    Select(block.inputCode, block.config);
    // Changing input keeps InputStatus reporting busy for kBusyMilliseconds.
    state_.busyUntil = wiring_.milliseconds() + kBusyMilliseconds;
    return Result(0);
}

CommandOutcome BirchHd::InputStatus(const Parameters &) {
    // Compared as a difference, so that the clock's wrap does not matter.
    bool busy = static_cast<int32_t>(state_.busyUntil - wiring_.milliseconds()) > 0;
    return Result(busy ? 1u : 0u);
}

void BirchHd::Select(uint32_t inputCode, const KvVideoConfig &config) {
    KvVideoConfig selected = config;
    if (selected.configType != kAnalog) {
        // A digital input without a positive width or height gets 1920 by 1080; analog sizes are
        // passed on as given.
        if (selected.width <= 0) selected.width = static_cast<int32_t>(kHdSdiSize.width);
        if (selected.height <= 0) selected.height = static_cast<int32_t>(kHdSdiSize.height);
    }
    state_.config = selected;
    // The size is then read back from the video input rather than taken from the configuration.
    wiring_.video.SetInput(0, inputCode, selected);

    FrameSize size = wiring_.video.InputSize();
    bool interlaced = selected.configType == kAnalog;
    // Analog input is treated as interlaced, so the height registers hold the field height, e.g.
    // 480 lines become 240.
    uint32_t height = interlaced ? size.height / 2 : size.height;
    std::span<uint32_t> registers = wiring_.boardRegisters;
    registers[kFormatRegister] =
        interlaced ? registers[kFormatRegister] | kInterlaced : registers[kFormatRegister] & ~kInterlaced;
    // E.g. a width of 1920 (0x780) is stored as 0x80 in the low register and 0x07 in the high one.
    registers[kWidthLow] = size.width & 0xFF;
    registers[kWidthHigh] = size.width >> 8;
    registers[kHeightLow] = height & 0xFF;
    registers[kHeightHigh] = height >> 8;
    ApplyScaling();
}

// Recomputes the scaled size from the current input; called after each change to the input or to
// the scaler's settings.
void BirchHd::ApplyScaling() { wiring_.video.SetScaledSize(scaler_.Output(wiring_.video.InputSize())); }

CommandOutcome BirchHd::Transfer(DataMemory &memory, const Parameters &parameters) {
    std::optional<std::string_view> refusal;
    CommandOutcome outcome = memory.Transfer(parameters, refusal);
    // The memory reports a refusal through the out parameter; it is turned into a refused result
    // naming the current command.
    if (refusal) return Refuse(*refusal);
    return outcome;
}

CommandOutcome BirchHd::Edid(const Parameters &parameters) { return Transfer(edid_, parameters); }

CommandOutcome BirchHd::Hdcp(const Parameters &parameters) { return Transfer(hdcp_, parameters); }

// {value, 0, input code, configuration}: which input the sync devices watch. The sync status
// is the world's, so this only takes note.
CommandOutcome BirchHd::SyncSetup(const Parameters &parameters) {
    state_.syncValue = parameters.Word(0);
    state_.syncInputCode = parameters.Word(2);
    return Result(0);
}

// {device, enable}
CommandOutcome BirchHd::SyncEnable(const Parameters &parameters) {
    uint32_t device = parameters.Word(0);
    // Device numbers run from 0 to kSyncDevices - 1; others are refused.
    if (device >= kSyncDevices) return Refuse("no such sync device");
    state_.syncEnabled[device] = parameters.Word(1) != 0;
    return Result(0);
}

// {device}
CommandOutcome BirchHd::SyncQuery(const Parameters &parameters) {
    uint32_t device = parameters.Word(0);
    if (device >= kSyncDevices) return Refuse("no such sync device");
    // Reports the status last set through SetSync, whether or not the device is enabled.
    return Result(syncStatus_[device] ? 1u : 0u);
}

BirchHd::SyncChange BirchHd::SetSync(uint32_t device, bool on, bool programRunning) {
    // The returned pair tells whether an event was posted and, when something went wrong, a
    // message for the caller.
    if (device >= kSyncDevices) return {false, "no sync device " + std::to_string(device) + " (0 or 1)"};
    if (syncStatus_[device] == on) return {false, std::nullopt};
    // The status is recorded even when no event follows, so a later SyncQuery sees it.
    syncStatus_[device] = on;
    // Only a running program that has enabled this device is told of the change through EVT_MODEL.
    if (!programRunning || !state_.syncEnabled[device]) return {false, std::nullopt};
    const uint32_t words[] = {device, on ? 1u : 0u};
    // A full queue leaves the new status recorded but unannounced.
    if (!wiring_.post(EVT_MODEL, words)) return {false, "the event queue is full"};
    return {true, std::nullopt};
}

// The current input's size, 16-bit each at bytes 4 and 6 of the 64-byte reply.
CommandOutcome BirchHd::ScalerQuery(const Parameters &) {
    FrameSize size = wiring_.video.InputSize();
    CommandOutcome outcome{std::vector<uint32_t>(16)};
    // Word 1 covers bytes 4 to 7: the width in its low half and the height in its high half, each
    // cut to 16 bits.
    outcome.reply[kScalerWidthOffset / 4] = (size.width & 0xFFFF) | (size.height & 0xFFFF) << 16;
    return outcome;
}

CommandOutcome BirchHd::Window(const Parameters &parameters) {
    std::optional<std::string_view> refusal;
    // The scaler sets the refusal on a bad window; otherwise its result is returned after the
    // scaled size is updated.
    int32_t result = scaler_.SetWindow(parameters, refusal);
    if (refusal) return Refuse(*refusal);
    ApplyScaling();
    return Result(result);
}

CommandOutcome BirchHd::ColumnMask(const Parameters &parameters) {
    // Masks change the scaler's output, so the scaled size is recomputed at once.
    scaler_.SetColumnMask(parameters.Bytes());
    ApplyScaling();
    return Result(0);
}

CommandOutcome BirchHd::LineMask(const Parameters &parameters) {
    scaler_.SetLineMask(parameters.Bytes());
    ApplyScaling();
    return Result(0);
}

CommandOutcome BirchHd::ScalerReset(const Parameters &) {
    scaler_.ClearWindow();
    ApplyScaling();
    return Result(0);
}

void BirchHd::RegisterWritten(uint32_t reg, uint32_t value) {
    // Every register write goes to the scaler and recomputes the scaled size, whether or not the
    // scaler uses that register.
    scaler_.RegisterWritten(reg, value);
    ApplyScaling();
}

// On a Birch HD this command asks for the colour status, in bits 4-6 of the result word.
CommandOutcome BirchHd::ColorStatus(const Parameters &parameters) {
    // Only the low 16 bits of the first parameter are compared; the high bits may be anything.
    if ((parameters.Word(0) & 0xFFFF) != kColorStatusQuery) return Refuse("not the colour status query");
    // E.g. flags 0x28 keep 0x28 after the mask and shift to 0x50, moving bits 3-5 to bits 4-6.
    return Result((state_.config.Flags & kColorFlags) << 1);
}

// 64 bytes: the result word, 8 characters from byte 4, 16 characters from byte 12.
CommandOutcome BirchHd::Identity(const Parameters &) {
    CommandOutcome outcome{std::vector<uint32_t>(kIdentityWords)};
    // The zeroed reply words are filled as bytes; word 0 stays 0 as the result, and unused bytes
    // stay 0.
    auto *bytes = reinterpret_cast<char *>(outcome.reply.data());
    std::memcpy(bytes + 4, kFirstIdentity.data(), kFirstIdentity.size());
    // E.g. variant 4 on board 2 gives "SUB4 SN2", copied without a terminator and cut to 16
    // characters.
    std::string second = "SUB" + std::to_string(wiring_.variant) + " SN" + std::to_string(wiring_.boardNumber);
    std::memcpy(bytes + 12, second.data(), std::min<size_t>(second.size(), 16));
    return outcome;
}

// {buffer id, slot}; a buffer id of 0 disconnects.
CommandOutcome BirchHd::AudioSurface(const Parameters &parameters) {
    uint32_t buffer = parameters.Word(0), slot = parameters.Word(1);
    if (buffer == 0) {
        audio_.Disconnect();
        // Forgetting the slot also stops CMD_UNLOCK_DEST from being routed to the audio stream.
        state_.audioSlot.reset();
        return Result(0);
    }
    if (slot >= kSurfaceSlots) return Refuse("no such slot");
    // A full block's byte count is passed along with the buffer id.
    std::optional<std::vector<HostSegment>> segments = wiring_.resolve(buffer, kAudioBlockFrames * kAudioFrameBytes);
    if (!segments) return Refuse("no buffer object with that id the board can reach");
    size_t capacity = 0;
    // The capacity is the segments' total length; Connect turns it into whole frames, at most one
    // block.
    for (const HostSegment &segment : *segments) capacity += segment.length;
    if (!audio_.Connect(slot, std::move(*segments), capacity)) return Refuse("the buffer holds no whole frame");
    // The slot is recorded only after Connect succeeded, so a refused buffer leaves
    // CMD_UNLOCK_DEST routing as it was.
    state_.audioSlot = slot;
    return Result(0);
}

}  // namespace korvo::emulator
