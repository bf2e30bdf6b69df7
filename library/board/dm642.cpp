/*
 * Implements the board-wide half of the model classes: register, memory and command access to the
 * DSP, board queries and adjustments, the kernel channel, and event routing. Register and memory
 * calls go through the kernel channel. Every command goes through the mailbox, in layers:
 * SendCommandArgs and SendCommandDefault call SendCommandResult, which calls SendCommand with no
 * reply buffer. Queries use a one-second timeout, and commands that change the board use ten
 * seconds. DispatchEvent handles the built-in DSP events itself and hands any other code to a
 * handler registered for it.
 */
#include "board/dm642.h"

#include "board/board_table.h"
#include "board/eeprom.h"
#include "board/service_thread.h"
#include "board/time_sync.h"
#include "core/debug_print.h"
#include "platform/clock.h"
#include "platform/guid.h"

#include <korvo_wire/dsp_space.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace korvo {
namespace {

constexpr uint32_t kQueryTimeoutMs = 1000;
constexpr uint32_t kDefaultTimeoutMs = 10000;
// Codes below this are refused by RegisterCallbackHandler.
constexpr uint32_t kFirstHandlerCode = 1000;

// Adjustment kinds in the order they are matched, with the DSP's code for each; the kinds
// applications do not name have no exported identifier.
constexpr GUID kAdjustment6 = {0x934ABBEA, 0x9228, 0x4CBA, {0x95, 0xDE, 0xFE, 0x29, 0x90, 0xB1, 0x75, 0x06}};
constexpr GUID kAdjustment7 = {0x411DBBCE, 0xA90C, 0x4442, {0x96, 0xF3, 0xBC, 0x0A, 0x12, 0x96, 0xA9, 0x1F}};
constexpr GUID kAdjustment11 = {0x005EF9EA, 0x60F5, 0x4640, {0xBE, 0x6C, 0x25, 0x36, 0xD0, 0xBE, 0xF7, 0x55}};
constexpr GUID kAdjustment12 = {0xD0915CD2, 0xB47D, 0x40E2, {0x86, 0x70, 0x87, 0x9E, 0x8F, 0x1F, 0xF9, 0x7D}};
constexpr GUID kAdjustment13 = {0xEEE06D0E, 0x93A0, 0x4AF0, {0x94, 0xBF, 0x99, 0x41, 0x94, 0x29, 0x12, 0x6B}};
constexpr GUID kAdjustment14 = {0x0DC986D3, 0xF329, 0x4C2B, {0x80, 0x98, 0xF7, 0xF0, 0x2F, 0xA7, 0xE3, 0x2A}};
constexpr GUID kAdjustment5 = {0xD08914D1, 0x2267, 0x4D7A, {0x92, 0x42, 0xCF, 0x8B, 0xD6, 0x9B, 0xA0, 0xEE}};
constexpr GUID kAdjustment15 = {0x65CBEC53, 0x04D4, 0x487C, {0xA9, 0x76, 0x95, 0xD7, 0xD4, 0x13, 0x5D, 0xDF}};

// Links a kind of adjustment to the code the DSP uses for it. Some codes appear twice, because two
// kinds share one code, such as 8 for red gain and for Pr saturation.
struct AdjustmentCode {
    const GUID *kind;
    uint32_t code;
};
// AdjustmentCodeOf returns the first entry that matches, so the order of the rows decides which
// row wins if a kind is listed twice.
const AdjustmentCode kAdjustmentCodes[] = {
    {&KVADJUST_HUE, 1},     {&KVADJUST_SATURATION, 2}, {&KVADJUST_CONTRAST, 3},       {&KVADJUST_BRIGHTNESS, 4},
    {&kAdjustment6, 6},     {&kAdjustment7, 7},        {&KVADJUST_RED_GAIN, 8},       {&KVADJUST_PR_SATURATION, 8},
    {&kAdjustment11, 11},   {&KVADJUST_GREEN_GAIN, 9}, {&KVADJUST_Y_OFFSET, 9},       {&kAdjustment12, 12},
    {&KVADJUST_Y_GAIN, 12}, {&KVADJUST_BLUE_GAIN, 10}, {&KVADJUST_PB_SATURATION, 10}, {&kAdjustment13, 13},
    {&kAdjustment14, 14},   {&kAdjustment5, 5},        {&kAdjustment15, 15},
};

uint32_t AdjustmentCodeOf(const GUID &kind) {
    for (const auto &entry : kAdjustmentCodes)
        if (*entry.kind == kind) return entry.code;
    // An unknown kind gives 0, and the Set and Get methods still send that 0 to the DSP.
    return 0;
}

}  // namespace

