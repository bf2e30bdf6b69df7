/*
 * Adds the Alder board's input selection to the base board class. Open brings the board up, may
 * apply the payload override on variant 2, loads auxiliary images and then the default
 * configuration. SetSourceParams resolves the input and configuration, turns the video type and
 * connector into a decoder input code, and sends it with the configuration. While the last
 * configuration sent is RGB, brightness and contrast stay on the host as 8-bit offset and gain;
 * other adjustments go to the base class. selectionLock_ guards the current selection and the last
 * configuration sent.
 */
#include "models/alder.h"

#include "core/debug_print.h"
#include "driver/payload_override.h"
#include "models/default_configuration.h"
#include "sources/source_config_store.h"

#include <korvo_wire/mailbox.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace korvo {
namespace {

// A set-input command may wait up to ten seconds for the board's answer.
constexpr uint32_t kSetInputTimeoutMs = 10000;
// Added to RGB and YPbPr codes when sync is separate: RGB connector 0 goes from 0x84 to 0xCC.
constexpr uint32_t kSeparateSyncOffset = 0x48;
constexpr int32_t kConnectors = 9;
constexpr int32_t kInputKinds = 5;
constexpr int32_t kRgb = 2;

// Where the configuration file's default goes.
constexpr GUID kFileDefault = {0xCB7F653D, 0x6A90, 0x4B24, {0xA1, 0xBA, 0x37, 0xBB, 0xCD, 0x5D, 0x1A, 0xE2}};

// Decoder input codes by input kind (composite, S-Video, RGB, YPbPr, RS-170) and connector;
// -1 where the board has no such input.
constexpr int kInputCodes[kInputKinds][kConnectors] = {
    {0x00, 0x01, 0x02, 0x04, 0x05, 0x06, 0x08, 0x09, 0x0A},
    {0x44, 0x45, 0x46, 0x54, 0x55, 0x56, -1, -1, -1},
    {0x84, 0x85, 0x86, -1, -1, -1, -1, -1, -1},
    {0x94, 0x95, 0x96, -1, -1, -1, -1, -1, -1},
    {0x00, 0x01, 0x02, 0x04, 0x05, 0x06, 0x08, 0x09, 0x0A},
};

// Variant 3 boards have fewer connectors wired, with codes of their own.
std::optional<uint32_t> Variant3Code(int32_t videoType, int32_t connector) {
    // Composite and RS-170 take connector times four, so connector 2 gives code 8.
    if ((videoType == 0 || videoType == 4) && connector <= 2) return uint32_t(connector * 4);
    if (videoType == 1 && connector == 0) return 0x54;
    return std::nullopt;
}

}  // namespace

std::optional<uint32_t> AlderInputCode(int32_t videoType, int32_t connector, bool separateSync, uint32_t variant) {
    // An out-of-range type or connector is rejected before the table is indexed.
    if (videoType < 0 || videoType >= kInputKinds || connector < 0 || connector >= kConnectors) return std::nullopt;
    int code = kInputCodes[videoType][connector];
    if (code < 0) return std::nullopt;
    // For variant 3 the table only screens out unwired pairs. The code comes from Variant3Code,
    // and no separate-sync offset is added.
    if (variant == 3) return Variant3Code(videoType, connector);
    if ((videoType == 2 || videoType == 3) && separateSync) code += kSeparateSyncOffset;
    return uint32_t(code);
}

HRESULT CDM642_Alder::Open(int32_t boardIndex) {
    if (HRESULT hr = OpenBoard(boardIndex, 0); Failed(hr)) return hr;
    // The payload override is tried only on variant 2, and its failure fails Open with -1.
    if (BoardVariant() == 2 && Failed(ApplyPayloadOverride(&Channel()))) return -1;
    // The auxiliary images of the variants that take any.
    if (HRESULT hr = LoadAuxiliaryImages(wire::CMD_ALLOC_AUX_BUFFER); Failed(hr)) return hr;
    LoadDefaultConfiguration();
    return S_OK;
}

