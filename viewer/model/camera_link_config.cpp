// The Birch's choice lives where the board model reads its default from.
#include "camera_link_config.h"

namespace korvo::viewer {
namespace {

constexpr const char16_t *kConfigNameKey = u"kvDefaultCLConfig";

}  // namespace

int CCameraLinkConfig::Load(KvHandle) {
    char16_t text[kValueCapacity] = {};
    if (GetValue(kConfigNameKey, text, kValueCapacity, u"") != KV_S_OK) return -1;
    configName_ = text;
    return 0;
}

// The board opens with the same setting's configuration, so when this object finds none the
// board has none either and would refuse its "current" one: a built-in Camera Link source
// whose size comes from the camera stands in, so that a first start shows the picture.
void CCameraLinkConfig::GetDefaultSelection(GUID *configuration, int *source, int *input) {
    if (configuration &&
        (configName_.empty() || kvFindCameraConfigW(ConfigHandle(), configName_.c_str(), configuration) != 0))
        *configuration = KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2;
    if (source) *source = 0;
    if (input) *input = 0;
}

HRESULT CCameraLinkConfig::StoreDefaultSelection(const GUID &configuration, int, int) {
    return StoreSelectionAs(configName_.empty() ? kFirstConfigName : configName_, configuration);
}

HRESULT CCameraLinkConfig::StoreSelectionAs(const std::u16string &name, const GUID &configuration) {
    if (AddConfiguration(name.c_str(), configuration) != KV_S_OK) return KV_E_FAIL;
    if (SetValue(kConfigNameKey, name.c_str()) != KV_S_OK) return KV_E_FAIL;
    configName_ = name;
    return KV_S_OK;
}

int CCameraLinkConfig::InputName(int which, char16_t *buffer, int capacity) {
    if (which != 0) return -1;
    return CopyName(u"Camera Link", buffer, capacity);
}

}  // namespace korvo::viewer