// All slots start free, and no pipe holds any of them.
CDM642::CDM642() {
    slotFree_.fill(true);
    pipeSlots_.fill(PipeSlot::kNone);
    // If no GUID can be made, instance_ keeps its value-initialized default and the object is
    // still usable.
    if (auto guid = platform::CreateGuid())
        std::memcpy(&instance_, guid->data(), sizeof instance_);
    else
        DebugPrint("Error creating the DM642 instance GUID\n");
}

CDM642::~CDM642() = default;

HRESULT CDM642::Open(int32_t boardIndex) { return OpenBoard(boardIndex, 0); }

HRESULT CDM642::OpenEx(const void *, uint32_t) { return E_FAIL; }

// Source parameters belong to the models that have them.
HRESULT CDM642::SetSourceParams(const void *) { return E_NOTIMPL; }

// --- Register, memory and command primitives ---------------------------------------------

HRESULT CDM642::ReadRegister(uint32_t dspAddress, uint32_t *value) {
    // These four primitives return E_FAIL until OpenKernelInterface has set channel_.
    return channel_ ? channel_->ReadRegister(dspAddress, value) : E_FAIL;
}

HRESULT CDM642::WriteRegister(uint32_t dspAddress, uint32_t value) {
    return channel_ ? channel_->WriteRegister(dspAddress, value) : E_FAIL;
}

HRESULT CDM642::ReadMemory(uint32_t dspAddress, void *destination, uint32_t length) {
    return channel_ ? channel_->ReadMemory(dspAddress, destination, length) : E_FAIL;
}

HRESULT CDM642::WriteMemory(uint32_t dspAddress, const void *source, uint32_t length) {
    return channel_ ? channel_->WriteMemory(dspAddress, source, length) : E_FAIL;
}

HRESULT CDM642::SendCommand(uint32_t command, const void *parameters, uint32_t length, void *reply,
                            uint32_t replyLength, uint32_t timeoutMs, uint32_t, uint32_t *result) {
    // The reserved argument is never passed to the mailbox.
    if (!mailbox_) return E_FAIL;
    return mailbox_->SendCommand(command, parameters, length, reply, replyLength, timeoutMs, result);
}

HRESULT CDM642::SendCommandResult(uint32_t command, const void *parameters, uint32_t length, uint32_t timeoutMs,
                                  uint32_t reserved, uint32_t *result) {
    return SendCommand(command, parameters, length, nullptr, 0, timeoutMs, reserved, result);
}

HRESULT CDM642::SendCommandDefault(uint32_t command, const void *parameters, uint32_t length, uint32_t reserved,
                                   uint32_t *result) {
    return SendCommandResult(command, parameters, length, kDefaultTimeoutMs, reserved, result);
}

HRESULT CDM642::SendCommandArgs(uint32_t command, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t block[4] = {a, b, c, d};
    // The four words go as a 16-byte block, and the DSP's result word is thrown away.
    return SendCommandResult(command, block, sizeof block, kDefaultTimeoutMs, 0, nullptr);
}

// --- Board operations ---------------------------------------------------------------------

