// Cedar: four composite (or RS-170) channels captured at once, in one 525- or 625-line
// standard. Each channel is a source of its own; a set-input call names its channel in the
// source number. The default configuration and input come from the machine's registry, and
// when the DSP program does not handle the four basic adjustments the board sets the video
// decoders' registers itself.
#pragma once

#include "board/dm642.h"
#include "board/source_container.h"
#include "platform/mutex.h"

#include <array>
#include <optional>

namespace korvo {

class CDM642_Cedar final : public CDM642 {
public:
    static constexpr int32_t kChannels = 4;

    CDM642_Cedar();

    int32_t GetModelCode() const override { return wire::kModelCedar; }
    HRESULT Open(int32_t boardIndex) override;
    HRESULT EnumSources(int32_t *count, SourceRecord *records) override;
    HRESULT SetSourceParams(const void *parameters) override;
    HRESULT SetInputAdjustment(const GUID &kind, int32_t channel, int32_t value) override;
    HRESULT GetInputAdjustment(const GUID &kind, int32_t channel, int32_t *result) override;

private:
    void LoadRegistryDefaults() EXCLUDES(selectionLock_);

    // The channels' sources, made with the board and gone with it (their references are the
    // board's).
    std::array<std::optional<CDM642SourceContainer>, kChannels> channels_;
    // Held while the selection goes to the DSP, so that what is remembered is what was sent.
    platform::Mutex selectionLock_;
    GUID currentConfiguration_ GUARDED_BY(selectionLock_) = {};
    int32_t currentInput_ GUARDED_BY(selectionLock_) = 0;
    int32_t currentChannel_ GUARDED_BY(selectionLock_) = 0;  // for a selection that names none
};

// The register on peripheral bus 1 of a channel's decoder that holds one of the four basic
// adjustments (hue, saturation, contrast, brightness); nothing for another adjustment or a
// channel the board does not have.
std::optional<uint32_t> CedarDecoderRegister(const GUID &kind, int32_t channel);

}  // namespace korvo