void CDM642_Alder::LoadDefaultConfiguration() {
    platform::MutexLock guard(selectionLock_);
    std::u16string input = DefaultSetting(u"kvDefaultAnalogConfigInput", u"0");
    // Base 0 reads the setting as decimal, as hex with 0x, or as octal with a leading 0; text
    // without digits gives input 0.
    currentInput_ = int32_t(std::strtol(std::string(input.begin(), input.end()).c_str(), nullptr, 0));
    currentConfiguration_ = KV_SOURCE_CONFIG_COMPOSITE_NTSC;
    // A camera configuration in the file is registered under kFileDefault and becomes current;
    // otherwise composite NTSC stays current.
    if (auto stored = DefaultCameraConfiguration(u"kvDefaultAnalogConfig")) {
        SourceConfigs().Add(kFileDefault, *stored);
        currentConfiguration_ = kFileDefault;
    }
}

HRESULT CDM642_Alder::SetSourceParams(const void *parameters) {
    if (!parameters) return E_POINTER;
    const auto &selection = *static_cast<const SourceSelection *>(parameters);
    platform::MutexLock guard(selectionLock_);
    // -1 and KVSOURCECONFIG_CURRENT select the current input and configuration. Neither value is
    // stored back as current here.
    const int32_t input = selection.input == -1 ? currentInput_ : selection.input;
    const GUID &id =
        selection.configuration == KVSOURCECONFIG_CURRENT ? currentConfiguration_ : selection.configuration;
    std::optional<KvVideoConfig> video = SourceConfigs().Find(id);
    if (!video) return E_FAIL;
    // Only variant 4 accepts video standards other than 0 and 1.
    if (BoardVariant() != 4 && video->videoStandard != 0 && video->videoStandard != 1) return E_FAIL;
    // syncOnGreen 0 means separate sync, which shifts RGB and YPbPr codes.
    std::optional<uint32_t> code = AlderInputCode(video->videoType, input, video->syncOnGreen == 0, BoardVariant());
    if (!code) return E_FAIL;

    // lastSent_ is set before the command goes out, so a failed send still switches host
    // adjustments to this configuration's type.
    lastSent_ = video;
    wire::SetInputBlock block{};
    block.inputCode = *code;
    block.config = *video;
    if (Failed(SendCommandResult(wire::CMD_SET_INPUT, &block, sizeof block, kSetInputTimeoutMs, 0, nullptr)))
        return E_FAIL;
    // A successful input change resets host gain and offset to 0x80.
    hostGain_ = 0x80;
    hostOffset_ = 0x80;
    return S_OK;
}

std::atomic<uint8_t> *CDM642_Alder::HostAdjustment(const GUID &kind) {
    platform::MutexLock guard(selectionLock_);
    // Host adjustments apply only while the last configuration sent is RGB: brightness maps to the
    // offset and contrast to the gain.
    if (!lastSent_ || lastSent_->videoType != kRgb) return nullptr;
    if (kind == KVADJUST_BRIGHTNESS) return &hostOffset_;
    if (kind == KVADJUST_CONTRAST) return &hostGain_;
    return nullptr;
}

HRESULT CDM642_Alder::SetInputAdjustment(const GUID &kind, int32_t input, int32_t value) {
    // Only the high byte of value is kept: 0x9A40 stores 0x9A, and reading it back gives 0x9A00.
    if (auto *host = HostAdjustment(kind)) {
        *host = uint8_t(value >> 8);
        return S_OK;
    }
    return CDM642::SetInputAdjustment(kind, input, value);
}

HRESULT CDM642_Alder::GetInputAdjustment(const GUID &kind, int32_t input, int32_t *result) {
    if (!result) return E_POINTER;
    if (auto *host = HostAdjustment(kind)) {
        *result = int32_t(host->load()) << 8;
        return S_OK;
    }
    return CDM642::GetInputAdjustment(kind, input, result);
}

}  // namespace korvo