HRESULT CDM642::Capture(int32_t enable) {
    // The requested state is stored before the command is sent, so it stays stored even when the
    // command fails.
    captureState_ = enable;
    // The second word of the block is all ones to enable capture or zero to disable it. Any
    // failure of the command becomes E_FAIL.
    const uint32_t block[2] = {0, enable ? 0xFFFFFFFFu : 0u};
    return Failed(SendCommandResult(wire::CMD_CAPTURE, block, sizeof block, kDefaultTimeoutMs, 0, nullptr)) ? E_FAIL
                                                                                                            : S_OK;
}

HRESULT CDM642::GetCaptureState(uint32_t *capturing) {
    if (!capturing) return E_POINTER;
    uint32_t reply = 0;
    if (Failed(SendCommandResult(wire::CMD_GET_CAPTURE_STATE, nullptr, 0, kQueryTimeoutMs, 0, &reply))) return E_FAIL;
    *capturing = reply != 0;
    return S_OK;
}

HRESULT CDM642::GetVideoStatus(uint32_t *status) {
    if (!status) return E_POINTER;
    return SendCommandResult(wire::CMD_GET_VIDEO_STATUS, nullptr, 0, kQueryTimeoutMs, 0, status);
}

HRESULT CDM642::SetInputAdjustment(const GUID &kind, int32_t input, int32_t value) {
    const uint32_t block[3] = {uint32_t(input), AdjustmentCodeOf(kind), uint32_t(value)};
    uint32_t result = 0;
    // The DSP's result word is read as signed: a negative value fails the call even when the
    // transport succeeded.
    if (Failed(SendCommandResult(wire::CMD_SET_ADJUSTMENT, block, sizeof block, kQueryTimeoutMs, 0, &result)) ||
        int32_t(result) < 0)
        return E_FAIL;
    return S_OK;
}

HRESULT CDM642::GetInputAdjustment(const GUID &kind, int32_t input, int32_t *out) {
    if (!out) return E_POINTER;
    uint32_t block[3] = {uint32_t(input), AdjustmentCodeOf(kind), 0};
    uint32_t result = 0;
    // The same block is both the request and the reply. The DSP writes the value into the third
    // word, in place of the 0 that was sent.
    if (Failed(SendCommand(wire::CMD_GET_ADJUSTMENT, block, sizeof block, block, sizeof block, kQueryTimeoutMs, 0,
                           &result)) ||
        int32_t(result) < 0)
        return E_FAIL;
    *out = int32_t(block[2]);
    return S_OK;
}

HRESULT CDM642::GetTickRate(uint32_t *ticksPerSecond) {
    if (!ticksPerSecond) return E_POINTER;
    uint32_t reply = 0;
    // A reply of all ones means the DSP could not give a rate.
    if (Failed(SendCommandResult(wire::CMD_GET_TICK_RATE, nullptr, 0, kQueryTimeoutMs, 0, &reply)) ||
        reply == 0xFFFFFFFF)
        return E_FAIL;
    *ticksPerSecond = reply * 1000;
    return S_OK;
}

// Reads the timer counter register directly, without going through the mailbox, so it needs only
// the kernel channel.
HRESULT CDM642::GetTicks(uint32_t *ticks) { return ReadRegister(wire::reg::kTimer2Counter, ticks); }

HRESULT CDM642::GetVidstat(uint32_t which, VidstatRecord *out) {
    if (!out) return E_POINTER;
    // The request has `which` in word 0 and zeros after it. The reply uses word 0 as its status,
    // where a negative value is a failure, and words 2 to 5 as the four values that are copied
    // out.
    uint32_t block[16] = {which};
    if (Failed(SendCommand(wire::CMD_GET_VIDSTAT, block, sizeof block, block, sizeof block, kQueryTimeoutMs, 0,
                           nullptr)) ||
        int32_t(block[0]) < 0)
        return E_FAIL;
    std::copy_n(block + 2, 4, out->values);
    return S_OK;
}

// Never fails, and a null pointer skips only that output. The frame time is the last value
// recorded in lastFrameTime_.
HRESULT CDM642::GetFrameTime(uint64_t *frameTime, uint64_t *now) {
    if (frameTime) *frameTime = lastFrameTime_;
    if (now) *now = platform::LocalTimeAsFileTime();
    return S_OK;
}

