// Birch: the Camera Link board, single or dual camera. The camera's settings travel whole to
// the DSP, whose program sets the FPGA up from them; the host interprets none of them.
#pragma once

#include "board/dm642.h"
#include "platform/mutex.h"

#include <optional>

namespace korvo {

class CDM642_Birch final : public ComExtends<CDM642, Implements<IBirchCLe, IID_IBirchCLe>> {
public:
    explicit CDM642_Birch(bool noServiceThread) : noServiceThread_(noServiceThread) {}

    // IBirchCLe only on the variants with the Camera Link controls.
    HRESULT QueryInterface(const GUID &iid, void **object) override;

    int32_t GetModelCode() const override { return wire::kModelBirch; }
    HRESULT Open(int32_t boardIndex) override;
    HRESULT EnumSources(int32_t *count, SourceRecord *records) override;
    HRESULT SetSourceParams(const void *parameters) override;
    // A camera has no picture adjustments: a set does nothing, a get answers 0.
    HRESULT SetInputAdjustment(const GUID &kind, int32_t input, int32_t value) override;
    HRESULT GetInputAdjustment(const GUID &kind, int32_t input, int32_t *result) override;

    // IBirchCLe
    HRESULT GetLinkStatus(uint32_t *word1, uint32_t *word2, uint32_t *word3, uint32_t *word4) override;
    HRESULT Reserved() override;
    HRESULT SetControlBit(int32_t enable) override;

private:
    bool HasCameraLinkControls() const;
    bool IsDualCamera() const;

    bool noServiceThread_;
    // Set by the open from the configuration file's Camera Link default, read by every
    // selection of the current configuration.
    platform::Mutex defaultLock_;
    std::optional<GUID> currentConfiguration_ GUARDED_BY(defaultLock_);  // none without a default
};

}  // namespace korvo
