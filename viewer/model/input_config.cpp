// The calls every stored-configuration object makes on its configuration file.
#include "input_config.h"

#include "config_file_path.h"
#include "integer_text.h"

#include <algorithm>
#include <string>

namespace korvo::viewer {

// Derived parts are already destroyed when the base destructor runs, so only the base Close is
// called; the qualified name makes that explicit.
CInputConfig::~CInputConfig() { CInputConfig::Close(); }

// path_ is recorded even when the open fails. When Load fails the handle stays open and KV_E_FAIL
// is still returned, so later reads and writes still reach the file.
HRESULT CInputConfig::Open(const char16_t *path) {
    Close();
    path_ = path ? std::u16string(path) : DefaultConfigFilePath();
    config_ = kvOpenConfigW(path_.c_str());
    if (!config_) return KV_E_FAIL;
    return Load(config_) < 0 ? KV_E_FAIL : KV_S_OK;
}

// Clearing the handle makes repeated calls, and the destructor after Open, do nothing.
void CInputConfig::Close() {
    if (!config_) return;
    kvCloseConfig(config_);
    config_ = 0;
}

// Any nonzero library result counts as not found and leaves composite NTSC CCIR in its place. The
// result is always KV_S_OK, so callers cannot tell a found name from a missing one.
HRESULT CInputConfig::FindConfiguration(const char16_t *name, GUID *configuration) {
    if (kvFindCameraConfigW(config_, name ? name : kDefaultConfigName, configuration) != 0)
        *configuration = KV_SOURCE_CONFIG_COMPOSITE_NTSC;
    return KV_S_OK;
}

// Only a negative library result counts as failure.
HRESULT CInputConfig::AddConfiguration(const char16_t *name, const GUID &configuration) {
    return kvAddCameraConfigW(config_, name ? name : kDefaultConfigName, &configuration) < 0 ? KV_E_FAIL : KV_S_OK;
}

HRESULT CInputConfig::DeleteConfiguration(const char16_t *name) {
    return kvDeleteCameraConfigW(config_, name) < 0 ? KV_E_FAIL : KV_S_OK;
}

HRESULT CInputConfig::GetValue(const char16_t *key, char16_t *buffer, int capacity, const char16_t *defaultText) {
    return kvGetConfigValueW(config_, key, buffer, capacity, defaultText) < 0 ? KV_E_FAIL : KV_S_OK;
}

HRESULT CInputConfig::SetValue(const char16_t *key, const char16_t *text) {
    return kvSetConfigValueW(config_, key, text) < 0 ? KV_E_FAIL : KV_S_OK;
}

int CInputConfig::GetIntegerValue(const char16_t *key, int defaultValue) {
    char16_t buffer[kValueCapacity] = {};
    // A file that did not open, or a value too long for the buffer, leaves the default in
    // force rather than whatever the buffer holds.
    if (GetValue(key, buffer, kValueCapacity, IntegerText(defaultValue).c_str()) != KV_S_OK) return defaultValue;
    // Base detection applies here, so a stored "0x10" reads as 16 and "010" as 8.
    return ParseIntegerText(buffer);
}

// -5 is stored as "-5", which GetIntegerValue reads back unchanged.
HRESULT CInputConfig::SetIntegerValue(const char16_t *key, int value) {
    return SetValue(key, IntegerText(value).c_str());
}

// name must be non-null. A capacity of 1 yields an empty string, and "Cedar Input" in 6 characters
// yields "Cedar" plus the terminator.
int CInputConfig::CopyName(const char16_t *name, char16_t *buffer, int capacity) {
    if (!buffer || capacity <= 0) return -1;
    std::u16string_view text(name);
    size_t length = std::min(text.size(), size_t(capacity - 1));
    std::copy_n(text.data(), length, buffer);
    buffer[length] = u'\0';
    return 0;
}

}  // namespace korvo::viewer
