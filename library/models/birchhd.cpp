/*
 * Drives the HD and SDI board through its DSP: each operation becomes a mailbox command sent by
 * Exchange, and status words or replies come back through the same call. Input selection, colour
 * choices and the scaler meet in SelectInput, which under selectionLock_ remembers the last
 * configuration, source, input and sent video configuration. ScaleByMasks reads those values to
 * decide whether the scaler needs a reset and a fresh selection. Sync events arrive through
 * OnModelEvent and reach the callback set by SetSyncCallback under syncLock_. Audio is a second
 * source, whose destinations get a surface slot that is kept in the surface map.
 */
#include "models/birchhd.h"

#include "board/board_registers.h"
#include "core/debug_print.h"
#include "core/handle_manager.h"
#include "models/default_configuration.h"
#include "platform/clock.h"
#include "sources/source_config_store.h"

#include <korvo_base/text.h>
#include <korvo_wire/mailbox.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace korvo {
namespace {

constexpr uint32_t kSyncTimeoutMs = 1000;
constexpr uint32_t kSyncSetupTimeoutMs = 5000;
constexpr uint32_t kSyncSetupLength = 140;
constexpr uint32_t kQueryTimeoutMs = 1000;
constexpr uint32_t kScalerTimeoutMs = 10000;
constexpr uint32_t kColourStatusTimeoutMs = 100;
constexpr uint32_t kAnalog = 1;
constexpr int32_t kInputs = 9;
constexpr int32_t kSyncDevices = 2;
constexpr int32_t kRgb = 2, kYPbPr = 3;
constexpr uint32_t kSeparateSyncOffset = 0x48;
constexpr uint16_t kColourStatusQuery = 0x8198;
constexpr uint32_t kColourStatusBits = 0x70;
constexpr uint32_t kScalerRegisterVariant = 3;
constexpr uint32_t kScalerRegisterSource = 8, kScalerRegisterOrigin = 9, kScalerRegisterDestination = 10;
constexpr uint32_t kScalerRegisterClear = 0x07FF07FF;
constexpr uint32_t kScalerSettleMs = 10;
constexpr uint32_t kMaskScalingRegister = 32, kMaskScalingEnable = 0x2;
constexpr uint32_t kIdStringSecond = 64;
// How much of the configuration the scaler depends on: a change there needs a reset.
constexpr size_t kScalerRelevantBytes = 128;

// The colour choices 1 to 3 change the flags of the digital RGB configuration this way.
struct ColourFlags {
    uint32_t orMask;
    uint32_t value;  // used when orMask is 0
};
// Choice 1 (entry 0) keeps the digital RGB flags and ORs in 0x18; choices 2 and 3 replace the
// flags outright with 0x20 and 0x08.
constexpr ColourFlags kColourFlags[3] = {{0x18, 0}, {0, 0x20}, {0, 0x08}};

bool Is525Or625(int32_t videoStandard) { return videoStandard == 0 || videoStandard == 1 || videoStandard == 4; }

// Only the low 32 bits of the pointer are kept, for the %08x debug prints.
uint32_t Low32(const void *pointer) { return uint32_t(reinterpret_cast<uintptr_t>(pointer)); }

// A text field of the identity reply into the caller's buffer, ended with a zero.
void CopyIdString(std::string_view field, char16_t *out) {
    // The text stops at the first zero byte, so an 8-byte field holding "AB" and six zeros gives
    // two characters.
    field = field.substr(0, field.find('\0'));
    // Text that is not valid UTF-8 is widened byte by byte instead of being dropped.
    std::u16string text = base::Utf8ToUtf16(field).value_or(std::u16string(field.begin(), field.end()));
    // The result never has more characters than the field had bytes, so out needs room for
    // field.size() + 1 char16_t.
    text.resize(std::min(text.size(), field.size()));
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = u'\0';
}

}  // namespace

