// The interfaces of the configuration store, reached through the handle table.
#pragma once

#include "core/com.h"

namespace korvo {

struct ICameraConfig : IUnknown {
    // `size`: characters of `name` in; characters written with the terminator out, 0 when
    // the name does not fit.
    virtual HRESULT GetCameraInfo(char16_t *name, uint32_t *size, GUID *sourceConfig) = 0;
};

struct IEnumCameraConfig : IUnknown {
    // Entries come without a reference of their own; they live as long as the configuration.
    // Returns 1 when the list ends first.
    virtual HRESULT Next(uint32_t count, ICameraConfig **entries, uint32_t *fetched) = 0;
    virtual HRESULT Skip(uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumCameraConfig **result) = 0;
};

struct IConfig : IUnknown {
    virtual HRESULT OpenFile(const char16_t *path) = 0;  // null: the default file
    virtual HRESULT SaveFile(const char16_t *path) = 0;  // null: the bound file, when changed
    virtual HRESULT GetVersion(uint32_t *version) = 0;
    // `size` in characters. A missing setting gives the default, or leaves `value` alone when
    // there is none.
    virtual HRESULT GetConfigValue(const char16_t *name, char16_t *value, uint32_t *size,
                                   const char16_t *defaultValue) = 0;
    virtual HRESULT SetConfigValue(const char16_t *name, const char16_t *value) = 0;
    virtual HRESULT FindCameraConfig(const char16_t *name, GUID *sourceConfig) = 0;
    virtual HRESULT EnumCameraConfigs(IEnumCameraConfig **result) = 0;
    virtual HRESULT AddCameraConfig(const char16_t *name, const GUID &sourceConfig) = 0;
    virtual HRESULT DeleteCameraConfig(const char16_t *name) = 0;
};

}  // namespace korvo
