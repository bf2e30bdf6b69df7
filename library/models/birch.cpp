/*
 * Drives the Camera Link board. Open records the configuration file's Camera Link default, which
 * is what later selections of KVSOURCECONFIG_CURRENT resolve to, so Open must run before such a
 * selection can succeed. Each selection sends a whole video configuration to the DSP. The link
 * status and control bit are offered only on variants 4 and 5. Variant 5 also lists two camera
 * rows.
 */
#include "models/birch.h"

#include "core/device_interfaces.h"
#include "driver/payload_override.h"
#include "models/camera_link_controls.h"
#include "models/default_configuration.h"
#include "sources/source_config_store.h"

#include <korvo_wire/mailbox.h>
#include <korvo_wire/video_config.h>

namespace korvo {
namespace {

constexpr uint32_t kSetInputTimeoutMs = 10000;
// Variants 4 and 5 carry the Camera Link controls; 5 is also the dual-camera board.
constexpr uint32_t kFirstControlsVariant = 4;
constexpr uint32_t kDualCameraVariant = 5;
constexpr int32_t kDualCameraSources = 2;

}  // namespace

bool CDM642_Birch::HasCameraLinkControls() const {
    return BoardVariant() == kFirstControlsVariant || BoardVariant() == kDualCameraVariant;
}

bool CDM642_Birch::IsDualCamera() const { return BoardVariant() == kDualCameraVariant; }

HRESULT CDM642_Birch::QueryInterface(const GUID &iid, void **object) {
    // Other variants refuse IBirchCLe with E_NOTIMPL and clear the out pointer, so the base
    // class's lookup is never reached.
    if (iid == IID_IBirchCLe && !HasCameraLinkControls()) {
        if (object) *object = nullptr;
        return E_NOTIMPL;
    }
    return ComExtends::QueryInterface(iid, object);
}

HRESULT CDM642_Birch::Open(int32_t boardIndex) {
    // OpenBoard gets 1 without a service thread and 0 otherwise; a failing payload override
    // becomes -1 instead of its own code.
    if (HRESULT hr = OpenBoard(boardIndex, noServiceThread_ ? 1 : 0); Failed(hr)) return hr;
    if (Failed(ApplyPayloadOverride(&Channel()))) return -1;
    // Without a default, currentConfiguration_ stays empty and every later selection of the
    // current configuration fails with E_FAIL.
    if (LoadDefaultCameraLinkConfiguration()) {
        platform::MutexLock guard(defaultLock_);
        currentConfiguration_ = kDefaultCameraLinkConfiguration;
    }
    return S_OK;
}

// The dual-camera board lists both cameras, each as the board itself: which one a
// destination gets is the program's business, told by the source number.
HRESULT CDM642_Birch::EnumSources(int32_t *count, SourceRecord *records) {
    if (!IsDualCamera()) return CDM642::EnumSources(count, records);
    if (!count || !records) return E_POINTER;
    // An array with fewer than two entries fails without any record being written.
    if (*count < kDualCameraSources) return E_FAIL;
    for (int32_t input = 0; input < kDualCameraSources; ++input) {
        records[input] = {};
        records[input].input = input;
        records[input].source = static_cast<IBaseDevice6 *>(this);
    }
    *count = kDualCameraSources;
    return S_OK;
}

// The whole video configuration goes to the DSP; only input 0 (or -1, the current one) is
// taken, on the dual-camera board too. A selection does not change which configuration is
// the current one: that stays the default the board opened with.
HRESULT CDM642_Birch::SetSourceParams(const void *parameters) {
    if (!parameters) return E_POINTER;
    const auto &selection = *static_cast<const SourceSelection *>(parameters);
    GUID id = selection.configuration;
    if (id == KVSOURCECONFIG_CURRENT) {
        platform::MutexLock guard(defaultLock_);
        if (!currentConfiguration_) return E_FAIL;
        id = *currentConfiguration_;
    }
    std::optional<KvVideoConfig> video = SourceConfigs().Find(id);
    // Any negative input passes here, and the input itself is never sent, because the block
    // carries only the configuration.
    if (!video || selection.input > 0) return E_FAIL;
    wire::SetInputBlock block{};
    block.config = *video;
    if (Failed(SendCommandResult(wire::CMD_SET_INPUT, &block, sizeof block, kSetInputTimeoutMs, 0, nullptr)))
        return E_FAIL;
    return S_OK;
}

HRESULT CDM642_Birch::SetInputAdjustment(const GUID &, int32_t, int32_t) { return S_OK; }

HRESULT CDM642_Birch::GetInputAdjustment(const GUID &, int32_t, int32_t *result) {
    if (result) *result = 0;
    return S_OK;
}

HRESULT CDM642_Birch::GetLinkStatus(uint32_t *word1, uint32_t *word2, uint32_t *word3, uint32_t *word4) {
    ChannelCommands board(*this);
    std::array<uint32_t, 4> words{};
    // A failure leaves every caller word untouched; on success each non-null pointer gets its word
    // and null ones are skipped.
    if (HRESULT hr = ReadCameraLinkStatus(board, &words); Failed(hr)) return hr;
    uint32_t *out[] = {word1, word2, word3, word4};
    for (size_t i = 0; i < words.size(); ++i)
        if (out[i]) *out[i] = words[i];
    return S_OK;
}

HRESULT CDM642_Birch::Reserved() { return E_NOTIMPL; }

HRESULT CDM642_Birch::SetControlBit(int32_t enable) {
    ChannelCommands board(*this);
    return SetCameraControlBit(board, enable != 0);
}

}  // namespace korvo