CDM642_BirchHD::CDM642_BirchHD() {
    // Made once per board object; the DSP program takes them as they are.
    if (auto rgb = SourceConfigs().Find(KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2))
        for (size_t choice = 0; choice < colourConfigurations_.size(); ++choice) {
            // Each choice starts from a fresh copy of the digital RGB configuration, so no choice
            // builds on another.
            KvVideoConfig video = *rgb;
            const ColourFlags &flags = kColourFlags[choice];
            video.Flags = flags.orMask ? video.Flags | flags.orMask : flags.value;
            colourConfigurations_[choice] = SourceConfigs().Create(video).value_or(GUID{});
        }
    DebugPrint("setting sync callback NULL %08x\n", 0u);
}

HRESULT CDM642_BirchHD::Exchange(uint32_t command, const void *parameters, uint32_t length, void *reply,
                                 uint32_t replyLength, uint32_t timeoutMs, uint32_t *result) {
    return SendCommand(command, parameters, length, reply, replyLength, timeoutMs, 0, result);
}

HRESULT CDM642_BirchHD::Open(int32_t boardIndex) {
    // OpenBoard always gets 0 here; the auxiliary images are loaded with the HD buffer command,
    // and a missing Camera Link default does not fail the open.
    if (HRESULT hr = OpenBoard(boardIndex, 0); Failed(hr)) return hr;
    if (HRESULT hr = LoadAuxiliaryImages(wire::CMD_ALLOC_AUX_BUFFER_HD); Failed(hr)) return hr;
    LoadDefaultCameraLinkConfiguration();
    return S_OK;
}

HRESULT CDM642_BirchHD::EnumSources(int32_t *count, SourceRecord *records) {
    if (!count || !records) return E_POINTER;
    // Row 0 is the video board itself and row 1 the audio source tagged with its configuration; a
    // shorter array gets E_OUTOFMEMORY and nothing is written.
    if (*count < 2) return E_OUTOFMEMORY;
    records[0] = {};
    records[0].source = static_cast<IBaseDevice6 *>(this);
    records[1] = {};
    records[1].configuration = kBirchHdAudioConfiguration;
    records[1].source = &audioSource_;
    *count = 2;
    return S_OK;
}

// --- Input selection ------------------------------------------------------------------------

HRESULT CDM642_BirchHD::SetSourceParams(const void *parameters) {
    if (!parameters) return E_POINTER;
    const auto &selection = *static_cast<const SourceSelection *>(parameters);
    // The audio runs whatever the video input: there is nothing to select.
    if (selection.configuration == kBirchHdAudioConfiguration) return S_OK;
    platform::MutexLock guard(selectionLock_);
    return SelectInput(selection.configuration, selection.source, selection.input);
}

HRESULT CDM642_BirchHD::SelectInput(const GUID &requested, int32_t source, int32_t requestedInput) {
    // KVSOURCECONFIG_CURRENT and input -1 stand for the last configuration and input, so a call
    // that changes only one of them keeps the other.
    const GUID id = requested == KVSOURCECONFIG_CURRENT ? lastConfiguration_ : requested;
    const int32_t input = requestedInput == -1 ? lastInput_ : requestedInput;
    std::optional<KvVideoConfig> video = SourceConfigs().Find(id);
    // Inputs run from 0 to 8; input 9 or an unknown configuration fails before anything is
    // remembered.
    if (!video || input < 0 || input >= kInputs) return E_FAIL;
    uint32_t code = 0;
    if (uint32_t(video->configType) == kAnalog) {
        // Only analog configurations need an input code, looked up for this board variant; digital
        // ones send code 0.
        std::optional<uint32_t> analog = BirchHdInputCode(video->videoType, input, BoardVariant());
        if (!analog) return E_FAIL;
        code = *analog;
        DebugPrint("***********Setup analog config input %d (%d)\n", int(code), int(input));
    } else {
        DebugPrint("***********Setup digital config (%d)\n", int(video->configType));
    }
    // The remembered values change before SetUpInput runs, so they hold this selection whatever
    // its result; ScaleByMasks later compares lastSent_ and reuses the source and input.
    lastSource_ = source == -1 ? lastSource_ : source;
    lastInput_ = input;
    lastConfiguration_ = id;
    lastSent_ = video;
    return SetUpInput(*this, code, *video);
}