HRESULT CDM642::GetDeviceInfo(KvDeviceInfo *info) {
    if (!info) return E_POINTER;
    // The struct is zeroed first, so at most 127 characters of the name are copied and any fields
    // not set here stay zero.
    std::memset(info, 0, sizeof *info);
    info->deviceType = DeviceType();
    std::u16string_view name(ModelName());
    std::copy_n(name.begin(), std::min<size_t>(name.size(), 127), info->name);
    // The board count is how many boards of this model the board table lists.
    info->boardCount = Boards().Count(GetModelCode());
    info->inputCount = InputCount();
    return S_OK;
}

HRESULT CDM642::EnumSources(int32_t *count, SourceRecord *records) {
    // Only one record is ever written, for the board itself. A capacity of zero or less is
    // reported as E_OUTOFMEMORY, and on success *count becomes 1.
    if (!count || !records) return E_POINTER;
    if (*count <= 0) return E_OUTOFMEMORY;
    std::memset(&records[0], 0, sizeof records[0]);
    records[0].source = static_cast<IBaseDevice6 *>(this);
    *count = 1;
    return S_OK;
}

HRESULT CDM642::GetHardwareInfo(HardwareRecord *record) {
    if (!record) return E_POINTER;
    uint16_t words[wire::eeprom::kWordCount];
    // All EEPROM words are read before the record is touched, so a failed read leaves *record
    // unchanged.
    for (uint32_t i = 0; i < wire::eeprom::kWordCount; ++i)
        if (Failed(ReadEepromWord(channel_.get(), i, &words[i]))) return E_FAIL;
    std::memset(record, 0, sizeof *record);
    // The serial number joins two 16-bit words: a low word of 0x1234 and a high word of 0x0001
    // give 0x00011234.
    record->serialNumber = uint32_t(words[wire::eeprom::kSerialLow]) | uint32_t(words[wire::eeprom::kSerialHigh]) << 16;
    record->revision = words[wire::eeprom::kRevision];
    record->modelCode = uint16_t(GetModelCode());
    record->boardVariant = words[wire::eeprom::kVariant];
    KvDeviceInfo info{};
    if (HRESULT hr = GetDeviceInfo(&info); Failed(hr)) return hr;
    // The model name comes from GetDeviceInfo and is cut to 63 characters.
    std::copy_n(info.name, 63, record->modelName);
    return S_OK;
}

HRESULT CDM642::ReadWord(uint32_t index, uint16_t *value) {
    // Callers index the region from kFirstWritableWord onward starting at 0, so index 0 reads word
    // kFirstWritableWord. Indexes at or above that offset are refused.
    if (index >= wire::eeprom::kFirstWritableWord) return E_FAIL;
    return ReadEepromWord(channel_.get(), index + wire::eeprom::kFirstWritableWord, value);
}

// The index is passed on unchanged, and WriteEepromUpperWord applies its own mapping.
HRESULT CDM642::WriteWord(uint32_t index, uint16_t value) { return WriteEepromUpperWord(channel_.get(), index, value); }

// --- Kernel channel -----------------------------------------------------------------------

HRESULT CDM642::OpenKernelInterface(int32_t boardIndex) {
    // Calling this again while a channel is open does nothing.
    if (channel_) return S_OK;
    ComPtr<IKernelInterface2> channel;
    if (HRESULT hr = CreateKernelInterface(IID_IKernelInterface2, channel.put_void()); Failed(hr)) return hr;
    // The board table turns the caller's board index for this model into the device number the
    // channel opens.
    int32_t device = Boards().DeviceNumber(boardIndex, GetModelCode());
    if (HRESULT hr = channel->Open(uint32_t(device)); Failed(hr)) return hr;
    // channel_ is set only after Open succeeds, so a failed open leaves the object without a
    // channel.
    channel_ = std::move(channel);
    return S_OK;
}

