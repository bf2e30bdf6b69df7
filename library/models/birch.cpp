#include "models/birch.h"

#include "core/device_interfaces.h"
#include "driver/payload_override.h"
#include "models/default_configuration.h"
#include "sources/source_config_store.h"

#include <korvo_wire/mailbox.h>
#include <korvo_wire/video_config.h>

namespace korvo {
namespace {

constexpr uint32_t kSetInputTimeoutMs = 10000;

}  // namespace

HRESULT CDM642_Birch::Open(int32_t boardIndex) {
    if (HRESULT hr = OpenBoard(boardIndex, noServiceThread_ ? 1 : 0); Failed(hr)) return hr;
    if (Failed(ApplyPayloadOverride(&Channel()))) return -1;
    if (LoadDefaultCameraLinkConfiguration()) {
        platform::MutexLock guard(selectionLock_);
        currentConfiguration_ = kDefaultCameraLinkConfiguration;
    }
    return S_OK;
}

// The whole video configuration goes to the DSP; the camera's single input is 0.
HRESULT CDM642_Birch::SetSourceParams(const void *parameters) {
    if (!parameters) return E_POINTER;
    const auto &selection = *static_cast<const SourceSelection *>(parameters);
    platform::MutexLock guard(selectionLock_);
    const bool current = selection.configuration == KVSOURCECONFIG_CURRENT;
    if (current && !currentConfiguration_) return E_FAIL;
    const GUID id = current ? *currentConfiguration_ : selection.configuration;
    std::optional<KvVideoConfig> video = SourceConfigs().Find(id);
    if (!video || selection.input > 0) return E_FAIL;
    wire::SetInputBlock block{};
    block.config = *video;
    if (Failed(SendCommandResult(wire::CMD_SET_INPUT, &block, sizeof block, kSetInputTimeoutMs, 0, nullptr)))
        return E_FAIL;
    currentConfiguration_ = id;
    return S_OK;
}

}  // namespace korvo