HRESULT CDM642_BirchHD::SelectColorSpace(int32_t choice) {
    // Choice 0 is the stored digital RGB configuration, 1 to 3 map to colourConfigurations_[0] to
    // [2], and negative choices or choices above 3 fail.
    if (choice < 0 || choice > int32_t(colourConfigurations_.size())) return E_FAIL;
    const GUID &id = choice == 0 ? KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2 : colourConfigurations_[size_t(choice - 1)];
    SourceSelection selection{id, 0, 0};
    // Going through SetSourceParams takes selectionLock_, and the selection has source and input
    // both 0.
    return SetSourceParams(&selection);
}

// --- Receiver memories ----------------------------------------------------------------------

HRESULT CDM642_BirchHD::ReadEDID(uint32_t offset, void *buffer, uint32_t length) {
    return ReadReceiverPiece(*this, ReceiverMemory::Edid, offset, buffer, length);
}

HRESULT CDM642_BirchHD::WriteEDID(uint32_t offset, const void *data, uint32_t length) {
    return WriteReceiverPiece(*this, ReceiverMemory::Edid, offset, data, length);
}

HRESULT CDM642_BirchHD::WriteHDCP(uint32_t address, const void *data, uint32_t length) {
    return WriteReceiverMemory(*this, ReceiverMemory::Hdcp, address, data, length);
}

HRESULT CDM642_BirchHD::ReadHDCP(uint32_t address, void *buffer, uint32_t length) {
    return ReadReceiverMemory(*this, ReceiverMemory::Hdcp, address, buffer, length);
}

// --- Sync -----------------------------------------------------------------------------------

HRESULT CDM642_BirchHD::SetSyncCallback(IUnknown *callback) {
    // OnModelEvent holds the same lock while calling OnSync, so this waits for a running callback,
    // and the old callback is never called after this returns.
    platform::MutexLock guard(syncLock_);
    // The old callback is dropped first, so an object that lacks ISyncCallback leaves no callback
    // registered and gets E_NOINTERFACE.
    syncCallback_.reset();
    DebugPrint("Setup sync callback %08x\n", Low32(callback));
    if (!callback) return S_OK;
    syncCallback_ = QueryAs<ISyncCallback>(callback, IID_ISyncCallback);
    return syncCallback_ ? S_OK : E_NOINTERFACE;
}

void CDM642_BirchHD::OnModelEvent(const uint8_t *payload) {
    uint32_t words[2];
    // Copying, rather than casting, means the first eight payload bytes need no alignment; words 0
    // and 1 go to OnSync unchanged, and with no callback set the event is dropped.
    std::memcpy(words, payload, sizeof words);
    platform::MutexLock guard(syncLock_);
    if (syncCallback_) syncCallback_->OnSync(words[0], words[1]);
}

HRESULT CDM642_BirchHD::EnableSync(int32_t device, int32_t enable) {
    DebugPrint("Enable sync device %d enable %d\n", int(device), int(enable));
    // Only devices 0 and 1 exist; a negative DSP status counts as failure even when the exchange
    // itself succeeded.
    if (device < 0 || device >= kSyncDevices) return E_FAIL;
    const uint32_t block[2] = {uint32_t(device), uint32_t(enable)};
    uint32_t status = 0;
    if (Failed(Exchange(wire::CMD_SYNC_ENABLE, block, sizeof block, nullptr, 0, kSyncTimeoutMs, &status)) ||
        int32_t(status) < 0)
        return E_FAIL;
    return S_OK;
}