HRESULT CDM642::CloseKernelInterface() {
    // Closing without a channel still returns S_OK.
    if (channel_) {
        channel_->Close();
        channel_.reset();
    }
    return S_OK;
}

HRESULT CDM642::GetKernelInterface(IUnknown **result) {
    if (!result) return E_POINTER;
    if (!channel_) return E_FAIL;
    *result = channel_.get();
    // The AddRef gives the caller its own reference, which the caller must release.
    channel_->AddRef();
    return S_OK;
}

// --- Events -------------------------------------------------------------------------------

HRESULT CDM642::RegisterCallbackHandler(uint32_t code, ICallbackHandler *handler) {
    // The lower codes are refused. A code that is already registered is refused as well, rather
    // than replaced.
    if (code < kFirstHandlerCode) return E_FAIL;
    if (!handler) return E_POINTER;
    platform::MutexLock guard(callbackHandlerLock_);
    if (callbackHandlers_.count(code)) return E_FAIL;
    // The map keeps its own reference to the handler until the handler is unregistered.
    callbackHandlers_.emplace(code, ComPtr<ICallbackHandler>::Share(handler));
    return S_OK;
}

HRESULT CDM642::UnregisterCallbackHandler(uint32_t code) {
    platform::MutexLock guard(callbackHandlerLock_);
    return callbackHandlers_.erase(code) ? S_OK : E_FAIL;
}

HRESULT CDM642::ReadEventData(DspEvent &event) { return mailbox_ ? mailbox_->ReadEvent(event) : E_FAIL; }

void CDM642::WaitUntilEventTaken() {
    if (mailbox_) mailbox_->WaitUntilEventTaken();
}

void CDM642::DispatchEvent(const DspEvent &event) {
    switch (event.code) {
    case wire::EVT_CPLD_DONE: {
        uint32_t word;
        // The payload is a byte buffer, so each typed event is copied out with memcpy rather than
        // read through a cast pointer.
        std::memcpy(&word, event.payload, 4);
        DebugPrint("CPLD program complete %d\n", int(word));
        if (cpldDone_) cpldDone_->Set();
        return;
    }
    case wire::EVT_MODEL: OnModelEvent(event.payload); return;
    case wire::EVT_FRAME_DONE: {
        wire::FrameDoneEvent frame;
        std::memcpy(&frame, event.payload, sizeof frame);
        OnFrameDone(frame);
        return;
    }
    case wire::EVT_TRIGGER: {
        wire::TriggerEvent trigger;
        std::memcpy(&trigger, event.payload, sizeof trigger);
        OnTriggerEvent(trigger);
        return;
    }
    case wire::EVT_UNLOCK_DEST: {
        wire::UnlockDestEvent unlock;
        std::memcpy(&unlock, event.payload, sizeof unlock);
        OnUnlockDestEvent(unlock);
        return;
    }
    default: break;
    }
    // The handler lock stays held while the handler runs, which is why a handler must not register
    // or unregister handlers.
    platform::MutexLock guard(callbackHandlerLock_);
    auto it = callbackHandlers_.find(event.code);
    if (it == callbackHandlers_.end()) {
        DebugPrint("Unknown DSP callback operation %d\n", int(event.code));
        return;
    }
    // Every handler is given the full fixed payload size, whatever its event actually uses.
    it->second->OnEvent(event.payload, wire::kEventPayloadSize);
}

void CDM642::SynchronizeTime() {
    uint64_t now = platform::LocalTimeAsFileTime();
    SetTimeBlock block = MakeSetTimeBlock(now);
    uint32_t tick = 0;
    // tickBase_ changes only when the DSP answers, but timeBase_ is always moved to now. After a
    // failed command the two can therefore describe different moments.
    if (Succeeded(SendCommandResult(wire::CMD_SET_TIME, &block, sizeof block, kDefaultTimeoutMs, 0, &tick)))
        tickBase_ = tick;
    timeBase_ = now;
}

}  // namespace korvo
