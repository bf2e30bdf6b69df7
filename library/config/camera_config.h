// A camera configuration (a name bound to a source configuration) and the enumerator over a
// configuration's list of them.
#pragma once

#include "config/config_interfaces.h"
#include "core/com_object.h"

#include <string>
#include <vector>

namespace korvo {

class CCameraConfig final : public ComObject<Implements<ICameraConfig, IID_ICameraConfig>> {
public:
    CCameraConfig(std::string name, const GUID &sourceConfig) : name_(std::move(name)), sourceConfig_(sourceConfig) {}

    HRESULT GetCameraInfo(char16_t *name, uint32_t *size, GUID *sourceConfig) override;

    const std::string &Name() const { return name_; }  // UTF-8, with spaces
    const GUID &SourceConfig() const { return sourceConfig_; }
    void SetSourceConfig(const GUID &id) { sourceConfig_ = id; }

private:
    std::string name_;
    GUID sourceConfig_;
};

using CameraList = std::vector<ComPtr<CCameraConfig>>;

class CEnumCameraConfig final : public ComObject<Implements<IEnumCameraConfig, IID_IEnumCameraConfig>> {
public:
    // Keeps `owner` (the configuration that holds `list`) alive while it walks the list.
    CEnumCameraConfig(ComPtr<IUnknown> owner, const CameraList &list, size_t position = 0)
        : owner_(std::move(owner)), list_(list), position_(position) {}

    HRESULT Next(uint32_t count, ICameraConfig **entries, uint32_t *fetched) override;
    HRESULT Skip(uint32_t count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumCameraConfig **result) override;

private:
    ComPtr<IUnknown> owner_;
    const CameraList &list_;
    size_t position_;
};

}  // namespace korvo