HRESULT CDM642_BirchHD::SetSyncSource(int32_t value, int32_t input, const GUID *config) {
    if (!config) return E_POINTER;
    std::optional<KvVideoConfig> video = SourceConfigs().Find(*config);
    if (!video) return E_FAIL;
    // The sync inputs are wired alike on every variant: the variant 4 table is not theirs.
    std::optional<uint32_t> code = BirchHdInputCode(video->videoType, input, 0);
    if (!code) return E_FAIL;
    // RGB and YPbPr without sync on green use a code 0x48 higher: an input code of 5 goes out as
    // 0x4D.
    if ((video->videoType == kRgb || video->videoType == kYPbPr) && video->syncOnGreen == 0)
        *code += kSeparateSyncOffset;
    struct {
        uint32_t value;
        uint32_t reserved;
        uint32_t inputCode;
        KvVideoConfig config;
    } block{uint32_t(value), 0, *code, *video};
    uint32_t status = 0;
    // The program takes 140 bytes: the configuration's last reserved word stays behind.
    if (Failed(Exchange(wire::CMD_SYNC_SETUP, &block, kSyncSetupLength, nullptr, 0, kSyncSetupTimeoutMs, &status)) ||
        int32_t(status) < 0)
        return E_FAIL;
    return S_OK;
}

HRESULT CDM642_BirchHD::GetSyncStatus(int32_t device, uint32_t *status) {
    if (device < 0 || device >= kSyncDevices) return E_FAIL;
    if (!status) return E_POINTER;
    const uint32_t block = uint32_t(device);
    // Unlike EnableSync, the status word reaches the caller unchecked, whether negative or not.
    return Failed(Exchange(wire::CMD_SYNC_QUERY, &block, sizeof block, nullptr, 0, kSyncTimeoutMs, status)) ? E_FAIL
                                                                                                            : S_OK;
}

// --- Colour and identity --------------------------------------------------------------------

HRESULT CDM642_BirchHD::GetColorStatus(uint32_t *value) {
    if (!value) return E_POINTER;
    // The 36-byte block has the query's two bytes first and zeros after them.
    uint8_t block[36] = {};
    std::memcpy(block, &kColourStatusQuery, sizeof kColourStatusQuery);
    uint32_t result = 0;
    if (Failed(Exchange(wire::CMD_SET_TRIGGER_ALT, block, sizeof block, nullptr, 0, kColourStatusTimeoutMs, &result)))
        return E_FAIL;
    *value = result & kColourStatusBits;
    return S_OK;
}

HRESULT CDM642_BirchHD::GetIdStrings(char16_t *buffer) {
    if (!buffer) return E_POINTER;
    char reply[64] = {};
    if (Failed(Exchange(wire::CMD_HD_IDENTITY, nullptr, 0, reply, sizeof reply, kQueryTimeoutMs, nullptr)))
        return E_FAIL;
    // The first string comes from reply bytes 4 to 11 into buffer[0], the second from bytes 12 to
    // 27 into buffer[64]; each ends with a zero, so the buffer needs at least 64 + 17 = 81
    // char16_t.
    CopyIdString(std::string_view(reply + 4, 8), buffer);
    CopyIdString(std::string_view(reply + 12, 16), buffer + kIdStringSecond);
    return S_OK;
}

// --- Scaler ---------------------------------------------------------------------------------

HRESULT CDM642_BirchHD::GetScaledSize(int32_t flag, int32_t *width, int32_t *height) {
    // Only flag 0 is supported.
    if (flag != 0) return E_FAIL;
    return ReadScaledSize(*this, BoardVariant(), width, height);
}

