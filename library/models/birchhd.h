// Birch HD: the HD and SDI board. Besides the video inputs it has a receiver whose display
// data (EDID) and HDCP memory the application reads and writes, two sync devices that report
// sync changes to a callback, a hardware scaler, colour control, and an audio stream that is
// a source of its own.
#pragma once

#include "board/dm642.h"
#include "core/com_object.h"
#include "models/birchhd_audio.h"
#include "models/birchhd_commands.h"
#include "platform/mutex.h"
#include "sources/video_config.h"

#include <array>
#include <optional>

namespace korvo {

// The source configuration of the audio source's row.
inline constexpr GUID kBirchHdAudioConfiguration = {
    0x5C841837, 0x8FAC, 0x46DA, {0xBA, 0xE2, 0x39, 0x20, 0xEA, 0x22, 0xD4, 0x3C}};

class CDM642_BirchHD final
    : public ComExtends<CDM642, Implements<IEDID, IID_IEDID>, Implements<IHDCP_prv, IID_IHDCP, IID_IHDCP_prv>,
                        Implements<ISyncNotification, IID_ISyncNotification>,
                        Implements<IHardwareScaler, IID_IHardwareScaler>,
                        Implements<IBirchHDCsCtl2, IID_IBirchHDCsCtl, IID_IBirchHDCsCtl2>>,
      private BoardCommands {
public:
    CDM642_BirchHD();

    int32_t GetModelCode() const override { return wire::kModelBirchHd; }
    HRESULT Open(int32_t boardIndex) override;
    HRESULT EnumSources(int32_t *count, SourceRecord *records) override;
    HRESULT SetSourceParams(const void *parameters) override EXCLUDES(selectionLock_);
    void OnModelEvent(const uint8_t *payload) override EXCLUDES(syncLock_);

    // IEDID
    HRESULT ReadEDID(uint32_t offset, void *buffer, uint32_t length) override;
    HRESULT WriteEDID(uint32_t offset, const void *data, uint32_t length) override;
    // IHDCP_prv
    HRESULT WriteHDCP(uint32_t address, const void *data, uint32_t length) override;
    HRESULT ReadHDCP(uint32_t address, void *buffer, uint32_t length) override;
    // ISyncNotification
    HRESULT SetSyncCallback(IUnknown *callback) override EXCLUDES(syncLock_);
    HRESULT EnableSync(int32_t device, int32_t enable) override;
    HRESULT SetSyncSource(int32_t value, int32_t input, const GUID *config) override;
    HRESULT GetSyncStatus(int32_t device, uint32_t *status) override;
    // IHardwareScaler
    HRESULT SetScaling(const GUID *config, KvHandle destination) override EXCLUDES(selectionLock_);
    HRESULT GetScaledSize(int32_t flag, int32_t *width, int32_t *height) override;
    // IBirchHDCsCtl2
    HRESULT GetColorStatus(uint32_t *value) override;
    HRESULT SelectColorSpace(int32_t choice) override;
    HRESULT GetIdStrings(char16_t *buffer) override;

    // For the audio source: the destination gets a slot, and the program writes audio
    // blocks into its buffer.
    HRESULT ConnectAudio(IUnknown *destination, uint32_t *slot);
    HRESULT DisconnectAudio(uint32_t slot);

private:
    HRESULT Exchange(uint32_t command, const void *parameters, uint32_t length, void *reply, uint32_t replyLength,
                     uint32_t timeoutMs, uint32_t *result) override;
    // The three ways of SetScaling, tried in this order; each answers whether it did it.
    bool ScaleByWindow(const ScalerWindow &window);
    HRESULT ScaleByRegisters(const ScalerWindow &window);
    HRESULT ScaleByMasks(const GUID &id, const KvVideoConfig &video, ScalerWindow window) EXCLUDES(selectionLock_);
    // Selects an input as SetSourceParams does, with the selection lock held.
    HRESULT SelectInput(const GUID &id, int32_t source, int32_t input) REQUIRES(selectionLock_);

    // Colour choices 1 to 3: configurations made from the digital RGB one at construction.
    std::array<GUID, 3> colourConfigurations_{};
    CBirchHDAudioSource audioSource_{*this};
    // Held while a selection goes to the DSP, so that what is remembered is what was sent.
    platform::Mutex selectionLock_;
    std::optional<KvVideoConfig> lastSent_ GUARDED_BY(selectionLock_);
    GUID lastConfiguration_ GUARDED_BY(selectionLock_) = {};
    int32_t lastSource_ GUARDED_BY(selectionLock_) = 0;
    int32_t lastInput_ GUARDED_BY(selectionLock_) = 0;
    // Held while the callback is replaced or runs (on the service thread).
    platform::Mutex syncLock_;
    ComPtr<ISyncCallback> syncCallback_ GUARDED_BY(syncLock_);
};

}  // namespace korvo
