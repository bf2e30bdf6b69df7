/*
 * Gives a camera configuration's name as UTF-16, together with its source configuration. It also
 * walks a list of such configurations by a position that Next, Skip and Reset move and that Clone
 * copies; a clone walks the same list and keeps the owner alive.
 */
#include "config/camera_config.h"

#include <korvo_base/text.h>

#include <algorithm>

namespace korvo {
namespace {
constexpr HRESULT S_FALSE = 1;
}

HRESULT CCameraConfig::GetCameraInfo(char16_t *name, uint32_t *size, GUID *sourceConfig) {
    if (!name || !sourceConfig || !size) return E_POINTER;
    auto wide = base::Utf8ToUtf16(name_);
    if (!wide) return E_FAIL;
    // The size counts the terminating zero, so a 5-character name needs at least 6; too little
    // room sets *size to 0.
    if (wide->size() + 1 > *size) {
        *size = 0;
        return E_FAIL;
    }
    std::copy(wide->begin(), wide->end(), name);
    name[wide->size()] = 0;
    *size = uint32_t(wide->size() + 1);
    *sourceConfig = sourceConfig_;
    return S_OK;
}

HRESULT CEnumCameraConfig::Next(uint32_t count, ICameraConfig **entries, uint32_t *fetched) {
    if (!entries || (count > 1 && !fetched)) return E_POINTER;
    for (uint32_t i = 0; i < count; ++i) {
        // Running out partway leaves the earlier entries filled and answers S_FALSE.
        if (position_ >= list_.size()) return S_FALSE;
        entries[i] = list_[position_++].get();
        if (fetched) ++*fetched;
    }
    return S_OK;
}

HRESULT CEnumCameraConfig::Skip(uint32_t count) {
    size_t left = list_.size() - std::min(position_, list_.size());
    // With 4 entries at position 3, Skip(2) moves to 4 and answers S_FALSE.
    position_ += std::min<size_t>(count, left);
    return count > left ? S_FALSE : S_OK;
}

HRESULT CEnumCameraConfig::Reset() {
    position_ = 0;
    return S_OK;
}

HRESULT CEnumCameraConfig::Clone(IEnumCameraConfig **result) {
    if (!result) return E_POINTER;
    *result = new CEnumCameraConfig(owner_, list_, position_);
    (*result)->AddRef();
    return S_OK;
}

}  // namespace korvo