HRESULT CDM642_BirchHD::SetScaling(const GUID *config, KvHandle destination) {
    if (!config) return E_POINTER;
    std::optional<KvVideoConfig> video = SourceConfigs().Find(*config);
    if (!video) return E_FAIL;
    ScalerWindow window{video->width, video->height, video->roiLeft, video->roiTop, -1, -1};
    // A width or height of -1 in the configuration means the board's current scaled size; the
    // other value is kept if it is set.
    if (window.sourceWidth == -1 || window.sourceHeight == -1) {
        int32_t width = 0, height = 0;
        if (HRESULT hr = GetScaledSize(0, &width, &height); Failed(hr)) return hr;
        if (window.sourceWidth == -1) window.sourceWidth = width;
        if (window.sourceHeight == -1) window.sourceHeight = height;
    }
    // A region of interest overrides both: roiLeft 100 and roiRight 740 give a source width of
    // 640, while a roiRight not above roiLeft leaves the width as it was.
    if (video->roiRight > video->roiLeft) window.sourceWidth = video->roiRight - video->roiLeft;
    if (video->roiBottom > video->roiTop) window.sourceHeight = video->roiBottom - video->roiTop;
    auto dest = InterfaceFromHandle<IDestinationDescriptor5>(destination, IID_IDestinationDescriptor);
    wire::DestDescriptor descriptor{};
    if (!dest || Failed(dest->GetDescriptor(&descriptor))) return E_FAIL;
    // Only the first buffer's size is used.
    window.destinationWidth = descriptor.buffers[0].width;
    window.destinationHeight = descriptor.buffers[0].height;
    // A destination that takes its size from the source gives the scaler nothing to aim at.
    if (window.destinationWidth < 0 || window.destinationHeight < 0) return E_FAIL;

    // The window command is tried first on every variant; after it, variant 3 falls back to the
    // scaler registers and the others to column and line masks.
    if (ScaleByWindow(window)) return S_OK;
    if (BoardVariant() == kScalerRegisterVariant) return ScaleByRegisters(window);
    return ScaleByMasks(*config, *video, window);
}

bool CDM642_BirchHD::ScaleByWindow(const ScalerWindow &window) {
    uint16_t block[32] = {};
    const int32_t sizes[6] = {window.sourceWidth, window.sourceHeight,     window.left,
                              window.top,         window.destinationWidth, window.destinationHeight};
    // The six sizes go in entries 2 to 7, each cut to 16 bits; entries 0, 1 and 8 onward stay
    // zero.
    for (size_t i = 0; i < 6; ++i) block[2 + i] = uint16_t(sizes[i]);
    uint32_t result = 0;
    // A nonzero result counts as not done, just like a failed exchange, so SetScaling moves on to
    // the next way.
    return Succeeded(Exchange(wire::CMD_HD_WINDOW, block, sizeof block, nullptr, 0, kQueryTimeoutMs, &result)) &&
           result == 0;
}

HRESULT CDM642_BirchHD::ScaleByRegisters(const ScalerWindow &window) {
    // Source and destination are set to 0x07FF07FF and left for 10 ms before the real values go
    // in; the origin register is written only once.
    for (uint32_t reg : {kScalerRegisterSource, kScalerRegisterDestination})
        if (HRESULT hr = WriteBoardRegister(*this, reg, kScalerRegisterClear); Failed(hr)) return hr;
    platform::SleepMs(kScalerSettleMs);
    // Each value packs height or top into the upper 16 bits, so 1920 by 1080 becomes 0x04380780.
    const std::pair<uint32_t, uint32_t> writes[] = {
        {kScalerRegisterSource, uint32_t(window.sourceHeight) << 16 | uint32_t(window.sourceWidth)},
        {kScalerRegisterOrigin, uint32_t(window.top) << 16 | uint32_t(window.left)},
        {kScalerRegisterDestination, uint32_t(window.destinationHeight) << 16 | uint32_t(window.destinationWidth)}};
    for (const auto &[reg, value] : writes)
        if (HRESULT hr = WriteBoardRegister(*this, reg, value); Failed(hr)) return hr;
    return S_OK;
}

