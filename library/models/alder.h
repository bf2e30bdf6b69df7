// Alder: the analog board (composite, S-Video, RGB and YPbPr inputs on up to nine connectors).
#pragma once

#include "board/dm642.h"
#include "platform/mutex.h"
#include "sources/video_config.h"

#include <atomic>
#include <optional>

namespace korvo {

class CDM642_Alder final : public CDM642 {
public:
    int32_t GetModelCode() const override { return wire::kModelAlder; }
    HRESULT Open(int32_t boardIndex) override;
    HRESULT SetSourceParams(const void *parameters) override;
    HRESULT SetInputAdjustment(const GUID &kind, int32_t input, int32_t value) override;
    HRESULT GetInputAdjustment(const GUID &kind, int32_t input, int32_t *result) override;

private:
    void LoadDefaultConfiguration() EXCLUDES(selectionLock_);
    // The host's own byte for Brightness or Contrast while RGB is selected, or null.
    std::atomic<uint8_t> *HostAdjustment(const GUID &kind) EXCLUDES(selectionLock_);

    // Held while the selection goes to the DSP, so that what is remembered is what was sent.
    platform::Mutex selectionLock_;
    GUID currentConfiguration_ GUARDED_BY(selectionLock_) = {};
    int32_t currentInput_ GUARDED_BY(selectionLock_) = 0;
    std::optional<KvVideoConfig> lastSent_ GUARDED_BY(selectionLock_);
};

// The decoder input code for an input kind on a connector, or nothing for a combination the
// board does not have.
std::optional<uint32_t> AlderInputCode(int32_t videoType, int32_t connector, bool separateSync, uint32_t variant);

}  // namespace korvo
