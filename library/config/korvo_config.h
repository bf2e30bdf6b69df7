// CKorvoConfig: an open configuration file with its list of camera configurations. Each camera
// configuration read from the file or added while open owns a source configuration in the
// store until the configuration is destroyed.
#pragma once

#include "config/camera_config.h"
#include "config/config_document.h"
#include "core/com_object.h"

namespace korvo {

class CKorvoConfig final : public ComObject<Implements<IConfig, IID_IConfig>> {
public:
    CKorvoConfig() = default;
    ~CKorvoConfig();
    CKorvoConfig(const CKorvoConfig &) = delete;
    CKorvoConfig &operator=(const CKorvoConfig &) = delete;

    HRESULT OpenFile(const char16_t *path) override;
    // Sets errno to the cause of a failure.
    HRESULT SaveFile(const char16_t *path) override;
    HRESULT GetVersion(uint32_t *version) override;
    HRESULT GetConfigValue(const char16_t *name, char16_t *value, uint32_t *size,
                           const char16_t *defaultValue) override;
    HRESULT SetConfigValue(const char16_t *name, const char16_t *value) override;
    HRESULT FindCameraConfig(const char16_t *name, GUID *sourceConfig) override;
    HRESULT EnumCameraConfigs(IEnumCameraConfig **result) override;
    HRESULT AddCameraConfig(const char16_t *name, const GUID &sourceConfig) override;
    HRESULT DeleteCameraConfig(const char16_t *name) override;

    // An empty document bound to `path` (UTF-8); nothing is read.
    void CreateFile(const std::string &path) { document_.Create(path); }

    // Whether the file existed but could not be read, and where a save then set it aside
    // (empty while none has).
    bool FileWasUnreadable() const { return document_.WasUnreadable(); }
    const std::string &UnreadableFileKeptAs() const { return document_.KeptAs(); }

private:
    void ReadCameraConfigs();

    ConfigDocument document_;
    CameraList cameras_;
};

}  // namespace korvo