HRESULT CDM642_BirchHD::ScaleByMasks(const GUID &id, const KvVideoConfig &video, ScalerWindow window) {
    // Interlaced standards: the scaler works on fields, so the lines kept are counted twice.
    if (Is525Or625(video.videoStandard))
        window.destinationHeight = std::min(window.sourceHeight, 2 * window.destinationHeight);
    const ScalerMasks masks = BuildScalerMasks(window);
    // The column mask goes before the line mask, and either failing returns before the lock is
    // taken.
    if (Failed(Exchange(wire::CMD_SCALER_COLUMN_MASK, masks.columns.data(), uint32_t(masks.columns.size()), nullptr, 0,
                        kScalerTimeoutMs, nullptr)) ||
        Failed(Exchange(wire::CMD_SCALER_LINE_MASK, masks.lines.data(), uint32_t(masks.lines.size()), nullptr, 0,
                        kScalerTimeoutMs, nullptr)))
        return E_FAIL;
    platform::MutexLock guard(selectionLock_);
    // Only the first 128 bytes are compared; with nothing sent yet, the scaler is always reset.
    const bool changed = !lastSent_ || std::memcmp(&*lastSent_, &video, kScalerRelevantBytes) != 0;
    if (changed && Failed(Exchange(wire::CMD_SCALER_RESET, nullptr, 0, nullptr, 0, kScalerTimeoutMs, nullptr)))
        return E_FAIL;
    uint32_t enable = 0;
    // Register 32 is read, bit 0x2 is set and its other bits are kept; this happens whether or not
    // the configuration changed.
    if (Failed(ReadBoardRegister(*this, kMaskScalingRegister, &enable)) ||
        Failed(WriteBoardRegister(*this, kMaskScalingRegister, enable | kMaskScalingEnable)))
        return E_FAIL;
    // After a reset, the input is selected again with this configuration and the remembered source
    // and input, still under the lock SelectInput requires; this also makes it the remembered
    // configuration.
    if (changed && Failed(SelectInput(id, lastSource_, lastInput_))) return E_FAIL;
    return S_OK;
}

// --- Audio ----------------------------------------------------------------------------------

HRESULT CDM642_BirchHD::ConnectAudio(IUnknown *destination, uint32_t *slot) {
    if (!destination || !slot) return E_POINTER;
    auto dest = QueryAs<IDestinationDescriptor5>(destination, IID_IDestinationDescriptor4);
    if (!dest) return E_NOINTERFACE;
    uint32_t taken = 0;
    // The slot is taken before the destination is prepared, and it is freed again if preparation
    // fails.
    if (Failed(AllocateSurfaceSlot(&taken))) return E_FAIL;
    wire::DestDescriptor descriptor{};
    if (HRESULT hr = PrepareDestination(dest.get(), &descriptor); Failed(hr)) {
        FreeSurfaceSlot(taken);
        return hr;
    }
    // In the map before the program has the buffer: a block may be announced at once, and
    // one that finds no destination is never given back, which stops the stream.
    Surfaces().Add(taken, destination);
    dest->SetConnectedSlot(int32_t(taken));
    // Only words 0 and 1 carry data, the destination's memory id and the slot; the other six are
    // zero.
    const uint32_t block[8] = {descriptor.memoryId, taken};
    uint32_t status = 0;
    if (Failed(Exchange(wire::CMD_AUDIO_SET_SURFACE, block, sizeof block, nullptr, 0, kQueryTimeoutMs, &status)) ||
        int32_t(status) < 0) {
        // The connection is undone: the slot leaves the map, the destination's slot is cleared,
        // its memory is unlocked and the slot is freed; *slot stays unwritten.
        Surfaces().Take(taken);
        dest->SetConnectedSlot(-1);
        dest->UnlockMemory();
        FreeSurfaceSlot(taken);
        return E_FAIL;
    }
    *slot = taken;
    return S_OK;
}

HRESULT CDM642_BirchHD::DisconnectAudio(uint32_t slot) {
    const uint32_t block[8] = {};
    // The program is first sent a block of zeros, with the result ignored; after that the
    // destination leaves the map, and the call always returns S_OK.
    Exchange(wire::CMD_AUDIO_SET_SURFACE, block, sizeof block, nullptr, 0, kQueryTimeoutMs, nullptr);
    if (auto dest = QueryAs<IDestinationDescriptor5>(Surfaces().Take(slot).get(), IID_IDestinationDescriptor5)) {
        dest->SetConnectedSlot(-1);
        dest->UnlockMemory();
    }
    FreeSurfaceSlot(slot);
    return S_OK;
}

}  // namespace korvo
