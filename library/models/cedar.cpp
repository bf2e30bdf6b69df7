/*
 * Implements the Cedar board over CDM642. The constructor makes one source container per channel.
 * Open opens the board and then loads the registry defaults. SetSourceParams fills in a
 * selection's missing parts from those defaults, looks the configuration up in the store and sends
 * CMD_SET_INPUT, and only then attaches the chosen channel's source. Adjustments go to the base
 * class first and, when that fails, to the channel decoder's register over peripheral bus 1.
 * LoadRegistryDefaults and SetSourceParams share the selection state under selectionLock_.
 */
#include "models/cedar.h"

#include "platform/registry.h"
#include "sources/source_config_store.h"

#include <korvo_base/guid_text.h>
#include <korvo_wire/mailbox.h>
#include <korvo_wire/video_config.h>

namespace korvo {
namespace {

// Five seconds for the program to take a set-input command.
constexpr uint32_t kSetInputTimeoutMs = 5000;
constexpr uint32_t kDecoderBus = 1;
// Each channel's decoder registers sit 64 above the previous channel's: hue is register 15, 79,
// 143 and 207 for channels 0 to 3.
constexpr uint32_t kDecoderRegisterStride = 64;
// Direction word of a wire::PeripheralBlock.
constexpr uint32_t kPeripheralWrite = 0, kPeripheralRead = 1;
// Where the board's defaults are kept, under the model identifier in registry form.
constexpr const char *kRegistryKey = "SOFTWARE\\Korvo Imaging\\config\\{EC2AEEF1-F414-405D-99B6-E61A82772719}";
// The video standards and signal kinds the decoders take: 525 or 625 lines; composite or RS-170.
constexpr int32_t kStandard525 = 0, kStandard625 = 1;
constexpr int32_t kComposite = 0, kRs170 = 4;

struct DecoderAdjustment {
    const GUID *kind;
    uint32_t firstRegister;  // channel 0's; each channel's decoder follows the last's
};
const DecoderAdjustment kDecoderAdjustments[] = {
    {&KVADJUST_HUE, 15}, {&KVADJUST_SATURATION, 16}, {&KVADJUST_CONTRAST, 17}, {&KVADJUST_BRIGHTNESS, 18}};

}  // namespace

// Brightness on channel 2 gives 18 + 64 * 2 = 146; an unlisted adjustment or a channel outside 0
// to 3 gives nothing.
std::optional<uint32_t> CedarDecoderRegister(const GUID &kind, int32_t channel) {
    if (channel < 0 || channel >= CDM642_Cedar::kChannels) return std::nullopt;
    for (const DecoderAdjustment &adjustment : kDecoderAdjustments)
        if (*adjustment.kind == kind) return adjustment.firstRegister + kDecoderRegisterStride * uint32_t(channel);
    return std::nullopt;
}

CDM642_Cedar::CDM642_Cedar() {
    // Source numbers follow kCurrentInputSource, one per channel, so channel 3's is
    // kCurrentInputSource + 3.
    for (int32_t channel = 0; channel < kChannels; ++channel)
        channels_[channel].emplace(*this, kCurrentInputSource + uint32_t(channel));
}

HRESULT CDM642_Cedar::Open(int32_t boardIndex) {
    // Defaults are read only after the board opened; a failed open leaves them unread.
    if (HRESULT hr = OpenBoard(boardIndex, 0); Failed(hr)) return hr;
    LoadRegistryDefaults();
    return S_OK;
}

void CDM642_Cedar::LoadRegistryDefaults() {
    platform::MutexLock guard(selectionLock_);
    // Reset first, so a missing registry value leaves composite NTSC on input 0 and channel 0.
    currentInput_ = 0;
    currentChannel_ = 0;
    currentConfiguration_ = KV_SOURCE_CONFIG_COMPOSITE_NTSC;
    if (auto text = platform::ReadRegistryString(kRegistryKey, "GUID"))
        if (auto id = base::ParseGuid(*text)) currentConfiguration_ = *id;
    if (auto input = platform::ReadRegistryDword(kRegistryKey, "Input")) currentInput_ = int32_t(*input);
}

HRESULT CDM642_Cedar::EnumSources(int32_t *count, SourceRecord *records) {
    if (!count || !records) return E_POINTER;
    // The caller's array must hold all four records; on a shorter one nothing is written and
    // *count keeps its value.
    if (*count < kChannels) return E_FAIL;
    for (int32_t channel = 0; channel < kChannels; ++channel) {
        records[channel] = {};
        records[channel].input = channel;
        records[channel].source = &*channels_[channel];
    }
    *count = kChannels;
    return S_OK;
}

HRESULT CDM642_Cedar::SetSourceParams(const void *parameters) {
    if (!parameters) return E_POINTER;
    const auto &selection = *static_cast<const SourceSelection *>(parameters);
    platform::MutexLock guard(selectionLock_);
    // -1 means the remembered input; whatever results must still be 0 to pass the check below.
    const int32_t input = selection.input == -1 ? currentInput_ : selection.input;
    // A selection that names no channel (kvSetSourceParams) is for the channel chosen last.
    const int32_t channel = selection.source == -1 ? currentChannel_ : selection.source;
    // KVSOURCECONFIG_CURRENT means the configuration loaded from the registry, which this method
    // reads but never changes.
    const GUID &id =
        selection.configuration == KVSOURCECONFIG_CURRENT ? currentConfiguration_ : selection.configuration;
    std::optional<KvVideoConfig> video = SourceConfigs().Find(id);
    if (!video) return E_FAIL;
    // Only 525- or 625-line composite or RS-170 configurations on input 0 pass.
    if ((video->videoStandard != kStandard525 && video->videoStandard != kStandard625) ||
        (video->videoType != kComposite && video->videoType != kRs170) || input != 0)
        return E_FAIL;
    if (channel < 0 || channel >= kChannels) return E_FAIL;

    wire::SetInputBlock block{};
    block.channel = uint32_t(channel);
    block.config = *video;
    // Nothing is remembered unless the program took the command, so a failed send leaves the
    // previous channel current.
    if (Failed(SendCommandResult(wire::CMD_SET_INPUT, &block, sizeof block, kSetInputTimeoutMs, 0, nullptr)))
        return E_FAIL;
    currentChannel_ = channel;
    // The channel's source is attached only after a successful set-input.
    attachedSources_.Attach(&*channels_[channel]);
    return S_OK;
}

HRESULT CDM642_Cedar::SetInputAdjustment(const GUID &kind, int32_t channel, int32_t value) {
    // Any failure in the base class, not only an unhandled kind, falls through to the decoder.
    if (Succeeded(CDM642::SetInputAdjustment(kind, channel, value))) return S_OK;
    // The DSP program does not handle it: straight to the channel's decoder.
    std::optional<uint32_t> reg = CedarDecoderRegister(kind, channel);
    if (!reg) return E_FAIL;
    // Only bits 8 to 15 of the value reach the register: 0x1234 writes 0x12.
    wire::PeripheralBlock block{kPeripheralWrite, kDecoderBus, *reg, 1, {uint16_t((value >> 8) & 0xFF)}};
    return Failed(SendCommandDefault(wire::CMD_PERIPHERAL, &block, sizeof block, 0, nullptr)) ? E_FAIL : S_OK;
}

HRESULT CDM642_Cedar::GetInputAdjustment(const GUID &kind, int32_t channel, int32_t *result) {
    if (!result) return E_POINTER;
    if (Succeeded(CDM642::GetInputAdjustment(kind, channel, result))) return S_OK;
    std::optional<uint32_t> reg = CedarDecoderRegister(kind, channel);
    if (!reg) return E_FAIL;
    wire::PeripheralBlock block{kPeripheralRead, kDecoderBus, *reg, 1, {}};
    uint32_t value = 0;
    if (Failed(SendCommandDefault(wire::CMD_PERIPHERAL, &block, sizeof block, 0, &value))) return E_FAIL;
    *result = int32_t(value << 8);
    return S_OK;
}

}  // namespace korvo
